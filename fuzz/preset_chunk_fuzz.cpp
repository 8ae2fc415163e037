// Arbitrary bytes as a preset chunk: the settings and the walk over the
// file records. The restore only checks what it is handed; it opens no
// files.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plugin/preset_codec.h"

namespace {

// Hands out the chunk like the host: what is left of it, no more.
class MemoryPresetReader : public vek::PresetReader {
 public:
  MemoryPresetReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  void Read(void* dst, int count) override {
    if (count < 0) std::abort();
    const size_t n = static_cast<size_t>(count) < size_ - at_ ? static_cast<size_t>(count) : size_ - at_;
    std::memcpy(dst, data_ + at_, n);
    at_ += n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryPresetReader in(data, size);
  vek::ReadPresetSettings(in);
  const int pins = size > 0 ? 1 + data[0] % 16 : 1;
  int calls = 0;
  const int restored = vek::ReadPresetRecords(
      in, pins, [] { return false; },
      [&](const vek::PresetFileRecord& r, int before) {
        ++calls;
        if (!vek::IsUsablePresetRecord(r) || std::strlen(r.path) >= sizeof r.path) std::abort();
        const int mask = vek::RestorableChannels(r);
        if (mask & ~((1 << r.channelCount) - 1)) std::abort();
        int after = before;
        for (int j = 0; j < r.channelCount; ++j) after += (mask >> j) & 1;
        return after;
      });
  if (calls > vek::kPresetMaxRecords || restored < 0) std::abort();
  return 0;
}
