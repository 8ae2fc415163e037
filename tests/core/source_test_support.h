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
