// Placement of the waveform stack: height unit, window and plot rectangles,
// the axes of first, middle, last and only views, collapsed stacks.
#include <gtest/gtest.h>

#include "nav/stack_layout.h"

namespace {

using vek::Rect;
using vek::StackSlot;

// The height unit is the area's height less 8, less 38 and less one pixel per view: 300 - 8 - 38 -
// 1 = 253. A view that is first and last at once gets both extras, 253 + 8 + 38 = 299.
TEST(StackLayout, SingleExpandedViewIn300Pixels) {
  const auto p = vek::PlaceStack({{false, 0}}, Rect{10, 155, 790, 455});
  ASSERT_EQ(p.views.size(), 1u);
  EXPECT_EQ(p.heightUnit, 253);
  const auto& v = p.views[0];
  EXPECT_EQ(v.window.top, 155);
  EXPECT_EQ(v.window.bottom - v.window.top, 299);
  EXPECT_EQ(v.window.right - v.window.left, 780);
  EXPECT_TRUE(v.timeAxis);
  EXPECT_TRUE(v.amplitudeAxis);
  // Plot rectangles count from the window's own corner: left is 35 although the area starts at 10.
  // The height, 258 - 11 = 247, is the height unit less 6.
  EXPECT_EQ(v.plot, (Rect{35, 11, 780 - 16, 299 - 41}));
}

TEST(StackLayout, FirstMiddleAndLastViews) {
  // A = 400 - 8 - 38 - 3 = 351, h = 117.
  const auto p = vek::PlaceStack({{false, 0}, {false, 0}, {false, 0}}, Rect{0, 0, 600, 400});
  ASSERT_EQ(p.views.size(), 3u);
  EXPECT_EQ(p.heightUnit, 117);
  struct Row {
    int top, height, plotTop, plotBottom;
    bool timeAxis;
  };
  // The first window is h + 8 high, the middle one h and the last h + 38; the next top follows
  // after one free row: 0 + 125 + 1 = 126, 126 + 117 + 1 = 244. Each plot is 111 high (122 - 11,
  // 114 - 3).
  const Row rows[] = {
      // top           height    plot top  plot bottom   time axis
      {0, 125, 11, 122, false},
      {126, 117, 3, 114, false},
      {244, 155, 3, 114, true},
  };
  for (int i = 0; i < 3; ++i) {
    const auto& v = p.views[i];
    EXPECT_EQ(v.window.top, rows[i].top) << "view " << i;
    EXPECT_EQ(v.window.bottom - v.window.top, rows[i].height) << "view " << i;
    EXPECT_EQ(v.plot.top, rows[i].plotTop) << "view " << i;
    EXPECT_EQ(v.plot.bottom, rows[i].plotBottom) << "view " << i;
    EXPECT_EQ(v.timeAxis, rows[i].timeAxis) << "view " << i;
  }
}

TEST(StackLayout, CollapsedViewsGiveTheirHeightToTheOthers) {
  // View 1 collapsed at 41: A = 400 - 8 - 41 - 3 - 38 = 310, shared by two.
  const auto p = vek::PlaceStack({{false, 0}, {true, 41}, {false, 0}}, Rect{0, 0, 600, 400});
  EXPECT_EQ(p.heightUnit, 155);
  EXPECT_EQ(p.views[2].window.top, p.views[1].window.top + 41 + 1)
      << "the step after a collapsed view is its collapsed height";
}

TEST(StackLayout, AllCollapsedStackMovesToTheBottom) {
  const auto p = vek::PlaceStack({{true, 12}, {true, 41}}, Rect{0, 100, 600, 500});
  EXPECT_TRUE(p.allCollapsed);
  // With no expanded view there is nothing to share the 345 left-over pixels among, so the unit is
  // not derived from them.
  EXPECT_EQ(p.heightUnit, 100);
  // A = 400 - 12 - 41 - 2 = 345: the top moves down by it.
  EXPECT_EQ(p.areaTop, 445);
  EXPECT_EQ(p.views[0].window.top, 445);
  EXPECT_EQ(p.views[1].window.top, 445 + 12 + 1);
  EXPECT_EQ(p.views[1].window.top + 41 + 1, 500) << "the stack ends at the area's bottom";
}

TEST(StackLayout, PlainStackIgnoresCollapsing) {
  const auto views = vek::PlacePlainStack(3, Rect{0, 0, 600, 400});
  ASSERT_EQ(views.size(), 3u);
  // h = (400 - 47) / 3 = 117
  EXPECT_EQ(views[0].window.top, 0);
  // Tops advance by h + 9, then by h. The division drops 2 of the 353 pixels, so the last window
  // ends at 397, not 399.
  EXPECT_EQ(views[0].window.bottom, 125);
  EXPECT_EQ(views[1].window.top, 126);
  EXPECT_EQ(views[1].window.bottom, 242);
  EXPECT_EQ(views[2].window.top, 243);
  EXPECT_EQ(views[2].window.bottom, 397);
  const int firstPlotHeight = views[0].plot.bottom - views[0].plot.top;
  EXPECT_EQ(views[1].plot.bottom, firstPlotHeight + 3);
  EXPECT_EQ(views[2].plot.bottom, firstPlotHeight + 3);

  // A single plain view starts on row 1, where PlaceStack starts on the area's top; here h = 400 -
  // 47 = 353.
  const auto only = vek::PlacePlainStack(1, Rect{0, 0, 600, 400});
  EXPECT_EQ(only[0].window.top, 1);
  EXPECT_EQ(only[0].window.bottom, 353 + 46);
}

}  // namespace
