// The arithmetic of the waveform view: transforms, derived areas, header
// buttons, zoom and range rules, the pan step, cursor and selection moves.
#include <gtest/gtest.h>

#include "wave/wave_geometry.h"

namespace vek {
// Failures print rectangles as (left,top,right,bottom).
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
}  // namespace vek

namespace {

using vek::FrameRange;
using vek::Rect;
using vek::Selection;

TEST(WaveGeometry, FrameAndPixelTransformsTruncateTowardZero) {
  // Plot 35 .. 535 (500 px) showing frames 100 .. 1100: half a pixel per frame.
  const double ppf = vek::PixelsPerFrame(500, 100.0, 1100.0);
  EXPECT_DOUBLE_EQ(ppf, 0.5);
  EXPECT_EQ(vek::FrameToX(100, 100.0, 35, ppf), 35);
  EXPECT_EQ(vek::FrameToX(103, 100.0, 35, ppf), 36);    // 1.5 -> 1
  EXPECT_EQ(vek::FrameToX(97, 100.0, 35, ppf), 34);     // -1.5 -> -1
  EXPECT_EQ(vek::XToFrame(36, 35, 500, 100, 1100), 102);
  EXPECT_EQ(vek::XToFrame(35, 35, 500, 100, 1100), 100);
  // Fractional views keep their fraction in the drawing transform only.
  EXPECT_EQ(vek::FrameToX(101, 100.5, 35, 2.0), 36);
  // A view of no frames has an infinite scale: far away, but defined.
  const double infinite = vek::PixelsPerFrame(500, 7.0, 7.0);
  EXPECT_EQ(vek::FrameToX(7, 7.0, 35, infinite), 35);  // 0 x infinity
  EXPECT_GT(vek::FrameToX(8, 7.0, 35, infinite), 100000);
  EXPECT_LT(vek::FrameToX(6, 7.0, 35, infinite), -100000);
}

TEST(WaveGeometry, ValueTransformsAndTheirLimits) {
  // Plot rows 11 .. 111 (height 100), range -50 .. 49: one pixel per unit.
  const double ppu = vek::PixelsPerUnit(100, -50.0, 49.0);
  EXPECT_DOUBLE_EQ(ppu, 1.0);
  EXPECT_EQ(vek::ValueToY(-50.0, -50.0, 11, 111, ppu), 111);
  EXPECT_EQ(vek::ValueToY(0.0, -50.0, 11, 111, ppu), 61);
  EXPECT_EQ(vek::ValueToY(0.5, -50.0, 11, 111, ppu), 60);  // 60.5 -> 60
  EXPECT_EQ(vek::ValueToY(1e9, -50.0, 11, 111, ppu), 11 - 3500);
  EXPECT_EQ(vek::ValueToY(-1e9, -50.0, 11, 111, ppu), 111 + 3500);
  EXPECT_DOUBLE_EQ(vek::YToValue(61, -50.0, 111, ppu), 0.0);
  EXPECT_DOUBLE_EQ(vek::YToValue(111, -50.0, 111, ppu), -50.0);
  // An empty range gives an infinite scale; the point stays on the plot.
  const double infinite = vek::PixelsPerUnit(100, 5.0, 5.0);
  EXPECT_EQ(vek::ValueToY(5.0, 5.0, 11, 111, infinite), 111);
}

TEST(WaveGeometry, DerivedAreas) {
  // Client 600 x 200.
  EXPECT_EQ(vek::TimeAxisLabelArea(600, 200), (Rect{35, 159, 584, 189}));
  struct {
    int view;
    bool timeAxis;
    Rect area;
  } const rows[] = {
      {0, false, {0, 11, 35, 197}},
      {0, true, {0, 11, 35, 159}},
      {1, true, {0, 3, 35, 159}},
      {1, false, {0, 3, 35, 197}},
      {3, false, {0, 3, 35, 197}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(vek::AmplitudeAxisArea(row.view, row.timeAxis, 200), row.area)
        << "view " << row.view << " time axis " << row.timeAxis;
}

TEST(WaveGeometry, HeaderButtonsFollowThePlotMargin) {
  // Client 600 wide, plot right at 584: d = 600 - 584 - 2 = 14.
  const Rect client{0, 0, 600, 200};
  const Rect plot{35, 11, 584, 159};
  EXPECT_EQ(vek::HeaderButtonRect(vek::kCollapseButton, client, plot), (Rect{585, 2, 599, 16}));
  EXPECT_EQ(vek::HeaderButtonRect(vek::kCloseButton, client, plot), (Rect{585, 17, 599, 29}));
  EXPECT_EQ(vek::HeaderButtonRect(vek::kMaximizeButton, client, plot), (Rect{1, 1, 15, 15}));
  // A wider margin makes bigger buttons.
  EXPECT_EQ(vek::HeaderButtonRect(vek::kCollapseButton, client, Rect{35, 3, 570, 190}),
            (Rect{571, 2, 599, 30}));
  EXPECT_TRUE(vek::HeaderButtonVisible(vek::kMaximizeButton, 0));
  EXPECT_FALSE(vek::HeaderButtonVisible(vek::kMaximizeButton, 1));
  EXPECT_TRUE(vek::HeaderButtonVisible(vek::kCloseButton, 1));
}

TEST(WaveGeometry, CollapsedHeights) {
  struct {
    bool last;
    int view;
    bool timeAxis;
    int buttonBottom;
    int height;
  } const rows[] = {
      // last  view  time  b0 bottom  height
      {true, 0, true, 16, 17},
      {true, 2, false, 16, 17},
      {false, 0, false, 16, 17},
      {false, 0, false, 3, 8},  // never below the marker strip
      {false, 0, false, 7, 8},
      {false, 0, false, 8, 9},
      {false, 0, true, 16, 49},
      {false, 1, true, 16, 41},
      {false, 1, false, 16, 17},
      {false, 1, false, 3, 4},
  };
  for (const auto& row : rows)
    EXPECT_EQ(vek::CollapsedHeight(row.last, row.view, row.timeAxis, row.buttonBottom), row.height)
        << "last " << row.last << " view " << row.view << " time " << row.timeAxis << " b0 "
        << row.buttonBottom;
}

TEST(WaveGeometry, TimeZoom) {
  struct {
    FrameRange view;
    double factor;
    int total;
    bool accepted;
    FrameRange result;
  } const rows[] = {
      // view       factor total  ok     result
      {{0, 1000}, 0.8, 5000, true, {100, 901}},
      {{0, 1000}, 1.25, 5000, true, {0, 1126}},        // start raised to 0
      {{4000, 4999}, 1.25, 4999, true, {3875, 4999}},  // end cut at the total length
      {{0, 27}, 0.8, 100, false, {0, 0}},              // 2 .. 25 is below 24 frames
      {{0, 28}, 0.8, 100, true, {2, 26}},
      {{0, 30}, 0.8, 100, true, {3, 28}},  // 25 frames: still a view
      {{10, 34}, 0.8, 100, false, {0, 0}},
  };
  for (const auto& row : rows) {
    FrameRange out{-7, -7};
    EXPECT_EQ(vek::ZoomTime(row.view, row.factor, row.total, &out), row.accepted)
        << row.view.start << ".." << row.view.end << " x" << row.factor;
    if (row.accepted) {
      EXPECT_EQ(out.start, row.result.start) << row.view.start << ".." << row.view.end;
      EXPECT_EQ(out.end, row.result.end) << row.view.start << ".." << row.view.end;
    } else {
      EXPECT_EQ(out.start, -7) << "refused zoom left the result alone";
    }
  }
}

TEST(WaveGeometry, RangeRules) {
  EXPECT_TRUE(vek::AcceptViewRange(0, 24, 100));
  EXPECT_FALSE(vek::AcceptViewRange(0, 23, 100));
  EXPECT_FALSE(vek::AcceptViewRange(-1, 50, 100));
  EXPECT_FALSE(vek::AcceptViewRange(10, 101, 100));
  EXPECT_TRUE(vek::AcceptViewRange(76, 100, 100));
  // Moving one edge.
  EXPECT_TRUE(vek::AcceptViewEnd(50, 74, 100));   // start + 24
  EXPECT_FALSE(vek::AcceptViewEnd(50, 73, 100));
  EXPECT_FALSE(vek::AcceptViewEnd(50, 101, 100));
  EXPECT_FALSE(vek::AcceptViewStart(75, 100));    // end - 25
  EXPECT_TRUE(vek::AcceptViewStart(74, 100));     // end - 26
  // Amplitudes.
  EXPECT_TRUE(vek::AcceptAmplitudeRange(-1.0, 1.0, vek::AmplitudeRule::kStrict));
  EXPECT_FALSE(vek::AcceptAmplitudeRange(1.0, 1.0, vek::AmplitudeRule::kStrict));
  EXPECT_TRUE(vek::AcceptAmplitudeRange(1.0, 1.0, vek::AmplitudeRule::kTolerant));
  EXPECT_TRUE(vek::AcceptAmplitudeRange(1.0, 0.5, vek::AmplitudeRule::kTolerant));
  EXPECT_FALSE(vek::AcceptAmplitudeRange(1.0, 0.0, vek::AmplitudeRule::kTolerant));
}

TEST(WaveGeometry, AmplitudeZoomAndPanShift) {
  vek::AmplitudeRange out{0, 0};
  ASSERT_TRUE(vek::ZoomAmplitude({-100.0, 100.0}, 0.8, &out));
  EXPECT_DOUBLE_EQ(out.bottom, -80.0);
  EXPECT_DOUBLE_EQ(out.top, 80.0);
  ASSERT_TRUE(vek::ZoomAmplitude({0.0, 255.0}, 1.25, &out));
  EXPECT_DOUBLE_EQ(out.bottom, 127.5 - 159.375);
  EXPECT_DOUBLE_EQ(out.top, 127.5 + 159.375);
  EXPECT_FALSE(vek::ZoomAmplitude({5.0, 5.0}, 0.8, &out));
  // 101 rows for 200 units: 2 units per pixel.
  EXPECT_EQ(vek::VerticalPixelShift(10.0, -100.0, 100.0, 101), 5);
  EXPECT_EQ(vek::VerticalPixelShift(-3.0, -100.0, 100.0, 101), -1);
}

TEST(WaveGeometry, PanStepKeepsTheViewInsideTheFile) {
  struct {
    vek::PanView before;
    int pan;
    double ppf;
    int total;
    bool incremental;
    vek::PanView after;
    bool clamped;
  } const rows[] = {
      // 2 px per frame: 10 px = 5 frames
      {{100, 200, 100, 200}, 10, 2.0, 1000, false, {105, 205, 105, 205}, false},
      {{100, 200, 100, 200}, -3, 2.0, 1000, false, {98.5, 198.5, 98, 198}, false},
      // past the start: the view keeps its length from 0
      {{2, 102, 2, 102}, -10, 2.0, 1000, false, {0, 100, 0, 100}, true},
      // past the end: it ends at the total length
      {{900, 1000, 900, 1000}, 10, 2.0, 1000, false, {900, 1000, 900, 1000}, true},
      {{850, 950, 850, 950}, 200, 2.0, 1000, false, {900, 1000, 900, 1000}, true},
      // a view longer than the file stays at 0 .. its length
      {{0, 200, 0, 200}, 4, 2.0, 150, false, {0, 200, 0, 200}, true},
      // an incremental pan back onto the old bounds has hit no edge
      {{900, 1000, 900, 1000}, 10, 2.0, 1000, true, {900, 1000, 900, 1000}, false},
  };
  for (const auto& row : rows) {
    vek::PanView v = row.before;
    EXPECT_EQ(vek::ApplyPan(v, row.pan, row.ppf, row.total, row.incremental), row.clamped)
        << "from " << row.before.start << " pan " << row.pan;
    EXPECT_DOUBLE_EQ(v.startExact, row.after.startExact) << "from " << row.before.start;
    EXPECT_DOUBLE_EQ(v.endExact, row.after.endExact) << "from " << row.before.start;
    EXPECT_EQ(v.start, row.after.start) << "from " << row.before.start;
    EXPECT_EQ(v.end, row.after.end) << "from " << row.before.start;
  }
}

TEST(WaveGeometry, PageForwardKeepsTheLength) {
  const FrameRange paged = vek::PageForward({100, 600}, 650, 100000);
  EXPECT_EQ(paged.start, 650);
  EXPECT_EQ(paged.end, 1150);
}

TEST(WaveGeometry, PageForwardStaysInsideTheFile) {
  struct {
    FrameRange view;
    int position;
    int total;
    FrameRange paged;
  } const rows[] = {
      // view         position total  paged
      {{100, 600}, 650, 1150, {650, 1150}},   // ends exactly at the end
      {{100, 600}, 900, 1150, {650, 1150}},   // would pass it: ends there, span kept
      {{100, 600}, 1150, 1150, {650, 1150}},  // the play position at the very end
      {{0, 2000}, 1500, 1150, {0, 1150}},     // a span longer than the file
  };
  for (const auto& row : rows) {
    const FrameRange paged = vek::PageForward(row.view, row.position, row.total);
    EXPECT_EQ(paged.start, row.paged.start) << "position " << row.position;
    EXPECT_EQ(paged.end, row.paged.end) << "position " << row.position;
    EXPECT_LE(paged.end, row.total);
    EXPECT_LE(paged.start, paged.end);
  }
}

TEST(WaveGeometry, CursorMoves) {
  struct {
    Selection before;
    int frame;
    bool collapse;
    bool changed;
    Selection after;
  } const rows[] = {
      // before     frame collapse changed after
      {{10, 10}, 10, true, false, {10, 10}},   // nothing to do
      {{10, 50}, 10, false, false, {10, 50}},  // same frame, keep the selection
      {{10, 50}, 10, true, true, {10, 10}},    // same frame, collapse onto it
      {{10, 10}, 30, false, true, {30, 30}},   // an empty selection moves
      {{10, 50}, 80, false, true, {50, 80}},   // beyond the end: the old end starts it
      {{10, 50}, 30, false, true, {30, 50}},   // inside: new start
      {{10, 50}, 5, false, true, {5, 50}},     // before: new start
      {{10, 50}, 50, false, true, {50, 50}},   // on the end: new start
      {{10, 50}, 30, true, true, {30, 30}},    // collapse at the frame
      {{10, 10}, 500, false, true, {100, 100}},  // limited to the total length
      {{10, 50}, 500, false, true, {50, 100}},
  };
  for (const auto& row : rows) {
    Selection s = row.before;
    EXPECT_EQ(vek::MoveCursor(s, row.frame, 100, row.collapse), row.changed)
        << row.before.cursor << ".." << row.before.end << " to " << row.frame;
    EXPECT_EQ(s.cursor, row.after.cursor) << row.before.cursor << ".." << row.before.end << " to "
                                          << row.frame << " collapse " << row.collapse;
    EXPECT_EQ(s.end, row.after.end) << row.before.cursor << ".." << row.before.end << " to "
                                    << row.frame << " collapse " << row.collapse;
  }
}

TEST(WaveGeometry, SelectionEndAndWholeSelection) {
  struct {
    Selection before;
    int frame;
    bool changed;
    Selection after;
  } const ends[] = {
      {{10, 50}, 50, false, {10, 50}},  // unchanged
      {{10, 50}, 61, false, {10, 50}},  // beyond the view end (60)
      {{10, 50}, 60, true, {10, 60}},
      {{10, 50}, 40, true, {10, 40}},
      {{10, 50}, 5, true, {5, 10}},  // before the cursor: the cursor ends it
      {{10, 10}, 10, false, {10, 10}},
  };
  for (const auto& row : ends) {
    Selection s = row.before;
    EXPECT_EQ(vek::MoveSelectionEnd(s, row.frame, 60, 100), row.changed) << "end " << row.frame;
    EXPECT_EQ(s.cursor, row.after.cursor) << "end " << row.frame;
    EXPECT_EQ(s.end, row.after.end) << "end " << row.frame;
  }
  Selection s{10, 50};
  EXPECT_FALSE(vek::MoveSelectionEnd(s, 90, 200, 80)) << "beyond the total length";

  struct {
    int start, end;
    bool changed;
    Selection after;
  } const whole[] = {
      {10, 50, false, {10, 50}},   // unchanged
      {-5, 20, true, {0, 20}},     // start raised to 0
      {30, 500, true, {30, 100}},  // end lowered to the total length
      {40, 20, false, {10, 50}},   // empty
      {150, 200, false, {10, 50}}, // empty once the end is limited
      {7, 7, true, {7, 7}},
  };
  for (const auto& row : whole) {
    Selection w{10, 50};
    EXPECT_EQ(vek::SetSelectionRange(w, row.start, row.end, 100), row.changed)
        << row.start << ".." << row.end;
    EXPECT_EQ(w.cursor, row.after.cursor) << row.start << ".." << row.end;
    EXPECT_EQ(w.end, row.after.end) << row.start << ".." << row.end;
  }
}

}  // namespace
