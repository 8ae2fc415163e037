// The sample width does not change what a waveform view draws: a 24-bit
// RIFF WAVE file holding the samples of a 16-bit one times 256, shown over
// the amplitude range times 256, gives the same image pixel for pixel (and
// so do 32-bit integer, 32-bit and 64-bit float files at their scales), from
// the audio (raw mode, with markers and the continuation segment), from the
// peak cache file and from the entries in memory (peak mode), after a pan,
// on either channel of a stereo file. Read back from the views' images.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "source/byte_stream.h"
#include "source/peak_levels.h"
#include "source/sample_codec.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "wave/wave_nav.h"
#include "wine/image_readback.h"
#include "wine/wave_builder.h"
#include "wine/wine_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using wine_test::Image;
using wine_test::ReadBitmap;

constexpr int kFrames = 200000;

// The widths of RIFF WAVE samples, each with the factor that takes a
// 16-bit value to the same place in its own full scale (a power of two, so
// every y comes out exactly as for 16 bits).
struct Width {
  const char* name;
  uint16_t tag, bits;
  double scale;
};
constexpr Width k16Bit = {"16-bit", 1, 16, 1.0};
constexpr Width k24Bit = {"24-bit", 1, 24, 256.0};           // 2^23 / 2^15
constexpr Width k32BitInteger = {"32-bit integer", 1, 32, 65536.0};
constexpr Width k32BitFloat = {"32-bit float", 3, 32, 1.0 / 32768};
constexpr Width k64BitFloat = {"64-bit float", 3, 64, 1.0 / 32768};

// Left: noise on a slow sine with a full-scale spike every 997 frames;
// right: a sawtooth over the whole 16-bit range.
int Sample(int64_t frame, int channel) {
  if (channel == 1) return static_cast<int>((frame * 331) % 65536) - 32768;
  uint32_t s = static_cast<uint32_t>(frame) * 2654435761u + 99u;
  s ^= s >> 13;
  if (frame % 997 == 0) return frame % 2 ? 32767 : -32768;
  return static_cast<int>(std::lround(9000.0 * std::sin(frame * 0.004))) + static_cast<int>(s % 12001) - 6000;
}

// v in the encoding, appended.
void Put(Bytes& out, vek::SampleEncoding encoding, double v) {
  out.resize(out.size() + static_cast<size_t>(vek::EncodingSize(encoding)));
  vek::EncodeSample(v, encoding, out.data() + out.size() - vek::EncodingSize(encoding));
}

// Where the peak values of a record come from.
enum class Peaks { kCacheFile, kLevelsInMemory };

class WaveWidthTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(files.ok()); }

  // Channel `channel` of a stereo file of Sample() x the width's scale,
  // with its cache in the file's own encoding: (minimum, maximum) per
  // channel.
  vek::SourceFile Record(const Width& width, int channel, Peaks peaks) {
    const Written& file = FileOf(width);
    vek::SourceFile r;
    r.type = vek::kTypeWave;
    r.audioStream = vek::OpenFileStream(file.audio.c_str());
    EXPECT_TRUE(r.audioStream) << file.audio;
    vek::WaveFormat format;
    EXPECT_EQ(vek::CheckWave(*r.audioStream, &format), vek::kSourceOk) << width.name;
    EXPECT_TRUE(vek::SetWaveLayout(r, &format));
    EXPECT_EQ(vek::LastFrame(r), kFrames - 1) << width.name;
    r.channelIndex = channel;
    if (peaks == Peaks::kCacheFile)
      r.peakStream = vek::OpenFileStream(file.peaks.c_str());
    else
      r.peakLevels = std::make_shared<const vek::PeakLevels>(file.cache, vek::EncodingOf(r.type, r.format), 2);
    r.totalLength = kFrames - 1;
    r.viewEnd = 1000;  // every view of the tests is a change
    r.viewEndExact = 1000;
    r.amplitudeTop = 32768.0 * width.scale;
    r.amplitudeBottom = -32768.0 * width.scale;
    return r;
  }

  // The audio and cache files of a width, written on first use.
  struct Written {
    std::string audio, peaks;
    Bytes cache;
  };
  const Written& FileOf(const Width& width) {
    Written& file = written[width.name];
    if (!file.audio.empty()) return file;
    vek::WaveFormat format;
    format.sampleFormat = width.tag;
    format.bitsPerSample = width.bits;
    const vek::SampleEncoding encoding = vek::WaveEncoding(format);
    EXPECT_NE(encoding, vek::SampleEncoding::kNone) << width.name;
    Bytes data;
    for (int64_t f = 0; f < kFrames; ++f)
      for (int c = 0; c < 2; ++c) Put(data, encoding, Sample(f, c) * width.scale);
    for (int64_t e = 0; e * 128 < kFrames; ++e)
      for (int c = 0; c < 2; ++c) {
        int low = Sample(e * 128, c), high = low;
        for (int64_t f = e * 128; f < kFrames && f < e * 128 + 128; ++f) {
          low = std::min(low, Sample(f, c));
          high = std::max(high, Sample(f, c));
        }
        Put(file.cache, encoding, low * width.scale);
        Put(file.cache, encoding, high * width.scale);
      }
    const std::string name = "w" + std::to_string(written.size()) + "_" + std::to_string(width.bits);
    file.audio = files.Write(name + ".wav", wine_test::WaveFile(2, 8000, width.bits, data, {}, {}, width.tag));
    file.peaks = files.Write(name + ".vpk", file.cache);
    EXPECT_FALSE(file.audio.empty() || file.peaks.empty());
    return file;
  }

  // A view 600 x 200 (plot 549 x 148) with the time axis and without the
  // amplitude axis, whose labels are the one thing that tells the widths
  // apart.
  std::unique_ptr<WaveNav> View(const vek::SourceFile& record) {
    WaveNavPlacement place{parent.hwnd, {10, 20, 610, 220}, {35, 11, 584, 159}};
    place.amplitudeAxis = false;
    auto view = std::make_unique<WaveNav>(place);
    EXPECT_EQ(view->AttachSource(&record), 1);
    return view;
  }

  wine_test::TempFolder files;
  wine_test::ParentWindow parent;
  std::map<std::string, Written> written;
};

// Columns of the plot where the curve (fill, outline, or the white sample
// markers) shows on the black background.
int CurveColumns(const Image& image) {
  int n = 0;
  for (int x = 35; x < 584; ++x)
    for (int y = 11; y < 159; ++y) {
      const COLORREF c = image.At(x, y);
      if (c == RGB(80, 120, 250) || c == RGB(20, 180, 250) || c == RGB(255, 255, 255)) {
        ++n;
        break;
      }
    }
  return n;
}

TEST_F(WaveWidthTest, EveryWidthDrawsTheSixteenBitImageAtItsOwnScale) {
  struct Row {
    const char* what;
    int start, end;
    double bottom, top;  // the 16-bit range; other widths get it x their scale
    Peaks peaks;
    int pan;             // Pan's pixels after the view is set (0: none)
    double shift;        // Pan's amplitude shift, 16-bit units
  };
  const Row rows[] = {
      // what                                   start   end                  bottom   top     peaks                  pan  shift
      {"raw, markers and continuation", 1000, 1150, -32768, 32768, Peaks::kCacheFile, 0, 0},
      {"raw, large markers", 5000, 5060, -20000, 20000, Peaks::kCacheFile, 0, 0},
      {"raw, dense", 0, 30000, -32768, 32768, Peaks::kCacheFile, 0, 0},
      {"raw, off-centre range", 2000, 9000, -5000, 12000, Peaks::kCacheFile, 0, 0},
      {"peak from the cache file, whole file", 0, kFrames - 1, -32768, 32768, Peaks::kCacheFile, 0, 0},
      {"peak from the cache file, zoomed", 12345, 12345 + 549 * 130, -30000, 25000, Peaks::kCacheFile, 0, 0},
      {"peak from the levels in memory", 0, kFrames - 1, -32768, 32768, Peaks::kLevelsInMemory, 0, 0},
      {"peak from the levels, zoomed", 777, 777 + 549 * 200, -32768, 20000, Peaks::kLevelsInMemory, 0, 0},
      {"raw pan with an amplitude shift", 3000, 3000 + 1098, -32768, 32768, Peaks::kCacheFile, -9, 1500},
      {"peak pan toward earlier frames", 50000, 50000 + 549 * 256, -32768, 32768, Peaks::kLevelsInMemory, 5, -700},
  };
  const Width* const others[] = {&k24Bit, &k32BitInteger, &k32BitFloat, &k64BitFloat};
  for (int channel = 0; channel < 2; ++channel) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.what << ", channel " << channel);
      auto draw = [&](const vek::SourceFile& record, double scale) {
        auto view = View(record);
        EXPECT_TRUE(view->SetView(row.start, row.end, row.bottom * scale, row.top * scale, false));
        if (row.pan != 0) {
          view->BeginDrag();
          view->Pan(row.pan, row.shift * scale);
          wine_test::PumpMessages();
          EXPECT_NE(view->Record().viewStart, row.start) << "the pan moved the view";
          EXPECT_TRUE(view->Stats().spliced) << "the pan reused the columns drawn before";
        }
        return ReadBitmap(view->WorkingImageBitmap());
      };
      const Image want = draw(Record(k16Bit, channel, row.peaks), 1.0);
      ASSERT_GT(CurveColumns(want), 549 / 2) << "a curve over most of the plot";
      for (const Width* width : others) {
        SCOPED_TRACE(width->name);
        const vek::SourceFile record = Record(*width, channel, row.peaks);
        EXPECT_EQ(wine_test::FirstDifference(draw(record, width->scale), want), "");
        // At the 16-bit range the values lie elsewhere: the image differs.
        EXPECT_NE(wine_test::FirstDifference(draw(record, 1.0), want), "");
      }
    }
  }
}

}  // namespace
