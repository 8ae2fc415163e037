// The curve of a waveform view without windows: where its samples come
// from, what a full redraw reads from the audio file or the peak cache, and
// the columns the values make, checked against the samples themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "source/byte_stream.h"
#include "source/peak_cache.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "core/view_state_support.h"
#include "wave/curve_build.h"
#include "wave/view_state.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vek::CurveMode;
using vek::CurveRead;
using vek::CurveSource;
using vek::ViewState;

using vek_test::View;

// Appends the low `bytes` bytes of v, least significant first. Negative samples must be cast to an
// unsigned type before the call: -10 as uint16_t is 0xFFF6 and goes out as F6 FF.
void PutLe(Bytes& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Sample of channel c in frame i of the generated 16-bit data: a sine on
// channel 0, a sawtooth on channel 1.
int16_t Sample(int64_t frame, int channel) {
  // The sine stays within -20000 .. 20000, so the cast to 16 bits loses nothing.
  if (channel == 0) return static_cast<int16_t>(std::lround(20000.0 * std::sin(frame * 0.013)));
  // Rises by 37 a frame within -2000 .. 2000 and then falls back: frame 0 gives -2000, frame 108
  // gives 1996, frame 109 gives -1968. Frames must not be negative, since % would then give a
  // negative remainder.
  return static_cast<int16_t>((frame * 37) % 4001 - 2000);
}

// A stereo 16-bit file: `header` bytes of zeros, the frames, then `trailer`
// bytes of 0x7F that are no sound (a chunk after the data).
struct StereoFile {
  Bytes bytes;
  // Holds plain pointers into the two streams below, so a copy of it is usable only while a stream
  // owner such as this struct lives.
  CurveSource source;
  std::shared_ptr<vek::ByteStream> audio;
  std::shared_ptr<vek::ByteStream> peaks;

  // `channel` only selects which channel the source draws; both channels are written to the data
  // and to the cache whichever it is.
  StereoFile(int frames, int header, int trailer, int channel) {
    bytes.assign(static_cast<size_t>(header), 0);
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < 2; ++c) PutLe(bytes, static_cast<uint16_t>(Sample(i, c)), 2);
    bytes.insert(bytes.end(), static_cast<size_t>(trailer), 0x7F);
    audio = vek::MakeMemoryStream(bytes);
    peaks = vek::MakeMemoryStream(Cache(frames));
    source.audio = audio.get();
    source.peaks = peaks.get();
    source.dataStart = header;
    // The last byte of sound, inclusive: header 10 and 100 frames give 10 + 400 - 1 = 409. The
    // trailer starts right after it.
    source.dataEnd = header + int64_t{4} * frames - 1;
    source.channelCount = 2;
    source.channelIndex = channel;
    source.encoding = vek::SampleEncoding::kSigned16;
    source.frameSize = 4;
    // Two channels, each with two 16-bit values: 2 x 2 x 2 = 8 bytes per entry.
    source.peakEntrySize = 8;
    source.lastFrame = frames - 1;
  }

  // The cache of a raw file: (maximum, minimum) of each channel per 128 frames.
  static Bytes Cache(int frames) {
    Bytes b;
    // A last entry is written even when fewer than 128 frames remain: 1000 frames make 8 entries,
    // the last over frames 896 .. 999.
    for (int e = 0; e * 128 < frames; ++e) {
      for (int c = 0; c < 2; ++c) {
        // Start at the opposite ends of the range, so that the first sample of the entry replaces
        // both.
        int16_t high = -32768, low = 32767;
        for (int i = e * 128; i < frames && i < e * 128 + 128; ++i) {
          high = std::max(high, Sample(i, c));
          low = std::min(low, Sample(i, c));
        }
        PutLe(b, static_cast<uint16_t>(high), 2);
        PutLe(b, static_cast<uint16_t>(low), 2);
      }
    }
    return b;
  }
};

// The reverse of PutLe for 16 bits: the bytes are joined as an int and the cast restores the sign,
// so F6 FF reads as -10. The offset counts bytes, not samples.
int16_t At(const Bytes& buffer, size_t offset) {
  return static_cast<int16_t>(buffer[offset] | buffer[offset + 1] << 8);
}

// ---- Columns and polygon --------------------------------------------------------

TEST(CurveBuild, ColumnsWidenAndCloseIntoAPolygon) {
  // Each column takes two points, its top at 2i and its bottom at 2i + 1, so 3 columns need 6.
  vek::Point pairs[6];
  vek::CurveColumns columns(pairs, 3);
  // x:  10 10 10 11 12 13 (the last is beyond the capacity)
  const vek::Point values[] = {{10, 50}, {10, 40}, {10, 60}, {11, 45}, {12, 55}, {13, 1}};
  for (const vek::Point& p : values) columns.Add(p.x, p.y);
  // The value at x 13 would open a fourth column; it is dropped and the three before it stay as
  // they are.
  ASSERT_EQ(columns.count(), 3);
  EXPECT_EQ(pairs[0].y, 40);  // top of column 10
  EXPECT_EQ(pairs[1].y, 60);  // bottom
  EXPECT_EQ(pairs[2].y, 45);
  EXPECT_EQ(pairs[3].y, 45);
  // 2n + 1 points for n columns: the tops from left to right, the bottoms from right to left, then
  // the first top again to close the outline.
  vek::Point polygon[7];
  ASSERT_EQ(vek::ClosePolygon(pairs, 3, polygon), 7);
  const int wantX[] = {10, 11, 12, 12, 11, 10, 10};
  const int wantY[] = {40, 45, 55, 55, 45, 60, 40};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(polygon[i].x, wantX[i]) << "point " << i;
    EXPECT_EQ(polygon[i].y, wantY[i]) << "point " << i;
  }
  // Without columns there is no first point to close on, so the result is 0 points and not 1.
  EXPECT_EQ(vek::ClosePolygon(pairs, 0, polygon), 0);
}

TEST(CurveBuild, ColumnsByValueGiveThePairsOfColumnsByY) {
  // The same values into both kinds of columns, at ranges where the y of
  // several values is limited to the overhang or ties: the pairs agree.
  const double values[] = {5.0, -3.0, 12000.0, 90000.0, -90000.0, 0.0, 7.5, 7.5, -1e9, 1e9};
  // Six different x values, which exactly fills the capacity of 6 used for both kinds of columns
  // below.
  const int xs[] = {10, 10, 11, 11, 12, 13, 13, 14, 15, 15};
  const double ranges[][2] = {{-32768, 32768}, {-10, 10}, {0, 8}};
  for (const auto& range : ranges) {
    // The smaller the range, the more values run into the limit of ValueToY. Over 0 .. 8 one unit
    // is 147 / 8 = 18.4 px, so 12000 and 90000 in column 11 both end at the same limited y.
    const ViewState v = View(0, 100, range[0], range[1]);
    const double ppu = vek::ViewPixelsPerUnit(v);
    vek::Point byY[12];
    vek::CurveColumns columns(byY, 6);
    vek::ValueColumn byValue[6];
    vek::ValueColumns valueColumns(byValue, 6);
    for (size_t i = 0; i < 10; ++i) {
      columns.Add(xs[i], vek::ValueToY(values[i], v.amplitudeBottom, v.plot.top, v.plot.bottom, ppu));
      valueColumns.Add(xs[i], values[i]);
    }
    ASSERT_EQ(valueColumns.count(), columns.count());
    vek::Point fromValues[12];
    // The values become y only here, after the columns are complete. The highest value must land
    // in the top point, as y falls when the value rises; swapping the two would put the bottoms at
    // the even indexes.
    vek::ValueColumnsToPairs(byValue, valueColumns.count(), v, ppu, fromValues);
    for (int i = 0; i < 2 * columns.count(); ++i) {
      EXPECT_EQ(fromValues[i].x, byY[i].x) << "point " << i << ", range " << range[1];
      EXPECT_EQ(fromValues[i].y, byY[i].y) << "point " << i << ", range " << range[1];
    }
  }
  // A kept column added whole joins a column of the same x.
  vek::ValueColumn c[2];
  vek::ValueColumns kept(c, 2);
  kept.Add(4, 1.0);
  // The fields are x, high, low. 1.0 lies between -2 and 9, so joining leaves just the bounds of
  // the added column.
  kept.AddColumn(vek::ValueColumn{4, 9.0, -2.0});
  kept.AddColumn(vek::ValueColumn{5, 3.0, 3.0});
  kept.AddColumn(vek::ValueColumn{6, 3.0, 3.0});  // beyond the capacity
  ASSERT_EQ(kept.count(), 2);
  EXPECT_EQ(c[0].high, 9.0);
  EXPECT_EQ(c[0].low, -2.0);
  EXPECT_EQ(c[1].x, 5);
}

TEST(CurveBuild, PolygonFaults) {
  struct Row {
    const char* what;
    std::vector<vek::Point> polygon;
    bool dense;
    int fault;
  };
  // The result is the index of the first point at fault, or -1 for none. With 7 points, 0 .. 2 are
  // the upper edge, where x must grow, and 3 .. 5 the lower edge, where x must not grow. In "lower
  // edge rises" x goes from 3 to 4 at point 4. `dense` also forbids skipping a pixel, as the step
  // from 1 to 3 at point 1 does.
  const Row rows[] = {
      {"a sound polygon", {{1, 5}, {2, 4}, {3, 6}, {3, 8}, {2, 9}, {1, 7}, {1, 5}}, true, -1},
      {"upper edge steps back", {{1, 5}, {3, 4}, {2, 6}, {2, 8}, {3, 9}, {1, 7}, {1, 5}}, false, 2},
      {"upper edge stands still", {{1, 5}, {1, 4}, {3, 6}, {3, 8}, {1, 9}, {1, 7}, {1, 5}}, false, 1},
      {"lower edge rises", {{1, 5}, {2, 4}, {3, 6}, {3, 8}, {4, 9}, {1, 7}, {1, 5}}, false, 4},
      {"a gap of two pixels, dense", {{1, 5}, {3, 4}, {4, 6}, {4, 8}, {3, 9}, {1, 7}, {1, 5}}, true, 1},
      {"a gap of two pixels, sparse", {{1, 5}, {3, 4}, {4, 6}, {4, 8}, {3, 9}, {1, 7}, {1, 5}}, false, -1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(vek::FirstPolygonFault(r.polygon.data(), static_cast<int>(r.polygon.size()), r.dense),
              r.fault)
        << r.what;
}

// ---- Source and mode -------------------------------------------------------------

TEST(CurveBuild, SourceOfARecord) {
  // One stream serves as audio and as cache, because only its address is compared; the layouts get
  // their 400 bytes of data from the arguments, not from the stream.
  const auto stream = vek::MakeMemoryStream(Bytes(1000, 0));
  constexpr uint16_t kPcm = vek::kWaveFormatPcm;
  constexpr uint16_t kFloat = vek::kWaveFormatFloat;
  struct {
    const char* what;
    int type;
    uint16_t sampleFormat, bits;  // RIFF WAVE only
    int channels;
    vek::SampleEncoding encoding;
    int64_t frameSize, entrySize, lastFrame;
  } const rows[] = {
      // what                        type            format  bits ch encoding                    frame entry last
      {"16-bit stereo RIFF WAVE", vek::kTypeWave, kPcm, 16, 2, vek::SampleEncoding::kSigned16, 4, 8, 99},
      {"8-bit mono RIFF WAVE", vek::kTypeWave, kPcm, 8, 1, vek::SampleEncoding::kUnsigned8, 1, 2, 399},
      {"24-bit stereo RIFF WAVE", vek::kTypeWave, kPcm, 24, 2, vek::SampleEncoding::kSigned24, 6, 12, 65},
      {"32-bit integer RIFF WAVE", vek::kTypeWave, kPcm, 32, 1, vek::SampleEncoding::kSigned32, 4, 8, 99},
      {"32-bit float RIFF WAVE", vek::kTypeWave, kFloat, 32, 2, vek::SampleEncoding::kFloat32, 8, 16, 49},
      {"64-bit float RIFF WAVE", vek::kTypeWave, kFloat, 64, 1, vek::SampleEncoding::kFloat64, 8, 16, 49},
      {"A-law RIFF WAVE: not drawn", vek::kTypeWave, 6, 8, 2, vek::SampleEncoding::kNone, 0, 0, -1},
      {"raw 64-bit float", vek::kTypeF64, 0, 0, 1, vek::SampleEncoding::kFloat64, 8, 16, 49},
  };
  for (const auto& row : rows) {
    vek::SourceFile r;
    // The type has to be set before the layout calls: the raw row passes no bit depth to
    // SetRawLayout, so its encoding can come only from the type.
    r.type = row.type;
    r.audioStream = stream;
    r.peakStream = stream;
    // The last channel, so that the stereo rows check an index other than 0.
    r.channelIndex = row.channels - 1;
    vek::WaveFormat format;
    if (row.type == vek::kTypeWave) {
      format.formatTag = format.sampleFormat = row.sampleFormat;
      format.channels = static_cast<uint16_t>(row.channels);
      format.sampleRate = 8000;
      format.bitsPerSample = row.bits;
      format.blockAlign = static_cast<uint16_t>(row.channels * row.bits / 8);
      format.dataOffset = 44;
      format.dataSize = 400;
      ASSERT_TRUE(vek::SetWaveLayout(r, &format)) << row.what;
    } else {
      ASSERT_TRUE(vek::SetRawLayout(r, 400, row.channels, 8000)) << row.what;
    }
    const CurveSource s = vek::CurveSourceOf(r);
    EXPECT_EQ(s.audio, stream.get()) << row.what;
    EXPECT_EQ(s.peaks, stream.get()) << row.what;
    EXPECT_EQ(s.dataStart, row.type == vek::kTypeWave ? 44 : 0) << row.what;
    // The end is inclusive and follows the data size, not the whole frames: with 24-bit stereo it
    // still includes the 4 bytes left over.
    EXPECT_EQ(s.dataEnd, s.dataStart + 399) << row.what;
    EXPECT_EQ(s.channelCount, row.channels) << row.what;
    EXPECT_EQ(s.channelIndex, row.channels - 1) << row.what;
    EXPECT_EQ(s.encoding, row.encoding) << row.what;
    EXPECT_EQ(s.frameSize, row.frameSize) << row.what;
    EXPECT_EQ(s.peakEntrySize, row.entrySize) << row.what;
    EXPECT_EQ(s.lastFrame, row.lastFrame) << row.what;
  }
}

TEST(CurveBuild, PeakCacheFromOneEntryPerPixel) {
  struct {
    int frames;  // shown over the 549 px plot
    CurveMode mode;
  } const rows[] = {
      {549 * 128, CurveMode::kPeak},  // exactly 128 frames per pixel
      {549 * 128 - 1, CurveMode::kRaw},
      {549 * 127, CurveMode::kRaw},
      {549 * 1000, CurveMode::kPeak},
      {100, CurveMode::kRaw},
  };
  for (const auto& row : rows) {
    // The view ends on row.frames, so the scale is exactly 549 / frames: 549 x 128 frames give
    // 1/128 px per frame, where the cache is just allowed. One frame less is more than 1/128 and
    // has to read the audio.
    const ViewState v = View(0, row.frames);
    EXPECT_EQ(vek::ChooseCurveMode(vek::ViewPixelsPerFrame(v), v.framesPerPeakEntry), row.mode)
        << row.frames << " frames";
  }
}

TEST(CurveBuild, FirstFrameOfAFullRedraw) {
  // A view covers trunc(end - start + 1) frames. If it runs past the file, that many frames ending
  // at the last one are taken: 400 .. 1000 is 601 frames, and 799 - 600 = 199. A result below 0
  // becomes 0.
  struct {
    double start, end;
    int64_t lastFrame;
    int64_t first;
  } const rows[] = {
      {100, 600, 999, 100},  // inside the file
      {100, 600, 600, 100},  // the file ends on the view's end
      {100, 600, 599, 99},   // one frame short: the 501 frames that end there
      {400, 1000, 799, 199},
      {100, 2000, 999, 0},   // longer than the whole file: from its start
      {100.5, 600.5, 599, 99},  // the span of the exact bounds: 501 frames
  };
  for (const auto& row : rows)
    EXPECT_EQ(vek::FirstFrameOfFullView(View(row.start, row.end), row.lastFrame), row.first)
        << row.start << ".." << row.end << ", last frame " << row.lastFrame;
}

// ---- Reads -----------------------------------------------------------------------

TEST(CurveBuild, RawReadsStayInsideTheSampleData) {
  // The sound fills bytes 10 .. 409 of 450. Frames 90 .. 109 would need 80 bytes, exactly the 40
  // left plus the 40 of the trailer, so a read bounded by the stream's end instead of dataEnd
  // would return the trailer as samples.
  const StereoFile file(100, 10, 40, 0);
  struct {
    int64_t first, count;
    size_t bytes;
  } const rows[] = {
      {0, 100, 400},
      {2, 3, 12},
      {90, 20, 40},   // cut at the data's end: the trailer is no sound
      {99, 1, 4},
      {100, 5, 0},    // starts past the data
      {5000, 5, 0},
      {3, 0, 0},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> buffer;
    const CurveRead read = vek::ReadRawFrames(file.source, row.first, row.count, buffer);
    EXPECT_EQ(read.mode, CurveMode::kRaw);
    // Reports the frame asked for, even when no bytes could be read from there.
    EXPECT_EQ(read.firstFrame, row.first);
    ASSERT_EQ(read.bytes, row.bytes) << "frames " << row.first << " + " << row.count;
    if (row.count > 0) {
      // The buffer is sized for the frames asked for plus 32 spare ones, not for the bytes that
      // were actually read, so it is this large after a shortened read as well.
      EXPECT_GE(buffer.size(), static_cast<size_t>(row.count + 32) * 4);
    }
    for (size_t i = 0; i < read.bytes / 4; ++i) {
      ASSERT_EQ(At(buffer, 4 * i), Sample(row.first + i, 0)) << "frame " << row.first + i;
      ASSERT_EQ(At(buffer, 4 * i + 2), Sample(row.first + i, 1)) << "frame " << row.first + i;
    }
  }
  // A copy, so the two faults are tried one at a time: the stream is removed here and restored
  // below before the frame size is cleared.
  CurveSource silent = file.source;
  silent.audio = nullptr;
  std::vector<uint8_t> buffer;
  EXPECT_EQ(vek::ReadRawFrames(silent, 0, 10, buffer).bytes, 0u) << "no audio stream";
  silent = file.source;
  silent.frameSize = 0;
  EXPECT_EQ(vek::ReadRawFrames(silent, 0, 10, buffer).bytes, 0u) << "no frames";
}

TEST(CurveBuild, PeakReadsWholeEntries) {
  const StereoFile file(1000, 10, 0, 1);  // 8 entries, the last one of 104 frames
  struct {
    int64_t firstEntry, count;
    size_t bytes;
  } const rows[] = {
      {0, 8, 64},
      {2, 3, 24},
      {6, 5, 16},  // the cache ends after entry 7
      {8, 1, 0},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> buffer;
    // Positions are given in entries, but the result names a frame: entry 6 starts at frame 6 x
    // 128 = 768. Later steps can thus place both kinds of read on the same time axis.
    const CurveRead read =
        vek::ReadPeakEntries(file.source, row.firstEntry, row.count, 128, buffer);
    EXPECT_EQ(read.mode, CurveMode::kPeak);
    EXPECT_EQ(read.firstFrame, row.firstEntry * 128);
    EXPECT_EQ(read.bytes, row.bytes) << "entries " << row.firstEntry << " + " << row.count;
    // 16 entries of 8 bytes are spare here, and the size again follows the count asked for, also
    // when the cache ends sooner.
    EXPECT_GE(buffer.size(), static_cast<size_t>(row.count + 16) * 8);
  }
  CurveSource uncached = file.source;
  uncached.peaks = nullptr;
  std::vector<uint8_t> buffer;
  EXPECT_EQ(vek::ReadPeakEntries(uncached, 0, 8, 128, buffer).bytes, 0u) << "no cache yet";
}

TEST(CurveBuild, FullRedrawReads) {
  const StereoFile file(100000, 44, 0, 0);
  // In peak mode the read starts at the entry holding the first frame: 1000 / 128 = 7, frame 896.
  // The + 2 covers the division's remainder and the unaligned start: 546 + 2 = 548 entries reach
  // entry 554, which holds frame 71000, while 547 would stop at 553.
  struct {
    double start, end;
    CurveMode mode;
    int64_t firstFrame;
    size_t bytes;
  } const rows[] = {
      {1000, 1099, CurveMode::kRaw, 1000, 100 * 4},
      {1000.25, 1099.75, CurveMode::kRaw, 1000, 100 * 4},  // trunc(99.5 + 1) frames
      {99950, 100200, CurveMode::kRaw, 99749, 251 * 4},     // past the end: the frames ending there
      {1000, 71000, CurveMode::kPeak, 896, (70001 / 128 + 2) * 8},  // from entry 7
      {0, 150000, CurveMode::kPeak, 0, 782 * 8},  // all 782 entries the cache has
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> buffer;
    // The mode is passed in and not chosen from the view, so a short range could be read in either
    // mode.
    const CurveRead read =
        vek::ReadFullView(file.source, View(row.start, row.end), row.mode, buffer);
    EXPECT_EQ(read.mode, row.mode);
    EXPECT_EQ(read.firstFrame, row.firstFrame) << row.start << ".." << row.end;
    EXPECT_EQ(read.bytes, row.bytes) << row.start << ".." << row.end;
  }
}

TEST(CurveBuild, UnitsOfAFullRedrawAreThoseItReads) {
  const StereoFile file(100000, 44, 0, 0);
  // A unit is a frame in raw mode and a cache entry in peak mode; `last` is inclusive. 7 + 546 + 1
  // = 554 gives 548 units, the 4384 bytes of 8-byte entries that ReadFullView returns for the same
  // view.
  struct {
    double start, end;
    CurveMode mode;
    int64_t first, last;
  } const rows[] = {
      {1000, 1099, CurveMode::kRaw, 1000, 1099},
      {1000.25, 1099.75, CurveMode::kRaw, 1000, 1099},
      {99950, 100200, CurveMode::kRaw, 99749, 99999},   // the frames ending at the last
      {1000, 71000, CurveMode::kPeak, 7, 7 + 70001 / 128 + 1},
      {0, 150000, CurveMode::kPeak, 0, 781},            // the cache's last entry
  };
  for (const auto& row : rows) {
    const ViewState v = View(row.start, row.end);
    const vek::UnitRange units = vek::FullViewUnits(file.source, v, row.mode);
    EXPECT_EQ(units.first, row.first) << row.start << ".." << row.end;
    EXPECT_EQ(units.last, row.last) << row.start << ".." << row.end;
    std::vector<uint8_t> buffer;
    const CurveRead read = vek::ReadFullView(file.source, v, row.mode, buffer);
    // Ties the two functions together: the range is computed without reading, and the bytes read
    // must come to the same number of units, also where the file or the cache ends early.
    EXPECT_EQ(vek::UnitsRead(file.source, read), units.count()) << row.start << ".." << row.end;
  }
}

// ---- Columns ---------------------------------------------------------------------

// Top and bottom y of every column, keyed by x.
using Envelope = std::map<int, std::pair<int, int>>;

// Keeps the smaller y first, which is the upper one on the screen. A new column starts with one y
// as both bounds, so a single value gives top equal to bottom.
void Widen(Envelope& e, int x, int y) {
  auto it = e.find(x);
  if (it == e.end()) {
    e[x] = {y, y};
    return;
  }
  it->second.first = std::min(it->second.first, y);
  it->second.second = std::max(it->second.second, y);
}

// What a view must show: every frame (raw) or both values of every entry
// (peak) at its own column, straight from the samples.
Envelope Expected(const ViewState& v, int64_t first, int64_t frames, CurveMode mode, int channel) {
  const double ppf = vek::ViewPixelsPerFrame(v);
  const double ppu = vek::ViewPixelsPerUnit(v);
  // Uses the same ValueToY as the code under test: the expected columns check which samples are
  // read and joined, not the conversion to pixels.
  auto y = [&](double value) {
    return vek::ValueToY(value, v.amplitudeBottom, v.plot.top, v.plot.bottom, ppu);
  };
  Envelope e;
  for (int64_t f = first; f < first + frames; ++f) {
    if (mode == CurveMode::kRaw) {
      Widen(e, vek::FrameToX(static_cast<double>(f), v.viewStartExact, v.plot.left, ppf),
            y(Sample(f, channel)));
    } else {
      // An entry is drawn at the column of its first frame, so its 128 frames all go there: frame
      // 1300 counts for frame 1280. The samples replace the cache values here, which also checks
      // that the right entries were read.
      const int64_t entryStart = f - f % 128;
      Widen(e, vek::FrameToX(static_cast<double>(entryStart), v.viewStartExact, v.plot.left, ppf),
            y(Sample(f, channel)));
    }
  }
  return e;
}

Envelope Built(const vek::Point* pairs, int count) {
  Envelope e;
  // Plain assignment is enough because columns of the same x are already joined, which leaves one
  // pair for each x.
  for (int i = 0; i < count; ++i) e[pairs[2 * i].x] = {pairs[2 * i].y, pairs[2 * i + 1].y};
  return e;
}

TEST(CurveBuild, ColumnsHoldTheSamplesOfTheirFrames) {
  const int frames = 200000;
  struct {
    double start, end;
    int channel;
    CurveMode mode;
  } const rows[] = {
      {1000, 1100, 0, CurveMode::kRaw},    // 5.49 px per frame: one column per frame
      {1000, 1549, 1, CurveMode::kRaw},    // 1 px per frame
      {5000, 6098, 0, CurveMode::kRaw},    // 2 frames per column
      {0, 549 * 127, 1, CurveMode::kRaw},  // 127 frames per column, from the audio
      {0, 549 * 128, 0, CurveMode::kPeak},  // 128: from the cache
      {128 * 10, 199999, 1, CurveMode::kPeak},
  };
  // The file is built anew for each row, since the channel to draw is fixed in its source.
  for (const auto& row : rows) {
    const StereoFile file(frames, 44, 8, row.channel);
    const ViewState v = View(row.start, row.end);
    const double ppf = vek::ViewPixelsPerFrame(v);
    ASSERT_EQ(vek::ChooseCurveMode(ppf, v.framesPerPeakEntry), row.mode)
        << row.start << ".." << row.end;
    vek::CurveBuffers buffers;
    // Must come before the columns are made: they write straight into this buffer, and resizing it
    // later would leave them with a stale pointer.
    buffers.SizeFor(549);
    const CurveRead read = vek::ReadFullView(file.source, v, row.mode, buffers.bytes);
    // Room for 551 columns. The view of 549 x 128 frames needs it: 70273 / 128 + 2 = 551 entries
    // at one pixel each.
    vek::CurveColumns columns(buffers.columns.data(), buffers.ColumnCapacity());
    vek::CurveExtremes extremes;
    vek::AddCurveColumns(file.source, read, buffers.bytes.data(), v, ppf, vek::ViewPixelsPerUnit(v),
                         columns, &extremes);
    // The frames that were read, whole entries in peak mode.
    const int64_t readFrames =
        row.mode == CurveMode::kRaw
            ? static_cast<int64_t>(read.bytes / 4)
            : std::min<int64_t>(read.bytes / 8 * 128, frames - read.firstFrame);
    // Compared over the frames that were read, not those of the view, because a peak read begins
    // and ends on entries. The last row reads 1553 entries from frame 1280, or 198784 frames on
    // paper, of which the file has 198720.
    const Envelope want = Expected(v, read.firstFrame, readFrames, row.mode, row.channel);
    const Envelope got = Built(buffers.columns.data(), columns.count());
    EXPECT_EQ(got.size(), want.size()) << row.start << ".." << row.end;
    EXPECT_EQ(got, want) << row.start << ".." << row.end;
    // The bounds start outside the 16-bit range, so the first sample replaces both. The extremes
    // cover the whole read, including frames that lie beyond the plot's edges.
    double lowest = 1e9, highest = -1e9;
    for (int64_t f = read.firstFrame; f < read.firstFrame + readFrames; ++f) {
      lowest = std::min<double>(lowest, Sample(f, row.channel));
      highest = std::max<double>(highest, Sample(f, row.channel));
    }
    EXPECT_EQ(extremes.lowest, lowest) << row.start << ".." << row.end;
    EXPECT_EQ(extremes.highest, highest) << row.start << ".." << row.end;
    // The polygon runs along the tops, back along the bottoms and closes.
    const int n = columns.count();
    buffers.polygonCount = vek::ClosePolygon(buffers.columns.data(), n, buffers.polygon.data());
    // Also guards the indexes below: n - 1 and 2n must lie within the points just written.
    ASSERT_EQ(buffers.polygonCount, 2 * n + 1);
    EXPECT_EQ(buffers.polygon[0].x, buffers.polygon[2 * n].x);
    EXPECT_EQ(buffers.polygon[0].y, buffers.polygon[2 * n].y);
    EXPECT_EQ(buffers.polygon[n - 1].x, buffers.polygon[n].x) << "turns at the last column";
  }
}

TEST(CurveBuild, AFileOfOneFrameDrawsOneColumn) {
  // Total length 0: the view 0 .. 0 has an infinite scale.
  const StereoFile file(1, 44, 0, 1);
  // One frame makes the length end - start 0, and 549 / 0 in floating point is infinity. Frame 0
  // times that scale would be NaN, yet the frame has to land on x 35.
  const ViewState v = View(0, 0);
  const double ppf = vek::ViewPixelsPerFrame(v);
  EXPECT_TRUE(std::isinf(ppf));
  EXPECT_EQ(vek::ChooseCurveMode(ppf, v.framesPerPeakEntry), CurveMode::kRaw);
  vek::CurveBuffers buffers;
  buffers.SizeFor(549);
  const CurveRead read = vek::ReadFullView(file.source, v, CurveMode::kRaw, buffers.bytes);
  ASSERT_EQ(read.bytes, 4u);
  vek::CurveColumns columns(buffers.columns.data(), buffers.ColumnCapacity());
  // The extremes are optional; a null pointer leaves them out.
  vek::AddCurveColumns(file.source, read, buffers.bytes.data(), v, ppf, vek::ViewPixelsPerUnit(v),
                       columns, nullptr);
  ASSERT_EQ(columns.count(), 1);
  EXPECT_EQ(buffers.columns[0].x, 35) << "the frame sits on the plot's left edge";
  EXPECT_EQ(buffers.columns[0].y, vek::ValueToY(Sample(0, 1), -32768.0, 11, 159,
                                                vek::ViewPixelsPerUnit(v)));
}

TEST(CurveBuild, BothPeakValuesJoinOneColumnInEitherOrder) {
  // One entry of a mono 16-bit cache: RIFF WAVE stores (minimum, maximum),
  // raw files (maximum, minimum); the column is the same.
  const ViewState v = View(0, 128 * 549, -100.0, 47.0);  // 1 px per unit: y = 159 - (value + 100)
  // F6 FF is -10 and 14 00 is 20, both little-endian.
  for (const Bytes& entry : {Bytes{0xF6, 0xFF, 0x14, 0x00}, Bytes{0x14, 0x00, 0xF6, 0xFF}}) {
    // No streams are set: AddCurveColumns works on the bytes handed to it and needs only the
    // layout from the source.
    CurveSource s;
    s.channelCount = 1;
    s.encoding = vek::SampleEncoding::kSigned16;
    s.frameSize = 2;
    s.peakEntrySize = 4;
    vek::Point pairs[4];
    vek::CurveColumns columns(pairs, 2);
    const CurveRead read{CurveMode::kPeak, 0, entry.size()};
    vek::AddCurveColumns(s, read, entry.data(), v, vek::ViewPixelsPerFrame(v), 1.0, columns,
                         nullptr);
    ASSERT_EQ(columns.count(), 1);
    EXPECT_EQ(pairs[0].x, 35);
    EXPECT_EQ(pairs[0].y, 159 - 120) << "top: the maximum 20";
    EXPECT_EQ(pairs[1].y, 159 - 90) << "bottom: the minimum -10";
  }
}

TEST(CurveBuild, SampleEncodingsOfTheColumns) {
  const ViewState v = View(0, 549, 0.0, 147.0);  // 1 px per frame, 1 px per unit
  // With the view starting at 0, y is 159 - value. The same four bytes 00 00 20 41 are 10.0 as a
  // float and 1092616192 as an integer, so reading them the wrong way shows at once. Values far
  // outside stop 3500 px past the plot's edge: 11 - 3500 above and 159 + 3500 below.
  struct {
    const char* what;
    vek::SampleEncoding encoding;
    Bytes frame0;  // one mono frame
    int y;
  } const rows[] = {
      {"8-bit is unsigned", vek::SampleEncoding::kUnsigned8, {0x80}, 159 - 128},
      {"16-bit is signed", vek::SampleEncoding::kSigned16, {0x0A, 0x00}, 159 - 10},
      {"32-bit float", vek::SampleEncoding::kFloat32, {0x00, 0x00, 0x20, 0x41}, 159 - 10},
      {"24-bit is signed", vek::SampleEncoding::kSigned24, {0x0A, 0x00, 0x00}, 159 - 10},
      {"24-bit negative", vek::SampleEncoding::kSigned24, {0xF6, 0xFF, 0xFF}, 159 + 10},
      {"24-bit above 16 bits", vek::SampleEncoding::kSigned24, {0x00, 0x01, 0x00}, 159 - 256},
      {"32-bit integer", vek::SampleEncoding::kSigned32, {0x0A, 0x00, 0x00, 0x00}, 159 - 10},
      {"32-bit integer, not read as float", vek::SampleEncoding::kSigned32, {0x00, 0x00, 0x20, 0x41},
       159 - 3500 - 148},  // 1092616192 lies far above the plot
      {"64-bit float", vek::SampleEncoding::kFloat64, {0, 0, 0, 0, 0, 0, 0x24, 0x40}, 159 - 10},
      {"far outside: 3500 px beyond the plot", vek::SampleEncoding::kSigned16, {0x00, 0x80},
       159 + 3500},
  };
  for (const auto& row : rows) {
    CurveSource s;
    s.channelCount = 1;
    s.encoding = row.encoding;
    // One mono frame is one sample, so the frame size is the sample's width in bytes.
    s.frameSize = static_cast<int64_t>(row.frame0.size());
    vek::Point pairs[4];
    vek::CurveColumns columns(pairs, 2);
    vek::CurveExtremes extremes;
    vek::AddCurveColumns(s, CurveRead{CurveMode::kRaw, 0, row.frame0.size()}, row.frame0.data(), v,
                         1.0, 1.0, columns, &extremes);
    ASSERT_EQ(columns.count(), 1) << row.what;
    EXPECT_EQ(pairs[0].y, row.y) << row.what;
    // A single value is both the lowest and the highest. It is not limited as y is, so it says
    // nothing about the overhang.
    EXPECT_EQ(extremes.lowest, extremes.highest) << row.what;
  }
  // Samples that are not decoded (kNone, e.g. A-law) add nothing.
  CurveSource undecoded;
  undecoded.channelCount = 1;
  undecoded.frameSize = 1;
  // There are bytes to read, so the empty result below comes from the encoding and not from an
  // empty read.
  const Bytes bytes = {1, 2, 3, 4, 5, 6};
  vek::Point pairs[4];
  vek::CurveColumns columns(pairs, 2);
  vek::CurveExtremes extremes;
  vek::AddCurveColumns(undecoded, CurveRead{CurveMode::kRaw, 0, bytes.size()}, bytes.data(), v, 1.0,
                       1.0, columns, &extremes);
  EXPECT_EQ(columns.count(), 0);
  // The extremes start out infinite, and a caller can tell from that that no value was added.
  EXPECT_TRUE(std::isinf(extremes.lowest)) << "no value was seen";
}

// A stereo RIFF WAVE record of 16-bit samples Sample(i, c), or of 24-bit
// samples Sample(i, c) x 256, with its cache (minimum, maximum per channel).
struct WidthFile {
  std::shared_ptr<vek::ByteStream> audio, peaks;
  // Shares ownership of the two streams, but a CurveSource taken from it holds only plain
  // pointers, so the WidthFile must outlive its sources.
  vek::SourceFile record;

  WidthFile(int bits, int frames, int channel) {
    // 20000 x 256 = 5120000 still fits in 24 signed bits (8388607), so scaling never clips a
    // sample.
    const int scale = bits == 24 ? 256 : 1;
    const int size = bits / 8;
    Bytes bytes(44, 0);
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < 2; ++c) PutLe(bytes, static_cast<uint32_t>(Sample(i, c) * scale), size);
    Bytes cache;
    for (int e = 0; e * 128 < frames; ++e)
      for (int c = 0; c < 2; ++c) {
        int low = 32767, high = -32768;
        for (int i = e * 128; i < frames && i < e * 128 + 128; ++i) {
          low = std::min<int>(low, Sample(i, c));
          high = std::max<int>(high, Sample(i, c));
        }
        // The cast keeps the two's complement bits and PutLe writes the low `size` bytes: -10 x
        // 256 = -2560 is 0xFFFFF600 and goes out as 00 F6 FF in 24 bits.
        PutLe(cache, static_cast<uint32_t>(low * scale), size);
        PutLe(cache, static_cast<uint32_t>(high * scale), size);
      }
    audio = vek::MakeMemoryStream(bytes);
    peaks = vek::MakeMemoryStream(cache);
    vek::WaveFormat format;
    format.formatTag = format.sampleFormat = vek::kWaveFormatPcm;
    format.channels = 2;
    format.sampleRate = 44100;
    format.bitsPerSample = static_cast<uint16_t>(bits);
    format.blockAlign = static_cast<uint16_t>(2 * size);
    format.dataOffset = 44;
    // The sound alone, without the 44 bytes in front of it that dataOffset skips.
    format.dataSize = bytes.size() - 44;
    record.type = vek::kTypeWave;
    record.audioStream = audio;
    record.peakStream = peaks;
    record.channelIndex = channel;
    // EXPECT and not ASSERT: a fatal assertion returns from its function with a value, which a
    // constructor cannot do. The type and the channel are set before this call.
    EXPECT_TRUE(vek::SetWaveLayout(record, &format));
  }
};

TEST(CurveBuild, TwentyFourBitColumnsAreThoseOfSixteenBitScaledBy256) {
  // The same curve at an amplitude range 256 times as wide: every point,
  // in raw and in peak mode, on both channels.
  constexpr int kFrames = 549 * 300;
  struct {
    int start, end;
    CurveMode mode;
  } const views[] = {{1000, 1300, CurveMode::kRaw}, {0, 549 * 100, CurveMode::kRaw},
                     {0, kFrames - 1, CurveMode::kPeak}, {7777, 549 * 200, CurveMode::kPeak}};
  for (int channel = 0; channel < 2; ++channel) {
    // Both files live through the loop over the views, which the plain stream pointers in s16 and
    // s24 depend on.
    const WidthFile narrow(16, kFrames, channel), wide(24, kFrames, channel);
    const CurveSource s16 = vek::CurveSourceOf(narrow.record), s24 = vek::CurveSourceOf(wide.record);
    ASSERT_EQ(s24.encoding, vek::SampleEncoding::kSigned24);
    for (const auto& view : views) {
      const ViewState v16 = View(view.start, view.end, -20000.0, 22000.0);
      // Range and samples grow by the same factor, so each value keeps its relative height in the
      // plot and must get the same y.
      const ViewState v24 = View(view.start, view.end, -20000.0 * 256, 22000.0 * 256);
      // One scale serves both views, as they share start, end and plot and differ only in
      // amplitude.
      const double ppf = vek::ViewPixelsPerFrame(v16);
      const CurveMode mode = vek::ChooseCurveMode(ppf, v16.framesPerPeakEntry);
      // Makes sure that both modes are really exercised: 54900 frames are 100 per pixel and read
      // the audio, while 164699 are nearly 300 and read the cache.
      ASSERT_EQ(mode, view.mode) << view.start << " .. " << view.end;
      Bytes b16, b24;
      const CurveRead r16 = vek::ReadFullView(s16, v16, mode, b16);
      const CurveRead r24 = vek::ReadFullView(s24, v24, mode, b24);
      ASSERT_GT(r16.bytes, 0u);
      // Frames are 6 bytes against 4 and entries 12 against 8, a ratio of 3 to 2 in both modes.
      // The division comes first and is exact, since the 16-bit byte count is a multiple of 4.
      EXPECT_EQ(r24.bytes, r16.bytes / 2 * 3) << "the same units read";
      std::vector<vek::Point> p16(2 * 551), p24(2 * 551);
      vek::CurveColumns c16(p16.data(), 551), c24(p24.data(), 551);
      vek::CurveExtremes e16, e24;
      vek::AddCurveColumns(s16, r16, b16.data(), v16, ppf, vek::ViewPixelsPerUnit(v16), c16, &e16);
      vek::AddCurveColumns(s24, r24, b24.data(), v24, ppf, vek::ViewPixelsPerUnit(v24), c24, &e24);
      // Keeps the comparison from passing on a few columns or none. The shortest view has 301
      // frames at 1.83 px each, so even there each frame has its own column.
      ASSERT_GT(c16.count(), 100);
      ASSERT_EQ(c24.count(), c16.count());
      for (int i = 0; i < 2 * c16.count(); ++i) {
        ASSERT_EQ(p24[i].x, p16[i].x) << "channel " << channel << " view " << view.start << " point " << i;
        ASSERT_EQ(p24[i].y, p16[i].y) << "channel " << channel << " view " << view.start << " point " << i;
      }
      // Compared exactly: these are whole numbers far below the limit up to which a double holds
      // integers without rounding.
      EXPECT_EQ(e24.lowest, e16.lowest * 256);
      EXPECT_EQ(e24.highest, e16.highest * 256);
    }
  }
}

TEST(CurveBuild, BuffersAreSizedForThePlotWidth) {
  vek::CurveBuffers buffers;
  // A stale count, to show that SizeFor resets it; otherwise a polygon of the old size could be
  // taken as valid for the new buffers.
  buffers.polygonCount = 9;
  buffers.SizeFor(549);
  // Two points for each of 549 + 2 columns make 1102. The closed polygon of 551 columns needs 2 x
  // 551 + 1 = 1103 points, which the 1104 below hold.
  EXPECT_EQ(buffers.columns.size(), 2u * 549 + 4);
  EXPECT_EQ(buffers.polygon.size(), 2u * 549 + 6);
  EXPECT_EQ(buffers.ColumnCapacity(), 551);
  EXPECT_EQ(buffers.polygonCount, 0) << "no polygon after a new size";
  EXPECT_TRUE(std::all_of(buffers.polygon.begin(), buffers.polygon.end(),
                          [](const vek::Point& p) { return p.x == 0 && p.y == 0; }));
  // A negative width counts as 0, which leaves the 4 points of the two extra columns instead of a
  // huge size from the conversion to unsigned.
  buffers.SizeFor(-3);
  EXPECT_EQ(buffers.columns.size(), 4u) << "a plot of no width";
  // SizeFor does not fill the byte buffer, so it gets content here; otherwise its being empty
  // after Free would prove nothing.
  buffers.bytes.resize(100);
  buffers.Free();
  EXPECT_TRUE(buffers.bytes.empty());
  EXPECT_TRUE(buffers.columns.empty());
  EXPECT_TRUE(buffers.polygon.empty());
}

}  // namespace
