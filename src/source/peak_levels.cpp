#include "source/peak_levels.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace vek {
namespace {

std::atomic<bool> levelsInUse{true};

template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
bool IsNan(T v) {
  return v != v;
}

// One coarse entry from `count` entries below it: per channel the lowest
// and the highest of all their values, the first of equal ones; a NaN
// anywhere makes the pair a NaN pair.
template <typename T>
void Summarize(const uint8_t* below, int64_t count, int channels, uint8_t* out) {
  const int64_t entrySize = static_cast<int64_t>(channels) * 2 * sizeof(T);
  for (int c = 0; c < channels; ++c) {
    const int64_t offset = static_cast<int64_t>(c) * 2 * sizeof(T);
    T low = Load<T>(below + offset), high = low;
    bool nan = false;
    for (int64_t e = 0; e < count; ++e) {
      const uint8_t* pair = below + e * entrySize + offset;
      for (int s = 0; s < 2; ++s) {
        const T v = Load<T>(pair + s * sizeof(T));
        if (IsNan(v)) nan = true;
        if (v < low) low = v;
        if (v > high) high = v;
      }
    }
    if (nan) low = high = std::numeric_limits<T>::quiet_NaN();
    std::memcpy(out + offset, &low, sizeof(T));
    std::memcpy(out + offset + sizeof(T), &high, sizeof(T));
  }
}

void SummarizeAs(SampleEncoding encoding, const uint8_t* below, int64_t count, int channels,
                 uint8_t* out) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8: return Summarize<uint8_t>(below, count, channels, out);
    case SampleEncoding::kSigned16: return Summarize<int16_t>(below, count, channels, out);
    case SampleEncoding::kSigned32: return Summarize<int32_t>(below, count, channels, out);
    case SampleEncoding::kFloat32: return Summarize<float>(below, count, channels, out);
    case SampleEncoding::kFloat64: return Summarize<double>(below, count, channels, out);
    case SampleEncoding::kNone: break;
  }
}

}  // namespace

void SetPeakLevelsInUse(bool inUse) { levelsInUse.store(inUse); }
bool PeakLevelsInUse() { return levelsInUse.load(std::memory_order_relaxed); }

PeakLevels::PeakLevels(std::vector<uint8_t> entries, SampleEncoding encoding, int channels)
    : encoding_(encoding),
      channels_(channels > 0 ? channels : 0),
      sampleSize_(EncodingSize(encoding)) {
  entrySize_ = static_cast<int64_t>(channels_) * 2 * sampleSize_;
  if (entrySize_ <= 0) return;
  const int64_t count = static_cast<int64_t>(entries.size()) / entrySize_;
  entries.resize(static_cast<size_t>(count * entrySize_));
  levels_.push_back(std::move(entries));
  counts_.push_back(count);
  // Levels only while an entry above covers whole entries below: a last
  // partial group is not summarized (the finer levels draw it).
  while (counts_.back() >= kPeakLevelFactor) BuildLevelAbove(LevelCount() - 1);
}

void PeakLevels::BuildLevelAbove(int level) {
  const int64_t count = counts_[level] / kPeakLevelFactor;
  std::vector<uint8_t> above(static_cast<size_t>(count * entrySize_));
  for (int64_t i = 0; i < count; ++i)
    SummarizeAs(encoding_, EntryAt(level, i * kPeakLevelFactor), kPeakLevelFactor, channels_,
                above.data() + i * entrySize_);
  levels_.push_back(std::move(above));
  counts_.push_back(count);
}

size_t PeakLevels::LevelBytes() const {
  size_t bytes = 0;
  for (size_t k = 1; k < levels_.size(); ++k) bytes += levels_[k].size();
  return bytes;
}

bool PeakLevels::Usable(const uint8_t* pair) const {
  switch (encoding_) {
    case SampleEncoding::kFloat32: return !std::isnan(Load<float>(pair));
    case SampleEncoding::kFloat64: return !std::isnan(Load<double>(pair));
    default: return true;
  }
}

}  // namespace vek
