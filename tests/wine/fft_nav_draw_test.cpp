// The spectrum view's drawing read back from its images: the empty view's
// axes, linear and log labels, the curve of a sine and of silence, the
// legend, a scan of a two-tone recording, pans and clamps, and the scan
// refusals that open no dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/messages.h"
#include "source/byte_stream.h"
#include "source/sample_codec.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "spectrum/fft_nav.h"
#include "spectrum/scan_core.h"
#include "spectrum/spectrum_colours.h"
#include "spectrum/spectrum_curve.h"
#include "spectrum/spectrum_labels.h"
#include "wine/image_readback.h"
#include "wine/wave_builder.h"
#include "wine/wine_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using wine_test::Image;
using wine_test::ParentWindow;

// Frames of `channels` channels of a headerless type (.i16, .f32, ...) as
// one memory stream, one record per channel; sample(frame, channel) gives
// the values.
template <typename Sample>
std::vector<vek::SourceFile> RecordsRaw(int type, int channels, int frames, int rate, Sample sample) {
  const vek::SampleEncoding encoding = vek::EncodingOf(type, nullptr);
  const size_t size = static_cast<size_t>(vek::EncodingSize(encoding));
  std::vector<uint8_t> bytes(static_cast<size_t>(frames) * channels * size);
  for (int k = 0; k < frames; ++k)
    for (int c = 0; c < channels; ++c)
      vek::EncodeSample(static_cast<double>(sample(k, c)), encoding,
                        &bytes[(static_cast<size_t>(k) * channels + c) * size]);
  auto stream = vek::MakeMemoryStream(std::move(bytes));
  std::vector<vek::SourceFile> records(channels);
  for (int c = 0; c < channels; ++c) {
    vek::SourceFile& r = records[c];
    r.type = type;
    r.audioStream = stream;
    r.channelCount = channels;
    r.channelIndex = c;
    r.sampleRate = rate;
    r.dataEnd = static_cast<int64_t>(frames) * channels * static_cast<int64_t>(size) - 1;
  }
  return records;
}

template <typename Sample>
std::vector<vek::SourceFile> Records16(int channels, int frames, int rate, Sample sample) {
  return RecordsRaw(vek::kTypeI16, channels, frames, rate, sample);
}

// A RIFF WAVE file of `channels` channels in memory (format tag, bits per
// sample), one record per channel; sample(frame, channel) gives the values.
template <typename Sample>
std::vector<vek::SourceFile> RecordsWave(uint16_t tag, uint16_t bits, int channels, int frames, int rate,
                                         Sample sample) {
  vek::WaveFormat format;
  format.sampleFormat = tag;
  format.bitsPerSample = bits;
  const vek::SampleEncoding encoding = vek::WaveEncoding(format);
  const size_t size = static_cast<size_t>(vek::EncodingSize(encoding));
  std::vector<uint8_t> data(static_cast<size_t>(frames) * channels * size);
  for (int k = 0; k < frames; ++k)
    for (int c = 0; c < channels; ++c)
      vek::EncodeSample(sample(k, c), encoding, &data[(static_cast<size_t>(k) * channels + c) * size]);
  auto stream = vek::MakeMemoryStream(
      wine_test::WaveFile(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), bits, data, {}, {}, tag));
  std::vector<vek::SourceFile> records(channels);
  for (int c = 0; c < channels; ++c) {
    vek::SourceFile& r = records[c];
    r.type = vek::kTypeWave;
    r.audioStream = stream;
    EXPECT_EQ(vek::CheckWave(*stream, &format), vek::kSourceOk);
    EXPECT_TRUE(vek::SetWaveLayout(r, &format));
    r.channelIndex = c;
  }
  return records;
}

// One channel of a file of the given format (a headerless type, or RIFF
// WAVE with its format tag and bits) holding a sine of half of full scale,
// -6.02 dBFS, centred on `bin` of N = n: an integer format rounds it, and
// 8-bit samples lie around 128 as the format stores them.
struct SineFormat {
  const char* what;
  int type;
  uint16_t tag, bits;  // RIFF WAVE only
};

vek::SampleEncoding EncodingOfFormat(const SineFormat& f) {
  if (f.type != vek::kTypeWave) return vek::EncodingOf(f.type, nullptr);
  vek::WaveFormat format;
  format.sampleFormat = f.tag;
  format.bitsPerSample = f.bits;
  return vek::WaveEncoding(format);
}

std::vector<vek::SourceFile> HalfScaleSine(const SineFormat& f, int bin, int n, int frames) {
  const vek::SampleEncoding encoding = EncodingOfFormat(f);
  const double amplitude = vek::FullScale(encoding) / 2;
  const double centre = encoding == vek::SampleEncoding::kUnsigned8 ? 128.0 : 0.0;
  const bool round = !vek::IsFloatEncoding(encoding);
  auto sample = [&](int k, int) {
    const double v = amplitude * std::sin(2.0 * kPi * bin * k / n);
    return centre + (round ? std::round(v) : v);
  };
  if (f.type == vek::kTypeWave) return RecordsWave(f.tag, f.bits, 1, frames, 44100, sample);
  return RecordsRaw(f.type, 1, frames, 44100, sample);
}

// 20 log10(1/4): a sine of half of full scale on a bin, no window.
const double kHalfScaleSineDb = 20.0 * std::log10(0.25);

std::vector<vek::SourceFile> Silence(int channels, int frames, int rate) {
  return Records16(channels, frames, rate, [](int, int) { return 0; });
}

// Counts the dialogs (#32770 windows) this thread creates while it lives.
class DialogCounter {
 public:
  DialogCounter() {
    current() = this;
    hook_ = SetWindowsHookExA(WH_CBT, &DialogCounter::OnCbt, nullptr, GetCurrentThreadId());
  }
  ~DialogCounter() {
    UnhookWindowsHookEx(hook_);
    current() = nullptr;
  }
  int count() const { return count_; }

 private:
  static DialogCounter*& current() {
    static DialogCounter* counter = nullptr;
    return counter;
  }
  static LRESULT CALLBACK OnCbt(int code, WPARAM w, LPARAM l) {
    if (code == HCBT_CREATEWND && current()) {
      char cls[32] = {};
      GetClassNameA(reinterpret_cast<HWND>(w), cls, sizeof cls);
      if (std::strcmp(cls, "#32770") == 0) ++current()->count_;
    }
    return CallNextHookEx(nullptr, code, w, l);
  }
  HHOOK hook_ = nullptr;
  int count_ = 0;
};

std::vector<std::string> LabelTexts(const FFTNav& view, bool vertical) {
  std::vector<std::string> texts;
  for (const FFTNav::DrawnLabel& l : view.GetDrawnLabels())
    if (l.vertical == vertical) texts.push_back(l.text);
  return texts;
}

int CountNot(const Image& image, const RECT& r, COLORREF colour) {
  int n = 0;
  for (int y = std::max(0L, r.top); y < std::min<LONG>(image.height, r.bottom); ++y)
    for (int x = std::max(0L, r.left); x < std::min<LONG>(image.width, r.right); ++x)
      if (image.At(x, y) != colour) ++n;
  return n;
}

int CountColour(const Image& image, const RECT& r, COLORREF colour) {
  int n = 0;
  for (int y = std::max(0L, r.top); y < std::min<LONG>(image.height, r.bottom); ++y)
    for (int x = std::max(0L, r.left); x < std::min<LONG>(image.width, r.right); ++x)
      if (image.At(x, y) == colour) ++n;
  return n;
}

// For each column of the plot, the topmost y of a colour (INT_MAX when none).
std::vector<int> TopOfColour(const Image& image, const RECT& plot, COLORREF colour) {
  std::vector<int> top(static_cast<size_t>(image.width), INT_MAX);
  for (int x = plot.left; x < plot.right && x < image.width; ++x)
    for (int y = plot.top; y < plot.bottom && y < image.height; ++y)
      if (image.At(x, y) == colour) {
        top[x] = y;
        break;
      }
  return top;
}

// The columns of the n highest peaks of a curve, each at least `apart`
// columns from the others.
std::vector<int> PeakColumns(const std::vector<int>& top, int n, int apart) {
  std::vector<int> order;
  for (size_t x = 0; x < top.size(); ++x)
    if (top[x] != INT_MAX) order.push_back(static_cast<int>(x));
  std::sort(order.begin(), order.end(), [&](int a, int b) { return top[a] < top[b]; });
  std::vector<int> peaks;
  for (int x : order) {
    bool separate = true;
    for (int p : peaks) separate = separate && std::abs(p - x) >= apart;
    if (separate) peaks.push_back(x);
    if (static_cast<int>(peaks.size()) == n) break;
  }
  std::sort(peaks.begin(), peaks.end());
  return peaks;
}

class FFTNavDrawTest : public ::testing::Test {
 protected:
  ParentWindow parent;

  Image Composed(const FFTNav& view) { return wine_test::ReadBitmap(view.GetComposedBitmap()); }
  void Paint(FFTNav& view) {
    InvalidateRect(view.hwnd(), nullptr, FALSE);
    UpdateWindow(view.hwnd());
  }
};

TEST_F(FFTNavDrawTest, EmptyViewLabelsAndAxes) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  Paint(view);
  const std::vector<std::string> freq = {"0.00", "5512.50", "11025.00", "16537.50", "22050.00"};
  const std::vector<std::string> db = {"6.000", "-33.00", "-72.00", "-111.0", "-150.0"};
  EXPECT_EQ(LabelTexts(view, false), freq);
  EXPECT_EQ(LabelTexts(view, true), db);
  const Image image = Composed(view);
  ASSERT_EQ(image.width, 600);
  for (const FFTNav::DrawnLabel& l : view.GetDrawnLabels()) {
    EXPECT_GT(CountNot(image, l.rect, RGB(0, 0, 0)), 0) << "text drawn in the rectangle of " << l.text;
    EXPECT_LE(l.rect.right, 600) << l.text;
    EXPECT_GE(l.rect.left, 0) << l.text;
  }
  // Frequency labels: the first starts right of the plot's left edge, the
  // last ends at its right edge, both below the axis at client bottom - 15.
  const RECT first = view.GetDrawnLabels()[0].rect;
  const RECT last = view.GetDrawnLabels()[4].rect;
  EXPECT_EQ(first.left, 35 + 1);
  EXPECT_EQ(first.top, 200 - 15 + 1);
  EXPECT_EQ(last.right, 588);
  EXPECT_LT(view.GetDrawnLabels()[1].rect.bottom, 200 - 15) << "odd labels above the axis";
  // The frame, the axis lines and the grid.
  EXPECT_EQ(image.At(0, 0), RGB(120, 120, 120));
  EXPECT_EQ(image.At(599, 199), RGB(120, 120, 120));
  EXPECT_EQ(image.At(300, 185), RGB(110, 110, 110)) << "frequency axis line";
  EXPECT_EQ(image.At(20, 100), RGB(110, 110, 110)) << "dB axis line at pl - 15";
  EXPECT_EQ(image.At(35 + 553 / 2, 100), RGB(60, 60, 60)) << "middle vertical grid line";
  // The 0 dB line at y(0) = trunc(170 - 150 * 149 / 156).
  const int y0 = static_cast<int>(170 - 150 * 149.0 / 156.0);
  EXPECT_EQ(image.At(100, y0), RGB(110, 110, 110));
  EXPECT_FALSE(view.IsActive()) << "the empty view lends itself nothing it keeps";
  EXPECT_EQ(view.GetChannelCount(), 0);
  EXPECT_EQ(view.GetFftSize(), 0);
}

TEST_F(FFTNavDrawTest, EmptyViewAfterDetachHasNoLegend) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const std::vector<vek::SourceFile> records = Silence(2, 8192, 44100);
  view.Attach(records.data(), 2, vek::ScanSettingsFromLists(4096, 0, 0.5));
  const RECT legend = view.GetLegendRect();
  view.Detach();
  Paint(view);
  const Image image = Composed(view);
  EXPECT_EQ(CountNot(image, legend, RGB(0, 0, 0)), 0) << "no legend boxes after Detach";
  EXPECT_EQ(LabelTexts(view, true).size(), 5u);
}

TEST_F(FFTNavDrawTest, LogLabels20To20000WithoutDecimals) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 1800, 200}});
  // 10 Hz bins: 20 and 20000 Hz are bins.
  const std::vector<vek::SourceFile> records = Silence(1, 4096, 40960);
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
  ASSERT_EQ(view.SetLogScale(1), 1);
  ASSERT_EQ(view.SetFreqMin(20.0, true), 1);
  ASSERT_EQ(view.SetFreqMax(20000.0, true), 1);
  const std::vector<std::string> texts = LabelTexts(view, false);
  std::vector<std::string> candidates;
  for (const vek::LogTick& t : vek::LogTicks(20.0, 20000.0, false))
    candidates.push_back(vek::FrequencyLabelText(t.frequency, t.decimals));
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "20");
  size_t at = 0;
  for (const std::string& t : texts) {
    EXPECT_EQ(t.find('.'), std::string::npos) << t;
    while (at < candidates.size() && candidates[at] != t) ++at;
    EXPECT_LT(at, candidates.size()) << t << " is a candidate, in order";
  }
  for (const char* decade : {"100", "1000", "10000"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), decade), texts.end()) << decade;
  // Labels never crowd: each starts at least 3 px after the previous one.
  const std::vector<FFTNav::DrawnLabel>& labels = view.GetDrawnLabels();
  for (size_t i = 1; i < labels.size() && !labels[i].vertical; ++i)
    EXPECT_GE(labels[i].rect.left - labels[i - 1].rect.right, 3) << labels[i].text;
}

TEST_F(FFTNavDrawTest, CrowdedLogLabelsAreLeftOut) {
  const std::vector<vek::SourceFile> records = Silence(1, 4096, 40960);
  size_t wideCount = 0;
  size_t narrowCount = 0;
  for (int width : {1800, 300}) {
    FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, width, 200}});
    view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
    view.SetLogScale(1);
    view.SetFreqMin(20.0, true);
    view.SetFreqMax(20000.0, true);
    const std::vector<std::string> texts = LabelTexts(view, false);
    int hundreds = 0;
    for (int k = 1; k <= 9; ++k)
      hundreds += std::count(texts.begin(), texts.end(), std::to_string(k * 100)) > 0;
    if (width == 300) {
      narrowCount = texts.size();
      EXPECT_GT(hundreds, 0);
      EXPECT_LT(hundreds, 9) << "only some of 100 .. 900 on a narrow plot";
    } else {
      wideCount = texts.size();
    }
  }
  EXPECT_LT(narrowCount, wideCount);
}

TEST_F(FFTNavDrawTest, LogFromAFreshZeroHasAOneDecimalFirstDecade) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 1800, 200}});
  // G = 32768 / 8000: the first bin is 0.244 Hz.
  const std::vector<vek::SourceFile> records = Silence(1, 32768, 8000);
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(32768, 0, 0.5));
  EXPECT_DOUBLE_EQ(view.GetFrequencyMin(), 0.0);
  ASSERT_EQ(view.SetLogScale(1), 1);
  EXPECT_DOUBLE_EQ(view.GetFrequencyMin(), 8000.0 / 32768.0) << "0 is stored as the first bin";
  EXPECT_GT(view.GetLogRatio(), 0.0);
  EXPECT_TRUE(std::isfinite(view.GetLogRatio()));
  const std::vector<std::string> texts = LabelTexts(view, false);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "0.3");
  bool wholeHertz = false;
  for (const std::string& t : texts) {
    if (t.size() > 2 && t[0] == '0' && t[1] == '.') EXPECT_EQ(t.size(), 3u) << t;
    else if (t.find('.') == std::string::npos) wholeHertz = true;
    else ADD_FAILURE() << "unexpected decimals in " << t;
  }
  EXPECT_TRUE(wholeHertz) << "the decades from 1 Hz on have no decimals";
  // ZoomFullX in log mode also stores the first bin.
  view.SetFreqMin(100.0, true);
  EXPECT_EQ(view.ZoomFullX(), 1);
  EXPECT_DOUBLE_EQ(view.GetFrequencyMin(), 8000.0 / 32768.0);
}

TEST_F(FFTNavDrawTest, FullScaleSineOnABinPeaksAtMinus6Db) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const int n = 4096, bin = 100;
  const std::vector<vek::SourceFile> records = Records16(1, n, 44100, [&](int k, int) {
    return std::lround(32767.0 * std::sin(2.0 * kPi * bin * k / n));
  });
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(n, 0, 0.5));
  const std::vector<double>* spectrum = view.GetSpectrum(0);
  ASSERT_NE(spectrum, nullptr);
  ASSERT_EQ(spectrum->size(), static_cast<size_t>(n / 2 + 1));
  const auto peak = std::max_element(spectrum->begin(), spectrum->end());
  EXPECT_EQ(peak - spectrum->begin(), bin);
  const double db = vek::MagnitudeToDb(*peak, n, 32768.0);
  EXPECT_NEAR(db, -6.02, 0.01);
  EXPECT_NEAR(view.GetDataMaximumDb(), db, 1e-9);
  // The curve's highest pixel is the peak's column and row.
  const Image image = Composed(view);
  const std::vector<int> top = TopOfColour(image, view.GetPlotRect(), view.ChannelColour(0, 0, true));
  const int x = view.GetScale().X(bin * 44100.0 / n);
  const std::vector<int> peaks = PeakColumns(top, 1, 1);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_NEAR(peaks[0], x, 1);
  EXPECT_NEAR(top[peaks[0]], view.GetScale().Y(-6.02), 1);
  EXPECT_EQ(view.BinAtX(x), bin);
  EXPECT_NEAR(view.FrequencyAtX(x), bin * 44100.0 / n, 44100.0 / 553);
  EXPECT_NEAR(view.LevelAtY(view.GetScale().Y(-6.02)), -6.02, 1.1);
}

TEST_F(FFTNavDrawTest, RealTimeSpectraOfEveryWaveWidthScaleWithTheirValues) {
  // The same sine (and noise on the other channel) at each width's scale:
  // every bin's magnitude is the 16-bit one times that scale (powers of
  // two: exactly), read from the right channel of the interleaved frames.
  // Each width's dB is of its own full scale, which grows by the same
  // factor: every bin has the 16-bit level.
  const int n = 4096, bin = 100;
  auto value = [&](int k, int c) {
    if (c == 1) return static_cast<double>(std::lround(32767.0 * std::sin(2.0 * kPi * bin * k / n)));
    return static_cast<double>(static_cast<int>((k * 7919u) % 20001u) - 10000);
  };
  struct Row {
    const char* what;
    uint16_t tag, bits;
    double scale;
  };
  const Row rows[] = {
      {"24-bit", 1, 24, 256.0},
      {"32-bit integer", 1, 32, 65536.0},
      {"32-bit float", 3, 32, 1.0 / 32768},
      {"64-bit float", 3, 64, 1.0 / 32768},
  };
  FFTNav narrow(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const std::vector<vek::SourceFile> records16 = RecordsWave(1, 16, 2, n, 44100, value);
  narrow.Attach(records16.data(), 2, vek::ScanSettingsFromLists(n, 2, 0.5));  // Hann
  const std::vector<double> want = *narrow.GetSpectrum(1);
  ASSERT_EQ(std::max_element(want.begin(), want.end()) - want.begin(), bin);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
    const std::vector<vek::SourceFile> records =
        RecordsWave(row.tag, row.bits, 2, n, 44100, [&](int k, int c) { return value(k, c) * row.scale; });
    view.Attach(records.data(), 2, vek::ScanSettingsFromLists(n, 2, 0.5));
    const std::vector<double>* got = view.GetSpectrum(1);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->size(), want.size());
    for (size_t k = 0; k < want.size(); ++k)
      ASSERT_DOUBLE_EQ((*got)[k], want[k] * row.scale) << "bin " << k;
    EXPECT_NEAR(vek::MagnitudeToDb((*got)[bin], n, vek::ChannelFullScale(records[1])),
                vek::MagnitudeToDb(want[bin], n, vek::ChannelFullScale(records16[1])), 1e-9);
    EXPECT_NEAR(view.GetDataMaximumDb(), narrow.GetDataMaximumDb(), 1e-6) << "the same highest level drawn";
  }
}

// The real-time spectrum of the half-scale sine in every format: in dB of
// the file's own full scale it peaks at -12.04 dB, the 16-bit level, and
// the curve's top is drawn there. 8-bit samples are not centred: their bin
// 0 holds a DC of full scale, 0 dB, the highest level drawn.
TEST_F(FFTNavDrawTest, HalfScaleSinePeaksAtTheSameDbInEveryFormat) {
  const int n = 4096, bin = 100;
  struct Row {
    SineFormat format;
    double tolerance;  // dB; 8 bits round the sine to 1/64 of its amplitude
  };
  const Row rows[] = {
      {{"wav 16-bit", vek::kTypeWave, 1, 16}, 0.001},
      {{"raw .i16", vek::kTypeI16, 0, 0}, 0.001},
      {{"wav 8-bit", vek::kTypeWave, 1, 8}, 0.02},
      {{"raw .i08", vek::kTypeI08, 0, 0}, 0.02},
      {{"wav 24-bit", vek::kTypeWave, 1, 24}, 0.001},
      {{"wav 32-bit integer", vek::kTypeWave, 1, 32}, 0.001},
      {{"raw .i32", vek::kTypeI32, 0, 0}, 0.001},
      {{"wav 32-bit float", vek::kTypeWave, 3, 32}, 0.001},
      {{"raw .f32", vek::kTypeF32, 0, 0}, 0.001},
      {{"wav 64-bit float", vek::kTypeWave, 3, 64}, 0.001},
      {{"raw .f64", vek::kTypeF64, 0, 0}, 0.001},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format.what);
    FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
    const std::vector<vek::SourceFile> records = HalfScaleSine(row.format, bin, n, n);
    view.Attach(records.data(), 1, vek::ScanSettingsFromLists(n, 0, 0.5));
    const std::vector<double>* spectrum = view.GetSpectrum(0);
    ASSERT_NE(spectrum, nullptr);
    const double fullScale = vek::FullScale(EncodingOfFormat(row.format));
    EXPECT_NEAR(vek::MagnitudeToDb((*spectrum)[bin], n, fullScale), kHalfScaleSineDb, row.tolerance);
    const Image image = Composed(view);
    const std::vector<int> top = TopOfColour(image, view.GetPlotRect(), view.ChannelColour(0, 0, true));
    EXPECT_NEAR(top[view.GetScale().X(bin * 44100.0 / n)], view.GetScale().Y(kHalfScaleSineDb), 1)
        << "the curve's peak row";
    const bool unsigned8 = EncodingOfFormat(row.format) == vek::SampleEncoding::kUnsigned8;
    if (unsigned8) {
      EXPECT_NEAR(vek::MagnitudeToDb((*spectrum)[0], n, fullScale), 0.0, 1e-9) << "the DC of 128";
      EXPECT_NEAR(view.GetDataMaximumDb(), 0.0, 1e-9);
      EXPECT_NEAR(top[view.GetScale().X(0.0)], view.GetScale().Y(0.0), 1) << "the DC drawn at 0 dB";
    } else {
      EXPECT_NEAR(view.GetDataMaximumDb(), kHalfScaleSineDb, row.tolerance);
    }
  }
}

// Channels of files in four formats in one view, the half-scale sine on a
// bin of its own in each: every curve peaks at -12.04 dB, in the real-time
// spectrum and in a scan result, and the readout over the float channel's
// peak reads that level.
TEST_F(FFTNavDrawTest, ChannelsOfFilesInOtherFormatsEachUseTheirFullScale) {
  const int n = 4096;
  const SineFormat formats[] = {{"wav 16-bit", vek::kTypeWave, 1, 16},
                                {"wav 32-bit float", vek::kTypeWave, 3, 32},
                                {"wav 24-bit", vek::kTypeWave, 1, 24},
                                {"raw .i08", vek::kTypeI08, 0, 0}};
  const int bins[] = {100, 250, 400, 550};
  std::vector<vek::SourceFile> records;
  for (int c = 0; c < 4; ++c) records.push_back(HalfScaleSine(formats[c], bins[c], n, 3 * n)[0]);
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  view.Attach(records.data(), 4, vek::ScanSettingsFromLists(n, 0, 0.5));
  auto expectPeaks = [&](const char* what) {
    const Image image = Composed(view);
    for (int c = 0; c < 4; ++c) {
      const std::vector<int> top = TopOfColour(image, view.GetPlotRect(), view.ChannelColour(c, 0, true));
      EXPECT_NEAR(top[view.GetScale().X(bins[c] * 44100.0 / n)], view.GetScale().Y(kHalfScaleSineDb), 1)
          << what << ": " << formats[c].what;
    }
  };
  expectPeaks("real-time");
  // Two whole blocks per channel, at 0 and 2048.
  ASSERT_EQ(view.StartScan(0, n, false), 1);
  ASSERT_TRUE(view.IsShowingScanResult());
  expectPeaks("scan result");

  const double hz = bins[1] * 44100.0 / n;
  view.SetFreqRange(hz - 10 * 44100.0 / n, hz + 10 * 44100.0 / n);  // 20 bins: markers on every point
  ASSERT_TRUE(view.IsShowingScanResult());
  const int x = view.GetScale().X(hz), y = view.GetScale().Y(kHalfScaleSineDb);
  SendMessageA(view.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  double readHz = 0.0, readDb = 0.0;
  ASSERT_EQ(std::sscanf(view.GetReadoutText().c_str(), "%lf Hz   %lf dB", &readHz, &readDb), 2)
      << view.GetReadoutText();
  EXPECT_NEAR(readHz, hz, 0.01) << "printed with six digits";
  EXPECT_NEAR(readDb, kHalfScaleSineDb, 0.001);
}

TEST_F(FFTNavDrawTest, SilentChannelDrawsNothingAndZoomFullYKeepsTheRange) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const std::vector<vek::SourceFile> records = Silence(1, 4096, 44100);
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
  const std::vector<double>* spectrum = view.GetSpectrum(0);
  ASSERT_NE(spectrum, nullptr);
  EXPECT_NEAR(vek::MagnitudeToDb((*spectrum)[10], 4096, 32768.0), -2162.6, 0.1);
  const Image curves = wine_test::ReadBitmap(view.GetCurveBitmap());
  EXPECT_EQ(CountNot(curves, view.GetPlotRect(), RGB(0, 0, 0)), 0) << "nothing in the plot";
  EXPECT_EQ(view.ZoomFullY(), 0);
  EXPECT_DOUBLE_EQ(view.GetLevelMin(), -150.0);
  EXPECT_DOUBLE_EQ(view.GetLevelMax(), 6.0);
  EXPECT_EQ(LabelTexts(view, true).size(), 5u) << "the axes are drawn all the same";
}

TEST_F(FFTNavDrawTest, CursorAtTheEndDrawsNoCurveButTheAxes) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  std::vector<vek::SourceFile> records =
      Records16(1, 4096, 44100, [](int k, int) { return (k % 7) * 1000; });
  records[0].cursor = 4095;  // one frame left
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
  const Image curves = wine_test::ReadBitmap(view.GetCurveBitmap());
  EXPECT_EQ(CountNot(curves, view.GetPlotRect(), RGB(0, 0, 0)), 0);
  EXPECT_EQ(LabelTexts(view, false).size(), 5u);
  EXPECT_EQ(view.SetPosition(0, false), 1);
  const Image drawn = wine_test::ReadBitmap(view.GetCurveBitmap());
  EXPECT_GT(CountNot(drawn, view.GetPlotRect(), RGB(0, 0, 0)), 0) << "a curve once frames are there";
}

TEST_F(FFTNavDrawTest, ZoomFullYAppliesTheMinimumSpan) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  // Two impulses: a spectrum within 0.02 dB of flat.
  const std::vector<vek::SourceFile> records =
      Records16(1, 4096, 44100, [](int k, int) { return k == 0 ? 1000 : k == 1 ? 1 : 0; });
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
  ASSERT_LT(view.GetDataMaximumDb() - view.GetDataMinimumDb(), 0.24);
  ASSERT_GT(view.GetDataMaximumDb(), view.GetDataMinimumDb());
  EXPECT_EQ(view.ZoomFullY(), 1);
  EXPECT_GE(view.GetLevelMax() - view.GetLevelMin(), 0.24);
  const double centre = (view.GetDataMaximumDb() + view.GetDataMinimumDb()) / 2.0;
  EXPECT_NEAR((view.GetLevelMax() + view.GetLevelMin()) / 2.0, centre, 1e-6);
}

TEST_F(FFTNavDrawTest, ZoomOutYBeyondTheLimitStaysOrdered) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const std::vector<vek::SourceFile> records = Silence(1, 4096, 44100);
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
  view.SetDbRange(1100.0, 1200.0);
  ASSERT_DOUBLE_EQ(view.GetLevelMin(), 1100.0);
  EXPECT_EQ(view.ZoomOutY(), 1);
  EXPECT_LE(view.GetLevelMax(), 1000.0);
  EXPECT_GE(view.GetLevelMax() - view.GetLevelMin(), 0.24);
  view.SetDbRange(-1000.0, -999.5);
  view.ZoomOutY();
  EXPECT_GE(view.GetLevelMin(), -1000.0);
  EXPECT_GE(view.GetLevelMax() - view.GetLevelMin(), 0.24);
}

TEST_F(FFTNavDrawTest, LegendOfTwoChannelsIn500Px) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 500, 200}});
  const std::vector<vek::SourceFile> records = Silence(2, 4096, 44100);
  view.Attach(records.data(), 2, vek::ScanSettingsFromLists(4096, 0, 0.5));
  struct Row {
    RECT box;
  };
  const Row rows[] = {{{459, 2, 472, 15}}, {{475, 2, 488, 15}}};
  const Image image = Composed(view);
  for (int c = 0; c < 2; ++c) {
    const RECT b = view.GetLegendBox(c);
    EXPECT_TRUE(EqualRect(&b, &rows[c].box)) << "box " << c << " got " << b.left << "," << b.right;
    // Raised: light at top-left, dark at bottom-right, filled with the curve.
    EXPECT_EQ(image.At(b.left, b.top), view.ChannelColour(c, 1, true)) << c;
    EXPECT_EQ(image.At(b.right - 1, b.bottom - 1), view.ChannelColour(c, 2, true)) << c;
    EXPECT_GT(CountColour(image, b, view.ChannelColour(c, 0, true)), 60) << c;
    // The index text is black (its edges blend into the fill).
    const RECT inside = {b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
    EXPECT_GT(CountNot(image, inside, view.ChannelColour(c, 0, true)), 0) << "the index text of " << c;
  }
  const RECT all = view.GetLegendRect();
  const RECT expected = {456, 2, 488, 15};
  EXPECT_TRUE(EqualRect(&all, &expected));
}

TEST_F(FFTNavDrawTest, ThreeChannelsUseHues0_95_190) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const std::vector<vek::SourceFile> records = Silence(3, 4096, 44100);
  view.Attach(records.data(), 3, vek::ScanSettingsFromLists(4096, 0, 0.5));
  const Image image = Composed(view);
  const int hues[] = {0, 95, 190};
  for (int c = 0; c < 3; ++c) {
    const COLORREF curve = vek::HlsToRgb(hues[c], 158, 158);
    EXPECT_EQ(view.ChannelColour(c, 0, true), curve) << c;
    EXPECT_EQ(view.ChannelColour(c, 1, true), vek::HlsToRgb(hues[c], 200, 200)) << c;
    EXPECT_EQ(view.ChannelColour(c, 2, true), vek::HlsToRgb(hues[c], 80, 158)) << c;
    EXPECT_GT(CountColour(image, view.GetLegendBox(c), curve), 60) << "box " << c << " drawn in its hue";
  }
}

// The fixture written by tests/fixtures/make_fixtures.sh with sox.
std::vector<vek::SourceFile> TwoToneRecording() {
  std::string here = __FILE__;
  here = here.substr(0, here.find_last_of("/\\"));
  const std::string path = "Z:" + here + "/../fixtures/two_tone.wav";
  vek::SourceFile r;
  r.type = vek::kTypeWave;
  r.audioStream = vek::OpenFileStream(path.c_str());
  vek::WaveFormat format;
  if (!r.audioStream || vek::CheckWave(*r.audioStream, &format) != vek::kSourceOk) return {};
  if (!vek::SetWaveLayout(r, &format)) return {};
  r.channelIndex = 0;
  return {r};
}

TEST_F(FFTNavDrawTest, ScanOfTwoTonesPeaksAtTheirColumnsLinearAndLog) {
  const std::vector<vek::SourceFile> records = TwoToneRecording();
  ASSERT_EQ(records.size(), 1u) << "tests/fixtures/two_tone.wav";
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 800, 240}});
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 2, 0.5));  // Hann
  ASSERT_EQ(view.SetFreqMax(5000.0, true), 1);
  ASSERT_EQ(view.StartScan(0, 20000, false), 1);
  ASSERT_TRUE(view.IsShowingScanResult());
  ASSERT_TRUE(view.HasScanResult());
  for (int log = 0; log <= 1; ++log) {
    if (log) {
      ASSERT_EQ(view.SetLogScale(1), 1);
      ASSERT_EQ(view.SetFreqMin(100.0, true), 1);
      ASSERT_TRUE(view.IsShowingScanResult()) << "the log scale keeps the result";
    }
    const Image image = Composed(view);
    const std::vector<int> top = TopOfColour(image, view.GetPlotRect(), view.ChannelColour(0, 0, true));
    const std::vector<int> peaks = PeakColumns(top, 2, 20);
    ASSERT_EQ(peaks.size(), 2u) << "log " << log;
    EXPECT_NEAR(peaks[0], view.GetScale().X(440.0), 2) << "440 Hz, log " << log;
    EXPECT_NEAR(peaks[1], view.GetScale().X(3000.0), 2) << "3 kHz, log " << log;
    bool scanViewRed = false;
    for (int y = 0; y < 20 && !scanViewRed; ++y)
      for (int x = 0; x < view.GetLegendRect().left && !scanViewRed; ++x)
        scanViewRed = image.At(x, y) == RGB(250, 30, 30);
    EXPECT_TRUE(scanViewRed) << "\"Scan view\" left of the legend, log " << log;
  }
}

TEST_F(FFTNavDrawTest, StartScanRefusalsShowNoDialog) {
  const std::vector<vek::SourceFile> records = TwoToneRecording();
  ASSERT_EQ(records.size(), 1u);
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  EXPECT_EQ(view.StartScan(0, 1000, false), 0) << "inactive";
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(1024, 0, 0.5));
  DialogCounter dialogs;
  EXPECT_EQ(view.StartScan(500, 500, false), 0);
  EXPECT_EQ(dialogs.count(), 0);
  ASSERT_EQ(view.StartScan(0, 8000, false), 1);
  EXPECT_EQ(dialogs.count(), 1);
  ASSERT_TRUE(view.HasScanResult());
  EXPECT_EQ(view.StartScan(0, 8000, false), 0) << "the same range again";
  EXPECT_EQ(dialogs.count(), 1);
  EXPECT_TRUE(view.HasScanResult()) << "the result is kept";
  EXPECT_EQ(view.StartScan(0, 8000, true), 1) << "forced";
  EXPECT_EQ(dialogs.count(), 2);
  // Hidden results forget their range: the same stretch scans again.
  struct Row {
    const char* what;
    void (*hide)(FFTNav&);
  };
  const Row rows[] = {
      {"collapsed selection", [](FFTNav& v) { v.ShowScanResult(false, true); }},
      {"window type",
       [](FFTNav& v) {
         v.SetWindowType(v.GetWindowType() == vek::WindowHamming ? vek::WindowHann : vek::WindowHamming);
       }},
      {"FFT size", [](FFTNav& v) { v.SetFftSize(v.GetFftSize() == 1024 ? 2048 : 1024); }},
      {"overlap", [](FFTNav& v) { v.SetOverlap(v.GetOverlap() == 0.5 ? 0.25 : 0.5); }},
      {"cursor dropped", [](FFTNav& v) { v.SetPosition(v.GetRecord(0)->cursor + 10, true); }},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(view.IsShowingScanResult()) << row.what;
    row.hide(view);
    int start = 0, end = 0;
    view.GetLastScannedRange(&start, &end);
    EXPECT_EQ(start, -1) << row.what;
    EXPECT_EQ(end, -1) << row.what;
    const int before = dialogs.count();
    EXPECT_EQ(view.StartScan(0, 8000, false), 1) << row.what;
    EXPECT_EQ(dialogs.count(), before + 1) << row.what;
  }
}

// Presses Stop in every dialog this thread activates while it lives.
class ScanStopper {
 public:
  ScanStopper() {
    hook_ = SetWindowsHookExA(WH_CBT, &ScanStopper::OnCbt, nullptr, GetCurrentThreadId());
  }
  ~ScanStopper() { UnhookWindowsHookEx(hook_); }

 private:
  static LRESULT CALLBACK OnCbt(int code, WPARAM w, LPARAM l) {
    if (code == HCBT_ACTIVATE) {
      char cls[32] = {};
      GetClassNameA(reinterpret_cast<HWND>(w), cls, sizeof cls);
      if (std::strcmp(cls, "#32770") == 0)
        PostMessageA(reinterpret_cast<HWND>(w), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return CallNextHookEx(nullptr, code, w, l);
  }
  HHOOK hook_ = nullptr;
};

TEST_F(FFTNavDrawTest, AStoppedScanForgetsItsRange) {
  const std::vector<vek::SourceFile> records = TwoToneRecording();
  ASSERT_EQ(records.size(), 1u);
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(1024, 0, 0.5));
  {
    ScanStopper stop;
    EXPECT_EQ(view.StartScan(0, 8000, false), 1);
  }
  EXPECT_FALSE(view.IsShowingScanResult());
  EXPECT_FALSE(view.HasScanResult());
  int start = 0, end = 0;
  view.GetLastScannedRange(&start, &end);
  EXPECT_EQ(start, -1);
  EXPECT_EQ(end, -1);
  DialogCounter dialogs;
  EXPECT_EQ(view.StartScan(0, 8000, false), 1) << "the same selection scans again";
  EXPECT_EQ(dialogs.count(), 1);
  EXPECT_TRUE(view.HasScanResult());
}

TEST_F(FFTNavDrawTest, BinsUnderTheMouseStayInsideTheSpectrum) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  EXPECT_EQ(view.BinAtX(100), -1) << "no channels";
  const std::vector<vek::SourceFile> records = Silence(1, 4096, 44100);
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
  struct Row {
    int x;
    int bin;
  };
  // client x -> bin (plot 35 .. 588 shows bins 0 .. 2048)
  const Row rows[] = {{35, 0}, {34, 0}, {0, 0}, {-5000, 0}, {588, 2048}, {589, 2048}, {599, 2048}, {100000, 2048}};
  for (const Row& row : rows) EXPECT_EQ(view.BinAtX(row.x), row.bin) << "x " << row.x;
  view.SetLogScale(1);
  EXPECT_EQ(view.BinAtX(35), 1) << "a log axis starts at the first bin";
  EXPECT_EQ(view.BinAtX(100000), 2048);
}

TEST_F(FFTNavDrawTest, AResultOfAnotherFftSizeIsNeverDrawn) {
  const std::vector<vek::SourceFile> records = TwoToneRecording();
  ASSERT_EQ(records.size(), 1u);
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 2, 0.5));
  ASSERT_EQ(view.StartScan(0, 20000, false), 1);
  const std::vector<double> scanned = *view.GetSpectrum(0);
  ASSERT_EQ(view.SetFftSize(1024), 1);
  EXPECT_FALSE(view.HasScanResult());
  EXPECT_EQ(view.ShowScanResult(true, true), 1);
  ASSERT_NE(view.GetSpectrum(0), nullptr);
  EXPECT_EQ(view.GetSpectrum(0)->size(), 513u) << "the real-time spectrum of the new size";
  EXPECT_NE(*view.GetSpectrum(0), scanned);
}

TEST_F(FFTNavDrawTest, SmallerFftSizeKeepsMoreThan16Bins) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const std::vector<vek::SourceFile> records = Silence(1, 4096, 44100);
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
  ASSERT_EQ(view.SetFreqMin(700.0, true), 1);
  ASSERT_EQ(view.SetFreqMax(1300.0, true), 1);
  ASSERT_EQ(view.SetFftSize(64), 1);
  const double bins = std::trunc(view.GetFrequencyMax() * 64 / 44100) - std::trunc(view.GetFrequencyMin() * 64 / 44100);
  EXPECT_GT(bins, 16.0);
  EXPECT_GT(view.GetScale().sx, 0.0);
  EXPECT_TRUE(std::isfinite(view.GetScale().sx));
  // A range that still fits the new grid is kept (snapped).
  ASSERT_EQ(view.SetFftSize(4096), 1);
  ASSERT_EQ(view.SetFreqMin(1000.0, true), 1);
  ASSERT_EQ(view.SetFreqMax(10000.0, true), 1);
  ASSERT_EQ(view.SetFftSize(1024), 1);
  EXPECT_NEAR(view.GetFrequencyMin(), 1000.0, 44100.0 / 1024);
  EXPECT_NEAR(view.GetFrequencyMax(), 10000.0, 44100.0 / 1024);
}

TEST_F(FFTNavDrawTest, LinearPanMovesByBinsAndClampsAtBothEnds) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const std::vector<vek::SourceFile> records = Silence(1, 4096, 44100);
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
  const double bin = 44100.0 / 4096;
  view.SetFreqMin(100 * bin, true);
  view.SetFreqMax(300 * bin, true);
  const double width = view.GetFrequencyMax() - view.GetFrequencyMin();
  // 553 px for 200 bins: 100 px are trunc(100 * 200 / 553) = 36 bins.
  EXPECT_EQ(view.PanBy(100, 0.0), 1);
  EXPECT_NEAR(view.GetFrequencyMin(), 136 * bin, 1e-6);
  EXPECT_NEAR(view.GetFrequencyMax() - view.GetFrequencyMin(), width, 1e-6);
  EXPECT_EQ(view.PanBy(1, 0.0), 0) << "less than a bin does not move";
  EXPECT_EQ(view.PanBy(-100000, 0.0), 1);
  EXPECT_DOUBLE_EQ(view.GetFrequencyMin(), 0.0);
  EXPECT_NEAR(view.GetFrequencyMax(), width, 1e-6);
  EXPECT_EQ(view.PanBy(-100, 0.0), 0) << "at the lower end";
  EXPECT_EQ(view.PanBy(100000, 0.0), 1);
  EXPECT_DOUBLE_EQ(view.GetFrequencyMax(), 22050.0);
  EXPECT_NEAR(view.GetFrequencyMin(), 22050.0 - width, bin);
  // The dB shift moves both ends.
  const double top = view.GetLevelMax();
  view.PanBy(0, -10.0);
  EXPECT_DOUBLE_EQ(view.GetLevelMax(), top - 10.0);
}

TEST_F(FFTNavDrawTest, LogPanClampedAtTheLowerLimitKeepsItsNewRange) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const std::vector<vek::SourceFile> records = Silence(1, 4096, 40960);  // 10 Hz bins
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
  view.SetLogScale(1);
  view.SetFreqMin(100.0, true);
  view.SetFreqMax(2000.0, true);
  view.SetPanAnchor(300);
  EXPECT_EQ(view.PanBy(-2000, 0.0), 1);
  EXPECT_DOUBLE_EQ(view.GetFrequencyMin(), 10.0) << "the first bin";
  const double high = view.GetFrequencyMax();
  EXPECT_DOUBLE_EQ(view.GetLogRatio(), high / 10.0) << "the ratio of the clamped range";
  // A pan the other way keeps that ratio.
  EXPECT_EQ(view.PanBy(50, 0.0), 1);
  const double ratio = view.GetFrequencyMax() / view.GetFrequencyMin();
  EXPECT_NEAR(ratio, high / 10.0, high / 10.0 * 0.1);
}

TEST_F(FFTNavDrawTest, ReadBufferFitsEachChannelOfFilesOfOtherWidths) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const int n = 4096;
  // A stereo file (left on bin 100) and a mono one added (bin 300).
  std::vector<vek::SourceFile> records = Records16(2, 2 * n, 44100, [&](int k, int c) {
    return c == 0 ? std::lround(20000.0 * std::sin(2.0 * kPi * 100 * k / n)) : 0;
  });
  const std::vector<vek::SourceFile> mono = Records16(1, 2 * n, 44100, [&](int k, int) {
    return std::lround(20000.0 * std::sin(2.0 * kPi * 300 * k / n));
  });
  records.push_back(mono[0]);
  view.Attach(records.data(), 3, vek::ScanSettingsFromLists(n, 0, 0.5));
  for (int redraw = 0; redraw < 3; ++redraw) {
    const std::vector<double>& left = *view.GetSpectrum(0);
    const std::vector<double>& added = *view.GetSpectrum(2);
    EXPECT_EQ(std::max_element(left.begin(), left.end()) - left.begin(), 100) << "redraw " << redraw;
    EXPECT_EQ(std::max_element(added.begin(), added.end()) - added.begin(), 300) << "redraw " << redraw;
    EXPECT_NEAR(vek::MagnitudeToDb(left[100], n, 32768.0), vek::MagnitudeToDb(added[300], n, 32768.0), 0.01)
        << "whole blocks in both, redraw " << redraw;
    view.SetPosition(redraw * 512 + 512, false);
  }
}

TEST_F(FFTNavDrawTest, HiddenChannelDrawsNoCurve) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const std::vector<vek::SourceFile> records = Records16(1, 4096, 44100, [](int k, int) {
    return std::lround(10000.0 * std::sin(2.0 * kPi * 50 * k / 4096));
  });
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
  const COLORREF curve = view.ChannelColour(0, 0, true);
  EXPECT_GT(CountColour(Composed(view), view.GetPlotRect(), curve), 0);
  view.SetBackground(false);
  const Image white = Composed(view);
  EXPECT_EQ(white.At(100, 100), RGB(255, 255, 255)) << "white background";
  EXPECT_GT(CountColour(white, view.GetPlotRect(), view.ChannelColour(0, 0, false)), 0);
  EXPECT_EQ(CountColour(white, view.GetPlotRect(), curve), 0) << "the colours follow the background";
}

TEST_F(FFTNavDrawTest, CurvesLieOverTheGridOnEitherBackground) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const std::vector<vek::SourceFile> records = Records16(2, 4096, 44100, [](int k, int c) {
    return std::lround(8000.0 * std::sin(2.0 * kPi * (40 + 200 * c) * k / 4096) + (k * 37 % 101));
  });
  view.Attach(records.data(), 2, vek::ScanSettingsFromLists(4096, 0, 0.5));
  for (bool black : {true, false}) {
    view.SetBackground(black);
    const COLORREF bg = black ? RGB(0, 0, 0) : RGB(255, 255, 255);
    const COLORREF grid = black ? RGB(60, 60, 60) : RGB(220, 220, 220);
    const Image layer = wine_test::ReadBitmap(view.GetCurveBitmap());
    const Image image = Composed(view);
    const RECT p = view.GetPlotRect();
    int curvePixels = 0, gridPixels = 0, wrong = 0;
    for (int y = p.top; y < p.bottom; ++y)
      for (int x = p.left; x < p.right; ++x) {
        if (layer.At(x, y) != bg) {
          ++curvePixels;
          wrong += image.At(x, y) != layer.At(x, y);
        } else {
          gridPixels += image.At(x, y) == grid;
          wrong += image.At(x, y) == view.ChannelColour(0, 0, black) || image.At(x, y) == view.ChannelColour(1, 0, black);
        }
      }
    EXPECT_GT(curvePixels, 500) << "black " << black;
    EXPECT_GT(gridPixels, 100) << "the grid shows between the curves, black " << black;
    EXPECT_EQ(wrong, 0) << "curve pixels copied exactly, nothing else of their colour, black " << black;
  }
}

TEST_F(FFTNavDrawTest, BandHighlightOnBothStrips) {
  FFTNav view(FFTNavPlacement{parent.hwnd, {0, 0, 600, 200}});
  const std::vector<vek::SourceFile> records = Silence(1, 4096, 44100);
  view.Attach(records.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
  view.SetBandHighlight(100, 200, 50, 90);
  Image image = Composed(view);
  EXPECT_EQ(image.At(150, 175), RGB(160, 180, 120)) << "X band in the frequency strip";
  EXPECT_EQ(image.At(5, 70), RGB(160, 180, 120)) << "Y band in the dB strip";
  view.ClearBandHighlight();
  image = Composed(view);
  EXPECT_NE(image.At(150, 175), RGB(160, 180, 120));
  EXPECT_NE(image.At(5, 70), RGB(160, 180, 120));
}

}  // namespace
