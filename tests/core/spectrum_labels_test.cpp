// The spectrum view's axis arithmetic: pixel mappings, label texts, the log
// decades and their bounds, and the rules that leave crowded labels out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "spectrum/spectrum_labels.h"

namespace vek {
namespace {

const PlotArea kPlot{35, 20, 588, 170};  // a 600 x 200 client

TEST(SpectrumLabels, DbTextsByMagnitude) {
  struct Row {
    double v;
    const char* expected;
  };
  // value -> text
  const Row rows[] = {
      {6.0, "6.000"},        {-33.0, "-33.00"},    {-72.0, "-72.00"},   {-111.0, "-111.0"},
      {-150.0, "-150.0"},    {0.5, "0.5000"},      {-0.25, "-0.2500"},  {0.0, "0.0000"},
      {9.9996, "10.000"},    {999.0, "999.0"},     {1000.0, "1.00k"},   {-2500.0, "-2.50k"},
      {123456.0, "0.123M"},  {2.5e9, "2.500G"},    {5e12, "5000.0G"},
  };
  for (const Row& row : rows) EXPECT_EQ(DbLabelText(row.v), row.expected) << "value " << row.v;
}

TEST(SpectrumLabels, FrequencyTexts) {
  EXPECT_EQ(FrequencyLabelText(5512.5, 2), "5512.50");
  EXPECT_EQ(FrequencyLabelText(20.0, 0), "20");
  EXPECT_EQ(FrequencyLabelText(0.3, 1), "0.3");
  EXPECT_EQ(FrequencyLabelText(0.05, 3), "0.050");
}

TEST(SpectrumLabels, LinearMappingEnds) {
  const SpectrumScale s = MakeSpectrumScale(kPlot, 0.0, 22050.0, -150.0, 6.0, false);
  EXPECT_EQ(s.X(0.0), kPlot.left);
  EXPECT_EQ(s.X(22050.0), kPlot.right);
  EXPECT_EQ(s.X(11025.0), kPlot.left + kPlot.Width() / 2);
  EXPECT_EQ(s.Y(-150.0), kPlot.bottom) << "dBmin at pb";
  EXPECT_EQ(s.Y(6.0), kPlot.top + 1) << "dBmax at pt + 1";
  EXPECT_NEAR(s.FrequencyAt(s.plot.left + 100), 100 * 22050.0 / kPlot.Width(), 1e-9);
  EXPECT_NEAR(s.LevelAt(kPlot.bottom), -150.0, 1e-9);
  // A silent bin lies far below the plot, and stays a usable int.
  EXPECT_GT(s.Y(-2162.6), kPlot.bottom + 1000);
  EXPECT_GT(s.Y(-1e300), kPlot.bottom);
}

TEST(SpectrumLabels, LogMappingDecades) {
  const SpectrumScale s = MakeSpectrumScale(kPlot, 20.0, 20000.0, -150.0, 6.0, true);
  EXPECT_EQ(s.X(20.0), kPlot.left);
  EXPECT_EQ(s.X(20000.0), kPlot.right);
  // Three decades over the plot: 200 Hz and 2000 Hz at a third and two.
  EXPECT_EQ(s.X(200.0), static_cast<int>(kPlot.Width() / 3.0 + kPlot.left));
  EXPECT_NEAR(s.FrequencyAt(s.X(2000.0)), 2000.0, 2000.0 * 0.01);
  // Without a positive lower end there is no log scale (and no division).
  EXPECT_EQ(FrequencyScaleFor(kPlot, 0.0, 20000.0, true), 0.0);
  EXPECT_EQ(FrequencyScaleFor(kPlot, 100.0, 100.0, false), 0.0);
  EXPECT_EQ(LevelScaleFor(kPlot, -3.0, -3.0), 0.0);
}

TEST(SpectrumLabels, DecadeBaseIsBounded) {
  struct Row {
    double fmin;
    bool log;
    int exponent, decimals;
  };
  // fmin, log -> q0 = 10^exponent, d
  const Row rows[] = {
      {20.0, true, 0, 0},   {1.0, true, 0, 0},     {0.244, true, -1, 1}, {0.1, true, -2, 2},
      {0.05, true, -2, 2},  {0.5, false, 0, 0},    {0.0, true, -kMaxDecimals, kMaxDecimals},
      {-5.0, true, -kMaxDecimals, kMaxDecimals},
  };
  for (const Row& row : rows) {
    const DecadeBase b = LogDecadeBase(row.fmin, row.log);
    EXPECT_EQ(b.exponent, row.exponent) << "fmin " << row.fmin;
    EXPECT_EQ(b.decimals, row.decimals) << "fmin " << row.fmin;
  }
  const DecadeBase nan = LogDecadeBase(std::numeric_limits<double>::quiet_NaN(), true);
  EXPECT_EQ(nan.decimals, 0) << "a NaN is not below 1 Hz: no search at all";
}

std::vector<std::string> Texts(const std::vector<LogTick>& ticks) {
  std::vector<std::string> texts;
  for (const LogTick& t : ticks) texts.push_back(FrequencyLabelText(t.frequency, t.decimals));
  return texts;
}

TEST(SpectrumLabels, LogLabelCandidates20To20000) {
  std::vector<std::string> expected;
  for (int q = 1; q <= 100; q *= 10)
    for (int k = 1; k <= 9; ++k)
      if (k * q * 10 >= 20) expected.push_back(std::to_string(k * q * 10));
  expected.push_back("10000");
  expected.push_back("20000");
  EXPECT_EQ(Texts(LogTicks(20.0, 20000.0, false)), expected);
}

TEST(SpectrumLabels, FirstDecadeBelowOneHzHasOneDecimal) {
  const std::vector<std::string> texts = Texts(LogTicks(0.244, 4000.0, false));
  ASSERT_GE(texts.size(), 10u);
  const std::vector<std::string> head(texts.begin(), texts.begin() + 10);
  const std::vector<std::string> expected = {"0.3", "0.4", "0.5", "0.6", "0.7",
                                             "0.8", "0.9", "1",   "2",   "3"};
  EXPECT_EQ(head, expected);
  EXPECT_EQ(texts.back(), "4000");
}

TEST(SpectrumLabels, GridStartsOneDecadeLowerAndStops) {
  const std::vector<LogTick> grid = LogTicks(20.0, 20000.0, true);
  const std::vector<LogTick> labels = LogTicks(20.0, 20000.0, false);
  EXPECT_EQ(grid.size(), labels.size()) << "the decade below has no line inside the range";
  // A range without a positive end still ends.
  EXPECT_TRUE(LogTicks(0.0, 0.0, true).size() < 10u * kMaxDecades);
  EXPECT_TRUE(LogTicks(1.0, std::numeric_limits<double>::infinity(), false).size() <= 9u * kMaxDecades);
}

TEST(SpectrumLabels, LogTickXMatchesTheScale) {
  const SpectrumScale s = MakeSpectrumScale(kPlot, 20.0, 20000.0, -150.0, 6.0, true);
  for (const LogTick& t : LogTicks(20.0, 20000.0, false)) {
    const int x = LogTickX(t, s);
    EXPECT_GE(x, kPlot.left) << t.frequency;
    EXPECT_LE(x, kPlot.right) << t.frequency;
    EXPECT_NEAR(x, s.X(t.frequency), 1) << t.frequency;
  }
}

TEST(SpectrumLabels, CrowdedLabelsAreLeftOut) {
  struct Row {
    int left, right;
    bool accepted;
  };
  // left, right -> accepted (last accepted right edge starts at 0)
  const Row rows[] = {
      {2, 20, false},  // less than 3 px right of 0
      {3, 20, true},   {22, 30, false}, {23, 40, true}, {40, 50, false}, {43, 50, true},
  };
  LabelCrowding crowding;
  for (const Row& row : rows)
    EXPECT_EQ(crowding.Accept(row.left, row.right), row.accepted) << "label " << row.left << ".." << row.right;
}

TEST(SpectrumLabels, DbGroupsAreIndependent) {
  DbLabelGroups groups;
  EXPECT_TRUE(groups.Accept(0, 40, 25));    // even limit 67
  EXPECT_TRUE(groups.Accept(1, 50, 25));    // odd limit 77
  EXPECT_FALSE(groups.Accept(2, 67, 25));   // not below the even limit
  EXPECT_TRUE(groups.Accept(3, 78, 25));    // the odd group is unaffected
  EXPECT_TRUE(groups.Accept(4, 68, 25));
}

TEST(SpectrumLabels, DbLabelStartPoints) {
  struct Row {
    int j;
    LabelPoint expected;
  };
  // row j at y = 100, xa = 20, text 25 x 10 -> start point
  const Row rows[] = {
      {0, {23, 122}}, {1, {7, 112}}, {2, {23, 112}}, {3, {7, 112}}, {4, {23, 103}},
  };
  for (const Row& row : rows) {
    const LabelPoint p = DbLabelStart(row.j, 100, 20, 25, 10);
    EXPECT_EQ(p.x, row.expected.x) << "row " << row.j;
    EXPECT_EQ(p.y, row.expected.y) << "row " << row.j;
  }
}

TEST(SpectrumLabels, GridRowsAndValues) {
  EXPECT_EQ(LevelGridY(kPlot, 0), 20);
  EXPECT_EQ(LevelGridY(kPlot, 1), 57);
  EXPECT_EQ(LevelGridY(kPlot, 4), 169);
  EXPECT_DOUBLE_EQ(LevelGridValue(-150.0, 6.0, 1), -33.0);
  EXPECT_DOUBLE_EQ(LinearGridFrequency(0.0, 22050.0, 3), 16537.5);
}

}  // namespace
}  // namespace vek
