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

// A font of 5 pixels per character, 11 high.
TextSize FiveEach(const std::string& text) { return TextSize{5 * static_cast<int>(text.size()), 11}; }

// The texts of the labels drawn in one row of the log axis, "|" between.
std::string DrawnInRow(const std::vector<FrequencyLabel>& labels, bool above) {
  std::string texts;
  for (const FrequencyLabel& l : labels)
    if (l.drawn && (l.tick.k % 2 == 1) == above) texts += (texts.empty() ? "" : "|") + l.text;
  return texts;
}

TEST(SpectrumLabels, LogLabelsKeepTheDecadesAndAnEdgePerRow) {
  // Three decades over 553 px. Above the axis "90" (151..159) would crowd
  // "100" (156..169), "900" (332..345) "1000" (339..357) and "9000"
  // (515..533) "10000" (520..543): the decade marks are decided first and
  // their neighbours yield. "700" (312..325) keeps 13 px to "500" (285..298)
  // in its row; "800" (323..336) below the axis crowds nothing of its row.
  const SpectrumScale s = MakeSpectrumScale(kPlot, 20.0, 20000.0, -150.0, 6.0, true);
  const std::vector<FrequencyLabel> labels = PlaceLogFrequencyLabels(s, 185, LabelSpan{0, 600}, FiveEach);
  ASSERT_EQ(labels.size(), 28u);
  EXPECT_EQ(DrawnInRow(labels, true), "30|50|70|100|300|500|700|1000|3000|5000|7000|10000");
  EXPECT_EQ(DrawnInRow(labels, false), "20|40|60|80|200|400|600|800|2000|4000|6000|8000|20000");
  struct Row {
    int index;
    LabelBox box;
  };
  // label -> its box: odd k above the axis at 185, even k below
  const Row rows[] = {
      {0, {31, 186, 40, 197}},    // 20 at x 35
      {8, {156, 173, 170, 184}},  // 100 at x 163
      {27, {576, 186, 600, 197}},  // 20000 at x 588, ending on the image's edge
  };
  for (const Row& row : rows) {
    const LabelBox& b = labels[row.index].box;
    EXPECT_EQ(b.left, row.box.left) << labels[row.index].text;
    EXPECT_EQ(b.top, row.box.top) << labels[row.index].text;
    EXPECT_EQ(b.right, row.box.right) << labels[row.index].text;
    EXPECT_EQ(b.bottom, row.box.bottom) << labels[row.index].text;
  }
  // An image 1 px narrower: "20000" would leave it.
  const std::vector<FrequencyLabel> narrower = PlaceLogFrequencyLabels(s, 185, LabelSpan{0, 599}, FiveEach);
  EXPECT_FALSE(narrower.back().drawn);
  // Without a positive lower end there is no log axis.
  EXPECT_TRUE(PlaceLogFrequencyLabels(MakeSpectrumScale(kPlot, 0.0, 20000.0, -150.0, 6.0, true), 185,
                                      LabelSpan{0, 600}, FiveEach)
                  .empty());
}

TEST(SpectrumLabels, DbLabelsKeepThreePixelsInEachColumn) {
  struct Row {
    const char* what;
    int plotBottom;
    LabelSpan rows;
    const char* drawn;  // j = 0..4
  };
  // dB -150 .. 6: "6.000" is 25 px long, the others 30.
  const Row rows[] = {
      // Rows 20, 57, 94, 131, 169: every label fits.
      {"a full plot", 170, {0, 200}, "+++++"},
      // Rows 20, 38, 57, 75, 94: right of the axis "-72.00" (42..71) would
      // touch "6.000" (17..41) and yields; "-150.0" (67..96) keeps 25 px.
      // Left of it "-111.0" (60..89) keeps 7 px to "-33.00" (23..52).
      {"a wider label below", 95, {0, 125}, "++-++"},
      // Rows 20, 29, 39, 49, 59.
      {"a short plot", 60, {0, 90}, "++---"},
      // "6.000" starts 3 px above the top row: an image cut there loses it;
      // the others stand as before.
      {"the image's top", 170, {20, 200}, "-++++"},
  };
  for (const Row& row : rows) {
    const PlotArea plot{kPlot.left, kPlot.top, kPlot.right, row.plotBottom};
    const SpectrumScale s = MakeSpectrumScale(plot, 20.0, 20000.0, -150.0, 6.0, false);
    const std::vector<DbLabel> labels = PlaceDbLabels(s, row.rows, FiveEach);
    ASSERT_EQ(labels.size(), 5u) << row.what;
    std::string drawn;
    for (const DbLabel& l : labels) drawn += l.drawn ? '+' : '-';
    EXPECT_EQ(drawn, row.drawn) << row.what;
  }
}

TEST(SpectrumLabels, DbLabelTextsAndAreas) {
  const SpectrumScale s = MakeSpectrumScale(kPlot, 20.0, 20000.0, -150.0, 6.0, false);
  const std::vector<DbLabel> labels = PlaceDbLabels(s, LabelSpan{0, 200}, FiveEach);
  ASSERT_EQ(labels.size(), 5u);
  const char* texts[5] = {"6.000", "-33.00", "-72.00", "-111.0", "-150.0"};
  for (int j = 0; j < 5; ++j) EXPECT_EQ(labels[j].text, texts[j]);
  // Row 0 at y 20, xa = 20: the text runs up from (23, 42) over 25 px.
  const LabelBox a = labels[0].Area();
  EXPECT_EQ(a.left, 23);
  EXPECT_EQ(a.top, 17);
  EXPECT_EQ(a.right, 34);
  EXPECT_EQ(a.bottom, 42);
  EXPECT_EQ(labels[1].Area().left, 20 - 11 - 3) << "odd rows left of the axis line";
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
