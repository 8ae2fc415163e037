/*
 * Builds coarser levels of minimum and maximum over the peak entries. Extend turns every completed
 * group of 16 entries into one entry of the level above and climbs until a level has fewer than
 * 16. TakeLevels completes that work for the final entries, puts them in front as level 0 and
 * hands all levels to PeakLevels, which derives the entry counts from their byte sizes. The public
 * constructor and Finish both go through TakeLevels, so the two routes give the same bytes.
 */
#include "source/peak_levels.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "source/int24.h"

namespace vek {
namespace {

// One flag for the whole process; ForEachRun reads it once per call, so a change takes effect at
// the next walk.
std::atomic<bool> levelsInUse{true};

// Copies the bytes because p need not be aligned for T.
template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// False for every integer type, so Summarize needs no separate integer version.
template <typename T>
bool IsNan(T v) {
  return v != v;
}

// The type a stored sample is compared in: itself, but 24-bit samples as
// int32_t, so that each is sign-extended once and not at every comparison.
template <typename T> struct Compared { using type = T; };
template <> struct Compared<Int24> { using type = int32_t; };

// One coarse entry from `count` entries below it: per channel the lowest
// and the highest of all their values, the first of equal ones; a NaN
// anywhere makes the pair a NaN pair.
template <typename T>
void Summarize(const uint8_t* below, int64_t count, int channels, uint8_t* out) {
  using V = typename Compared<T>::type;
  const int64_t entrySize = static_cast<int64_t>(channels) * 2 * sizeof(T);
  for (int c = 0; c < channels; ++c) {
    const int64_t offset = static_cast<int64_t>(c) * 2 * sizeof(T);
    // The first value seeds both extremes, so count must be at least 1: it is read even before the
    // loop checks count.
    V low = static_cast<V>(Load<T>(below + offset)), high = low;
    bool nan = false;
    for (int64_t e = 0; e < count; ++e) {
      const uint8_t* pair = below + e * entrySize + offset;
      // Both slots are compared with both extremes, so it does not matter which slot of a pair
      // holds the minimum.
      for (int s = 0; s < 2; ++s) {
        const V v = static_cast<V>(Load<T>(pair + s * sizeof(T)));
        if (IsNan(v)) nan = true;
        if (v < low) low = v;
        if (v > high) high = v;
      }
    }
    // Comparisons with a NaN are false, so without the flag a NaN would vanish or, as the seed,
    // hide all later values. Both slots get it, which lets Usable test just one.
    if (nan) low = high = std::numeric_limits<V>::quiet_NaN();
    const T stored[2] = {static_cast<T>(low), static_cast<T>(high)};
    std::memcpy(out + offset, stored, sizeof stored);
  }
}

// Turns the run-time encoding into the sample type of Summarize; kNone leaves out untouched.
void SummarizeAs(SampleEncoding encoding, const uint8_t* below, int64_t count, int channels,
                 uint8_t* out) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8: return Summarize<uint8_t>(below, count, channels, out);
    case SampleEncoding::kSigned16: return Summarize<int16_t>(below, count, channels, out);
    case SampleEncoding::kSigned24: return Summarize<Int24>(below, count, channels, out);
    case SampleEncoding::kSigned32: return Summarize<int32_t>(below, count, channels, out);
    case SampleEncoding::kFloat32: return Summarize<float>(below, count, channels, out);
    case SampleEncoding::kFloat64: return Summarize<double>(below, count, channels, out);
    case SampleEncoding::kNone: break;
  }
}

}  // namespace

void SetPeakLevelsInUse(bool inUse) { levelsInUse.store(inUse); }
// Relaxed is enough: the flag publishes no other data.
bool PeakLevelsInUse() { return levelsInUse.load(std::memory_order_relaxed); }

PeakLevels::PeakLevels(std::vector<uint8_t> entries, SampleEncoding encoding, int channels)
    : PeakLevels(PeakLevelsBuilder(encoding, channels, 0).TakeLevels(std::move(entries)), encoding,
                 channels) {}

PeakLevels::PeakLevels(std::vector<std::vector<uint8_t>> levels, SampleEncoding encoding, int channels)
    : encoding_(encoding),
      channels_(channels > 0 ? channels : 0),
      sampleSize_(EncodingSize(encoding)) {
  // Set here and not in the initializer list, because entrySize_ is declared before sampleSize_
  // and would be initialized first. Two channels of 2-byte samples give 2 x 2 x 2 = 8 bytes.
  entrySize_ = static_cast<int64_t>(channels_) * 2 * sampleSize_;
  // Avoids a division by zero; counts_ stays empty, so EntryCount is 0 and ForEachRun visits
  // nothing.
  if (entrySize_ <= 0) return;
  for (std::vector<uint8_t>& level : levels) {
    // The count must be taken before the move empties the vector.
    counts_.push_back(static_cast<int64_t>(level.size()) / entrySize_);
    levels_.push_back(std::move(level));
  }
}

PeakLevelsBuilder::PeakLevelsBuilder(SampleEncoding encoding, int channels, int64_t expectedEntries)
    : encoding_(encoding),
      channels_(channels > 0 ? channels : 0),
      entrySize_(static_cast<int64_t>(channels_) * 2 * EncodingSize(encoding)) {
  if (entrySize_ <= 0) return;
  // 5000 expected entries reserve 312, 19 and 1 entries for levels 1 to 3.
  for (int64_t count = expectedEntries / kPeakLevelFactor; count > 0; count /= kPeakLevelFactor) {
    above_.emplace_back();
    above_.back().reserve(static_cast<size_t>(count * entrySize_));
  }
}

void PeakLevelsBuilder::Extend(const uint8_t* entries, int64_t count) {
  if (entrySize_ <= 0) return;
  const uint8_t* below = entries;
  int64_t belowCount = count;
  // With 600 entries, level 1 gets 37 and level 2 gets 2, where the climb stops.
  for (size_t k = 0; belowCount >= kPeakLevelFactor; ++k) {
    if (k == above_.size()) above_.emplace_back();
    std::vector<uint8_t>& level = above_[k];
    // The level's size records how far it has got, so groups already summarized are not read
    // again. After 100 entries level 1 holds 6; a call with 600 then fills just 6 to 36.
    const int64_t done = static_cast<int64_t>(level.size()) / entrySize_;
    const int64_t whole = belowCount / kPeakLevelFactor;
    level.resize(static_cast<size_t>(whole * entrySize_));
    for (int64_t i = done; i < whole; ++i)
      SummarizeAs(encoding_, below + i * kPeakLevelFactor * entrySize_, kPeakLevelFactor, channels_,
                  level.data() + i * entrySize_);
    // Taken after the resize, which may have moved the level's bytes.
    below = level.data();
    belowCount = whole;
  }
}

std::shared_ptr<const PeakLevels> PeakLevelsBuilder::Finish(std::vector<uint8_t> entries) {
  // The constructor that takes levels is private, so make_shared could not reach it; the builder
  // is a friend.
  return std::shared_ptr<const PeakLevels>(
      new PeakLevels(TakeLevels(std::move(entries)), encoding_, channels_));
}

std::vector<std::vector<uint8_t>> PeakLevelsBuilder::TakeLevels(std::vector<uint8_t> entries) {
  std::vector<std::vector<uint8_t>> levels;
  if (entrySize_ > 0) {
    const int64_t count = static_cast<int64_t>(entries.size()) / entrySize_;
    entries.resize(static_cast<size_t>(count * entrySize_));
    Extend(entries.data(), count);
    // Moved only after Extend has read the entries.
    levels.push_back(std::move(entries));
    // Only the levels that hold an entry: reserved room for more entries
    // than came leaves empty ones at the top.
    for (std::vector<uint8_t>& level : above_)
      if (!level.empty()) levels.push_back(std::move(level));
    // Drops the moved-from vectors, so that a later Extend starts again at level 1 with nothing
    // done.
    above_.clear();
  }
  return levels;
}

size_t PeakLevels::LevelBytes() const {
  size_t bytes = 0;
  // Starts at 1 because EntryBytes reports level 0.
  for (size_t k = 1; k < levels_.size(); ++k) bytes += levels_[k].size();
  return bytes;
}

// ForEachRun asks this for coarse pairs only; false makes it stay at the level below, down to the
// entries themselves.
bool PeakLevels::Usable(const uint8_t* pair) const {
  switch (encoding_) {
    case SampleEncoding::kFloat32: return !std::isnan(Load<float>(pair));
    case SampleEncoding::kFloat64: return !std::isnan(Load<double>(pair));
    default: return true;
  }
}

}  // namespace vek
