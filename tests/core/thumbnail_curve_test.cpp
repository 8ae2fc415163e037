// The overview bar's thumbnail curve: which file it reads (the audio below
// one peak entry per pixel, the cache from there on), the points per pixel
// column, one channel of several, and the cases that draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "source/byte_stream.h"
#include "source/sample_codec.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "tracker/thumbnail_curve.h"

namespace vek {
namespace {

constexpr Rect kThumbnail = {0, 0, 500, 200};

void PutI16(std::vector<uint8_t>& bytes, size_t at, int16_t v) { std::memcpy(&bytes[at], &v, 2); }

// A raw 16-bit file of `frames` frames whose channel c holds sample(c, f);
// the thumbnail covers it all, amplitudes -1000 .. 1000.
template <typename Sample>
SourceFile RawFile(int channels, int frames, Sample sample) {
  std::vector<uint8_t> audio(static_cast<size_t>(frames) * channels * 2);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      PutI16(audio, (static_cast<size_t>(f) * channels + c) * 2, sample(c, f));
  SourceFile r;
  r.type = kTypeI16;
  r.channelCount = channels;
  r.sampleRate = 44100;
  r.dataStart = 0;
  r.dataEnd = static_cast<int64_t>(audio.size()) - 1;
  r.audioStream = MakeMemoryStream(std::move(audio));
  r.totalLength = frames - 1;
  r.viewStart = 0;
  r.viewEnd = r.totalLength;
  r.amplitudeBottom = -1000.0;
  r.amplitudeTop = 1000.0;
  return r;
}

// A cache whose every entry spans -1000 .. 1000 (raw files: maximum first).
std::shared_ptr<ByteStream> FullRangeCache(int entries) {
  std::vector<uint8_t> bytes(static_cast<size_t>(entries) * 4);
  for (int e = 0; e < entries; ++e) {
    PutI16(bytes, e * 4, 1000);
    PutI16(bytes, e * 4 + 2, -1000);
  }
  return MakeMemoryStream(std::move(bytes));
}

void ExpectColumnsLeftToRight(const ThumbnailCurve& curve, const char* what) {
  ASSERT_EQ(curve.points.size() % 2, 0u) << what;
  for (size_t i = 0; i < curve.points.size(); i += 2) {
    const Point top = curve.points[i], bottom = curve.points[i + 1];
    EXPECT_EQ(top.x, bottom.x) << what << ": column " << i / 2;
    EXPECT_LE(top.y, bottom.y) << what << ": column " << i / 2;
    if (i > 0) {
      EXPECT_GT(top.x, curve.points[i - 2].x) << what << ": column " << i / 2;
    }
  }
}

TEST(ThumbnailCurve, AudioBelowOneEntryPerPixelCacheFromThere) {
  // Silent audio draws a flat line at row 99; the cache's full-range
  // entries draw columns from row 0 to row 199, so the rows tell which
  // file was read.
  struct Row {
    int frames;  // in the file; the total length is one less
    CurveMode mode;
    int top, bottom;  // rows of every column
  };
  const Row rows[] = {
      {1000, CurveMode::kRaw, 99, 99},
      {64000, CurveMode::kRaw, 99, 99},    // total 63999: just under 128 per pixel
      {64001, CurveMode::kPeak, 0, 199},   // total 64000 = 500 x 128
      {200000, CurveMode::kPeak, 0, 199},
  };
  for (const Row& row : rows) {
    SourceFile file = RawFile(1, row.frames, [](int, int) { return int16_t{0}; });
    file.peakStream = FullRangeCache((row.frames + 127) / 128);
    const ThumbnailCurve curve = BuildThumbnailCurve(file, kThumbnail, 128);
    EXPECT_EQ(static_cast<int>(curve.mode), static_cast<int>(row.mode)) << row.frames;
    ASSERT_GE(curve.points.size(), 2u * 400) << row.frames << ": a column per pixel";
    ExpectColumnsLeftToRight(curve, "silent or full range");
    EXPECT_EQ(curve.points.front().x, 0) << row.frames;
    EXPECT_GE(curve.points.back().x, 498) << row.frames << ": the whole width";
    for (size_t i = 0; i < curve.points.size(); i += 2) {
      EXPECT_EQ(curve.points[i].y, row.top) << row.frames << ": column " << i / 2;
      EXPECT_EQ(curve.points[i + 1].y, row.bottom) << row.frames << ": column " << i / 2;
    }
  }
}

TEST(ThumbnailCurve, ColumnsGatherTheirExtremes) {
  // 1000 frames: about two frames per pixel. The first half is +1000
  // (row 0, the thumbnail's first), the second -1000 (row 199, its last);
  // the column where they meet spans both.
  const SourceFile file =
      RawFile(1, 1000, [](int, int f) { return static_cast<int16_t>(f < 500 ? 1000 : -1000); });
  const ThumbnailCurve curve = BuildThumbnailCurve(file, kThumbnail, 128);
  ExpectColumnsLeftToRight(curve, "step");
  ASSERT_EQ(curve.points.size(), 2u * 501) << "x = trunc(f x 500 / 999), f = 0 .. 999";
  EXPECT_EQ(curve.points[2 * 100].y, 0);
  EXPECT_EQ(curve.points[2 * 100 + 1].y, 0);
  // Frames 499 (x 249) and 500 (x 250): column 250 holds -1000 only, 249 +1000.
  EXPECT_EQ(curve.points[2 * 249 + 1].y, 0);
  EXPECT_EQ(curve.points[2 * 250].y, 199);
  EXPECT_EQ(curve.points[2 * 400 + 1].y, 199);
}

TEST(ThumbnailCurve, ExtremesOnTheAreasFirstAndLastRows) {
  // A full-scale square wave: its curve keeps to the area's rows, the
  // maximum on the first and the minimum on the last, wherever the area
  // lies; a row outside the thumbnail would never be seen.
  struct Row {
    Rect area;
  };
  const Row rows[] = {{kThumbnail}, {Rect{0, 0, 500, 30}}, {Rect{10, 50, 510, 250}}};
  const SourceFile file = RawFile(
      1, 4000, [](int, int f) { return static_cast<int16_t>((f / 500) % 2 ? -1000 : 1000); });
  for (const Row& row : rows) {
    const ThumbnailCurve curve = BuildThumbnailCurve(file, row.area, 128);
    ASSERT_FALSE(curve.points.empty()) << row.area.top;
    int highest = row.area.bottom, lowest = row.area.top - 1;
    for (const Point& p : curve.points) {
      highest = std::min(highest, p.y);
      lowest = std::max(lowest, p.y);
    }
    EXPECT_EQ(highest, row.area.top) << "area from row " << row.area.top;
    EXPECT_EQ(lowest, row.area.bottom - 1) << "area from row " << row.area.top;
  }
}

TEST(ThumbnailCurve, OneChannelOfSeveral) {
  const SourceFile stereo =
      RawFile(2, 1000, [](int c, int) { return static_cast<int16_t>(c == 0 ? 1000 : -1000); });
  const int wanted[] = {0, 199};
  for (int c = 0; c < 2; ++c) {
    SourceFile record = stereo;
    record.channelIndex = c;
    const ThumbnailCurve curve = BuildThumbnailCurve(record, kThumbnail, 128);
    ASSERT_FALSE(curve.points.empty()) << "channel " << c;
    for (const Point& p : curve.points) EXPECT_EQ(p.y, wanted[c]) << "channel " << c;
  }
}

TEST(ThumbnailCurve, AConstantRangeDrawsMidArea) {
  // A silent file's extremes are both 0: no range to divide by.
  SourceFile file = RawFile(1, 1000, [](int, int) { return int16_t{0}; });
  file.amplitudeBottom = 0.0;
  file.amplitudeTop = 0.0;
  const ThumbnailCurve curve = BuildThumbnailCurve(file, kThumbnail, 128);
  ASSERT_FALSE(curve.points.empty());
  for (const Point& p : curve.points) EXPECT_EQ(p.y, 99);
}

// A mono RIFF WAVE record whose frame f holds step(f) x scale in the
// encoding of (sampleFormat, bits), with its cache (minimum, maximum per
// 128 frames) in the same encoding; amplitudes -1000 .. 1000 times scale.
SourceFile WaveFile(uint16_t sampleFormat, uint16_t bits, double scale, int frames,
                    int (*step)(int)) {
  WaveFormat format;
  format.formatTag = format.sampleFormat = sampleFormat;
  format.channels = 1;
  format.sampleRate = 44100;
  format.bitsPerSample = bits;
  format.blockAlign = static_cast<uint16_t>(bits / 8);
  format.dataOffset = 44;
  format.dataSize = static_cast<uint64_t>(frames) * (bits / 8);
  const SampleEncoding encoding = WaveEncoding(format);
  const size_t size = static_cast<size_t>(EncodingSize(encoding));
  std::vector<uint8_t> audio(44 + static_cast<size_t>(format.dataSize));
  for (int f = 0; f < frames; ++f) EncodeSample(step(f) * scale, encoding, &audio[44 + f * size]);
  std::vector<uint8_t> cache;
  for (int e = 0; e * 128 < frames; ++e) {
    int low = step(e * 128), high = low;
    for (int f = e * 128; f < frames && f < e * 128 + 128; ++f) {
      low = std::min(low, step(f));
      high = std::max(high, step(f));
    }
    cache.resize(cache.size() + 2 * size);
    EncodeSample(low * scale, encoding, &cache[cache.size() - 2 * size]);
    EncodeSample(high * scale, encoding, &cache[cache.size() - size]);
  }
  SourceFile r;
  r.type = kTypeWave;
  r.audioStream = MakeMemoryStream(std::move(audio));
  r.peakStream = MakeMemoryStream(std::move(cache));
  EXPECT_TRUE(SetWaveLayout(r, &format));
  r.totalLength = static_cast<int>(LastFrame(r));
  r.viewStart = 0;
  r.viewEnd = r.totalLength;
  r.amplitudeBottom = -1000.0 * scale;
  r.amplitudeTop = 1000.0 * scale;
  return r;
}

int Sawtooth(int f) { return (f * 37) % 2001 - 1000; }

TEST(ThumbnailCurve, EveryDecodedWaveWidthDrawsLikeSixteenBitAtItsOwnScale) {
  // The same values at each width's scale (powers of two, so the y of
  // every value is the same), over the same range at that scale.
  struct Row {
    const char* what;
    uint16_t sampleFormat, bits;
    double scale;
  };
  const Row rows[] = {
      {"24-bit", kWaveFormatPcm, 24, 256.0},
      {"32-bit integer", kWaveFormatPcm, 32, 65536.0},
      {"32-bit float", kWaveFormatFloat, 32, 1.0 / 1024},
      {"64-bit float", kWaveFormatFloat, 64, 1.0 / 32768},
  };
  for (int frames : {3000, 100000}) {  // from the audio, then from the cache
    const ThumbnailCurve want =
        BuildThumbnailCurve(WaveFile(kWaveFormatPcm, 16, 1.0, frames, Sawtooth), kThumbnail, 128);
    ASSERT_GE(want.points.size(), 2u * 499) << frames;
    for (const Row& row : rows) {
      const SourceFile file = WaveFile(row.sampleFormat, row.bits, row.scale, frames, Sawtooth);
      const ThumbnailCurve got = BuildThumbnailCurve(file, kThumbnail, 128);
      EXPECT_EQ(static_cast<int>(got.mode), static_cast<int>(want.mode)) << row.what << ", " << frames;
      ASSERT_EQ(got.points.size(), want.points.size()) << row.what << ", " << frames;
      for (size_t i = 0; i < got.points.size(); ++i) {
        ASSERT_EQ(got.points[i].x, want.points[i].x) << row.what << ", " << frames << ": point " << i;
        ASSERT_EQ(got.points[i].y, want.points[i].y) << row.what << ", " << frames << ": point " << i;
      }
    }
  }
}

TEST(ThumbnailCurve, NothingToDraw) {
  struct Row {
    const char* what;
    int type;
    int viewEnd;
    int64_t dataStart;
    Rect area;
  };
  // The file holds 1000 frames (2000 bytes).
  const Row rows[] = {
      {"no length", kTypeI16, 0, 0, kThumbnail},
      {"unknown type", 0, 999, 0, kThumbnail},
      {"type beyond the codes", 7, 999, 0, kThumbnail},
      {"file shorter than the offset", kTypeI16, 999, 5000, kThumbnail},
      {"every value in the first column", kTypeI16, 999, 0, Rect{0, 0, 1, 200}},
      {"no area", kTypeI16, 999, 0, Rect{0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SourceFile file = RawFile(1, 1000, [](int, int f) { return static_cast<int16_t>(f); });
    file.type = row.type;
    file.viewEnd = row.viewEnd;
    file.dataStart = row.dataStart;
    file.dataEnd = row.dataStart + 1999;
    EXPECT_TRUE(BuildThumbnailCurve(file, row.area, 128).points.empty()) << row.what;
  }
}

TEST(ThumbnailCurve, CacheMissingDrawsNothing) {
  const SourceFile file = RawFile(1, 70000, [](int, int) { return int16_t{5}; });
  const ThumbnailCurve curve = BuildThumbnailCurve(file, kThumbnail, 128);
  EXPECT_EQ(static_cast<int>(curve.mode), static_cast<int>(CurveMode::kPeak));
  EXPECT_TRUE(curve.points.empty()) << "no cache: the thumbnail stays black";
}

}  // namespace
}  // namespace vek
