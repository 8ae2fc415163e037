// Files as bytes for the tests of both builds (portable: no windows.h, no
// filesystem calls beyond stdio): writing and reading whole files, and
// little-endian values and four-character ids put together by hand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vek_test {

using Bytes = std::vector<uint8_t>;

inline bool WriteBytes(const std::string& path, const void* bytes, size_t count) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = count == 0 || std::fwrite(bytes, 1, count, f) == count;
  return std::fclose(f) == 0 && ok;
}

inline bool WriteBytes(const std::string& path, const Bytes& bytes) {
  return WriteBytes(path, bytes.data(), bytes.size());
}

// The whole file; empty when it cannot be opened.
inline Bytes ReadBytes(const std::string& path) {
  Bytes bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

// Bytes whose value depends on their offset (and not only on its low
// byte), so that a read from the wrong place shows.
inline Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 131 + i / 256) & 0xFF);
  return b;
}

inline void PutLe(Bytes& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutId(Bytes& out, const char* id) { out.insert(out.end(), id, id + 4); }

}  // namespace vek_test
