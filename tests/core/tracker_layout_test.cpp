// The overview bar's geometry: strips per channel count, caption and fold
// rectangles, and where the bar goes when its bounds change or it unfolds.
#include <gtest/gtest.h>

#include "tracker/tracker_layout.h"

namespace vek {
namespace {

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
    EXPECT_EQ(FullRectFor(BarRect{0, 0, 170, 24}, got.stripTotal).Height(), row.barHeight);
  }
}

TEST(TrackerLayout, ChromeOfA170x140Client) {
  const BarChrome chrome = BarChromeFor(BarRect{0, 0, 170, 140});
  const BarRect expected[] = {{2, 2, 168, 22}, {148, 4, 165, 20}, {0, 0, 170, 24}};
  const BarRect got[] = {chrome.caption, chrome.button, chrome.collapsed};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].left, expected[i].left) << "rect " << i;
    EXPECT_EQ(got[i].top, expected[i].top) << "rect " << i;
    EXPECT_EQ(got[i].right, expected[i].right) << "rect " << i;
    EXPECT_EQ(got[i].bottom, expected[i].bottom) << "rect " << i;
  }
  EXPECT_EQ(FullRectFor(BarRect{0, 0, 170, 140}, 170).right, 170);
}

TEST(TrackerLayout, PlaceInsideBounds) {
  const BarRect bounds{0, 0, 600, 400};
  struct Row {
    BarRect bar;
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
    const BarPlacement got = PlaceInsideBounds(row.bar, 170, 144, bounds);
    EXPECT_EQ(got.move, row.move) << "bar at " << row.bar.left << "," << row.bar.top;
    EXPECT_EQ(got.left, row.left) << "bar at " << row.bar.left << "," << row.bar.top;
    EXPECT_EQ(got.top, row.top) << "bar at " << row.bar.left << "," << row.bar.top;
  }
}

TEST(TrackerLayout, UnfoldingNearTheBottomMovesUp) {
  const BarRect bounds{0, 0, 600, 400};
  const BarRect folded{100, 350, 270, 374};
  const BarPlacement up = PlaceUnfolded(folded, folded.top + 174, 174, bounds);
  EXPECT_TRUE(up.move);
  EXPECT_EQ(up.left, 100);
  EXPECT_EQ(up.top, 226);
  const BarPlacement stay = PlaceUnfolded(BarRect{100, 50, 270, 74}, 50 + 174, 174, bounds);
  EXPECT_FALSE(stay.move);
  EXPECT_EQ(stay.top, 50);
}

}  // namespace
}  // namespace vek
