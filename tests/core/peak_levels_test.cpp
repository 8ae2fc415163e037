// The peak entries in memory and their coarse levels: the levels summarize
// the entries below them, and the columns of a view built with the levels
// equal, value for value, those built from the single-level cache, for
// long synthetic caches, several zooms and offsets, and columns that
// straddle the boundaries of the levels.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/view_state_support.h"
#include "source/byte_stream.h"
#include "source/peak_levels.h"
#include "tracker/thumbnail_curve.h"
#include "wave/curve_build.h"

namespace {

using vek::CurveMode;
using vek::CurveSource;
using vek::PeakLevels;
using vek::SampleEncoding;
using vek::ValueColumn;
using vek::ViewState;
using Bytes = std::vector<uint8_t>;

constexpr int64_t kRate = 44100;
constexpr int64_t kPerEntry = 128;

// Keeps the levels on for the rest of a test whatever it switched.
struct LevelsSwitch {
  ~LevelsSwitch() { vek::SetPeakLevelsInUse(true); }
};

uint32_t Hash(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return static_cast<uint32_t>(x);
}

// A synthetic cache: per entry and channel a (low, high) pair around a slow
// swell, in the slot order of a WAVE cache (minimum first) or of a raw one.
Bytes Int16Cache(int64_t entries, int channels, bool minimumFirst) {
  Bytes b(static_cast<size_t>(entries * channels * 4));
  int16_t* v = reinterpret_cast<int16_t*>(b.data());
  for (int64_t e = 0; e < entries; ++e)
    for (int c = 0; c < channels; ++c) {
      const uint32_t h = Hash(static_cast<uint64_t>(e) * 16 + c);
      const double swell = 20000.0 * std::sin(static_cast<double>(e) / (3000.0 + 700 * c));
      const int centre = static_cast<int>(swell) + static_cast<int>(h % 4001) - 2000;
      const int spread = static_cast<int>((h >> 12) % 9000);
      const int16_t low = static_cast<int16_t>(std::max(-32768, centre - spread));
      const int16_t high = static_cast<int16_t>(std::min(32767, centre + spread));
      v[2 * (e * channels + c)] = minimumFirst ? low : high;
      v[2 * (e * channels + c) + 1] = minimumFirst ? high : low;
    }
  return b;
}

// Sample values as the cache stores them, written and read here without
// the core's codec: little-endian, 24-bit values in three bytes of two's
// complement.
void PutValue(SampleEncoding encoding, double v, uint8_t* p) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8: *p = static_cast<uint8_t>(v); return;
    case SampleEncoding::kSigned16: {
      const int16_t i = static_cast<int16_t>(v);
      std::memcpy(p, &i, 2);
      return;
    }
    case SampleEncoding::kSigned24: {
      const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(v));
      for (int b = 0; b < 3; ++b) p[b] = static_cast<uint8_t>(u >> (8 * b));
      return;
    }
    case SampleEncoding::kSigned32: {
      const int32_t i = static_cast<int32_t>(v);
      std::memcpy(p, &i, 4);
      return;
    }
    case SampleEncoding::kFloat32: {
      const float f = static_cast<float>(v);
      std::memcpy(p, &f, 4);
      return;
    }
    case SampleEncoding::kFloat64: std::memcpy(p, &v, 8); return;
    case SampleEncoding::kNone: return;
  }
}

double GetValue(SampleEncoding encoding, const uint8_t* p) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8: return *p;
    case SampleEncoding::kSigned16: {
      int16_t i;
      std::memcpy(&i, p, 2);
      return i;
    }
    case SampleEncoding::kSigned24: {
      const int32_t u = p[0] | p[1] << 8 | p[2] << 16;
      return u >= (1 << 23) ? u - (1 << 24) : u;
    }
    case SampleEncoding::kSigned32: {
      int32_t i;
      std::memcpy(&i, p, 4);
      return i;
    }
    case SampleEncoding::kFloat32: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case SampleEncoding::kFloat64: {
      double d;
      std::memcpy(&d, p, 8);
      return d;
    }
    case SampleEncoding::kNone: break;
  }
  return 0;
}

// The range of values of an encoding.
std::pair<double, double> RangeOf(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8: return {0, 255};
    case SampleEncoding::kSigned16: return {-32768, 32767};
    case SampleEncoding::kSigned24: return {-8388608, 8388607};
    case SampleEncoding::kSigned32: return {-2147483648.0, 2147483647.0};
    default: return {-1e6, 1e6};
  }
}

// A cache of any encoding, as Int16Cache: (low, high) pairs around a slow
// swell that fills the range, so that many of them lie at its ends (for
// 24-bit samples, where a wrong sign extension turns the lowest value into
// one of the highest).
Bytes PairCache(SampleEncoding encoding, int64_t entries, int channels, bool minimumFirst) {
  const int size = vek::EncodingSize(encoding);
  const auto [lowest, highest] = RangeOf(encoding);
  const double middle = (lowest + highest) / 2, half = (highest - lowest) / 2;
  const bool integer = !vek::IsFloatEncoding(encoding);
  Bytes b(static_cast<size_t>(entries * channels * 2 * size));
  for (int64_t e = 0; e < entries; ++e)
    for (int c = 0; c < channels; ++c) {
      const uint32_t h = Hash(static_cast<uint64_t>(e) * 16 + c);
      const double swell = std::sin(static_cast<double>(e) / (3000.0 + 700 * c));
      const double centre = middle + half * (0.9 * swell + (h % 4001 - 2000.0) / 10000.0);
      const double spread = half * ((h >> 12) % 9000) / 30000.0;
      double low = std::max(lowest, centre - spread), high = std::min(highest, centre + spread);
      if (integer) {
        low = std::floor(low);
        high = std::floor(high);
      }
      uint8_t* pair = b.data() + (e * channels + c) * 2 * size;
      PutValue(encoding, minimumFirst ? low : high, pair);
      PutValue(encoding, minimumFirst ? high : low, pair + size);
    }
  return b;
}

// A float cache with NaNs now and then: where one falls, the order of the
// values decides a column, and the levels must not change it.
Bytes FloatCacheWithNans(int64_t entries, int channels) {
  Bytes b(static_cast<size_t>(entries * channels * 8));
  float* v = reinterpret_cast<float*>(b.data());
  for (int64_t i = 0; i < entries * channels; ++i) {
    const uint32_t h = Hash(static_cast<uint64_t>(i) + 99);
    const float a = static_cast<float>(h % 20001) / 10000.0f - 1.0f + 1e-6f;
    const float d = static_cast<float>((h >> 16) % 1000) / 2000.0f;
    v[2 * i] = a - d;
    v[2 * i + 1] = h % 50000 == 7 ? std::numeric_limits<float>::quiet_NaN() : a + d;
  }
  return b;
}

struct CacheFile {
  Bytes entries;
  std::shared_ptr<vek::ByteStream> stream;  // the single-level reading
  std::shared_ptr<const PeakLevels> levels;
  SampleEncoding encoding;
  int channels;
  int64_t frames;

  CacheFile(Bytes cache, SampleEncoding enc, int k, int64_t frameCount)
      : entries(std::move(cache)), encoding(enc), channels(k), frames(frameCount) {
    stream = vek::MakeMemoryStream(entries);
    levels = std::make_shared<const PeakLevels>(entries, encoding, channels);
  }

  CurveSource Source(int channel, bool withLevels) const {
    CurveSource s;
    s.audio = stream.get();  // never read in peak mode; a frame layout only
    s.peaks = withLevels ? nullptr : stream.get();
    s.levels = withLevels ? levels.get() : nullptr;
    s.dataStart = 0;
    s.channelCount = channels;
    s.channelIndex = channel;
    s.encoding = encoding;
    s.frameSize = channels * vek::EncodingSize(encoding);
    s.dataEnd = frames * s.frameSize - 1;
    s.peakEntrySize = 2 * s.frameSize;
    s.lastFrame = frames - 1;
    return s;
  }
};

struct Columns {
  std::vector<ValueColumn> values;
  double lowest, highest;
};

Columns BuildColumns(const CurveSource& source, const ViewState& view) {
  const double ppf = vek::ViewPixelsPerFrame(view);
  EXPECT_EQ(vek::ChooseCurveMode(ppf, view.framesPerPeakEntry), CurveMode::kPeak);
  std::vector<uint8_t> buffer;
  const vek::CurveRead read = vek::ReadFullView(source, view, CurveMode::kPeak, buffer);
  Columns out;
  out.values.assign(static_cast<size_t>(view.plot.right - view.plot.left + 2), ValueColumn{});
  vek::ValueColumns columns(out.values.data(), static_cast<int>(out.values.size()));
  vek::CurveExtremes extremes;
  vek::AddCurveValues(source, read, buffer.data(), view, ppf, columns, &extremes);
  out.values.resize(static_cast<size_t>(columns.count()));
  out.lowest = extremes.lowest;
  out.highest = extremes.highest;
  return out;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Equal down to the bits of every value (a NaN equals the same NaN).
bool SameColumns(const Columns& a, const Columns& b) {
  if (a.values.size() != b.values.size()) return false;
  for (size_t i = 0; i < a.values.size(); ++i) {
    const ValueColumn &p = a.values[i], &q = b.values[i];
    if (p.x != q.x || !SameBits(p.high, q.high) || !SameBits(p.low, q.low)) return false;
  }
  return SameBits(a.lowest, b.lowest) && SameBits(a.highest, b.highest);
}

ViewState PeakView(double start, double end, int width) {
  ViewState v = vek_test::View(start, end, -32768.0, 32768.0,
                               vek::Rect{35, 11, 35 + width, 159});
  v.framesPerPeakEntry = static_cast<int>(kPerEntry);
  return v;
}

// Views of a file: the whole of it at several widths, then zooms whose
// ends sit on, just before and just after the boundaries of the levels
// (16, 256, 4096 and 65536 entries), and a fractional one.
std::vector<ViewState> ViewsOf(int64_t frames) {
  const double last = static_cast<double>(frames - 1);
  std::vector<ViewState> views = {PeakView(0, last, 800), PeakView(0, last, 549),
                                  PeakView(0, last, 131)};
  const int64_t boundaries[] = {16 * kPerEntry, 256 * kPerEntry, 4096 * kPerEntry,
                                65536 * kPerEntry};
  for (int64_t b : boundaries) {
    for (int64_t offset : {-1, 0, 1, 77}) {
      const double start = static_cast<double>(b * 3 + offset);
      const double span = static_cast<double>(b) * 53.0 + 11.0;
      if (start < 0 || start + span > last) continue;
      views.push_back(PeakView(start, start + span, 800));
    }
  }
  if (frames > 4000000) views.push_back(PeakView(1234567.25, 1234567.25 + 2e6 / 3.0, 549));
  return views;
}

void ExpectLevelsDrawTheSingleLevelColumns(const CacheFile& file, int channel) {
  LevelsSwitch restore;
  for (const ViewState& v : ViewsOf(file.frames)) {
    SCOPED_TRACE(testing::Message() << "view " << v.viewStartExact << " .. " << v.viewEndExact
                                    << " at " << v.plot.right - v.plot.left << " px");
    const Columns single = BuildColumns(file.Source(channel, false), v);
    ASSERT_GT(single.values.size(), 10u);
    vek::SetPeakLevelsInUse(false);
    const Columns levelZero = BuildColumns(file.Source(channel, true), v);
    vek::SetPeakLevelsInUse(true);
    const Columns levels = BuildColumns(file.Source(channel, true), v);
    EXPECT_TRUE(SameColumns(single, levelZero));
    EXPECT_TRUE(SameColumns(single, levels));
  }
}

struct FileRow {
  const char* name;
  int64_t minutes;
  int channels;
  bool minimumFirst;
};

TEST(PeakLevels, ColumnsWithLevelsEqualTheSingleLevelColumns) {
  const FileRow rows[] = {
      {"1 minute mono WAVE", 1, 1, true},       {"1 minute 8 channels raw", 1, 8, false},
      {"10 minutes mono raw", 10, 1, false},    {"10 minutes 8 channels WAVE", 10, 8, true},
      {"60 minutes mono WAVE", 60, 1, true},    {"60 minutes 8 channels raw", 60, 8, false},
  };
  for (const FileRow& row : rows) {
    SCOPED_TRACE(row.name);
    const int64_t frames = row.minutes * 60 * kRate + 77;  // a last partial entry
    const int64_t entries = (frames + kPerEntry - 1) / kPerEntry;
    const CacheFile file(Int16Cache(entries, row.channels, row.minimumFirst),
                         SampleEncoding::kSigned16, row.channels, frames);
    ExpectLevelsDrawTheSingleLevelColumns(file, 0);
    if (row.channels > 1) ExpectLevelsDrawTheSingleLevelColumns(file, row.channels - 1);
  }
}

TEST(PeakLevels, NansInAFloatCacheDrawAsFromTheSingleLevel) {
  const int64_t frames = 10 * 60 * kRate;
  const int64_t entries = (frames + kPerEntry - 1) / kPerEntry;
  const CacheFile file(FloatCacheWithNans(entries, 2), SampleEncoding::kFloat32, 2, frames);
  ExpectLevelsDrawTheSingleLevelColumns(file, 1);
}

// The levels above hold each group's lowest and highest values (in the
// cache's own encoding and layout: for 24-bit samples three bytes each),
// whole groups only, and take at most 1/15 of the entries' bytes. Level 0
// is the cache itself.
TEST(PeakLevels, EachLevelSummarizesTheGroupsBelow) {
  struct Row {
    const char* name;
    SampleEncoding encoding;
    int channels;
    bool minimumFirst;
  };
  const Row rows[] = {
      // name, encoding, channels, minimum first
      {"16-bit, 3 channels", SampleEncoding::kSigned16, 3, true},
      {"8-bit stereo, raw order", SampleEncoding::kUnsigned8, 2, false},
      {"24-bit mono", SampleEncoding::kSigned24, 1, true},
      {"24-bit stereo", SampleEncoding::kSigned24, 2, true},
      {"24-bit, 6 channels", SampleEncoding::kSigned24, 6, true},
      {"32-bit stereo", SampleEncoding::kSigned32, 2, true},
      {"64-bit float stereo", SampleEncoding::kFloat64, 2, true},
  };
  const int64_t entries = 16 * 16 * 16 + 16 * 5 + 3;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int size = vek::EncodingSize(row.encoding);
    const Bytes cache = PairCache(row.encoding, entries, row.channels, row.minimumFirst);
    const PeakLevels levels(cache, row.encoding, row.channels);
    ASSERT_EQ(levels.LevelCount(), 4);
    EXPECT_EQ(levels.EntrySize(), 2 * size * row.channels);
    ASSERT_EQ(levels.EntryCount(), entries);
    EXPECT_EQ(std::memcmp(levels.EntryAt(0, 0), cache.data(), cache.size()), 0);
    EXPECT_EQ(levels.CountAt(1), entries / 16);
    EXPECT_EQ(levels.CountAt(2), entries / 256);
    EXPECT_EQ(levels.CountAt(3), 1);
    EXPECT_LE(levels.LevelBytes() * 15, levels.EntryBytes());
    for (int k = 1; k < levels.LevelCount(); ++k)
      for (int64_t i = 0; i < levels.CountAt(k); ++i)
        for (int c = 0; c < row.channels; ++c) {
          double low = HUGE_VAL, high = -HUGE_VAL;
          for (int64_t j = 0; j < 16; ++j) {
            const uint8_t* below = levels.EntryAt(k - 1, i * 16 + j) + c * 2 * size;
            for (int s = 0; s < 2; ++s) {
              low = std::min(low, GetValue(row.encoding, below + s * size));
              high = std::max(high, GetValue(row.encoding, below + s * size));
            }
          }
          const uint8_t* got = levels.EntryAt(k, i) + c * 2 * size;
          ASSERT_EQ(GetValue(row.encoding, got), low) << "level " << k << " entry " << i << " channel " << c;
          ASSERT_EQ(GetValue(row.encoding, got + size), high)
              << "level " << k << " entry " << i << " channel " << c;
        }
  }
}

// The same columns from the levels as from level 0 for the other sample
// widths: 24-bit entries of three bytes, 32-bit integers and 64-bit floats.
TEST(PeakLevels, ColumnsOfEveryWidthWithLevelsEqualTheSingleLevelColumns) {
  struct Row {
    const char* name;
    SampleEncoding encoding;
    int64_t minutes;
    int channels;
  };
  const Row rows[] = {
      // name, encoding, minutes, channels
      {"10 minutes stereo 24-bit", SampleEncoding::kSigned24, 10, 2},
      {"10 minutes 6 channels 24-bit", SampleEncoding::kSigned24, 10, 6},
      {"60 minutes mono 24-bit", SampleEncoding::kSigned24, 60, 1},
      {"10 minutes stereo 32-bit", SampleEncoding::kSigned32, 10, 2},
      {"10 minutes stereo 64-bit float", SampleEncoding::kFloat64, 10, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int64_t frames = row.minutes * 60 * kRate + 77;  // a last partial entry
    const int64_t entries = (frames + kPerEntry - 1) / kPerEntry;
    const CacheFile file(PairCache(row.encoding, entries, row.channels, true), row.encoding, row.channels,
                         frames);
    ExpectLevelsDrawTheSingleLevelColumns(file, 0);
    if (row.channels > 1) ExpectLevelsDrawTheSingleLevelColumns(file, row.channels - 1);
  }
}

// Levels built while the entries arrive, in batches of any size, are the
// levels built from all of them at once, byte for byte: a group is
// summarized only once it is whole, also across batch boundaries, and the
// room made beforehand for more or fewer entries changes nothing.
TEST(PeakLevels, LevelsBuiltAsTheEntriesArriveEqualThoseBuiltAtOnce) {
  struct Case {
    const char* name;
    SampleEncoding encoding;
    int channels;
    int64_t entries;
    int64_t expected;  // the builder's guess of the count
    std::vector<int64_t> batches;  // entries arriving before each Extend, repeated to the end
  };
  const Case cases[] = {
      // name, encoding, channels, entries, expected, batches
      {"fewer than a group", SampleEncoding::kSigned16, 2, 15, 15, {4}},
      {"one group exactly", SampleEncoding::kSigned16, 2, 16, 16, {16}},
      {"two levels, odd batches", SampleEncoding::kSigned16, 3, 16 * 16 * 16 + 16 * 5 + 3, 5000, {7, 0, 33}},
      {"batches of one", SampleEncoding::kUnsigned8, 1, 16 * 16 + 15, 16 * 16 + 15, {1}},
      {"a batch the pass gives", SampleEncoding::kSigned16, 2, 16 * 16 * 16 * 5 + 9, 80000, {8193}},
      {"guess too small", SampleEncoding::kSigned32, 2, 16 * 16 * 3 + 1, 20, {100}},
      {"24-bit, odd batches", SampleEncoding::kSigned24, 6, 16 * 16 * 16 + 16 * 5 + 3, 5000, {7, 0, 33}},
      {"24-bit mono, a batch the pass gives", SampleEncoding::kSigned24, 1, 16 * 16 * 16 * 3 + 5, 12293, {5461}},
      {"guess too large", SampleEncoding::kSigned16, 8, 16 * 16 + 1, 1 << 20, {50}},
      {"nothing before Finish", SampleEncoding::kFloat64, 1, 16 * 16 * 2, 16 * 16 * 2, {}},
      {"float with NaNs", SampleEncoding::kFloat32, 2, 16 * 16 * 16 + 77, 16 * 16 * 16 + 77, {300, 1}},
      {"no entries", SampleEncoding::kSigned16, 2, 0, 0, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes all = c.encoding == SampleEncoding::kFloat32
                          ? FloatCacheWithNans(c.entries, c.channels)
                          : [&] {
                              // Any bytes are values of the integer encodings.
                              Bytes b(static_cast<size_t>(c.entries * c.channels * 2 *
                                                          vek::EncodingSize(c.encoding)));
                              for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(Hash(i + 7));
                              return b;
                            }();
    const PeakLevels atOnce(all, c.encoding, c.channels);

    vek::PeakLevelsBuilder builder(c.encoding, c.channels, c.expected);
    const int64_t entrySize = c.channels * 2 * vek::EncodingSize(c.encoding);
    Bytes arrived;
    int64_t count = 0;
    for (size_t b = 0; !c.batches.empty() && count < c.entries; ++b) {
      count = std::min(c.entries, count + c.batches[b % c.batches.size()]);
      arrived.assign(all.begin(), all.begin() + count * entrySize);  // moves, as a growing buffer does
      builder.Extend(arrived.data(), count);
    }
    const std::shared_ptr<const PeakLevels> built = builder.Finish(all);

    ASSERT_EQ(built->LevelCount(), atOnce.LevelCount());
    for (int k = 0; k < atOnce.LevelCount(); ++k) {
      ASSERT_EQ(built->CountAt(k), atOnce.CountAt(k)) << "level " << k;
      if (atOnce.CountAt(k) == 0) continue;
      EXPECT_EQ(std::memcmp(built->EntryAt(k, 0), atOnce.EntryAt(k, 0),
                            static_cast<size_t>(atOnce.CountAt(k) * entrySize)),
                0)
          << "level " << k;
    }
  }
}

// A full view of a 60-minute file visits about as many values as a
// 1-minute one: the coarse entries stand for the middle of each column.
TEST(PeakLevels, AFullViewVisitsFewEntriesWhateverTheLength) {
  LevelsSwitch restore;
  auto visits = [](int64_t minutes, bool inUse) {
    const int64_t frames = minutes * 60 * kRate;
    const int64_t entries = (frames + kPerEntry - 1) / kPerEntry;
    const PeakLevels levels(Int16Cache(entries, 2, true), SampleEncoding::kSigned16, 2);
    const double ppf = 800.0 / static_cast<double>(frames - 1);
    vek::SetPeakLevelsInUse(inUse);
    int64_t count = 0;
    levels.ForEachRun(
        0, entries, 1,
        [&](int64_t e) { return vek::FrameToX(static_cast<double>(e * kPerEntry), 0.0, 0, ppf); },
        [&](int64_t e, int) { return e + 1; }, [&](int, const uint8_t*) { ++count; });
    return count;
  };
  const int64_t short1 = visits(1, true), long60 = visits(60, true);
  EXPECT_EQ(visits(60, false), (60 * 60 * kRate + kPerEntry - 1) / kPerEntry);
  EXPECT_LT(long60, 3 * short1) << "1 minute: " << short1 << ", 60 minutes: " << long60;
  EXPECT_LT(long60 * 30, visits(60, false));
}

// The memory the levels take for a 60-minute stereo 16-bit file at 44.1 kHz.
TEST(PeakLevels, SixtyMinuteStereoFigure) {
  const int64_t frames = 60 * 60 * kRate;
  const int64_t entries = (frames + kPerEntry - 1) / kPerEntry;
  const PeakLevels levels(Bytes(static_cast<size_t>(entries * 8), 0), SampleEncoding::kSigned16,
                          2);
  EXPECT_EQ(levels.EntryBytes(), static_cast<size_t>(entries * 8));
  EXPECT_LE(levels.LevelBytes() * 15, levels.EntryBytes());
  std::printf("60-minute stereo 16-bit: entries %zu bytes, levels %zu bytes (1/%.1f)\n",
              levels.EntryBytes(), levels.LevelBytes(),
              static_cast<double>(levels.EntryBytes()) / static_cast<double>(levels.LevelBytes()));
}

}  // namespace

namespace {

// The guess of where the next column starts only saves time: guesses far
// short, far past or right give the same visits.
TEST(PeakLevels, AWrongGuessOfTheNextColumnChangesNothing) {
  const int64_t entries = 70000;
  const PeakLevels levels(Int16Cache(entries, 2, false), SampleEncoding::kSigned16, 2);
  const double ppf = 333.0 / (static_cast<double>(entries) * kPerEntry);
  auto columnOf = [&](int64_t e) {
    return vek::FrameToX(static_cast<double>(e * kPerEntry), 1000.5, 7, ppf);
  };
  auto visits = [&](auto guess) {
    std::vector<std::pair<int, const uint8_t*>> seen;
    levels.ForEachRun(5, entries - 9, 1, columnOf, guess,
                      [&](int x, const uint8_t* pair) { seen.emplace_back(x, pair); });
    return seen;
  };
  const auto right = visits([&](int64_t, int column) {
    return static_cast<int64_t>(std::ceil(((column - 7 + 1) / ppf + 1000.5) / kPerEntry));
  });
  ASSERT_GT(right.size(), 333u);
  ASSERT_LT(right.size(), static_cast<size_t>(entries / 4));
  EXPECT_EQ(visits([](int64_t e, int) { return e + 1; }), right);
  EXPECT_EQ(visits([](int64_t e, int) { return e - 5; }), right);
  EXPECT_EQ(visits([](int64_t e, int) { return e + 3000; }), right);
  EXPECT_EQ(visits([](int64_t, int) { return INT64_MAX / 2; }), right);
}

}  // namespace

namespace {

// The overview's thumbnails of a 60-minute 8-channel file: the same points
// from the levels, from level 0 alone and from the cache file.
TEST(PeakLevels, ThumbnailsWithLevelsEqualTheSingleLevelThumbnails) {
  LevelsSwitch restore;
  const int channels = 8;
  const int64_t frames = 60 * 60 * kRate + 5;
  const int64_t entries = (frames + kPerEntry - 1) / kPerEntry;
  const CacheFile file(Int16Cache(entries, channels, false), SampleEncoding::kSigned16, channels,
                       frames);
  vek::SourceFile record;
  record.type = vek::kTypeI16;
  record.audioStream = vek::MakeMemoryStream(Bytes(16, 0));  // never read at this length
  record.channelCount = channels;
  record.sampleRate = static_cast<int>(kRate);
  record.dataEnd = frames * channels * 2 - 1;
  record.viewEnd = static_cast<int>(frames - 1);
  record.totalLength = record.viewEnd;
  record.amplitudeTop = 32767.0;
  record.amplitudeBottom = -32768.0;
  for (int channel : {0, 5}) {
    for (const vek::Rect area : {vek::Rect{0, 0, 500, 200}, vek::Rect{3, 4, 170, 144}}) {
      SCOPED_TRACE(testing::Message() << "channel " << channel << ", " << area.right - area.left
                                      << " px");
      record.channelIndex = channel;
      record.peakStream = file.stream;
      record.peakLevels.reset();
      const vek::ThumbnailCurve single = vek::BuildThumbnailCurve(record, area, kPerEntry);
      ASSERT_EQ(single.mode, CurveMode::kPeak);
      ASSERT_GT(single.points.size(), 100u);
      record.peakStream.reset();
      record.peakLevels = file.levels;
      for (bool inUse : {false, true}) {
        vek::SetPeakLevelsInUse(inUse);
        const vek::ThumbnailCurve curve = vek::BuildThumbnailCurve(record, area, kPerEntry);
        ASSERT_EQ(curve.points.size(), single.points.size()) << "levels " << inUse;
        EXPECT_EQ(std::memcmp(curve.points.data(), single.points.data(),
                              single.points.size() * sizeof(vek::Point)),
                  0)
            << "levels " << inUse;
      }
    }
  }
}

}  // namespace
