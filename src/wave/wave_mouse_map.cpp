/*
 * Translates pointer positions, wheel turns and menu commands into frames, amplitudes, menu states
 * and messages for the caller to act on. ColumnOfFrame is the common reference: FrameAtX searches
 * for the frame that it places under the pointer, and PointerInsideSelection compares the columns
 * it gives, so both agree with the drawing. Messages are only described here, through a return
 * value or a ViewMessage, and the caller sends them. During an edge drag the caller also has to
 * carry the returned edge into the next step.
 */
#include "wave/wave_mouse_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "resources/messages.h"
#include "resources/resource.h"

namespace vek {
namespace {

int64_t LimitToFile(int64_t frame, int64_t totalLength) {
  // A negative total length counts as 0, so the upper limit never falls below the lower one.
  return std::max<int64_t>(0, std::min(frame, std::max<int64_t>(0, totalLength)));
}

}  // namespace

// ---- Thresholds --------------------------------------------------------------------

bool StillAClick(MousePoint press, MousePoint now) {
  return std::abs(now.x - press.x) < kClickSlop && std::abs(now.y - press.y) < kClickSlop;
}

bool AxisPressBecomesBand(MousePoint press, MousePoint now) {
  // Either axis is enough, and the threshold is smaller than that of a click: a 5-pixel move
  // starts a band here while StillAClick still holds.
  return std::abs(now.x - press.x) > kAxisDragStart || std::abs(now.y - press.y) > kAxisDragStart;
}

bool InRect(const Rect& r, int x, int y) {
  // The right and bottom edges are outside, so adjoining rectangles never both claim a pixel and
  // an empty one is never hit.
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// ---- Transforms ---------------------------------------------------------------------

int ColumnOfFrame(const ViewState& view, int64_t frame) {
  return FrameToX(static_cast<double>(frame), view.viewStartExact, view.plot.left,
                  ViewPixelsPerFrame(view));
}

int64_t FrameAtX(const ViewState& view, int x) {
  const double ppf = ViewPixelsPerFrame(view);
  // The negated test also catches NaN. Without a usable scale no column can be turned back into a
  // frame, so the view start answers.
  if (!(ppf > 0.0) || !std::isfinite(ppf)) return LimitToFile(view.viewStart, view.totalLength);
  // Far outside the plot the answer is one of the limits; keep the double
  // small enough to convert.
  double estimate = std::floor((x - view.plot.left) / ppf + view.viewStartExact);
  // One frame beyond either end is allowed here; LimitToFile brings the result back at the end.
  estimate = std::max(-1.0, std::min(estimate, static_cast<double>(view.totalLength) + 1.0));
  // The estimate can be one frame short: at 2.5 pixels per frame from column 0, x = 2 estimates
  // frame 0, but frame 1 is drawn at column trunc(2.5) = 2, so the forward loop moves on to 1.
  int64_t frame = static_cast<int64_t>(estimate);
  // The drawing truncates each column on its own: settle on the last frame
  // whose column is at or left of x.
  for (int step = 0; step < 4 && ColumnOfFrame(view, frame + 1) <= x; ++step) ++frame;
  // Steps back when the estimate's own column lies right of x. The bound of four keeps both loops
  // short at any scale.
  for (int step = 0; step < 4 && ColumnOfFrame(view, frame) > x; ++step) --frame;
  return LimitToFile(frame, view.totalLength);
}

double AmplitudeAtY(const ViewState& view, int y) {
  return YToValue(y, view.amplitudeBottom, view.plot.bottom, ViewPixelsPerUnit(view));
}

double AmplitudeShiftForRows(const ViewState& view, int dy) {
  const int rows = view.plot.bottom - view.plot.top - 1;
  // A plot of one row or less has no step between rows; returning 0 avoids dividing by zero.
  if (rows <= 0) return 0.0;
  return (view.amplitudeTop - view.amplitudeBottom) / rows * dy;
}

uintptr_t PanWParam(int pixelShift, int viewNumber) {
  // The 16-bit casts keep a negative shift from spreading into higher bits: -3 for view 1 becomes
  // 0xFFFD0001. The high word gives -3 again only when read as signed, and shifts outside the
  // signed 16-bit range wrap.
  return (static_cast<uintptr_t>(static_cast<uint16_t>(pixelShift)) << 16) |
         static_cast<uint16_t>(viewNumber);
}

// ---- Areas ---------------------------------------------------------------------------

bool InMarkerPressArea(const ViewLayout& layout, int x, int y) {
  // Unlike InRect, the plot's right column counts as inside.
  if (x < layout.plot.left || x > layout.plot.right) return false;
  if (layout.viewNumber == 0 && y < kMarkerStrip) return true;
  return layout.timeAxis && y >= layout.timeLabels.bottom;
}

bool InCursorMarkerZone(const ViewLayout& layout, int y) {
  if (layout.viewNumber == 0 && y < kMarkerStrip) return true;
  if (!layout.timeAxis) return false;
  if (!layout.collapsed) return y > layout.client.bottom - kMarkerStrip;
  // Collapsed views use fixed rows: 41 and 33 equal the heights 49 and 41 that CollapsedHeight
  // gives a view with a time axis that is not the last, less kMarkerStrip.
  return y > (layout.viewNumber == 0 ? 41 : 33);
}

// ---- Auto-scroll ----------------------------------------------------------------------

unsigned FirstAcceptedTimer(TimerAccept accept, void* context) {
  // Identifiers are tried in ascending order and the search stops at the first success, so accept
  // is not called for later ones.
  for (unsigned id = TIMER_WAVE_AUTOSCROLL_FIRST; id <= TIMER_WAVE_AUTOSCROLL_LAST; ++id)
    if (accept(id, context)) return id;
  return 0;
}

// ---- Zoom bands ------------------------------------------------------------------------

void MoveBandCorner(BandCorners& band, int pointer, int press, int first, int last) {
  // One corner moves per call and the other stays. With the press at 100, pointer 80 sets low to
  // 80; a following pointer 120 then sets high to 120.
  if (pointer < band.low || pointer <= press)
    band.low = std::max(pointer, first);
  else
    band.high = std::min(pointer, last);
}

// ---- Selection edges --------------------------------------------------------------------

ResizeEdge EdgeResizeStep(ResizeEdge edge, int x, int64_t frame, int cursorX, int selectionEndX,
                          int64_t cursor, int64_t selectionEnd, ViewMessage* out) {
  auto send = [out](unsigned message, int64_t w, int64_t l) {
    out->message = message;
    out->w = static_cast<uintptr_t>(w);
    out->l = static_cast<intptr_t>(l);
  };
  if (edge == ResizeEdge::kStart) {
    // Crossing is judged by columns, while the messages carry frames.
    if (x < selectionEndX) {
      send(WV_DRAGCURSOR, frame, 1);
      return ResizeEdge::kStart;
    }
    // Past the end, the old end becomes the fixed side: dragging the start of 100 .. 200 to 250
    // sends 200 and 250, and the drag goes on with the end edge.
    send(WV_DRAGSELECTION, selectionEnd, frame);
    return ResizeEdge::kEnd;
  }
  if (edge == ResizeEdge::kEnd) {
    if (x > cursorX) {
      send(WV_DRAGSELECTION, cursor, frame);
      return ResizeEdge::kEnd;
    }
    // The mirrored case: dragging the end of 100 .. 200 to 50 sends 50 and 100, keeping the lower
    // frame first.
    send(WV_DRAGSELECTION, frame, cursor);
    return ResizeEdge::kStart;
  }
  *out = ViewMessage{};
  return ResizeEdge::kNone;
}

// ---- Wheel -----------------------------------------------------------------------------

unsigned WheelMessage(const ViewLayout& layout, int x, int y, int delta) {
  // A zero delta has no direction and would otherwise count as zooming in, since only negative
  // values are tested below.
  if (delta == 0) return 0;
  if (layout.timeAxis && InRect(layout.timeLabels, x, y))
    return delta < 0 ? WV_ZOOMOUTX : WV_ZOOMINX;
  // A collapsed view ignores the wheel over its amplitude area, but the time labels above still
  // respond.
  if (!layout.collapsed && InRect(layout.amplitudeArea, x, y))
    return delta < 0 ? WV_ZOOMOUTY : WV_ZOOMINY;
  return 0;
}

// ---- Menus -----------------------------------------------------------------------------

std::vector<MenuItemState> WorkAreaMenuStates(const WorkAreaMenuContext& c) {
  const bool idle = !c.playing;
  // Scanning or zooming the selection needs the pointer inside it as well as stopped playback.
  const bool onSelection = idle && c.pointerInsideSelection;
  return {
      {ID_SELECT_ALL_FILE, idle, false},
      {ID_SELECT_ALL_VIEW, idle, false},
      {ID_DESELECT, idle, false},
      {ID_FFT_SCAN, onSelection, false},
      {ID_AUTO_FFT_SCAN, idle, c.autoScan},
      {ID_ZOOM_SELECTION, onSelection, false},
      {ID_REALTIME_SCROLL, c.playing, c.playing && c.realTimeScroll},
      {ID_BACKGROUND_BLACK, true, c.blackBackground},
      {ID_BACKGROUND_WHITE, true, !c.blackBackground},
  };
}

std::vector<MenuItemState> TimeAxisMenuStates(int timeScale) {
  // A scale that matches none of the three leaves the menu without a tick.
  return {
      {ID_TIME_SCALE_SAMPLES, true, timeScale == TIMESCALE_SAMPLES},
      {ID_TIME_SCALE_HMS, true, timeScale == TIMESCALE_HMS},
      {ID_TIME_SCALE_MS, true, timeScale == TIMESCALE_MS},
  };
}

std::vector<MenuItemState> AmplitudeAxisMenuStates(int scale) {
  return {
      {ID_SCALE_LINEAR, true, scale == AMPSCALE_LINEAR},
      {ID_DBREF_8BIT, true, scale == AMPSCALE_DB_8BIT},
      {ID_DBREF_16BIT, true, scale == AMPSCALE_DB_16BIT},
      {ID_DBREF_32BIT, true, scale == AMPSCALE_DB_32BIT},
      {ID_DBREF_NONE, true, scale == AMPSCALE_DB_NOREF},
  };
}

bool PointerInsideSelection(const ViewState& view, int x) {
  if (x < view.plot.left || x > view.plot.right) return false;
  // Ordering the two ends lets this work even when the selection end lies before the cursor.
  const int startX = ColumnOfFrame(view, std::min(view.cursor, view.selectionEnd));
  const int endX = ColumnOfFrame(view, std::max(view.cursor, view.selectionEnd));
  // A bare cursor gives equal columns, so nothing lies between them and the result is false. The
  // same holds for neighbouring columns such as 40 and 41.
  return x > startX && x < endX;
}

bool CommandMessage(int command, int whichMenu, const CommandContext& c, ViewMessage* out) {
  // Returns true so that each case can fill the message and report success in one statement; out
  // stays untouched when the command is not found.
  auto send = [out](unsigned message, int64_t w, int64_t l) {
    out->message = message;
    out->w = static_cast<uintptr_t>(w);
    out->l = static_cast<intptr_t>(l);
    return true;
  };
  // Without a source, a work-area command matches no later branch either and ends in false. The
  // axis menus do not need a source.
  if (whichMenu == kWorkAreaMenu && c.loaded) {
    switch (command) {
      case ID_SELECT_ALL_FILE: return send(WV_SETSELECTION, 0, c.lastFrame);
      case ID_SELECT_ALL_VIEW: return send(WV_SETSELECTION, c.viewStart, c.viewEnd);
      // Both ends are set to the cursor, which empties the selection but keeps its position.
      case ID_DESELECT: return send(WV_SETSELECTION, c.cursor, c.cursor);
      case ID_FFT_SCAN: return send(WV_FFTSCAN, c.cursor, c.selectionEnd);
      case ID_ZOOM_SELECTION: return send(WV_ZOOMFRAMES, c.cursor, c.selectionEnd);
      // Sends the opposite of the current state, so the same command switches scrolling on and
      // off.
      case ID_REALTIME_SCROLL: return send(WV_REALTIMESCROLL, c.realTimeScroll ? 0 : 1, 0);
      case ID_BACKGROUND_BLACK: return send(WV_BACKGROUND, 1, 0);
      case ID_BACKGROUND_WHITE: return send(WV_BACKGROUND, 0, 0);
      case ID_AUTO_FFT_SCAN: return send(WV_TOGGLEAUTOSCAN, c.cursor, c.selectionEnd);
      default: return false;
    }
  }
  if (whichMenu == kTimeAxisMenu) {
    switch (command) {
      case ID_TIME_ZOOM_IN: return send(WV_ZOOMINX, 0, 0);
      case ID_TIME_ZOOM_OUT: return send(WV_ZOOMOUTX, 0, 0);
      case ID_TIME_ZOOM_FULL: return send(WV_ZOOMFULLX, 0, 0);
      case ID_TIME_SCALE_HMS: return send(WV_TIMESCALE, TIMESCALE_HMS, 0);
      case ID_TIME_SCALE_MS: return send(WV_TIMESCALE, TIMESCALE_MS, 0);
      case ID_TIME_SCALE_SAMPLES: return send(WV_TIMESCALE, TIMESCALE_SAMPLES, 0);
      default: return false;
    }
  }
  if (whichMenu == kAmplitudeAxisMenu) {
    switch (command) {
      case ID_AMP_ZOOM_IN: return send(WV_ZOOMINY, 0, 0);
      case ID_AMP_ZOOM_OUT: return send(WV_ZOOMOUTY, 0, 0);
      case ID_AMP_ZOOM_FULL: return send(WV_ZOOMFULLY, 0, 0);
      case ID_SCALE_LINEAR: return send(WV_AMPLITUDESCALE, AMPSCALE_LINEAR, 0);
      case ID_DBREF_NONE: return send(WV_AMPLITUDESCALE, AMPSCALE_DB_NOREF, 0);
      case ID_DBREF_8BIT: return send(WV_AMPLITUDESCALE, AMPSCALE_DB_8BIT, 0);
      case ID_DBREF_16BIT: return send(WV_AMPLITUDESCALE, AMPSCALE_DB_16BIT, 0);
      case ID_DBREF_32BIT: return send(WV_AMPLITUDESCALE, AMPSCALE_DB_32BIT, 0);
      default: return false;
    }
  }
  return false;
}

// ---- Readout ----------------------------------------------------------------------------

int ReadoutHalfSize(double pixelsPerFrame) {
  // Written so that NaN is refused as well; infinity must be excluded before the cast to int.
  if (!(pixelsPerFrame >= 3.0) || !std::isfinite(pixelsPerFrame)) return 0;
  const int m = static_cast<int>(pixelsPerFrame);
  // The scale is truncated first, so 4.9 still gives 1, while 5 gives 2 and 9 gives 3.
  if (m < 5) return 1;
  if (m < 9) return 2;
  return 3;
}

int64_t ReadoutFirstCandidate(const ViewState& view, int x) {
  const double ppf = ViewPixelsPerFrame(view);
  if (!(ppf > 0.0) || !std::isfinite(ppf)) return view.viewStart - 1;
  // One less, so that the frame under the pointer is the middle candidate: at 10 pixels per frame
  // from frame 100, 25 pixels into the plot is frame 102 and the candidates are 101, 102 and 103.
  // At the start of the file this can be -1, which FrameInView refuses.
  return static_cast<int64_t>((x - view.plot.left) / ppf + view.viewStartExact) - 1;
}

bool FrameInView(const ViewState& view, int64_t frame) {
  const double f = static_cast<double>(frame);
  // The bounds are fractional, so a view starting at 10.4 excludes frame 10 and includes 11. The
  // total length itself counts as a valid frame.
  return frame >= 0 && frame <= view.totalLength && f >= view.viewStartExact &&
         f <= view.viewEndExact;
}

}  // namespace vek
