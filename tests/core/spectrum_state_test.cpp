// The spectrum view's portable arithmetic: channel colours, legend layout,
// bin snapping, the 16-bin rule, the zoom steps of both axes, the
// settings the view starts from and the scan settings of the lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "spectrum/freq_range.h"
#include "spectrum/scan_settings.h"
#include "spectrum/spectrum_colours.h"
#include "spectrum/spectrum_settings.h"

namespace vek {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb Split(Colour c) { return Rgb{ColourRed(c), ColourGreen(c), ColourBlue(c)}; }

TEST(SpectrumColours, HlsToRgbAnchors) {
  struct Row {
    int h, l, s;
    Rgb expected;
  };
  // hue, lum, sat -> r, g, b (0..240 scale in, 0..255 out)
  const Row rows[] = {
      {0, 120, 240, {255, 0, 0}},      // pure red
      {80, 120, 240, {0, 255, 0}},     // pure green
      {160, 120, 240, {0, 0, 255}},    // pure blue
      {0, 240, 0, {255, 255, 255}},    // saturation 0: grey lum * 255 / 240
      {0, 120, 0, {127, 127, 127}},
      {0, 0, 200, {0, 0, 0}},
      {0, 158, 158, {225, 111, 111}},  // channel 0's curve on black
  };
  for (const Row& row : rows) {
    const Rgb got = Split(HlsToRgb(row.h, row.l, row.s));
    EXPECT_EQ(got.r, row.expected.r) << "hls " << row.h << "," << row.l << "," << row.s;
    EXPECT_EQ(got.g, row.expected.g) << "hls " << row.h << "," << row.l << "," << row.s;
    EXPECT_EQ(got.b, row.expected.b) << "hls " << row.h << "," << row.l << "," << row.s;
  }
}

TEST(SpectrumColours, ColourHasColorrefLayout) {
  EXPECT_EQ(MakeColour(0x12, 0x34, 0x56), 0x563412u);
}

TEST(SpectrumColours, ChannelHuesSpread190OverTheChannels) {
  struct Row {
    int count;
    int hues[8];
  };
  const Row rows[] = {
      {1, {0}},
      {2, {0, 190}},
      {3, {0, 95, 190}},
      {4, {0, 63, 126, 189}},   // 190 / 3 truncated
      {8, {0, 27, 54, 81, 108, 135, 162, 189}},
  };
  for (const Row& row : rows)
    for (int i = 0; i < row.count; ++i)
      EXPECT_EQ(ChannelHue(i, row.count), row.hues[i]) << "channel " << i << " of " << row.count;
}

TEST(SpectrumColours, ChannelColourKindsAndBackgrounds) {
  // Each kind and background is its own (lum, sat) pair at the channel's hue.
  struct Row {
    int kind;
    bool black;
    int lum, sat;
  };
  const Row rows[] = {
      {kChannelCurve, true, 158, 158}, {kChannelCurve, false, 100, 198},
      {kChannelLight, true, 200, 200}, {kChannelLight, false, 160, 240},
      {kChannelDark, true, 80, 158},   {kChannelDark, false, 30, 198},
  };
  for (const Row& row : rows)
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(ChannelColourFor(i, 3, row.kind, row.black),
                HlsToRgb(ChannelHue(i, 3), row.lum, row.sat))
          << "kind " << row.kind << " black " << row.black << " channel " << i;
  // Outside the channels or the kinds: 0.
  EXPECT_EQ(ChannelColourFor(3, 3, kChannelCurve, true), 0u);
  EXPECT_EQ(ChannelColourFor(-1, 3, kChannelCurve, true), 0u);
  EXPECT_EQ(ChannelColourFor(0, 3, 3, true), 0u);
  EXPECT_EQ(ChannelColourFor(0, 0, kChannelCurve, true), 0u);
}

TEST(SpectrumLegend, BoxesSitLeftOfTheRightEdge) {
  const LegendBox a = LegendBoxFor(0, 2, 500);
  const LegendBox b = LegendBoxFor(1, 2, 500);
  const LegendBox all = LegendRectFor(2, 500);
  struct Row {
    LegendBox got;
    int left, top, right, bottom;
  };
  const Row rows[] = {{a, 459, 2, 472, 15}, {b, 475, 2, 488, 15}, {all, 456, 2, 488, 15}};
  for (const Row& row : rows) {
    EXPECT_EQ(row.got.left, row.left);
    EXPECT_EQ(row.got.top, row.top);
    EXPECT_EQ(row.got.right, row.right);
    EXPECT_EQ(row.got.bottom, row.bottom);
  }
  const LegendBox single = LegendBoxFor(0, 1, 300);
  EXPECT_EQ(single.left, 275);
  EXPECT_EQ(LegendRectFor(1, 300).left, 272);
}

// A bin frequency gives back its own bin number, or a range snapped to bins
// would count one bin short in the 16-bin rule.
TEST(FreqRange, BinFrequenciesRoundTripExactly) {
  const int rates[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000};
  for (int rate : rates)
    for (int n = 64; n <= 32768; n *= 2) {
      const BinGrid grid{n, rate};
      for (int k = 0; k <= n / 2; ++k)
        ASSERT_EQ(BinNumber(BinFrequency(k, grid), grid), k) << "N " << n << " R " << rate;
    }
}

TEST(FreqRange, NearestBinTakesTheLowerOnATie) {
  const BinGrid grid{4096, 44100};
  const double bin = 44100.0 / 4096.0;
  struct Row {
    double f;
    double expected;
  };
  // frequency -> nearest bin frequency
  const Row rows[] = {
      {0.0, 0.0},
      {100 * bin, 100 * bin},
      {100.5 * bin, 100 * bin},          // tie
      {100.51 * bin, 101 * bin},
      {100.49 * bin, 100 * bin},
      {22050.0 + 0.7 * bin, 22050.0 + bin},  // no clamping
  };
  for (const Row& row : rows)
    EXPECT_DOUBLE_EQ(NearestBinFrequency(row.f, grid), row.expected) << "f " << row.f;
}

TEST(FreqRange, SnapToBinClampsFirst) {
  const BinGrid grid{1024, 48000};
  const double first = 48000.0 / 1024.0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    double f;
    bool log;
    double expected;
  };
  // frequency, log mode -> snapped frequency
  const Row rows[] = {
      {-5.0, false, 0.0},         {-5.0, true, first},    {0.0, true, first},
      {0.0, false, 0.0},          {nan, false, 0.0},      {30000.0, false, 24000.0},
      {0.4 * first, true, 0.0},   // only an exact 0 becomes the first bin
      {1000.0, false, 21 * first},  // 1000 Hz is bin 21.33
  };
  for (const Row& row : rows)
    EXPECT_DOUBLE_EQ(SnapToBin(row.f, grid, row.log), row.expected)
        << "f " << row.f << " log " << row.log;
}

TEST(FreqRange, RangesMustSpanMoreThan16Bins) {
  const BinGrid grid{2048, 44100};
  const double bin = 44100.0 / 2048.0;
  EXPECT_FALSE(MoreThan16BinsApart(10 * bin, 26 * bin, grid));
  EXPECT_TRUE(MoreThan16BinsApart(10 * bin, 27 * bin, grid));
  EXPECT_FALSE(MoreThan16BinsApart(27 * bin, 10 * bin, grid)) << "reversed ends";
  // Bins count by truncation: 26.9 bins up is still bin 26.
  EXPECT_FALSE(MoreThan16BinsApart(10 * bin, 26.9 * bin, grid));
}

TEST(FreqRange, ZoomSteps) {
  const BinGrid grid{4096, 44100};
  const double bin = 44100.0 / 4096.0;
  // A range of 20 bins zooms in to 16 bins: the caller refuses it.
  const FreqSpan narrow = ZoomedFreqRange({100 * bin, 120 * bin}, kZoomInFactor, grid, false);
  EXPECT_DOUBLE_EQ(narrow.low, 102 * bin);
  EXPECT_DOUBLE_EQ(narrow.high, 118 * bin);
  EXPECT_FALSE(MoreThan16BinsApart(narrow.low, narrow.high, grid));

  // Full range in: half-span 0.8 * 11025 snapped about the snapped centre.
  const FreqSpan in = ZoomedFreqRange({0.0, 22050.0}, kZoomInFactor, grid, false);
  const double half = SnapToBin(11025.0 * 0.8, grid, false);
  EXPECT_DOUBLE_EQ(in.low, SnapToBin(11025.0 - half, grid, false));
  EXPECT_DOUBLE_EQ(in.high, SnapToBin(11025.0 + half, grid, false));
  EXPECT_GT(in.low, 0.0);
  EXPECT_LT(in.high, 22050.0);

  // Out of the full range the ends are clamped; in log mode to the first bin.
  const FreqSpan out = ZoomedFreqRange({0.0, 22050.0}, kZoomOutFactor, grid, false);
  EXPECT_DOUBLE_EQ(out.low, 0.0);
  EXPECT_DOUBLE_EQ(out.high, 22050.0);
  const FreqSpan logOut = ZoomedFreqRange({bin, 22050.0}, kZoomOutFactor, grid, true);
  EXPECT_DOUBLE_EQ(logOut.low, bin);
  EXPECT_DOUBLE_EQ(logOut.high, 22050.0);
}

TEST(DbRange, ZoomInKeepsTheCentreAndAMinimumSpan) {
  DbSpan span{-150.0, 6.0};
  ASSERT_TRUE(ZoomDbIn(span));
  EXPECT_DOUBLE_EQ(span.bottom, -72.0 - 62.4);
  EXPECT_DOUBLE_EQ(span.top, -72.0 + 62.4);

  DbSpan tight{1.0, 1.25};  // would become 0.2 dB
  EXPECT_FALSE(ZoomDbIn(tight));
  EXPECT_DOUBLE_EQ(tight.bottom, 1.0);
  EXPECT_DOUBLE_EQ(tight.top, 1.25);

  EXPECT_TRUE(DbSpanWideEnough(0.0, 0.25));
  EXPECT_FALSE(DbSpanWideEnough(0.0, 0.2));
  EXPECT_FALSE(DbSpanWideEnough(1.0, 0.0));
}

TEST(DbRange, ZoomOutStopsAtPlusMinus1000) {
  const DbSpan out = ZoomDbOut({-150.0, 6.0});
  EXPECT_DOUBLE_EQ(out.bottom, -72.0 - 97.5);
  EXPECT_DOUBLE_EQ(out.top, -72.0 + 97.5);
  const DbSpan wide = ZoomDbOut({-900.0, 700.0});
  EXPECT_DOUBLE_EQ(wide.bottom, -1000.0);
  EXPECT_DOUBLE_EQ(wide.top, 900.0);
  const DbSpan limit = ZoomDbOut({-1000.0, 1000.0});
  EXPECT_DOUBLE_EQ(limit.bottom, -1000.0);
  EXPECT_DOUBLE_EQ(limit.top, 1000.0);
}

TEST(DbRange, ZoomOutBeyondALimitShiftsInsteadOfCollapsing) {
  struct Row {
    DbSpan in;
    DbSpan expected;
  };
  // in -> out: ordered, at least 0.24 dB, inside -1000 .. 1000
  const Row rows[] = {
      {{1000.0, 1000.5}, {1000.0 - 0.625, 1000.0}},
      {{1100.0, 1200.0}, {1000.0 - 125.0, 1000.0}},
      {{-1200.0, -1100.0}, {-1000.0, -1000.0 + 125.0}},
      {{-5000.0, 5000.0}, {-1000.0, 1000.0}},
  };
  for (const Row& row : rows) {
    const DbSpan out = ZoomDbOut(row.in);
    EXPECT_DOUBLE_EQ(out.bottom, row.expected.bottom) << row.in.bottom << ".." << row.in.top;
    EXPECT_DOUBLE_EQ(out.top, row.expected.top) << row.in.bottom << ".." << row.in.top;
    EXPECT_TRUE(DbSpanWideEnough(out.bottom, out.top));
  }
}

TEST(DbRange, WidenToTheMinimumSpan) {
  const DbSpan narrow = WidenToMinimumDbSpan({-60.01, -60.0});
  EXPECT_TRUE(DbSpanWideEnough(narrow.bottom, narrow.top));
  EXPECT_NEAR(narrow.bottom, -60.005 - 0.12, 1e-9);
  EXPECT_NEAR(narrow.top, -60.005 + 0.12, 1e-9);
  const DbSpan wide = WidenToMinimumDbSpan({-90.0, -10.0});
  EXPECT_DOUBLE_EQ(wide.bottom, -90.0);
  EXPECT_DOUBLE_EQ(wide.top, -10.0);
}

TEST(SpectrumSettings, AttachedAndDetached) {
  struct Row {
    int sampleRate;
    double top;  // fmax: R / 2
  };
  const Row rows[] = {
      // R      fmax
      {44100, 22050.0},
      {8000, 4000.0},
      {96000, 48000.0},
      {11025, 5512.5},
  };
  for (const Row& row : rows) {
    const SpectrumSettings s = AttachedSpectrumSettings(row.sampleRate);
    EXPECT_DOUBLE_EQ(s.frequencyBottom, 0.0) << "R " << row.sampleRate;
    EXPECT_DOUBLE_EQ(s.frequencyTop, row.top) << "R " << row.sampleRate;
    EXPECT_DOUBLE_EQ(s.levelBottom, -150.0) << "R " << row.sampleRate;
    EXPECT_DOUBLE_EQ(s.levelTop, 6.0) << "R " << row.sampleRate;
  }
  const SpectrumSettings none = DetachedSpectrumSettings();
  EXPECT_DOUBLE_EQ(none.frequencyBottom, 0.0);
  EXPECT_DOUBLE_EQ(none.frequencyTop, 22050.0);
  EXPECT_DOUBLE_EQ(none.levelBottom, 0.0);
  EXPECT_DOUBLE_EQ(none.levelTop, 0.0);
}

// The lists' values as scan settings: a window number is its type, one
// the list does not have is kept (it applies no window); the overlap is the
// fraction given; a scan runs on one helper per processor.
TEST(ScanSettings, FromTheListsValues) {
  struct Row {
    int fftSize, window;
    double overlap;
    WindowType expected;
  };
  const Row rows[] = {
      // N    window overlap  type
      {64, 0, 0.25, WindowNone},                   // "None"
      {4096, 1, 0.5, WindowHamming},               // "Hamming"
      {8192, 2, 0.75, WindowHann},                 // "Hann"
      {1024, 3, 0.5, WindowBartlett},              // "Bartlett"
      {32768, 4, 0.5, WindowBlackman},             // "Blackman"
      {4096, 7, 0.5, static_cast<WindowType>(7)},  // in no list: kept
  };
  for (const Row& row : rows) {
    const ScanSettings s = ScanSettingsFromLists(row.fftSize, row.window, row.overlap);
    EXPECT_EQ(s.fftSize, row.fftSize) << "window " << row.window;
    EXPECT_EQ(s.window, row.expected) << "window " << row.window;
    EXPECT_EQ(static_cast<int>(s.window), row.window) << "the list's number is kept";
    EXPECT_DOUBLE_EQ(s.overlap, row.overlap) << "window " << row.window;
    EXPECT_EQ(s.threadCount, 0) << "window " << row.window;
  }
  const ScanSettings unset;
  EXPECT_EQ(unset.fftSize, 0);
  EXPECT_EQ(unset.window, WindowNone);
  EXPECT_DOUBLE_EQ(unset.overlap, 0.5);
  EXPECT_EQ(unset.threadCount, 0);
}

}  // namespace
}  // namespace vek
