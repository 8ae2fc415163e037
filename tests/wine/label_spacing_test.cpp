// The axis labels of the plug-in's views, read back from their images:
// in every column of rotated labels (amplitude, dB) and in each row of log
// frequency labels, the ink of two labels keeps at least 3 px of background
// between them, all ink of a line lies in the labels the view reports, and
// no label leaves the image. Cases: the demo recording, eight channels
// zoomed out, "-Inf." on a float file with a silent stretch, and the
// decade marks of a log axis from 20 Hz to 20 kHz.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "spectrum/fft_nav.h"
#include "wave/wave_nav.h"
#include "wine/image_readback.h"
#include "wine/plugin_fixture.h"
#include "wine/wave_builder.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Image;

constexpr double kPi = 3.14159265358979323846;
constexpr COLORREF kWhite = RGB(255, 255, 255);  // label text on the black background
constexpr COLORREF kMinusInfinityInk = RGB(240, 120, 120);

std::string Show(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "(%ld,%ld,%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return text;
}

// The demo recording (vekhost tone): a sine per channel at 440 + 220 c Hz,
// half of full scale, with a little noise of a fixed seed, in 16 bits.
wine_test::Bytes DemoTone(int channels, int rate, double seconds) {
  uint32_t noise = 12345;
  const auto samples = wine_test::Frames16(channels, static_cast<int>(seconds * rate), [&](int f, int c) {
    noise = noise * 1664525u + 1013904223u;
    const double hiss = ((noise >> 8) / 16777216.0 - 0.5) * 0.04;
    const double v = 0.5 * std::sin(2 * kPi * (440.0 + 220.0 * c) * f / rate) + hiss;
    return static_cast<int>(std::llround(v * 32767));
  });
  return wine_test::Wave16(channels, static_cast<uint32_t>(rate), samples);
}

// A 32-bit float file: a sine peaking at 0.7 (-3.098 dB) over the first
// half, silence after.
wine_test::Bytes FloatSineThenSilence(int channels, int rate, int frames) {
  wine_test::Bytes data;
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      const float v = f < frames / 2 ? static_cast<float>(0.7 * std::sin(2 * kPi * 440.0 * f / rate)) : 0.0f;
      wine_test::Append(data, v);
    }
  return wine_test::WaveFile(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 32, data, {}, {}, 3);
}

// One label as its view reports it, and the pixels along its line it covers.
struct LineLabel {
  std::string text;
  RECT rect;
  int from, to;  // along the line
};

bool IsInk(COLORREF c) { return c == kWhite || c == kMinusInfinityInk; }

bool Inside(int x, int y, const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Whether position i along a line (a column: rows in x left..right; a row:
// columns in y top..bottom) holds ink, leaving out the labels of other
// lines that reach into the band.
std::vector<bool> InkAlong(const Image& image, const RECT& band, bool column, const std::vector<RECT>& others) {
  std::vector<bool> ink(column ? image.height : image.width, false);
  for (int y = std::max(0L, band.top); y < std::min<LONG>(image.height, band.bottom); ++y)
    for (int x = std::max(0L, band.left); x < std::min<LONG>(image.width, band.right); ++x) {
      if (!IsInk(image.At(x, y))) continue;
      const bool other = std::any_of(others.begin(), others.end(), [&](const RECT& r) { return Inside(x, y, r); });
      if (!other) ink[column ? y : x] = true;
    }
  return ink;
}

// The labels of one line: each inside the image and inked, no ink of the
// line outside them, and between the ink of neighbours at least 3 px of
// background (and as much between their rectangles).
void ExpectSpacedLine(const Image& image, const RECT& band, bool column, std::vector<LineLabel> labels,
                      const std::vector<RECT>& others, const std::string& what) {
  const std::vector<bool> ink = InkAlong(image, band, column, others);
  const int size = static_cast<int>(ink.size());
  std::sort(labels.begin(), labels.end(), [](const LineLabel& a, const LineLabel& b) { return a.from < b.from; });
  std::vector<bool> covered(ink.size(), false);
  int lastInk = -1000;
  const LineLabel* previous = nullptr;
  for (const LineLabel& l : labels) {
    SCOPED_TRACE(what + ": \"" + l.text + "\" " + Show(l.rect));
    EXPECT_GE(l.from, 0) << "leaves the image";
    EXPECT_LE(l.to, size) << "leaves the image";
    if (previous) {
      EXPECT_GE(l.from - previous->to, 3) << "after \"" << previous->text << "\" " << Show(previous->rect);
    }
    int firstInk = -1;
    int lastOwnInk = -1;
    for (int i = std::max(0, l.from); i < std::min(size, l.to); ++i) {
      covered[i] = true;
      if (!ink[i]) continue;
      if (firstInk < 0) firstInk = i;
      lastOwnInk = i;
    }
    ASSERT_GE(firstInk, 0) << "no ink";
    EXPECT_GE(firstInk - lastInk - 1, 3) << "ink " << lastInk << " of \"" << (previous ? previous->text : "")
                                         << "\", then " << firstInk;
    lastInk = lastOwnInk;
    previous = &l;
  }
  std::string stray;
  for (int i = 0; i < size; ++i)
    if (ink[i] && !covered[i]) stray += std::to_string(i) + " ";
  EXPECT_EQ(stray, "") << what << ": ink outside every label reported";
}

// Lines of labels keyed by where they stand (a column's left, a row's
// top), with the band of the image each one covers.
struct Lines {
  std::map<LONG, std::vector<LineLabel>> labels;
  std::map<LONG, RECT> bands;
};

void AddToColumn(Lines& lines, const std::string& text, const RECT& r, int height) {
  lines.labels[r.left].push_back(LineLabel{text, r, r.top, r.bottom});
  lines.bands[r.left] = RECT{r.left, 0, r.right, height};
}

void AddToRow(Lines& lines, const std::string& text, const RECT& r, int width) {
  lines.labels[r.top].push_back(LineLabel{text, r, r.left, r.right});
  lines.bands[r.top] = RECT{0, r.top, width, r.bottom};
}

// Every line of `lines` spaced; the labels of the other lines of the view
// (`all` holds every label) are left out of a line's ink.
void ExpectLinesSpaced(const Image& image, const Lines& lines, bool column, const std::vector<RECT>& all,
                       const std::string& what) {
  for (const auto& [at, labels] : lines.labels) {
    std::vector<RECT> others;
    for (const RECT& r : all)
      if ((column ? r.left : r.top) != at) others.push_back(r);
    ExpectSpacedLine(image, lines.bands.at(at), column, labels, others,
                     what + (column ? ", column at x " : ", row at y ") + std::to_string(at));
  }
}

// The amplitude labels of a waveform view, one column per side of the axis.
void ExpectAmplitudeLabelsSpaced(const WaveNav& view, const std::string& what) {
  const Image image = wine_test::ReadBitmap(view.WorkingImageBitmap());
  Lines columns;
  std::vector<RECT> all;
  for (const WaveNav::DrawnLabel& l : view.DrawnAmplitudeLabels()) {
    AddToColumn(columns, l.text, l.rect, image.height);
    all.push_back(l.rect);
  }
  EXPECT_EQ(columns.labels.size(), 2u) << what << ": labels on both sides of the axis";
  ExpectLinesSpaced(image, columns, true, all, what);
}

// The dB labels of the spectrum view by column, its frequency labels by row.
void ExpectSpectrumLabelsSpaced(const FFTNav& view, const std::string& what) {
  const Image image = wine_test::ReadBitmap(view.GetComposedBitmap());
  Lines columns;
  Lines rows;
  std::vector<RECT> all;
  for (const FFTNav::DrawnLabel& l : view.GetDrawnLabels()) {
    if (l.vertical)
      AddToColumn(columns, l.text, l.rect, image.height);
    else
      AddToRow(rows, l.text, l.rect, image.width);
    all.push_back(l.rect);
  }
  EXPECT_EQ(columns.labels.size(), 2u) << what << ": dB labels on both sides of the axis";
  EXPECT_EQ(rows.labels.size(), 2u) << what << ": frequency labels above and below the axis";
  ExpectLinesSpaced(image, columns, true, all, what + ", dB");
  ExpectLinesSpaced(image, rows, false, all, what + ", frequency");
}

std::vector<std::string> FrequencyTexts(const FFTNav& view) {
  std::vector<std::string> texts;
  for (const FFTNav::DrawnLabel& l : view.GetDrawnLabels())
    if (!l.vertical) texts.push_back(l.text);
  return texts;
}

const FFTNav::DrawnLabel* FrequencyLabel(const FFTNav& view, const std::string& text) {
  for (const FFTNav::DrawnLabel& l : view.GetDrawnLabels())
    if (!l.vertical && l.text == text) return &l;
  return nullptr;
}

class LabelSpacingTest : public wine_test::PlugInTest {
 protected:
  void ExpectEveryViewSpaced(const std::string& what) {
    ASSERT_GT(Nav()->ViewCount(), 0);
    for (int i = 0; i < Nav()->ViewCount(); ++i)
      ExpectAmplitudeLabelsSpaced(*Nav()->ViewNumber(i), what + ", view " + std::to_string(i));
    ExpectSpectrumLabelsSpaced(*Nav()->Spectrum(), what + ", spectrum");
  }
};

TEST_F(LabelSpacingTest, TheDemoRecordingInEveryScale) {
  ASSERT_TRUE(Open(WriteFile("tone.wav", DemoTone(2, 44100, 5.0))));
  struct {
    int amplitudeScale;
    int logScale;
    const char* what;
  } const cases[] = {
      {0, 0, "linear"},       {0, 1, "linear, log frequency"}, {1, 1, "dB re 8 bits"},
      {2, 1, "dB re 16 bits"}, {3, 0, "dB re 32 bits"},          {4, 1, "dB without reference"},
  };
  for (const auto& c : cases) {
    Nav()->SetAmplitudeScale(c.amplitudeScale);
    Nav()->SetLogScale(c.logScale);
    ASSERT_EQ(Nav()->GetLogScale(), c.logScale) << c.what;
    ExpectEveryViewSpaced(c.what);
    if (c.logScale) {
      const std::vector<std::string> texts = FrequencyTexts(*Nav()->Spectrum());
      for (const char* decade : {"100", "1000", "10000"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), decade), texts.end()) << c.what << ": " << decade;
    }
  }
}

TEST_F(LabelSpacingTest, EightChannelsZoomedOut) {
  ASSERT_TRUE(Open(WriteFile("eight.wav", DemoTone(8, 44100, 1.0))));
  ASSERT_EQ(Nav()->ViewCount(), 8);
  for (int step = 0; step <= 5; ++step) {
    if (step > 0) {
      ASSERT_TRUE(Nav()->ZoomOutY(true)) << "step " << step;
    }
    ExpectEveryViewSpaced("zoomed out " + std::to_string(step) + " times");
  }
}

TEST_F(LabelSpacingTest, MinusInfinityKeepsItsPlaceOnAFloatFile) {
  struct {
    int channels;
    int amplitudeScale;
    const char* what;
  } const cases[] = {
      // The exact 0 of the middle row; in the short views of eight channels
      // "-Inf." reaches up to the top row's "-3.098".
      {2, 4, "two channels, dB without reference"},
      {8, 4, "eight channels, dB without reference"},
      // Every value of a float file is below 1: "-Inf." on the top row.
      {2, 2, "two channels, dB re 16 bits"},
      {8, 2, "eight channels, dB re 16 bits"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Open(WriteFile("float" + std::to_string(c.channels) + ".wav",
                               FloatSineThenSilence(c.channels, 44100, 44100))))
        << c.what;
    ASSERT_EQ(Nav()->ViewCount(), c.channels);
    Nav()->SetAmplitudeScale(c.amplitudeScale);
    ExpectEveryViewSpaced(c.what);
    for (int i = 0; i < Nav()->ViewCount(); ++i) {
      const WaveNav& view = *Nav()->ViewNumber(i);
      const Image image = wine_test::ReadBitmap(view.WorkingImageBitmap());
      int infinities = 0;
      for (const WaveNav::DrawnLabel& l : view.DrawnAmplitudeLabels()) {
        if (!l.minusInfinity) continue;
        ++infinities;
        // Drawn in its own colour where it was placed.
        int red = 0;
        for (int y = l.rect.top; y < l.rect.bottom; ++y)
          for (int x = l.rect.left; x < l.rect.right; ++x) red += image.At(x, y) == kMinusInfinityInk;
        EXPECT_GT(red, 10) << c.what << ", view " << i << ": \"-Inf.\" " << Show(l.rect);
      }
      EXPECT_EQ(infinities, 1) << c.what << ", view " << i;
    }
  }
}

TEST_F(LabelSpacingTest, LogAxisFrom20HzTo20kHzShowsTheDecades) {
  // 40960 Hz and N = 4096: bins of 10 Hz, so 20 Hz and 20 kHz are bins.
  ASSERT_TRUE(Open(WriteFile("tone.wav", DemoTone(2, 40960, 1.0))));
  Nav()->SetFftSize(4096);
  ASSERT_EQ(Nav()->SetLogScale(1), 1);
  ASSERT_EQ(Nav()->SetFreqMin(20.0, true), 1);
  ASSERT_EQ(Nav()->SetFreqMax(20000.0, true), 1);
  ASSERT_DOUBLE_EQ(Nav()->GetFrequencyMin(), 20.0);
  ASSERT_DOUBLE_EQ(Nav()->GetFrequencyMax(), 20000.0);
  const FFTNav& view = *Nav()->Spectrum();
  ExpectSpectrumLabelsSpaced(view, "20 Hz .. 20 kHz");
  for (const char* text : {"20", "100", "1000", "10000", "700"})
    EXPECT_NE(FrequencyLabel(view, text), nullptr) << text;
  // "900" stands above the axis beside "1000": placed as "700" is, 3 px
  // apart from "1000" it does not fit, and only then it is left out.
  const FFTNav::DrawnLabel* hundred = FrequencyLabel(view, "100");
  const FFTNav::DrawnLabel* thousand = FrequencyLabel(view, "1000");
  const FFTNav::DrawnLabel* seven = FrequencyLabel(view, "700");
  ASSERT_TRUE(hundred && thousand && seven);
  const double x100 = (hundred->rect.left + hundred->rect.right) / 2.0;
  const double decade = (thousand->rect.left + thousand->rect.right) / 2.0 - x100;
  const double x900 = x100 + std::log10(9.0) * decade;
  const double half = (seven->rect.right - seven->rect.left) / 2.0;
  const bool fits = x900 + half + 3 <= thousand->rect.left;
  EXPECT_EQ(FrequencyLabel(view, "900") != nullptr, fits) << "900 would end at " << x900 + half;
}

}  // namespace
