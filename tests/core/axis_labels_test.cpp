// The labels of the waveform axes: time texts in the three scales, value
// texts, the dB scales with their "-Inf." row, where each label goes and
// which ones are left out because they would overlap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/view_state_support.h"
#include "wave/axis_labels.h"

namespace {

using vek::AmplitudeLabel;
using vek::Rect;
using vek::TextSize;
using vek::ViewState;
using vek_test::View;

std::string Show(const Rect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// A font of 5 pixels per character, 10 high.
TextSize FiveEach(const std::string& text) {
  return TextSize{5 * static_cast<int>(text.size()), 10};
}

std::vector<std::string> TextsOf(const std::vector<AmplitudeLabel>& labels) {
  std::vector<std::string> texts;
  for (const AmplitudeLabel& l : labels) texts.push_back(l.text);
  return texts;
}

int MinusInfinityCount(const std::vector<AmplitudeLabel>& labels) {
  int count = 0;
  for (const AmplitudeLabel& l : labels) count += l.minusInfinity ? 1 : 0;
  return count;
}

// ---- Time axis ---------------------------------------------------------------------

TEST(AxisLabels, TimeTextsInTheThreeScales) {
  struct {
    int64_t frame;
    int rate;
    int scale;
    const char* text;
  } const rows[] = {
      {0, 44100, vek::kTimeSamples, "0"},
      {26460000, 44100, vek::kTimeSamples, "26460000"},
      {26460000, 44100, vek::kTimeClock, "0:10:00.000"},  // ten minutes
      {26459999, 44100, vek::kTimeClock, "0:09:59.999"},  // milliseconds truncate
      {44100LL * 3661 + 22050, 44100, vek::kTimeClock, "1:01:01.500"},
      {44100LL * 36000, 44100, vek::kTimeClock, "10:00:00.000"},
      {22050, 44100, vek::kTimeMilliseconds, "500.000"},
      {1, 8000, vek::kTimeMilliseconds, "0.125"},
      {8000, 8000, vek::kTimeMilliseconds, "1000.000"},
      {5, 0, vek::kTimeClock, "0:00:00.000"},  // no sample rate: no time
  };
  for (const auto& row : rows) {
    EXPECT_EQ(vek::TimeLabelText(row.frame, row.rate, row.scale), row.text)
        << "frame " << row.frame << " at " << row.rate << " Hz, scale " << row.scale;
  }
}

TEST(AxisLabels, TimeLabelRectanglesByColumn) {
  struct {
    int h, x;
    Rect rect;  // text 40 x 12, axis at y 100
  } const rows[] = {
      {0, 35, {36, 101, 76, 113}},   // starts one pixel right of its tick
      {10, 584, {544, 101, 584, 113}},  // ends on its tick
      {4, 200, {180, 101, 220, 113}},   // centred below the axis
      {5, 309, {289, 87, 329, 99}},     // centred above the axis
  };
  for (const auto& row : rows) {
    const Rect got = vek::TimeLabelRect(row.h, row.x, 100, TextSize{40, 12});
    EXPECT_EQ(got, row.rect) << "h " << row.h << ": got " << Show(got) << ", expected "
                             << Show(row.rect);
  }
  // An odd width: the halves truncate on both sides.
  EXPECT_EQ(vek::TimeLabelRect(2, 100, 100, TextSize{41, 12}), (Rect{79, 101, 120, 113}));
}

TEST(AxisLabels, TenMinutesInClockTimeEndRightAlignedOnTheLastTick) {
  ViewState v = View(0, 26460000);
  v.sampleRate = 44100;
  const auto labels =
      vek::PlaceTimeLabels(v, vek::ViewPixelsPerFrame(v), vek::kTimeClock, 177, FiveEach);
  ASSERT_EQ(labels.size(), 11u);
  struct {
    int h;
    const char* text;
    Rect rect;
  } const rows[] = {
      {0, "0:00:00.000", {36, 178, 91, 188}},
      {1, "0:01:00.000", {61, 166, 116, 176}},   // column 89, above the axis
      {5, "0:05:00.000", {281, 166, 336, 176}},  // column 309
      {6, "0:06:00.000", {336, 178, 391, 188}},  // column 364, below the axis
      {10, "0:10:00.000", {529, 178, 584, 188}},  // column 584 = plot right
  };
  for (const auto& row : rows) {
    EXPECT_EQ(labels[row.h].row, row.h);
    EXPECT_EQ(labels[row.h].text, row.text) << "h " << row.h;
    EXPECT_EQ(labels[row.h].rect, row.rect)
        << "h " << row.h << ": got " << Show(labels[row.h].rect) << ", expected "
        << Show(row.rect);
  }
}

TEST(AxisLabels, ColumnsLeftOfThePlotHaveNoLabel) {
  // Grid frame 0 is frame 10, 0.7 frames (38 px) before the fractional start.
  ViewState v = View(10.7, 20.7);
  v.sampleRate = 8000;
  const auto labels =
      vek::PlaceTimeLabels(v, vek::ViewPixelsPerFrame(v), vek::kTimeSamples, 177, FiveEach);
  ASSERT_EQ(labels.size(), 10u);
  EXPECT_EQ(labels.front().row, 1);
  EXPECT_EQ(labels.front().text, "11");
  EXPECT_EQ(labels.back().row, 10);
  EXPECT_EQ(labels.back().text, "20");
  EXPECT_EQ(labels.back().rect.right, 545);  // 584 - 0.7 x 54.9
}

// ---- Amplitude axis ----------------------------------------------------------------

TEST(AxisLabels, ValueTexts) {
  struct {
    double value;
    const char* text;
  } const rows[] = {
      {0.0, "0.0000"},        {0.12345, "0.1235"},    {-0.5, "-0.5000"},
      {1.0, "1.000"},         {-9.9994, "-9.999"},    {12.345, "12.35"},
      {-99.5, "-99.50"},      {450.309, "450.3"},     {999.9, "999.9"},
      {1000.0, "1.00k"},      {32768.0, "32.77k"},    {-26214.4, "-26.21k"},
      {99999.0, "100.00k"},   {100000.0, "0.100M"},   {8388608.0, "8.389M"},
      {-8388608.0, "-8.389M"}, {2147483648.0, "2.147G"},
      {5e11, "500.000G"},     {1e12, "1000.0G"},      {-3e15, "-3000000.0G"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(vek::AmplitudeValueText(row.value), row.text) << "value " << row.value;
  }
}

TEST(AxisLabels, LinearLabelsAndTheirPlaces) {
  const ViewState v = View(0, 999);  // -32768 .. 32768; rows 11, 25, 40, ... 158
  const auto labels = vek::PlaceAmplitudeLabels(v, vek::kAmplitudeLinear,
                                                vek::ViewPixelsPerUnit(v), FiveEach);
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(MinusInfinityCount(labels), 0);
  struct {
    int h;
    const char* text;
    int x, y;  // the axis line stands at 35 - 15 = 20
  } const rows[] = {
      {0, "32.77k", 23, 38},    // 11 + 30 - 3: runs down from the top row
      {1, "26.21k", 7, 40},     // 20 - 10 - 3, 25 + 15: left of the axis
      {4, "6.55k", 23, 81},     // 69 + 12.5: centred on its row
      {5, "0.0000", 7, 99},     // 84 + 15
      {10, "-32.77k", 23, 161},  // 158 + 3: ends below the bottom row
  };
  for (const auto& row : rows) {
    const AmplitudeLabel& l = labels[row.h];
    EXPECT_EQ(l.text, row.text) << "h " << row.h;
    EXPECT_EQ(l.x, row.x) << "h " << row.h;
    EXPECT_EQ(l.y, row.y) << "h " << row.h;
  }
  EXPECT_EQ(labels[0].Area(), (Rect{23, 8, 33, 38}));
}

TEST(AxisLabels, Db16OverTheFull16BitRange) {
  const ViewState v = View(0, 999);
  const auto labels =
      vek::PlaceAmplitudeLabels(v, vek::kAmplitudeDb16, vek::ViewPixelsPerUnit(v), FiveEach);
  // The crossing row shows "-Inf." and then its own value; the rows below
  // read the values above again.
  const std::vector<std::string> expected = {"0.0000", "-1.938", "-4.437", "-7.959",
                                             "-13.98", "-Inf.",  "-450.3", "-13.98",
                                             "-7.959", "-4.437", "-1.938", "0.0000"};
  EXPECT_EQ(TextsOf(labels), expected);
  ASSERT_EQ(labels.size(), expected.size());
  const AmplitudeLabel& inf = labels[5];
  EXPECT_TRUE(inf.minusInfinity);
  EXPECT_TRUE(inf.drawn);
  EXPECT_EQ(inf.row, 5);
  EXPECT_EQ(inf.rowY, 84);  // its own row, not the zero line (85)
  EXPECT_TRUE(labels[0].drawn);
}

TEST(AxisLabels, WhichValuesReadMinusInfinity) {
  struct {
    int scale;
    double bottom, top;
    int count;      // "-Inf." labels
    int row;        // and its row
    int rowY;       // where it stands
    const char* topText;
  } const rows[] = {
      // No reference: only an exact 0.
      {vek::kAmplitudeDbNoReference, -32768, 32768, 1, 5, 84, "90.31"},
      {vek::kAmplitudeDbNoReference, 0.25, 1.25, 0, 0, 0, "1.938"},
      // A reference: the first value below 1 in magnitude, once.
      {vek::kAmplitudeDb16, 0.25, 1.25, 1, 3, 55, "-88.37"},
      {vek::kAmplitudeDb16, -0.5, 0.5, 1, 0, 11, "-Inf."},
      {vek::kAmplitudeDb8, -128, 128, 1, 5, 84, "0.0000"},
      {vek::kAmplitudeDb32, -2147483648.0, 2147483648.0, 1, 5, 84, "0.0000"},
      // No row near 0: the first rise after the fall marks the crossing,
      // on the zero line (159 - 30000 x 147 / 62768 = 88.7).
      {vek::kAmplitudeDb16, -30000, 32768, 1, 6, 88, "0.0000"},
      {vek::kAmplitudeLinear, -32768, 32768, 0, 0, 0, "32.77k"},
  };
  for (const auto& row : rows) {
    const ViewState v = View(0, 999, row.bottom, row.top);
    const auto labels =
        vek::PlaceAmplitudeLabels(v, row.scale, vek::ViewPixelsPerUnit(v), FiveEach);
    const std::string name = "scale " + std::to_string(row.scale) + " over " +
                             std::to_string(row.bottom) + " .. " + std::to_string(row.top);
    ASSERT_FALSE(labels.empty()) << name;
    EXPECT_EQ(MinusInfinityCount(labels), row.count) << name;
    EXPECT_EQ(labels.front().text, row.topText) << name;
    EXPECT_EQ(labels.size(), 11u + row.count) << name << ": one more label per \"-Inf.\"";
    for (size_t i = 0; i < labels.size(); ++i) {
      if (!labels[i].minusInfinity) continue;
      EXPECT_EQ(labels[i].row, row.row) << name;
      EXPECT_EQ(labels[i].rowY, row.rowY) << name;
      ASSERT_LT(i + 1, labels.size()) << name;
      EXPECT_EQ(labels[i + 1].row, row.row) << name << ": the row's own value follows";
      EXPECT_FALSE(labels[i + 1].minusInfinity) << name;
    }
  }
  // The row after the rise keeps its own value on its own row.
  const ViewState v = View(0, 999, -30000, 32768);
  const auto labels =
      vek::PlaceAmplitudeLabels(v, vek::kAmplitudeDb16, vek::ViewPixelsPerUnit(v), FiveEach);
  ASSERT_EQ(labels.size(), 12u);
  EXPECT_EQ(labels[7].text, "-16.52");
  EXPECT_EQ(labels[7].rowY, 99);
}

TEST(AxisLabels, OverlappingLabelsAreLeftOut) {
  // A plot 60 px high: rows 11, 16, 22, 28, 34, 40, 46, 52, 58, 64, 70; all
  // labels 20 px long.
  const ViewState v = View(0, 999, -32768, 32768, Rect{35, 11, 584, 71});
  const auto same = [](const std::string&) { return TextSize{20, 10}; };
  const auto labels =
      vek::PlaceAmplitudeLabels(v, vek::kAmplitudeLinear, vek::ViewPixelsPerUnit(v), same);
  ASSERT_EQ(labels.size(), 11u);
  // Right of the axis: 0 covers 8..28, 2 would cover 12..32, 4 19..39, 6 36..56
  // (drawn), 8 48..68, 10 53..73. Left: 1 6..26, 3 18..38, 5 30..50 (drawn),
  // 7 42..62, 9 54..74 (drawn).
  const bool drawn[11] = {true, true, false, false, false, true, true, false, false, true, false};
  for (int h = 0; h <= 10; ++h) {
    EXPECT_EQ(labels[h].drawn, drawn[h])
        << "h " << h << " covering " << Show(labels[h].Area());
  }
  // No two drawn labels on one side share a row.
  for (int side = 0; side < 2; ++side) {
    int lastBottom = -1000;
    for (const AmplitudeLabel& l : labels) {
      if (!l.drawn || l.row % 2 != side) continue;
      EXPECT_GT(l.Area().top, lastBottom) << "h " << l.row;
      lastBottom = l.Area().bottom;
    }
  }
}

TEST(AxisLabels, MinusInfinityIsDrawnEvenWhereItOverlaps) {
  const ViewState v = View(0, 999, -32768, 32768, Rect{35, 11, 584, 71});
  const auto labels =
      vek::PlaceAmplitudeLabels(v, vek::kAmplitudeDb16, vek::ViewPixelsPerUnit(v), FiveEach);
  ASSERT_EQ(labels.size(), 12u);
  // Left of the axis "-1.938" (row 1) covers 1..31; "-Inf." (row 5) 27..52.
  EXPECT_TRUE(labels[1].drawn);
  EXPECT_TRUE(labels[5].minusInfinity);
  EXPECT_TRUE(labels[5].drawn);
  EXPECT_LT(labels[5].Area().top, labels[1].Area().bottom);
  // Its row's value "-450.3" and row 7's "-7.959" then overlap it.
  EXPECT_EQ(labels[6].text, "-450.3");
  EXPECT_FALSE(labels[6].drawn);
  EXPECT_FALSE(labels[8].drawn);  // row 7
  // Row 9 starts at 79, exactly where "-Inf." ends (52 + 25 + 2): left out.
  EXPECT_EQ(labels[10].y, 79);
  EXPECT_FALSE(labels[10].drawn);
}

}  // namespace
