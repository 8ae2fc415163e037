// The spectrum view's mouse arithmetic: strips, the click threshold, band
// moves, the auto-scroll step, pixel <-> value transforms and the readout
// over the curve points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spectrum/spectrum_mouse_map.h"

namespace vek {
namespace {

// A client of 600 x 200: plot (35, 20, 588, 170).
constexpr int kWidth = 600;
constexpr int kHeight = 200;

ViewMap LinearMap(double fmin, double fmax) {
  ViewMap map;
  map.plot = SpectrumPlotArea(kWidth, kHeight);
  map.frequencyMin = fmin;
  map.frequencyMax = fmax;
  map.levelMin = -150.0;
  map.levelMax = 6.0;
  map.fftSize = 4096;
  map.sampleRate = 44100;
  return map;
}

ViewMap LogMap(double fmin, double fmax) {
  ViewMap map = LinearMap(fmin, fmax);
  map.logScale = true;
  return map;
}

constexpr double kBin = 44100.0 / 4096.0;

TEST(SpectrumMouseMap, StripsAndPlot) {
  struct Row {
    int x, y;
    Strip expected;
  };
  // x, y -> strip (W = 600, H = 200)
  const Row rows[] = {
      {35, 170, Strip::kFrequencyAxis},  // top-left corner of the frequency strip
      {587, 199, Strip::kFrequencyAxis},
      {588, 180, Strip::kNone},          // right of the strip
      {34, 180, Strip::kNone},           // below the dB strip, left of the frequency strip
      {0, 20, Strip::kLevelAxis},
      {34, 169, Strip::kLevelAxis},
      {34, 170, Strip::kNone},
      {0, 19, Strip::kNone},             // above the dB strip
      {300, 100, Strip::kNone},          // the plot
  };
  for (const Row& row : rows) {
    EXPECT_EQ(StripAt(row.x, row.y, kWidth, kHeight), row.expected) << row.x << "," << row.y;
  }
  const PixelRect plot = SpectrumPlotArea(kWidth, kHeight);
  EXPECT_EQ(plot.left, 35);
  EXPECT_EQ(plot.top, 20);
  EXPECT_EQ(plot.right, 588);
  EXPECT_EQ(plot.bottom, 170);
}

TEST(SpectrumMouseMap, RightPressStaysAClickWithinThreshold) {
  struct Row {
    int dx, dy;
    bool click;
  };
  // moved by dx, dy -> still a click
  const Row rows[] = {
      {0, 0, true},   {3, 3, true},   {-3, -3, true}, {3, -3, true},
      {4, 0, false},  {-4, 0, false}, {0, 4, false},  {0, -4, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(StillAClick(100, 100, 100 + row.dx, 100 + row.dy), row.click)
        << "moved " << row.dx << "," << row.dy;
  }
}

// A band drag as the view runs it: start = end = press, then the moves.
Band DragFrequency(int pressX, const std::vector<int>& xs) {
  const PixelRect plot = SpectrumPlotArea(kWidth, kHeight);
  Band band;
  band.start = band.end = PixelPoint{pressX, 185};
  for (int x : xs) MoveFrequencyBand(band, pressX, x, 185, plot);
  return band;
}

Band DragLevel(int pressY, const std::vector<int>& ys) {
  const PixelRect plot = SpectrumPlotArea(kWidth, kHeight);
  Band band;
  band.start = band.end = PixelPoint{10, pressY};
  for (int y : ys) MoveLevelBand(band, pressY, 10, y, plot);
  return band;
}

TEST(SpectrumMouseMap, FrequencyBandSameBothWays) {
  const Band rightward = DragFrequency(100, {150, 200, 300});
  EXPECT_EQ(rightward.start.x, 100);
  EXPECT_EQ(rightward.end.x, 300);
  const Band leftward = DragFrequency(300, {250, 200, 100});
  EXPECT_EQ(leftward.start.x, 100);
  EXPECT_EQ(leftward.end.x, 300);
}

TEST(SpectrumMouseMap, BandEndsStayInsideThePlot) {
  const Band wide = DragFrequency(100, {700});
  EXPECT_EQ(wide.end.x, 588);
  const Band left = DragFrequency(100, {-20});
  EXPECT_EQ(left.start.x, 35);
  const Band up = DragLevel(100, {5});
  EXPECT_EQ(up.start.y, 20);
  const Band down = DragLevel(100, {190});
  EXPECT_EQ(down.end.y, 170);
}

TEST(SpectrumMouseMap, LevelBandSameBothWays) {
  const Band downward = DragLevel(60, {80, 120});
  EXPECT_EQ(downward.start.y, 60);
  EXPECT_EQ(downward.end.y, 120);
  const Band upward = DragLevel(120, {90, 60});
  EXPECT_EQ(upward.start.y, 60);
  EXPECT_EQ(upward.end.y, 120);
}

TEST(SpectrumMouseMap, OrderedPutsTheLowValueFirst) {
  EXPECT_DOUBLE_EQ(Ordered(5.0, 2.0).low, 2.0);
  EXPECT_DOUBLE_EQ(Ordered(5.0, 2.0).high, 5.0);
  EXPECT_DOUBLE_EQ(Ordered(-3.0, 4.0).low, -3.0);
}

TEST(SpectrumMouseMap, AutoScrollHalfTheDistancePastTheEdge) {
  struct Row {
    int x, expected;
  };
  // mouse x (client 0 .. 600) -> pixels per tick
  const Row rows[] = {{300, 0}, {0, 0}, {600, 0}, {601, 0}, {602, 1}, {611, 5},
                      {-1, 0},  {-2, -1}, {-11, -5}};
  for (const Row& row : rows) EXPECT_EQ(AutoScrollDelta(row.x, 0, 600), row.expected) << row.x;
}

TEST(SpectrumMouseMap, PixelTransformsLinearAndLog) {
  const ViewMap linear = LinearMap(0.0, 22050.0);
  EXPECT_DOUBLE_EQ(FrequencyAtPixel(35, linear), 0.0);
  EXPECT_DOUBLE_EQ(FrequencyAtPixel(588, linear), 22050.0);
  EXPECT_NEAR(FrequencyAtPixel(35 + 553 / 2, linear), 276 * 22050.0 / 553, 1e-9);
  const ViewMap log = LogMap(20.0, 20000.0);
  EXPECT_NEAR(FrequencyAtPixel(35, log), 20.0, 1e-9);
  EXPECT_NEAR(FrequencyAtPixel(588, log), 20000.0, 1e-6);
  // Three decades over 553 px: 184 px are a little less than one decade.
  EXPECT_NEAR(FrequencyAtPixel(35 + 184, log), 20.0 * std::pow(10.0, 184.0 * 3.0 / 553.0), 1e-9);
  EXPECT_LT(FrequencyAtPixel(35 + 184, log), 200.0);
  EXPECT_GT(FrequencyAtPixel(35 + 185, log), 200.0);
  // dBmax lies at pt + 1, dBmin at pb.
  EXPECT_DOUBLE_EQ(LevelAtPixel(170, linear), -150.0);
  EXPECT_NEAR(LevelAtPixel(21, linear), 6.0, 1e-9);
  EXPECT_EQ(PixelAtLevel(-150.0, linear), 170);
  EXPECT_EQ(PixelAtLevel(6.0, linear), 21);
}

TEST(SpectrumMouseMap, LogWithZeroLowEndUsesTheFirstBin) {
  const ViewMap log = LogMap(0.0, 22050.0);
  const double f = FrequencyAtPixel(35, log);
  EXPECT_TRUE(std::isfinite(f));
  EXPECT_NEAR(f, kBin, 1e-9);
  EXPECT_TRUE(std::isfinite(FrequencyScale(log)));
}

TEST(SpectrumMouseMap, ReadoutTextFormat) {
  EXPECT_EQ(ReadoutText(1000.0, -6.02), "1000 Hz   -6.02 dB");
  EXPECT_EQ(ReadoutText(10.7666, -120.5), "10.7666 Hz   -120.5 dB");
}

// A spectrum of N/2 + 1 bins at `floor`, with `db` at bin `peak`.
constexpr double kFullScale16 = 32768.0;
constexpr double kFullScaleFloat = 1.0;

// Bins of N = 4096 at -140 dB of the full scale, one at `db`.
std::vector<double> SpectrumWithPeak(int peak, double db, double fullScale) {
  const double reference = 4096.0 * fullScale;
  std::vector<double> bins(2049, reference * std::pow(10.0, -140.0 / 20.0));
  bins[peak] = reference * std::pow(10.0, db / 20.0);
  return bins;
}

TEST(SpectrumMouseMap, LinearReadoutBinsStayInsideTheSpectrum) {
  // 20 bins over the plot: many pixels per bin, markers of size 3.
  const ViewMap first = LinearMap(0.0, 20 * kBin);
  const std::vector<ReadoutBin> low = ReadoutBins(35, first);
  ASSERT_FALSE(low.empty());
  EXPECT_EQ(low.front().bin, 0);  // never bin -1
  EXPECT_EQ(low.front().size, 3);
  const ViewMap last = LinearMap(22050.0 - 20 * kBin, 22050.0);
  const std::vector<ReadoutBin> high = ReadoutBins(587, last);
  ASSERT_FALSE(high.empty());
  EXPECT_EQ(high.back().bin, 2048);  // never N/2 + 1
}

TEST(SpectrumMouseMap, LinearReadoutTooNarrowKeepsTheTooltip) {
  EXPECT_TRUE(LinearBinsTooNarrow(LinearMap(0.0, 22050.0)));  // 553 px over 2048 bins
  EXPECT_FALSE(LinearBinsTooNarrow(LinearMap(0.0, 100 * kBin)));
  EXPECT_FALSE(LinearBinsTooNarrow(LogMap(20.0, 20000.0)));
}

TEST(SpectrumMouseMap, ReadoutFindsThePeakUnderTheMouse) {
  const ViewMap map = LinearMap(80 * kBin, 110 * kBin);  // 30 bins, about 18 px each
  const std::vector<double> spectrum = SpectrumWithPeak(93, -6.02, kFullScale16);
  const std::vector<const std::vector<double>*> spectra = {&spectrum};
  const std::vector<double> scales = {kFullScale16};
  const int x = static_cast<int>((93 * kBin - map.frequencyMin) * FrequencyScale(map) + 35);
  const int y = PixelAtLevel(-6.02, map);
  const Readout hit = FindReadout(x, y, map, spectra, scales);
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.bin, 93);
  EXPECT_EQ(hit.channel, 0);
  EXPECT_NEAR(hit.db, -6.02, 1e-9);
  EXPECT_EQ(hit.text, ReadoutText(93 * kBin, hit.db));
  // Away from the point: nothing, and outside the plot nothing either.
  EXPECT_FALSE(FindReadout(x, y + 10, map, spectra, scales).found);
  EXPECT_FALSE(FindReadout(x, 175, map, spectra, scales).found);
  // A hidden channel is never read.
  EXPECT_FALSE(FindReadout(x, y, map, {nullptr}, scales).found);
}

TEST(SpectrumMouseMap, ReadoutTriesTheLastChannelFirst) {
  const ViewMap map = LinearMap(80 * kBin, 110 * kBin);
  const std::vector<double> a = SpectrumWithPeak(93, -20.0, kFullScale16);
  const std::vector<double> b = SpectrumWithPeak(93, -20.0, kFullScale16);
  const int x = static_cast<int>((93 * kBin - map.frequencyMin) * FrequencyScale(map) + 35);
  const Readout hit = FindReadout(x, PixelAtLevel(-20.0, map), map, {&a, &b}, {kFullScale16, kFullScale16});
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.channel, 1);
}

// A 16-bit channel and a float one, each read in dB of its own full scale:
// the same magnitude is -20 dB in 16 bits and far above the plot in float.
TEST(SpectrumMouseMap, ReadoutReadsEachChannelOnItsOwnFullScale) {
  const ViewMap map = LinearMap(80 * kBin, 110 * kBin);
  const std::vector<double> pcm = SpectrumWithPeak(93, -20.0, kFullScale16);
  const std::vector<double> same = pcm;
  const std::vector<double> quieter = SpectrumWithPeak(93, -30.0, kFullScaleFloat);
  const int x = static_cast<int>((93 * kBin - map.frequencyMin) * FrequencyScale(map) + 35);
  const std::vector<double> scales = {kFullScale16, kFullScaleFloat};
  const Readout at20 = FindReadout(x, PixelAtLevel(-20.0, map), map, {&pcm, &same}, scales);
  ASSERT_TRUE(at20.found);
  EXPECT_EQ(at20.channel, 0) << "the float channel's point is not at -20 dB";
  EXPECT_NEAR(at20.db, -20.0, 1e-9);
  const Readout at30 = FindReadout(x, PixelAtLevel(-30.0, map), map, {&pcm, &quieter}, scales);
  ASSERT_TRUE(at30.found);
  EXPECT_EQ(at30.channel, 1);
  EXPECT_NEAR(at30.db, -30.0, 1e-9);
  // A channel without a full scale is not read.
  EXPECT_FALSE(FindReadout(x, PixelAtLevel(-30.0, map), map, {&pcm, &quieter}, {kFullScale16}).found);
}

TEST(SpectrumMouseMap, LogReadoutOnAWideFirstDecade) {
  // In log mode the lowest bins are wide: the first bins get markers.
  const ViewMap map = LogMap(kBin, 22050.0);
  const std::vector<double> spectrum = SpectrumWithPeak(2, -30.0, kFullScale16);
  const std::vector<ReadoutBin> bins = ReadoutBins(200, map);
  ASSERT_FALSE(bins.empty());
  EXPECT_EQ(bins.front().bin, 1);  // bin 0 has no log position
  EXPECT_EQ(bins.front().size, 3);
  const double sx = FrequencyScale(map);
  const int x = static_cast<int>((std::log10(2 * kBin) - std::log10(kBin)) * sx + 35);
  const Readout hit = FindReadout(x, PixelAtLevel(-30.0, map), map, {&spectrum}, {kFullScale16});
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.bin, 2);
  for (const ReadoutBin& bin : bins) EXPECT_LT(bin.bin, 2048);
}

}  // namespace
}  // namespace vek
