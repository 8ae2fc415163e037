// The peak cache's entries held in memory with the open file, and coarser
// levels of minimum and maximum above them, so that a view of a long file
// reads about as many values as it has pixel columns.
//
//   auto levels = std::make_shared<const PeakLevels>(std::move(entryBytes),
//                                                    SampleEncoding::kSigned16, 2);
//   levels->ForEachRun(firstEntry, count, channel,
//                      [&](int64_t entry) { return ColumnOf(entry); },
//                      [&](int64_t entry, const uint8_t* pair) { /* two values */ });
//
// Or while the entries arrive in order (the peak pass), so that the levels
// are ready with the last entry; the same bytes as from the constructor:
//
//   PeakLevelsBuilder builder(SampleEncoding::kSigned16, 2, expectedEntries);
//   builder.Extend(entryBytes.data(), entriesSoFar);   // after each batch
//   std::shared_ptr<const PeakLevels> levels = builder.Finish(std::move(entryBytes));
//
// Level 0 is the cache itself (one entry per 128 frames, the layout of the
// ".vpk" file); every level above holds one entry per kPeakLevelFactor
// entries of the one below, in the same layout and encoding: per channel
// the lowest and the highest value of the entries it covers, in the slot
// order of the level below. The levels add at most 1/15 of the entries'
// bytes (1/16 + 1/256 + ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "source/sample_codec.h"

namespace vek {

// Entries per entry of the level above: a power of two, so that the walk
// over the levels shifts and masks (64-bit division is a library call in
// 32-bit code).
constexpr int kPeakLevelShift = 4;
constexpr int kPeakLevelFactor = 1 << kPeakLevelShift;

// Whether ForEachRun uses the coarse levels: tests turn them off to get the
// single-level result to compare with. On by default.
void SetPeakLevelsInUse(bool inUse);
bool PeakLevelsInUse();

class PeakLevelsBuilder;

class PeakLevels {
 public:
  // `entries`: whole entries of `channels` pairs of samples in `encoding`.
  PeakLevels(std::vector<uint8_t> entries, SampleEncoding encoding, int channels);

  int64_t EntryCount() const { return counts_.empty() ? 0 : counts_[0]; }
  int64_t EntrySize() const { return entrySize_; }
  // Levels including level 0.
  int LevelCount() const { return static_cast<int>(counts_.size()); }
  int64_t CountAt(int level) const { return counts_[level]; }
  const uint8_t* EntryAt(int level, int64_t index) const {
    return levels_[level].data() + index * entrySize_;
  }
  // Bytes of level 0 and of all the levels above it.
  size_t EntryBytes() const { return levels_.empty() ? 0 : levels_[0].size(); }
  size_t LevelBytes() const;

  // Visits the entries first ... first + count - 1 (cut at the last entry)
  // in order, for one channel: visit(column, pair) gets the column of the
  // entries and that channel's two values. columnOf(entry) gives the
  // column of an entry and never falls as the entry rises; a coarse entry
  // stands for its entries only where they all share one column, so every
  // column receives the same lowest and highest values as from level 0.
  // nextColumn(entry, column) guesses the first entry of the next column;
  // a wrong guess costs time, never the result.
  template <typename ColumnOf, typename NextColumn, typename Visit>
  void ForEachRun(int64_t first, int64_t count, int channel, ColumnOf columnOf,
                  NextColumn nextColumn, Visit visit) const;

 private:
  friend class PeakLevelsBuilder;
  // The levels as a builder made them, level 0 first.
  PeakLevels(std::vector<std::vector<uint8_t>> levels, SampleEncoding encoding, int channels);
  // False where a coarse pair cannot stand for the values below it (a NaN
  // among them: its place in the order decides what a column shows).
  bool Usable(const uint8_t* pair) const;

  SampleEncoding encoding_;
  int channels_;
  int64_t entrySize_;
  int sampleSize_;
  std::vector<std::vector<uint8_t>> levels_;
  std::vector<int64_t> counts_;
};

// Summarizes each group of kPeakLevelFactor entries as soon as it is whole,
// level by level, so that the work is spread over the time the entries
// take to arrive. A last partial group is never summarized, as in the
// constructor.
class PeakLevelsBuilder {
 public:
  // expectedEntries: room is made for the levels of that many entries.
  PeakLevelsBuilder(SampleEncoding encoding, int channels, int64_t expectedEntries);

  // entries: level 0 as far as it has arrived, count whole entries (never
  // fewer than at the call before); the groups completed since then are
  // summarized.
  void Extend(const uint8_t* entries, int64_t count);

  // The levels over these entries (those given to Extend so far, and any
  // more that follow them).
  std::shared_ptr<const PeakLevels> Finish(std::vector<uint8_t> entries);
  // The same as plain levels, level 0 (these entries, cut to whole ones)
  // first; the builder is empty after.
  std::vector<std::vector<uint8_t>> TakeLevels(std::vector<uint8_t> entries);

 private:
  const SampleEncoding encoding_;
  const int channels_;
  const int64_t entrySize_;
  std::vector<std::vector<uint8_t>> above_;  // levels 1, 2, ...
};

template <typename ColumnOf, typename NextColumn, typename Visit>
void PeakLevels::ForEachRun(int64_t first, int64_t count, int channel, ColumnOf columnOf,
                            NextColumn nextColumn, Visit visit) const {
  if (first < 0 || count <= 0 || channel < 0 || channel >= channels_) return;
  int64_t end = first + count;
  if (end > EntryCount()) end = EntryCount();
  const int64_t pairOffset = static_cast<int64_t>(channel) * 2 * sampleSize_;
  const int top = PeakLevelsInUse() ? LevelCount() - 1 : 0;
  int64_t e = first;
  while (e < end) {
    // The entries of this column: e ... columnEnd - 1.
    const int column = columnOf(e);
    int64_t columnEnd = nextColumn(e, column);
    if (columnEnd <= e) columnEnd = e + 1;
    if (columnEnd > end) columnEnd = end;
    while (columnEnd - 1 > e && columnOf(columnEnd - 1) != column) --columnEnd;
    while (columnEnd < end && columnOf(columnEnd) == column) ++columnEnd;
    // The fewest whole groups of the levels that fill it.
    while (e < columnEnd) {
      int level = 0;
      for (int k = 1; k <= top; ++k) {
        const int shift = k * kPeakLevelShift;
        const int64_t size = int64_t{1} << shift;
        if ((e & (size - 1)) != 0 || e + size > columnEnd) break;
        if (!Usable(EntryAt(k, e >> shift) + pairOffset)) break;
        level = k;
      }
      visit(column, EntryAt(level, e >> (level * kPeakLevelShift)) + pairOffset);
      e += int64_t{1} << (level * kPeakLevelShift);
    }
  }
}

}  // namespace vek
