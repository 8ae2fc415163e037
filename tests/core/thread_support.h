// Helpers of the tests that run the core on several threads: a stream
// whose read can be held while another thread acts, and one that makes its
// samples up from their place instead of holding them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "source/byte_stream.h"

namespace vek_test {

// Once armed, the next read waits inside ReadAt until the test lets it go
// on; the reads before and after pass straight through.
class GatedStream final : public vek::ByteStream {
 public:
  explicit GatedStream(std::shared_ptr<const vek::ByteStream> inner) : inner_(std::move(inner)) {}

  void HoldNextRead() {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = true;
  }
  // Returns once a read is held.
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return held_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (armed_) {
        armed_ = false;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
      }
    }
    return inner_->ReadAt(offset, dst, n);
  }
  uint64_t Size() const override { return inner_->Size(); }

 private:
  std::shared_ptr<const vek::ByteStream> inner_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable bool armed_ = false;
  mutable bool held_ = false;
  mutable bool released_ = false;
};

// Interleaved 32-bit little-endian samples of `channels` channels over
// `frames` frames, each one ValueOf(frame, channel): a file of any length
// that takes no memory.
class MadeUpStream final : public vek::ByteStream {
 public:
  using ValueOf = int32_t (*)(int file, int frame, int channel);
  MadeUpStream(int file, int channels, int frames, ValueOf value)
      : file_(file), channels_(channels), frames_(frames), value_(value) {}

  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    const uint64_t size = Size();
    if (offset >= size) return 0;
    if (n > size - offset) n = static_cast<size_t>(size - offset);
    auto* out = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < n; ++i) {
      const uint64_t sample = (offset + i) / 4;
      const int frame = static_cast<int>(sample / channels_);
      const int channel = static_cast<int>(sample % channels_);
      const uint32_t v = static_cast<uint32_t>(value_(file_, frame, channel));
      out[i] = static_cast<uint8_t>(v >> (8 * ((offset + i) % 4)));
    }
    return n;
  }
  uint64_t Size() const override { return uint64_t{4} * channels_ * frames_; }

 private:
  int file_;
  int channels_;
  int frames_;
  ValueOf value_;
};

}  // namespace vek_test
