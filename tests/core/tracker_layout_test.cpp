// The overview bar's geometry: strips per channel count, caption and fold
// rectangles, and where the bar goes when its bounds change or it unfolds.
#include <gtest/gtest.h>

#include "tracker/tracker_layout.h"

namespace vek {
namespace {

// The channels share 120 pixels until a strip would fall below 30; from there on the strips keep
// 30 and the bar grows. The total adds 20 to the strips: 5 x 30 + 20 = 170.
TEST(TrackerLayout, StripsPerChannelCount) {
  struct Row {
    int channels;
    float stripHeight;
    int stripTotal;
    int barHeight;  // the full rectangle: total + 4
  };
  const Row rows[] = {
      {1, 120.0f, 140, 144}, {2, 60.0f, 140, 144}, {3, 40.0f, 140, 144},
      {4, 30.0f, 140, 144},  {5, 30.0f, 170, 174}, {8, 30.0f, 260, 264},
  };
  for (const Row& row : rows) {
    const StripLayout got = StripLayoutFor(row.channels);
    EXPECT_FLOAT_EQ(got.stripHeight, row.stripHeight) << row.channels << " channels";
    EXPECT_EQ(got.stripTotal, row.stripTotal) << row.channels << " channels";
    // The bar passed in is only 24 high, as when folded, so the expected height can come only from
    // the strip total.
    EXPECT_EQ(FullRectFor(BarRect{0, 0, 170, 24}, got.stripTotal).Height(), row.barHeight);
  }
}

TEST(TrackerLayout, ChromeOfA170x140Client) {
  const BarChrome chrome = BarChromeFor(BarRect{0, 0, 170, 140});
  // The caption lies 2 pixels inside the client, and the button within the caption, 3 pixels from
  // its right edge (168 - 165). The collapsed bar is the 20-pixel caption with 2 pixels above and
  // below.
  const BarRect expected[] = {{2, 2, 168, 22}, {148, 4, 165, 20}, {0, 0, 170, 24}};
  const BarRect got[] = {chrome.caption, chrome.button, chrome.collapsed};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].left, expected[i].left) << "rect " << i;
    EXPECT_EQ(got[i].top, expected[i].top) << "rect " << i;
    EXPECT_EQ(got[i].right, expected[i].right) << "rect " << i;
    EXPECT_EQ(got[i].bottom, expected[i].bottom) << "rect " << i;
  }
  // The width is taken from the bar given, while the height follows the strip total.
  EXPECT_EQ(FullRectFor(BarRect{0, 0, 170, 140}, 170).right, 170);
}

TEST(TrackerLayout, PlaceInsideBounds) {
  const BarRect bounds{0, 0, 600, 400};
  struct Row {
    BarRect bar;
    // Left and top are set even when nothing has to move; they then repeat the bar's own position.
    bool move;
    int left, top;
  };
  // bar (170 x 144) -> moved?, new left, top
  const Row rows[] = {
      {{100, 100, 270, 244}, false, 100, 100},  // inside: only resized
      {{500, 100, 670, 244}, true, 430, 100},   // beyond the right edge
      {{100, 300, 270, 444}, true, 100, 256},   // beyond the bottom
      {{550, 350, 720, 494}, true, 430, 256},   // both
      {{-40, -30, 130, 114}, false, -40, -30},  // left and top are not enforced
      {{430, 256, 600, 400}, false, 430, 256},  // exactly at the edges
  };
  for (const Row& row : rows) {
    // A bar that sticks out is moved back until its edge meets the bound: 600 - 170 = 430 and 400
    // - 144 = 256. Touching the edge counts as inside.
    const BarPlacement got = PlaceInsideBounds(row.bar, 170, 144, bounds);
    EXPECT_EQ(got.move, row.move) << "bar at " << row.bar.left << "," << row.bar.top;
    EXPECT_EQ(got.left, row.left) << "bar at " << row.bar.left << "," << row.bar.top;
    EXPECT_EQ(got.top, row.top) << "bar at " << row.bar.left << "," << row.bar.top;
  }
}

TEST(TrackerLayout, UnfoldingNearTheBottomMovesUp) {
  const BarRect bounds{0, 0, 600, 400};
  const BarRect folded{100, 350, 270, 374};
  // Unfolded in place, the bar would end at row 350 + 174 = 524, past 400, so its top goes to 400
  // - 174 = 226. The second bar ends at 224 and stays.
  const BarPlacement up = PlaceUnfolded(folded, folded.top + 174, 174, bounds);
  EXPECT_TRUE(up.move);
  EXPECT_EQ(up.left, 100);
  EXPECT_EQ(up.top, 226);
  const BarPlacement stay = PlaceUnfolded(BarRect{100, 50, 270, 74}, 50 + 174, 174, bounds);
  EXPECT_FALSE(stay.move);
  EXPECT_EQ(stay.top, 50);
}

// 60 minutes at 44.1 kHz: frame x 168 passes 2^31 long before the end.
constexpr int64_t kHourFrames = 158760000;

// A column is frame x 168 / total, truncated, plus 1 for the border: 500 x 168 / 1000 + 1 = 85.
// The right column of a view is one less, so that a view ends just before the column of its end
// frame.
TEST(TrackerLayout, FrameColumns) {
  struct Row {
    int64_t frame, total;
    int column;       // BarColumnOf
    int rightColumn;  // ViewRightColumn
  };
  // frame, total -> x(f), view right edge
  const Row rows[] = {
      {0, 1000, 1, 0},
      {500, 1000, 85, 84},
      {999, 1000, 168, 167},
      {1000, 1000, 169, 168},
      {20000000, kHourFrames, 22, 21},        // overflows in 32 bits
      {kHourFrames, kHourFrames, 169, 168},
      {500, 0, 1, 0},                          // no length: no division
  };
  for (const Row& row : rows) {
    EXPECT_EQ(BarColumnOf(row.frame, row.total), row.column)
        << "frame " << row.frame << " of " << row.total;
    EXPECT_EQ(ViewRightColumn(row.frame, row.total), row.rightColumn)
        << "frame " << row.frame << " of " << row.total;
  }
}

TEST(TrackerLayout, SelectionBand) {
  struct Row {
    int64_t cursor, selectionEnd;
    bool band;
    int left, right;
  };
  // The band's edges are the frame columns of the smaller and the larger position: 50 x 168 / 1000
  // + 1 = 9 and 200 x 168 / 1000 + 1 = 34.
  const Row rows[] = {
      {50, 200, true, 9, 34},
      {200, 50, true, 9, 34},    // a selection made backwards
      {200, 200, false, 0, 0},   // cursor on the selection end: line only
      {-1, 200, false, 0, 0},    // no cursor
  };
  for (const Row& row : rows) {
    int left = 0, right = 0;
    EXPECT_EQ(SelectionBandColumns(row.cursor, row.selectionEnd, 1000, &left, &right), row.band)
        << row.cursor << ".." << row.selectionEnd;
    // Without a band only the return value counts; the columns are not compared.
    if (!row.band) continue;
    EXPECT_EQ(left, row.left) << row.cursor << ".." << row.selectionEnd;
    EXPECT_EQ(right, row.right) << row.cursor << ".." << row.selectionEnd;
  }
}

// One channel (120-pixel strip), view 100 .. 900 of 1000, overview -1000 .. 1000.
ViewRectInput OneStripView(double bottom, double top) {
  // The parameters come bottom first, but the struct takes each amplitude pair top first, hence
  // the swap. The initializer is positional: reordering the doubles in ViewRectInput would still
  // compile and quietly change every case built from it.
  return ViewRectInput{100, 900, 1000, top, bottom, 1000.0, -1000.0, 120.0f};
}

TEST(TrackerLayout, ViewRectangleShapes) {
  struct Row {
    const char* what;
    ViewRectInput in;
    ViewShape shape;
    int left, right, top, bottom;
  };
  ViewRectInput noOverview = OneStripView(-500, 500);
  // Top and bottom both become 1000, a range of zero that amplitudes cannot be scaled by.
  noOverview.overviewBottom = noOverview.overviewTop;
  ViewRectInput emptyView = OneStripView(-500, 500);
  emptyView.viewEnd = emptyView.viewStart;
  // Strips start on row 22. Amplitude 500 lies (1000 - 500) / 2000 x 120 = 30 rows down, on row
  // 52; -500 lies 90 down, and the bottom edge is one row less, 111. An edge outside the overview
  // is left open: the sides then run to the strip's limit, row 22 or 142, whereas a closed bottom
  // at -1000 is on row 141.
  const Row rows[] = {
      {"inside", OneStripView(-500, 500), ViewShape::kClosed, 17, 151, 52, 111},
      {"the whole overview", OneStripView(-1000, 1000), ViewShape::kClosed, 17, 151, 22, 141},
      {"below the overview", OneStripView(-2000, 500), ViewShape::kOpenBottom, 17, 151, 52, 142},
      {"above the overview", OneStripView(-500, 2000), ViewShape::kOpenTop, 17, 151, 22, 111},
      {"both sides", OneStripView(-2000, 2000), ViewShape::kSidesOnly, 17, 151, 22, 142},
      {"all above", OneStripView(1500, 2000), ViewShape::kNone, 0, 0, 0, 0},
      {"all below", OneStripView(-3000, -2000), ViewShape::kNone, 0, 0, 0, 0},
      {"flat view", OneStripView(5, 5), ViewShape::kNone, 0, 0, 0, 0},
      {"flat overview", noOverview, ViewShape::kNone, 0, 0, 0, 0},
      {"empty view", emptyView, ViewShape::kNone, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    const ViewRect got = ViewRectFor(row.in);
    EXPECT_EQ(static_cast<int>(got.shape), static_cast<int>(row.shape)) << row.what;
    if (row.shape == ViewShape::kNone) continue;
    EXPECT_EQ(got.left, row.left) << row.what;
    EXPECT_EQ(got.right, row.right) << row.what;
    EXPECT_EQ(got.top, row.top) << row.what;
    EXPECT_EQ(got.bottom, row.bottom) << row.what;
  }
}

TEST(TrackerLayout, ViewRectangleHits) {
  // Two 60-pixel strips: the rectangle spans rows 37 .. 66 and 97 .. 126,
  // columns 17 .. 152; the hit area reaches one pixel further each way.
  ViewRectInput two = OneStripView(-500, 500);
  two.stripHeight = 60.0f;
  struct Row {
    int x, y;
    bool hit;
  };
  // The hits take in columns 16 to 152 and, per strip, rows 36 to 66 and 96 to 126. The points
  // come in pairs on either side of a limit, such as column 152 against 153 or row 95 against 96;
  // rows 67 and 95 lie between the strips' rectangles.
  const Row rows[] = {
      {80, 50, true},   {16, 36, true},   {15, 50, false},  {152, 66, true},
      {153, 66, false}, {80, 35, false},  {80, 67, false},  {80, 95, false},
      {80, 96, true},   {80, 126, true},  {80, 127, false}, {16, 126, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(HitsViewRect(two, 2, row.x, row.y), row.hit) << row.x << "," << row.y;
  // Row 100 is inside the second strip's rectangle, so the strip count alone makes this a miss.
  EXPECT_FALSE(HitsViewRect(two, 1, 80, 100)) << "only the strips there are";
  EXPECT_FALSE(HitsViewRect(OneStripView(1500, 2000), 1, 80, 30)) << "nothing drawn, nothing hit";
}

TEST(TrackerLayout, ViewRectangleDrags) {
  struct Row {
    const char* what;
    ViewRectInput in;
    int dx, dy;
    DraggedView out;  // start, end, top, bottom
  };
  // This view is 1010 frames long in a file of 1000, so no shift can bring both of its ends
  // inside.
  ViewRectInput past = OneStripView(-500, 500);
  past.viewStart = 0;
  past.viewEnd = 1010;
  ViewRectInput hour = OneStripView(-500, 500);
  hour.totalLength = kHourFrames;
  hour.viewStart = 0;
  hour.viewEnd = 1000000;
  ViewRectInput empty = OneStripView(-500, 500);
  empty.totalLength = 0;
  empty.viewStart = 0;
  empty.viewEnd = 0;
  // A drag of dx moves the view by dx x total / 168 frames, truncated: 10 x 1000 / 168 = 59. Past
  // either end the view is pushed back with its length kept: 20 pixels give 219 .. 1019, which
  // becomes 200 .. 1000. Vertically, 12 of the strip's 120 rows are a tenth of the 2000 range, so
  // dragging down lowers both amplitudes by 200.
  const Row rows[] = {
      {"right", OneStripView(-500, 500), 10, 0, {159, 959, 500.0, -500.0}},
      {"past the end", OneStripView(-500, 500), 20, 0, {200, 1000, 500.0, -500.0}},
      {"past the start", OneStripView(-500, 500), -20, 0, {0, 800, 500.0, -500.0}},
      {"both ends: the start wins", past, -1, 0, {0, 1010, 500.0, -500.0}},
      {"down", OneStripView(-500, 500), 0, 12, {100, 900, 300.0, -700.0}},
      {"up", OneStripView(-500, 500), 0, -6, {100, 900, 600.0, -400.0}},
      {"an hour, in 64 bits", hour, 100, 0, {94500000, 95500000, 500.0, -500.0}},
      {"no length", empty, 5, 0, {0, 0, 500.0, -500.0}},
  };
  for (const Row& row : rows) {
    const DraggedView got = DragViewRect(row.in, row.dx, row.dy);
    EXPECT_EQ(got.viewStart, row.out.viewStart) << row.what;
    EXPECT_EQ(got.viewEnd, row.out.viewEnd) << row.what;
    EXPECT_DOUBLE_EQ(got.amplitudeTop, row.out.amplitudeTop) << row.what;
    EXPECT_DOUBLE_EQ(got.amplitudeBottom, row.out.amplitudeBottom) << row.what;
  }
}

TEST(TrackerLayout, BarDragStaysInsideTheBounds) {
  const BarRect bar{580, 15, 750, 159};  // 170 x 144
  struct Row {
    const char* what;
    BarRect bounds;
    int dx, dy;
    int left, top;
  };
  // Unlike PlaceInsideBounds, a drag is held at all four edges: 800 - 170 = 630 on the right, 600
  // - 144 = 456 at the bottom. The right limit is applied after the left one, so bounds too narrow
  // for the bar give 100 - 170 = -70, left of the bounds' own 10.
  const Row rows[] = {
      {"free", {10, 10, 800, 600}, 10, 10, 590, 25},
      {"right edge", {10, 10, 800, 600}, 100, 0, 630, 15},
      {"left edge", {10, 10, 800, 600}, -700, 0, 10, 15},
      {"top edge", {10, 10, 800, 600}, 0, -20, 580, 10},
      {"bottom edge", {10, 10, 800, 600}, 0, 500, 580, 456},
      {"bounds narrower than the bar: right wins", {10, 10, 100, 600}, 0, 0, -70, 15},
  };
  for (const Row& row : rows) {
    const BarPlacement got = DragBarWithin(bar, row.dx, row.dy, row.bounds);
    // The move flag is expected in every row, including the one with no drag distance.
    EXPECT_TRUE(got.move) << row.what;
    EXPECT_EQ(got.left, row.left) << row.what;
    EXPECT_EQ(got.top, row.top) << row.what;
  }
}

}  // namespace
}  // namespace vek
