// Helpers of the source tests: a temporary folder, files from bytes, the
// committed fixtures, and RIFF WAVE files built byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_bytes.h"

namespace vek_test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vek_source_XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Path of a file in tests/fixtures (beside this folder).
inline std::string FixturePath(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / name).string();
}

// A RIFF WAVE file put together chunk by chunk; sizes are written as given,
// so a test can make them lie.
class WaveBuilder {
 public:
  explicit WaveBuilder(const char* riff = "RIFF", const char* form = "WAVE") {
    PutId(bytes_, riff);
    PutLe(bytes_, 0, 4);  // the RIFF size is never looked at
    PutId(bytes_, form);
  }

  // The 16 format fields, in a chunk of the given size field.
  WaveBuilder& Format(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t chunkSize = 16,
                      const char* id = "fmt ", uint16_t tag = 1) {
    PutId(bytes_, id);
    PutLe(bytes_, chunkSize, 4);
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    PutLe(bytes_, tag, 2);
    PutLe(bytes_, channels, 2);
    PutLe(bytes_, rate, 4);
    PutLe(bytes_, uint64_t{rate} * align, 4);
    PutLe(bytes_, align, 2);
    PutLe(bytes_, bits, 2);
    return *this;
  }

  // An extensible "fmt " chunk (40 bytes) whose sub-format GUID carries
  // `code` (1 PCM, 3 float); `standardGuid` false spoils the GUID's tail.
  WaveBuilder& Extensible(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t code,
                          bool standardGuid = true) {
    Format(channels, rate, bits, 40, "fmt ", 0xFFFE);
    PutLe(bytes_, 22, 2);    // extension size
    PutLe(bytes_, bits, 2);  // valid bits
    PutLe(bytes_, 0, 4);     // channel mask
    PutLe(bytes_, code, 2);
    const Bytes tail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Raw(tail);
    if (!standardGuid) bytes_.back() ^= 0xFF;
    return *this;
  }

  // A chunk with its pad byte when the body's size is odd, as RIFF lays it out.
  WaveBuilder& Padded(const char* id, const Bytes& body) {
    Chunk(id, body);
    if (body.size() % 2) Raw({0});
    return *this;
  }

  // An RF64 "ds64" chunk: 64-bit RIFF size, data size and sample count, no table.
  WaveBuilder& Ds64(uint64_t dataSize) {
    PutId(bytes_, "ds64");
    PutLe(bytes_, 28, 4);
    PutLe(bytes_, 0, 8);
    PutLe(bytes_, dataSize, 8);
    PutLe(bytes_, 0, 8);
    PutLe(bytes_, 0, 4);
    return *this;
  }

  // A chunk header with a size field, then `body` bytes of filler.
  WaveBuilder& Chunk(const char* id, uint32_t sizeField, size_t body) {
    PutId(bytes_, id);
    PutLe(bytes_, sizeField, 4);
    return Raw(Bytes(body, 0xEE));
  }
  WaveBuilder& Chunk(const char* id, const Bytes& body) {
    PutId(bytes_, id);
    PutLe(bytes_, body.size(), 4);
    return Raw(body);
  }
  WaveBuilder& Raw(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }

  const Bytes& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }

 private:
  Bytes bytes_;
};

}  // namespace vek_test
