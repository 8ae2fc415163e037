// The state a waveform drawing reads: taken from a record or made for the
// empty axes, its scales, the grid, the zero line and the cursor's column.
#include <gtest/gtest.h>

#include "core/view_state_support.h"
#include "source/source_file.h"
#include "wave/view_state.h"

namespace {

using vek::Rect;
using vek::ViewState;

using vek_test::View;

constexpr Rect kPlot = vek_test::kViewPlot;

TEST(ViewState, TakesTheDrawingFieldsOfARecord) {
  vek::SourceFile r;
  r.viewStart = 100;
  r.viewEnd = 900;
  r.viewStartExact = 100.25;
  r.viewEndExact = 900.75;
  r.amplitudeBottom = -7.5;
  r.amplitudeTop = 12.0;
  r.cursor = 300;
  r.selectionEnd = 450;
  r.totalLength = 5000;
  r.sampleRate = 22050;
  const ViewState v = vek::ViewStateOf(r, kPlot);
  EXPECT_EQ(v.viewStart, 100);
  EXPECT_EQ(v.viewEnd, 900);
  EXPECT_EQ(v.viewStartExact, 100.25);
  EXPECT_EQ(v.viewEndExact, 900.75);
  EXPECT_EQ(v.amplitudeBottom, -7.5);
  EXPECT_EQ(v.amplitudeTop, 12.0);
  EXPECT_EQ(v.cursor, 300);
  EXPECT_EQ(v.selectionEnd, 450);
  EXPECT_EQ(v.totalLength, 5000);
  EXPECT_EQ(v.sampleRate, 22050);
  EXPECT_EQ(v.plot, kPlot);
  EXPECT_EQ(v.framesPerPeakEntry, 128);
}

TEST(ViewState, EmptyAxesShowTenFramesOf16Bits) {
  const ViewState v = vek::EmptyAxesState(kPlot);
  EXPECT_EQ(v.viewStart, 0);
  EXPECT_EQ(v.viewEnd, 10);
  EXPECT_EQ(v.viewStartExact, 0.0);
  EXPECT_EQ(v.viewEndExact, 10.0);
  EXPECT_EQ(v.totalLength, 10);
  EXPECT_EQ(v.amplitudeBottom, -32768.0);
  EXPECT_EQ(v.amplitudeTop, 32768.0);
  EXPECT_EQ(v.sampleRate, 44100);
  EXPECT_EQ(v.cursor, 0);
  EXPECT_EQ(v.selectionEnd, 0);
  // The scales of a 549 x 148 plot over that range.
  EXPECT_EQ(vek::ViewPixelsPerFrame(v), 549 / 10.0);
  EXPECT_EQ(vek::ViewPixelsPerUnit(v), 147 / 65536.0);
  int x = -1;
  ASSERT_TRUE(vek::CursorColumn(v, vek::ViewPixelsPerFrame(v), &x));
  EXPECT_EQ(x, 35) << "the cursor on frame 0 sits on the plot's left edge";
}

TEST(ViewState, GridFramesColumnsAndRows) {
  struct {
    double start, end;  // the fractional view over the 549 px plot
    int h;
    int frame, x;
  } const rows[] = {
      {0, 999, 0, 0, 35},
      {0, 999, 5, 499, 309},     // 549 / 999 x 499 + 35 = 309.2
      {0, 999, 10, 999, 584},    // the last column is the plot's right edge
      {100.5, 200.5, 0, 100, 32},  // left of the plot by the fraction: 35 - 2.7
      {100.5, 200.5, 1, 110, 87},  // 5.49 x 9.5 + 35 = 87.2
      {100.5, 200.5, 10, 200, 581},
  };
  for (const auto& row : rows) {
    const ViewState v = View(row.start, row.end);
    const double ppf = vek::ViewPixelsPerFrame(v);
    EXPECT_EQ(vek::GridFrame(v, row.h), row.frame)
        << row.start << ".." << row.end << " h " << row.h;
    EXPECT_EQ(vek::GridColumnX(v, ppf, row.h), row.x)
        << row.start << ".." << row.end << " h " << row.h;
  }
  // Rows of a plot 148 high: k x 147 / 10 + 11, truncated.
  const int wantY[] = {11, 25, 40, 55, 69, 84, 99, 113, 128, 143, 158};
  const ViewState v = View(0, 999);
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(vek::GridRowY(v, k), wantY[k]) << "row " << k;
}

TEST(ViewState, ZeroLineOnlyInsideTheRange) {
  struct {
    double bottom, top;
    bool shown;
    int y;  // when shown
  } const rows[] = {
      {-32768, 32768, true, 85},  // 159 - 32768 x 147 / 65536 = 85.5
      {-100, 47, true, 59},       // one pixel per unit: 159 - 100
      {0, 255, false, 0},         // 8-bit data without offset
      {-5, 0, false, 0},
      {1, 2, false, 0},
  };
  for (const auto& row : rows) {
    const ViewState v = View(0, 999, row.bottom, row.top);
    EXPECT_EQ(vek::HasZeroLine(v), row.shown) << row.bottom << ".." << row.top;
    if (row.shown) {
      EXPECT_EQ(vek::ZeroLineY(v, vek::ViewPixelsPerUnit(v)), row.y)
          << row.bottom << ".." << row.top;
    }
  }
}

TEST(ViewState, CursorColumnInsideTheViewAndThePlot) {
  struct {
    double start, end;
    int64_t cursor;
    bool drawn;
    int x;
  } const rows[] = {
      {0, 999, 500, true, 309},   // 549 / 999 x 500 + 35 = 309.8
      {0, 999, 999, true, 584},   // on the right edge
      {0, 999, 1000, false, 0},   // past the view
      {100, 999, 99, false, 0},   // before it
      {100.5, 999, 100, false, 0},  // the view's integer start, but before its fraction
      {100.5, 999, 101, true, 35},
  };
  for (const auto& row : rows) {
    ViewState v = View(row.start, row.end);
    v.cursor = row.cursor;
    int x = -1;
    EXPECT_EQ(vek::CursorColumn(v, vek::ViewPixelsPerFrame(v), &x), row.drawn)
        << row.start << ".." << row.end << " cursor " << row.cursor;
    if (row.drawn) {
      EXPECT_EQ(x, row.x) << "cursor " << row.cursor;
    }
  }
  // A scale that puts the cursor's column outside the plot hides it.
  ViewState v = View(0, 999);
  v.cursor = 999;
  int x = -1;
  EXPECT_FALSE(vek::CursorColumn(v, 1.0, &x)) << "column 1034 lies right of the plot";
}

TEST(ViewState, SelectionColumnsLimitedToThePlot) {
  struct {
    double start, end;      // fractional view
    int64_t cursor, selectionEnd;
    bool covered;
    int xs, xe;
  } const rows[] = {
      {0, 999, 100, 500, true, 89, 309},    // 35 + 54.9, 35 + 274.8
      {0, 999, 500, 500, false, 0, 0},      // empty selection
      {0, 999, 600, 500, false, 0, 0},      // end before the cursor
      {200, 999, 100, 300, true, 35, 103},  // starts left of the view: from plot left
      {0, 999, 900, 5000, true, 529, 584},  // runs past the view: to plot right
      {0, 999, 1000, 1200, false, 0, 0},    // wholly right of the view
      {0, 999, 0, 1, false, 0, 0},          // both frames in column 35
      {0, 999, 0, 2, true, 35, 36},
  };
  for (const auto& row : rows) {
    ViewState v = View(row.start, row.end);
    v.cursor = row.cursor;
    v.selectionEnd = row.selectionEnd;
    int xs = -1;
    int xe = -1;
    EXPECT_EQ(vek::SelectionColumns(v, vek::ViewPixelsPerFrame(v), &xs, &xe), row.covered)
        << row.start << ".." << row.end << " selection " << row.cursor << ".."
        << row.selectionEnd;
    if (row.covered) {
      EXPECT_EQ(xs, row.xs) << "selection " << row.cursor << ".." << row.selectionEnd;
      EXPECT_EQ(xe, row.xe) << "selection " << row.cursor << ".." << row.selectionEnd;
    }
  }
}

}  // namespace
