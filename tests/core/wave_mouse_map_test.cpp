// The mouse arithmetic of a waveform view: frames and amplitudes under the
// pointer, the thresholds, the auto-scroll step, bands, edge resizing, the
// wheel, menu states and the messages of the menu commands.
#include "wave/wave_mouse_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "resources/messages.h"
#include "resources/resource.h"
#include "view_state_support.h"

namespace {

using vek::ViewState;
using vek_test::View;

ViewState WithLength(ViewState v, int64_t total, int64_t cursor = 0, int64_t end = 0) {
  v.totalLength = total;
  v.cursor = cursor;
  v.selectionEnd = end;
  return v;
}

TEST(WaveMouseMap, FrameAtXFindsTheFrameDrawnAtThatColumn) {
  // Views whose start has a fraction (after pixel pans) and whose scale
  // does not divide the plot: every frame's own column maps back to it.
  const ViewState views[] = {
      WithLength(View(0.0, 100.0), 1000),     // 5.49 px per frame
      WithLength(View(10.4, 60.9), 1000),     // fractional start, ~10.9 px per frame
      WithLength(View(3.7, 186.2), 1000),     // ~3 px per frame
      WithLength(View(250.25, 274.5), 1000),  // ~22.6 px per frame
  };
  for (const ViewState& v : views) {
    for (int64_t n = static_cast<int64_t>(v.viewStartExact) + 1; n < v.viewEndExact; ++n) {
      const int x = vek::ColumnOfFrame(v, n);
      if (n > 0 && vek::ColumnOfFrame(v, n - 1) == x) continue;  // shares a column
      EXPECT_EQ(vek::FrameAtX(v, x), n) << "view from " << v.viewStartExact << ", column " << x;
      // One column further right still lies on the same frame until the next one's.
      if (vek::ColumnOfFrame(v, n + 1) > x + 1) {
        EXPECT_EQ(vek::FrameAtX(v, x + 1), n) << "view from " << v.viewStartExact;
      }
    }
  }
}

TEST(WaveMouseMap, FrameAtXIsLimitedToTheFile) {
  struct {
    double start, end;
    int64_t total;
    int x;
    int64_t frame;
  } const rows[] = {
      // start  end     total  x      frame
      {0.0, 100.0, 100, -500, 0},        // far left of the plot
      {0.0, 100.0, 100, 34, 0},          // one column left of the plot, at the start
      {0.0, 100.0, 100, 584, 100},       // plot right: the view end
      {0.0, 100.0, 100, 5000, 100},      // released far right
      {50.0, 150.0, 150, 100000, 150},   // never past the total length
      {20.0, 30.0, 1000, 35, 20},        // the plot's first column
  };
  for (const auto& row : rows) {
    const ViewState v = WithLength(View(row.start, row.end), row.total);
    EXPECT_EQ(vek::FrameAtX(v, row.x), row.frame) << "x " << row.x << " view " << row.start;
  }
  // An empty view does not divide by zero.
  EXPECT_EQ(vek::FrameAtX(WithLength(View(0.0, 0.0), 0), 300), 0);
}

TEST(WaveMouseMap, AmplitudeUnderThePointerAndTheDragShift) {
  const ViewState v = View(0.0, 100.0, -1000.0, 1000.0);  // 147 rows for 2000 units
  EXPECT_DOUBLE_EQ(vek::AmplitudeAtY(v, 159), -1000.0);
  EXPECT_NEAR(vek::AmplitudeAtY(v, 12), 1000.0, 1e-9);
  EXPECT_DOUBLE_EQ(vek::AmplitudeShiftForRows(v, 0), 0.0);
  EXPECT_DOUBLE_EQ(vek::AmplitudeShiftForRows(v, 3), 2000.0 / 147.0 * 3);
  EXPECT_DOUBLE_EQ(vek::AmplitudeShiftForRows(v, -7), -2000.0 / 147.0 * 7);
  // A plot of one row has no scale: no shift rather than a division by zero.
  EXPECT_DOUBLE_EQ(vek::AmplitudeShiftForRows(View(0, 100, -1, 1, {35, 11, 584, 12}), 5), 0.0);
}

TEST(WaveMouseMap, PanWParamCarriesASignedShiftAndTheViewNumber) {
  struct {
    int shift, view;
  } const rows[] = {{0, 0}, {17, 3}, {-1, 0}, {-250, 7}, {32767, 1}, {-32768, 2}};
  for (const auto& row : rows) {
    const uintptr_t w = vek::PanWParam(row.shift, row.view);
    EXPECT_EQ(static_cast<short>((w >> 16) & 0xFFFF), row.shift);
    EXPECT_EQ(static_cast<int>(w & 0xFFFF), row.view);
  }
}

TEST(WaveMouseMap, ClickAndBandThresholds) {
  struct {
    int dx, dy;
    bool click, band;
  } const rows[] = {
      // dx  dy   still a click  axis band
      {0, 0, true, false},   {3, -3, true, false}, {4, 0, true, true},  {0, -4, true, true},
      {7, 7, true, true},    {8, 0, false, true},  {0, -8, false, true}, {-20, 2, false, true},
  };
  const vek::MousePoint press = {100, 50};
  for (const auto& row : rows) {
    const vek::MousePoint now = {press.x + row.dx, press.y + row.dy};
    EXPECT_EQ(vek::StillAClick(press, now), row.click) << row.dx << "," << row.dy;
    EXPECT_EQ(vek::AxisPressBecomesBand(press, now), row.band) << row.dx << "," << row.dy;
  }
}

vek::ViewLayout Layout(int number, bool timeAxis, bool collapsed = false) {
  // A view 600 x 200 as the NavManager lays it out.
  vek::ViewLayout l;
  l.client = {0, 0, 600, 200};
  l.plot = {35, 11, 584, 159};
  l.viewNumber = number;
  l.timeAxis = timeAxis;
  l.amplitudeAxis = true;
  l.collapsed = collapsed;
  l.timeLabels = vek::TimeAxisLabelArea(600, 200);
  l.amplitudeArea = vek::AmplitudeAxisArea(number, timeAxis, 200);
  return l;
}

TEST(WaveMouseMap, MarkerStrips) {
  struct {
    int view;
    bool timeAxis, collapsed;
    int x, y;
    bool press, zone;
  } const rows[] = {
      // view time  coll   x    y    press  zone
      {0, false, false, 100, 3, true, true},     // view 0's top strip
      {0, false, false, 100, 8, false, false},   // just below it
      {1, false, false, 100, 3, false, false},   // other views have no top strip
      {1, true, false, 100, 189, true, false},   // below the labels, above the bottom strip
      {1, true, false, 100, 193, true, true},    // the bottom strip (y > 192)
      {1, true, false, 20, 193, false, true},    // left of the plot
      {1, true, false, 584, 195, true, true},    // plot right included
      {1, true, false, 585, 195, false, true},   // right of it
      {1, true, false, 100, 150, false, false},  // the plot itself
      {1, true, true, 100, 34, false, true},     // collapsed: y > 33
      {0, true, true, 100, 41, false, false},    // collapsed view 0: y > 41
      {0, true, true, 100, 42, false, true},
  };
  for (const auto& row : rows) {
    const vek::ViewLayout l = Layout(row.view, row.timeAxis, row.collapsed);
    EXPECT_EQ(vek::InMarkerPressArea(l, row.x, row.y), row.press) << row.x << "," << row.y
                                                                   << " view " << row.view;
    EXPECT_EQ(vek::InCursorMarkerZone(l, row.y), row.zone) << row.y << " view " << row.view;
  }
}

TEST(WaveMouseMap, AutoScrollStepIsHalfTheDistanceOutside) {
  struct {
    int x, delta;
  } const rows[] = {{0, 0},    {300, 0},  {600, 0},  {601, 0},  {602, 1},
                    {640, 20}, {-1, 0},   {-2, -1},  {-40, -20}, {-41, -20}};
  for (const auto& row : rows) EXPECT_EQ(vek::AutoScrollDelta(row.x, 0, 600), row.delta) << row.x;
}

bool AcceptFrom(unsigned id, void* context) { return id >= *static_cast<unsigned*>(context); }

TEST(WaveMouseMap, AutoScrollTimerIdsAreTriedUpTo1663) {
  struct {
    unsigned firstAccepted, id;
  } const rows[] = {{0, 1564}, {1564, 1564}, {1600, 1600}, {1663, 1663}, {1664, 0}};
  for (const auto& row : rows) {
    unsigned from = row.firstAccepted;
    EXPECT_EQ(vek::FirstAcceptedTimer(&AcceptFrom, &from), row.id) << row.firstAccepted;
  }
}

TEST(WaveMouseMap, BandCornersFollowThePointer) {
  // Press at 200; moves in order, with the corners after each.
  struct {
    int pointer, low, high;
  } const steps[] = {
      {260, 200, 260},  // right of the press: the right corner
      {300, 200, 300},
      {250, 200, 250},  // back, still right of the press
      {150, 150, 250},  // left of the press: the left corner
      {10, 35, 250},    // limited to the plot's left
      {700, 35, 584},   // and its right
  };
  vek::BandCorners band = {200, 200};
  for (const auto& s : steps) {
    vek::MoveBandCorner(band, s.pointer, 200, 35, 584);
    EXPECT_EQ(band.low, s.low) << "pointer " << s.pointer;
    EXPECT_EQ(band.high, s.high) << "pointer " << s.pointer;
  }
}

TEST(WaveMouseMap, EdgeResizeSwapsTheEdgesWhenOneCrossesTheOther) {
  // Selection 100 .. 200 at columns 300 and 400; each step sees the
  // selection the previous message made.
  struct {
    vek::ResizeEdge edge;
    int x;
    int64_t frame, cursor, end;
    int cursorX, endX;
    unsigned message;
    int64_t w, l;
    vek::ResizeEdge after;
  } const rows[] = {
      {vek::ResizeEdge::kStart, 320, 120, 100, 200, 300, 400, vek::WV_DRAGCURSOR, 120, 1,
       vek::ResizeEdge::kStart},
      {vek::ResizeEdge::kStart, 450, 250, 120, 200, 320, 400, vek::WV_DRAGSELECTION, 200, 250,
       vek::ResizeEdge::kEnd},
      {vek::ResizeEdge::kEnd, 420, 220, 100, 200, 300, 400, vek::WV_DRAGSELECTION, 100, 220,
       vek::ResizeEdge::kEnd},
      {vek::ResizeEdge::kEnd, 250, 50, 100, 220, 300, 420, vek::WV_DRAGSELECTION, 50, 100,
       vek::ResizeEdge::kStart},
      {vek::ResizeEdge::kEnd, 300, 100, 100, 200, 300, 400, vek::WV_DRAGSELECTION, 100, 100,
       vek::ResizeEdge::kStart},  // onto the cursor: becomes the start edge
  };
  for (const auto& row : rows) {
    vek::ViewMessage m;
    const vek::ResizeEdge after = vek::EdgeResizeStep(row.edge, row.x, row.frame, row.cursorX,
                                                      row.endX, row.cursor, row.end, &m);
    EXPECT_EQ(m.message, row.message) << "x " << row.x;
    EXPECT_EQ(static_cast<int64_t>(m.w), row.w) << "x " << row.x;
    EXPECT_EQ(static_cast<int64_t>(m.l), row.l) << "x " << row.x;
    EXPECT_EQ(after, row.after) << "x " << row.x;
  }
}

TEST(WaveMouseMap, WheelZoomsTimeOnTheLabelsAndAmplitudeOnItsAxis) {
  struct {
    int view;
    bool timeAxis, collapsed;
    int x, y, delta;
    unsigned message;
  } const rows[] = {
      {1, true, false, 300, 170, -120, vek::WV_ZOOMOUTX},  // time-axis labels
      {1, true, false, 300, 170, 120, vek::WV_ZOOMINX},
      {1, false, false, 300, 170, 120, 0},                 // no time axis: nothing there
      {1, true, false, 10, 80, -120, vek::WV_ZOOMOUTY},    // amplitude axis
      {1, true, false, 10, 80, 240, vek::WV_ZOOMINY},
      {1, true, true, 10, 80, 120, 0},                     // collapsed: no amplitude zoom
      {1, true, false, 300, 80, 120, 0},                   // the plot
      {1, true, false, 300, 170, 0, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(vek::WheelMessage(Layout(row.view, row.timeAxis, row.collapsed), row.x, row.y,
                                row.delta),
              row.message)
        << row.x << "," << row.y << " delta " << row.delta;
  }
}

const vek::MenuItemState* Item(const std::vector<vek::MenuItemState>& items, int command) {
  for (const auto& i : items)
    if (i.command == command) return &i;
  return nullptr;
}

TEST(WaveMouseMap, WorkAreaMenuWhilePlayingAndNot) {
  // Columns: enabled / checked of each item, for one context.
  struct Expect {
    int command;
    bool enabled, checked;
  };
  struct {
    vek::WorkAreaMenuContext context;
    std::vector<Expect> items;
  } const rows[] = {
      {{false, false, false, true, true},
       {{ID_SELECT_ALL_FILE, true, false}, {ID_SELECT_ALL_VIEW, true, false},
        {ID_DESELECT, true, false}, {ID_FFT_SCAN, true, false}, {ID_ZOOM_SELECTION, true, false},
        {ID_AUTO_FFT_SCAN, true, false}, {ID_REALTIME_SCROLL, false, false},
        {ID_BACKGROUND_BLACK, true, true}, {ID_BACKGROUND_WHITE, true, false}}},
      {{false, true, true, false, false},  // outside the selection, auto scan on, white
       {{ID_FFT_SCAN, false, false}, {ID_ZOOM_SELECTION, false, false},
        {ID_AUTO_FFT_SCAN, true, true}, {ID_REALTIME_SCROLL, false, false},
        {ID_BACKGROUND_BLACK, true, false}, {ID_BACKGROUND_WHITE, true, true}}},
      {{true, true, false, true, true},  // playing: only real-time scroll can change
       {{ID_SELECT_ALL_FILE, false, false}, {ID_SELECT_ALL_VIEW, false, false},
        {ID_DESELECT, false, false}, {ID_FFT_SCAN, false, false},
        {ID_ZOOM_SELECTION, false, false}, {ID_AUTO_FFT_SCAN, false, false},
        {ID_REALTIME_SCROLL, true, true}}},
      {{true, false, false, true, true}, {{ID_REALTIME_SCROLL, true, false}}},
  };
  for (size_t r = 0; r < sizeof rows / sizeof rows[0]; ++r) {
    const auto states = vek::WorkAreaMenuStates(rows[r].context);
    for (const Expect& e : rows[r].items) {
      const vek::MenuItemState* got = Item(states, e.command);
      ASSERT_NE(got, nullptr) << "row " << r << " command " << e.command;
      EXPECT_EQ(got->enabled, e.enabled) << "row " << r << " command " << e.command;
      EXPECT_EQ(got->checked, e.checked) << "row " << r << " command " << e.command;
    }
  }
}

TEST(WaveMouseMap, AxisMenusTickTheScaleInForce) {
  const int timeItems[] = {ID_TIME_SCALE_SAMPLES, ID_TIME_SCALE_HMS, ID_TIME_SCALE_MS};
  for (int scale = 0; scale < 3; ++scale) {
    const auto states = vek::TimeAxisMenuStates(scale);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Item(states, timeItems[i])->checked, i == scale) << "scale " << scale;
  }
  // Scale: ticked item (Linear, 8-bits, 16-bit, 32-bit, No Reference).
  const int amplitudeItems[] = {ID_SCALE_LINEAR, ID_DBREF_8BIT, ID_DBREF_16BIT, ID_DBREF_32BIT,
                                ID_DBREF_NONE};
  for (int scale = 0; scale < 5; ++scale) {
    const auto states = vek::AmplitudeAxisMenuStates(scale);
    int ticked = 0;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(Item(states, amplitudeItems[i])->checked, i == scale) << "scale " << scale;
      ticked += Item(states, amplitudeItems[i])->checked ? 1 : 0;
    }
    EXPECT_EQ(ticked, 1) << "scale " << scale;
  }
}

TEST(WaveMouseMap, PointerInsideSelectionIsStrictlyBetweenItsColumns) {
  // 549 px for 549 frames: frame n at column 35 + n.
  const ViewState v = WithLength(View(0.0, 549.0), 1000, 100, 200);
  struct {
    int x;
    bool inside;
  } const rows[] = {{134, false}, {135, false}, {136, true}, {234, true}, {235, false}, {300, false}};
  for (const auto& row : rows) EXPECT_EQ(vek::PointerInsideSelection(v, row.x), row.inside) << row.x;
  // The order of cursor and end does not matter.
  EXPECT_TRUE(vek::PointerInsideSelection(WithLength(View(0.0, 549.0), 1000, 200, 100), 150));
}

TEST(WaveMouseMap, MenuCommandsSendTheirMessagesOnlyFromTheirMenu) {
  const vek::CommandContext c = {true, 40, 90, 10, 500, 999, false};
  struct {
    int command, menu;
    bool sent;
    unsigned message;
    int64_t w, l;
  } const rows[] = {
      {ID_SELECT_ALL_FILE, vek::kWorkAreaMenu, true, vek::WV_SETSELECTION, 0, 999},
      {ID_SELECT_ALL_VIEW, vek::kWorkAreaMenu, true, vek::WV_SETSELECTION, 10, 500},
      {ID_DESELECT, vek::kWorkAreaMenu, true, vek::WV_SETSELECTION, 40, 40},
      {ID_FFT_SCAN, vek::kWorkAreaMenu, true, vek::WV_FFTSCAN, 40, 90},
      {ID_ZOOM_SELECTION, vek::kWorkAreaMenu, true, vek::WV_ZOOMFRAMES, 40, 90},
      {ID_REALTIME_SCROLL, vek::kWorkAreaMenu, true, vek::WV_REALTIMESCROLL, 1, 0},
      {ID_BACKGROUND_BLACK, vek::kWorkAreaMenu, true, vek::WV_BACKGROUND, 1, 0},
      {ID_BACKGROUND_WHITE, vek::kWorkAreaMenu, true, vek::WV_BACKGROUND, 0, 0},
      {ID_AUTO_FFT_SCAN, vek::kWorkAreaMenu, true, vek::WV_TOGGLEAUTOSCAN, 40, 90},
      {ID_TIME_ZOOM_IN, vek::kTimeAxisMenu, true, vek::WV_ZOOMINX, 0, 0},
      {ID_TIME_ZOOM_OUT, vek::kTimeAxisMenu, true, vek::WV_ZOOMOUTX, 0, 0},
      {ID_TIME_ZOOM_FULL, vek::kTimeAxisMenu, true, vek::WV_ZOOMFULLX, 0, 0},
      {ID_TIME_SCALE_HMS, vek::kTimeAxisMenu, true, vek::WV_TIMESCALE, 1, 0},
      {ID_TIME_SCALE_MS, vek::kTimeAxisMenu, true, vek::WV_TIMESCALE, 2, 0},
      {ID_TIME_SCALE_SAMPLES, vek::kTimeAxisMenu, true, vek::WV_TIMESCALE, 0, 0},
      {ID_AMP_ZOOM_IN, vek::kAmplitudeAxisMenu, true, vek::WV_ZOOMINY, 0, 0},
      {ID_AMP_ZOOM_OUT, vek::kAmplitudeAxisMenu, true, vek::WV_ZOOMOUTY, 0, 0},
      {ID_AMP_ZOOM_FULL, vek::kAmplitudeAxisMenu, true, vek::WV_ZOOMFULLY, 0, 0},
      {ID_SCALE_LINEAR, vek::kAmplitudeAxisMenu, true, vek::WV_AMPLITUDESCALE, 0, 0},
      {ID_DBREF_NONE, vek::kAmplitudeAxisMenu, true, vek::WV_AMPLITUDESCALE, 4, 0},
      {ID_DBREF_8BIT, vek::kAmplitudeAxisMenu, true, vek::WV_AMPLITUDESCALE, 1, 0},
      {ID_DBREF_16BIT, vek::kAmplitudeAxisMenu, true, vek::WV_AMPLITUDESCALE, 2, 0},
      {ID_DBREF_32BIT, vek::kAmplitudeAxisMenu, true, vek::WV_AMPLITUDESCALE, 3, 0},
      // From another menu than their own, nothing
      {ID_SELECT_ALL_FILE, vek::kTimeAxisMenu, false, 0, 0, 0},
      {ID_TIME_ZOOM_IN, vek::kAmplitudeAxisMenu, false, 0, 0, 0},
      {ID_AMP_ZOOM_IN, vek::kWorkAreaMenu, false, 0, 0, 0},
      {ID_TIME_ZOOM_IN, vek::kNoMenu, false, 0, 0, 0},
      // 32806/32807 of the work area are not the amplitude axis's commands
      {ID_BACKGROUND_BLACK, vek::kAmplitudeAxisMenu, false, 0, 0, 0},
  };
  for (const auto& row : rows) {
    vek::ViewMessage m;
    ASSERT_EQ(vek::CommandMessage(row.command, row.menu, c, &m), row.sent)
        << "command " << row.command << " menu " << row.menu;
    if (!row.sent) continue;
    EXPECT_EQ(m.message, row.message) << "command " << row.command;
    EXPECT_EQ(static_cast<int64_t>(m.w), row.w) << "command " << row.command;
    EXPECT_EQ(static_cast<int64_t>(m.l), row.l) << "command " << row.command;
  }
  // Real-time scroll sends the flag negated; the work area needs a source.
  vek::ViewMessage m;
  vek::CommandContext on = c;
  on.realTimeScroll = true;
  ASSERT_TRUE(vek::CommandMessage(ID_REALTIME_SCROLL, vek::kWorkAreaMenu, on, &m));
  EXPECT_EQ(m.w, 0u);
  vek::CommandContext detached = c;
  detached.loaded = false;
  EXPECT_FALSE(vek::CommandMessage(ID_DESELECT, vek::kWorkAreaMenu, detached, &m));
}

TEST(WaveMouseMap, ReadoutNeedsThreePixelsPerFrame) {
  struct {
    double ppf;
    int half;
  } const rows[] = {{0.5, 0}, {2.0, 0}, {2.99, 0}, {3.0, 1}, {4.9, 1}, {5.0, 2},
                    {8.99, 2}, {9.0, 3}, {40.0, 3}};
  for (const auto& row : rows) EXPECT_EQ(vek::ReadoutHalfSize(row.ppf), row.half) << row.ppf;
  // Around column x the candidates are the frames either side of the one under it.
  const ViewState v = WithLength(View(10.0, 71.0), 1000);  // 9 px per frame
  EXPECT_EQ(vek::ReadoutFirstCandidate(v, 35 + 9 * 5 + 4), 14);
  EXPECT_TRUE(vek::FrameInView(v, 10));
  EXPECT_TRUE(vek::FrameInView(v, 71));
  EXPECT_FALSE(vek::FrameInView(v, 9));
  EXPECT_FALSE(vek::FrameInView(v, 72));
}

}  // namespace
