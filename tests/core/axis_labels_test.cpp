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

// The rows of the image of a single view 600 x 200.
constexpr vek::LabelSpan kImageRows = {0, 200};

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
                                                vek::ViewPixelsPerUnit(v), FiveEach, kImageRows);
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
      vek::PlaceAmplitudeLabels(v, vek::kAmplitudeDb16, vek::ViewPixelsPerUnit(v), FiveEach, kImageRows);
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
        vek::PlaceAmplitudeLabels(v, row.scale, vek::ViewPixelsPerUnit(v), FiveEach, kImageRows);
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
      vek::PlaceAmplitudeLabels(v, vek::kAmplitudeDb16, vek::ViewPixelsPerUnit(v), FiveEach, kImageRows);
  ASSERT_EQ(labels.size(), 12u);
  EXPECT_EQ(labels[7].text, "-16.52");
  EXPECT_EQ(labels[7].rowY, 99);
}

// The labels drawn, in the order placed, as "+" and "-" marks.
std::string DrawnMarks(const std::vector<AmplitudeLabel>& labels) {
  std::string marks;
  for (const AmplitudeLabel& l : labels) marks += l.drawn ? '+' : '-';
  return marks;
}

// Every two labels drawn in one column keep 3 px of background between
// them, and every one lies within the image rows.
void ExpectSpaced(const std::vector<AmplitudeLabel>& labels, vek::LabelSpan rows,
                  const std::string& name) {
  for (size_t i = 0; i < labels.size(); ++i) {
    if (!labels[i].drawn) continue;
    const Rect a = labels[i].Area();
    EXPECT_GE(a.top, rows.from) << name << ": " << labels[i].text << " leaves the image";
    EXPECT_LE(a.bottom, rows.to) << name << ": " << labels[i].text << " leaves the image";
    for (size_t j = i + 1; j < labels.size(); ++j) {
      const Rect b = labels[j].Area();
      if (!labels[j].drawn || labels[j].row % 2 != labels[i].row % 2) continue;
      EXPECT_TRUE(a.bottom + 3 <= b.top || b.bottom + 3 <= a.top)
          << name << ": " << labels[i].text << " " << Show(a) << " and " << labels[j].text << " "
          << Show(b);
    }
  }
}

TEST(AxisLabels, OverlappingLabelsAreLeftOut) {
  // A plot 60 px high: rows 11, 16, 22, 28, 34, 40, 46, 52, 58, 64, 70; all
  // labels 20 px long.
  const ViewState v = View(0, 999, -32768, 32768, Rect{35, 11, 584, 71});
  const auto same = [](const std::string&) { return TextSize{20, 10}; };
  const auto labels =
      vek::PlaceAmplitudeLabels(v, vek::kAmplitudeLinear, vek::ViewPixelsPerUnit(v), same, kImageRows);
  ASSERT_EQ(labels.size(), 11u);
  // Right of the axis: 0 covers 8..27, 2 would cover 12..31, 4 24..43, 6
  // 36..55 (drawn: 3 rows after 27), 8 48..67, 10 53..72. Left: 1 6..25, 3
  // 18..37, 5 30..49 (drawn), 7 42..61, 9 54..73 (drawn).
  const bool drawn[11] = {true, true, false, false, false, true, true, false, false, true, false};
  for (int h = 0; h <= 10; ++h) {
    EXPECT_EQ(labels[h].drawn, drawn[h])
        << "h " << h << " covering " << Show(labels[h].Area());
  }
  ExpectSpaced(labels, kImageRows, "labels 20 px long");
}

TEST(AxisLabels, ALabelKeepsThreePixelsToEveryLabelOfItsColumn) {
  struct {
    const char* what;
    double bottom, top;
    int scale;
    Rect plot;
    vek::LabelSpan rows;
    const char* texts;  // of the labels in order, "|" between
    const char* drawn;
  } const cases[] = {
      // Rows 11, 22, 34, 46, 58, 70, 82, 94, 106, 118, 130. Right of the
      // axis "-3.41k" (row 6) covers 67..96 after "3.41k" (45..69) and
      // yields to it; "-17.04k" (98..132), wider, would come within 1 px of
      // "-10.22k" (88..122) and yields too.
      {"a wider label below", -17040, 17040, vek::kAmplitudeLinear, Rect{35, 11, 584, 131},
       kImageRows, "17.04k|13.63k|10.22k|6.82k|3.41k|0.0000|-3.41k|-6.82k|-10.22k|-13.63k|-17.04k",
       "++--++--++-"},
      // A view of the stack 46 px high, rows 3, 6, 10, ... 42: "0.101M"
      // fills rows 0..29, the labels of rows 1 .. 3 would start above the
      // image, those of rows 7 .. 9 end below it.
      {"a short view", -101000, 101000, vek::kAmplitudeLinear, Rect{35, 3, 584, 43},
       vek::LabelSpan{0, 46}, "0.101M|80.80k|60.60k|40.40k|20.20k|0.0000|-20.20k|-40.40k|-60.60k|-80.80k|-0.101M",
       "+----+-----"},
      // The full 16-bit range in dB on a plot 60 px high (rows 11, 16, 22,
      // ...): "-Inf." (row 5, 27..51) is decided first; "-1.938" (1..30)
      // and every other label left of the axis yield to it.
      {"-Inf. first", -32768, 32768, vek::kAmplitudeDb16, Rect{35, 11, 584, 71}, kImageRows,
       "0.0000|-1.938|-4.437|-7.959|-13.98|-Inf.|-450.3|-13.98|-7.959|-4.437|-1.938|0.0000",
       "+----+---+--"},
      // "-Inf." on row 1 would start 7 rows above a short view's image: it
      // is left out like any other label.
      {"-Inf. outside", -8.5, 1.5, vek::kAmplitudeDb16, Rect{35, 3, 584, 43}, vek::LabelSpan{0, 46},
       "-86.79|-Inf.|-96.33|-96.33|-86.79|-82.35|-79.43|-77.24|-75.50|-74.05|-72.81|-71.72",
       "+-----+-----"},
  };
  for (const auto& c : cases) {
    const ViewState v = View(0, 999, c.bottom, c.top, c.plot);
    const auto labels = vek::PlaceAmplitudeLabels(v, c.scale, vek::ViewPixelsPerUnit(v), FiveEach, c.rows);
    std::string texts;
    for (const AmplitudeLabel& l : labels) texts += (texts.empty() ? "" : "|") + l.text;
    EXPECT_EQ(texts, c.texts) << c.what;
    EXPECT_EQ(DrawnMarks(labels), c.drawn) << c.what;
    ExpectSpaced(labels, c.rows, c.what);
  }
}

}  // namespace
