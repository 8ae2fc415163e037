// WaveNav: the mouse, the wheel, the auto-scroll timer and the three popup
// menus. The view changes itself only for immediate feedback (its own pan,
// the time band, pressed buttons, cursor shapes, the value readout); every
// lasting change goes to the dialog as a message, and the dialog's
// NavManager applies it to every view, this one included. The arithmetic
// is the portable wave_mouse_map.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dialog/tool_tip_wnd.h"
#include "resources/messages.h"
#include "source/sample_codec.h"
#include "toolkit/trace.h"
#include "wave/curve_build.h"
#include "wave/wave_nav.h"

namespace {

vek::Rect ToRect(const RECT& r) { return vek::Rect{r.left, r.top, r.right, r.bottom}; }

constexpr COLORREF kReadoutBackground = RGB(0, 180, 0);
constexpr COLORREF kReadoutText = RGB(60, 0, 255);

// The receiver gets the address of the caller's own double, not a copy. In this file these are
// locals of the sending method, so a handler has to read the value before SendToParent returns and
// must not keep the pointer.
LPARAM AddressOf(double* value) { return reinterpret_cast<LPARAM>(value); }

bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

vek::MousePoint ToMouse(POINT p) { return vek::MousePoint{p.x, p.y}; }

// The popups are reused from one opening to the next, so both the enabled and the checked state
// are written for every item in the list. Setting only the "on" cases would leave the marks of an
// earlier opening in place.
void ApplyMenuStates(HMENU menu, const std::vector<vek::MenuItemState>& states) {
  for (const vek::MenuItemState& item : states) {
    EnableMenuItem(menu, static_cast<UINT>(item.command),
                   MF_BYCOMMAND | (item.enabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(menu, static_cast<UINT>(item.command),
                  MF_BYCOMMAND | (item.checked ? MF_CHECKED : MF_UNCHECKED));
  }
}

// Callback for FirstAcceptedTimer, which is why the window arrives as a void pointer. With no
// timer procedure given, the ticks reach the window as WM_TIMER and end up in OnTimer.
bool AcceptTimer(unsigned id, void* window) {
  return SetTimer(static_cast<HWND>(window), id, vek::AUTOSCROLL_INTERVAL_MS, nullptr) != 0;
}

}  // namespace

// Defined here because ToolTipWnd is a complete type in this file; deleting it through a mere
// forward declaration would not run its destructor properly.
void WaveNav::ReadoutDeleter::operator()(ToolTipWnd* tip) const { delete tip; }

// ---- Geometry under the pointer ---------------------------------------------------

vek::ViewLayout WaveNav::MouseLayout() const {
  return vek::ViewLayout{ToRect(clientRect),        ToRect(plotRect),
                         viewNumber,                timeAxis != 0,
                         amplitudeAxis != 0,        collapsed != 0,
                         ToRect(TimeAxisLabelArea()), ToRect(AmplitudeAxisArea())};
}

int64_t WaveNav::FrameUnder(int x) const { return vek::FrameAtX(CurrentView(), x); }

// Returns the index of the visible button under the point, or -1. PtInRect leaves out the right
// and bottom edges, so a button spanning 10 to 30 is hit at 29 but not at 30.
int WaveNav::HeaderButtonAt(POINT p) const {
  for (int i = 0; i < 3; ++i)
    if (buttons[i].visible && PtInRect(&buttons[i].rect, p)) return i;
  return -1;
}

bool WaveNav::InPlotArea(POINT p) const { return vek::InRect(ToRect(plotRect), p.x, p.y); }

// ---- Left button ----------------------------------------------------------------------

void WaveNav::OnLButtonDown(UINT, POINT p) {
  if (GetFocus() != hwnd_) {
    SetFocus(hwnd_);
    vek::Trace("SetFocus WaveNav [%d]\n", viewNumber);
  }
  vek::Trace("MouseDown WaveNAv [%d]\n", viewNumber);
  if (loaded) {
    const int button = HeaderButtonAt(p);
    if (button >= 0)
      PressHeaderButton(button);
    else if (InPlotArea(p) && !collapsed)
      StartPanDrag(p);
    else if (vek::InMarkerPressArea(MouseLayout(), p.x, p.y))
      StartMarkerPress(p);
  }
  HideReadout();
}

// The mouse is captured so that the release arrives even when the pointer has left the button or
// the window; ReleaseHeaderButton relies on pressedButton being a valid index whenever
// buttonCaptured is set.
void WaveNav::PressHeaderButton(int index) {
  buttons[index].state |= kButtonPressed;
  pressedButton = index;
  mouse.buttonCaptured = true;
  SetCapture(hwnd_);
  DrawButtons(true, !playing, index == vek::kMaximizeButton);
}

void WaveNav::StartPanDrag(POINT p) {
  mouse.panDrag = true;
  // Stays false until the first PanDragTo. EndPanDrag uses it to tell a plain click, which sets
  // the cursor, from a finished pan.
  mouse.panMoved = false;
  mouse.lastPan = p;
  BeginDrag();
  SetCapture(hwnd_);
}

// Either grabs the existing cursor marker or starts a click that will place the cursor; exactly
// one of the two flags ends up set. The grab distance is strict: with the cursor at column 200 and
// a grab of 5, columns 196 to 204 would take hold of it and 205 would not.
void WaveNav::StartMarkerPress(POINT p) {
  const int cursorX = vek::ColumnOfFrame(CurrentView(), source.cursor);
  const bool onCursor = std::abs(p.x - cursorX) < vek::kCursorGrab &&
                        vek::InCursorMarkerZone(MouseLayout(), p.y);
  mouse.cursorDrag = onCursor;
  mouse.markerPress = !onCursor;
  mouse.markerPressPoint = p;
  BeginDrag();
  SetCapture(hwnd_);
}

void WaveNav::OnLButtonUp(UINT, POINT p) {
  vek::Trace("MouseUp WaveNav [%d]\n", viewNumber);
  if (!loaded) return;
  if (mouse.buttonCaptured) {
    ReleaseHeaderButton(p);
    return;
  }
  if (mouse.panDrag) {
    EndPanDrag(p);
    return;
  }
  if (mouse.markerPress) {
    mouse.markerPress = false;
    ReleaseCapture();
    // The cursor is placed only if the pointer is still close to the press point. A larger
    // movement seen by OnMouseMove has already cleared markerPress, so such a release does not get
    // here at all.
    if (vek::StillAClick(ToMouse(mouse.markerPressPoint), ToMouse(p)))
      SendToParent(vek::WV_SETCURSOR, static_cast<WPARAM>(FrameUnder(p.x)), 0);
    return;
  }
  if (mouse.cursorDrag) {
    mouse.cursorDrag = false;
    ReleaseCapture();
    // DragCursorTo ignores positions outside the plot, but the release is pulled to the nearest
    // edge instead, so the drag always ends on a column of the plot. With a plot from 40 to 640, a
    // release at 700 counts as 640.
    const int x = std::max<int>(plotRect.left, std::min<int>(p.x, plotRect.right));
    SendToParent(vek::WV_SETCURSOR, static_cast<WPARAM>(FrameUnder(x)), 0);
  }
}

void WaveNav::ReleaseHeaderButton(POINT p) {
  // Copied first because pressedButton is reset before the index is used for the redraw, the hit
  // test and the message.
  const int index = pressedButton;
  mouse.buttonCaptured = false;
  pressedButton = -1;
  ReleaseCapture();
  buttons[index].state &= ~kButtonPressed;
  DrawButtons(true, !playing, index == vek::kMaximizeButton);
  // Sliding off the button before letting go cancels the action; the button has already been
  // redrawn as released.
  if (HeaderButtonAt(p) != index) return;
  // The maximize button sends its current role, 1 when it shows the minimize state and 0
  // otherwise; the other buttons send the view number. The button index itself goes in the second
  // parameter.
  const WPARAM w = index == vek::kMaximizeButton
                       ? ((buttons[index].state & kButtonMinimize) ? 1 : 0)
                       : static_cast<WPARAM>(viewNumber);
  // The last thing this handler does: the dialog may close this view.
  SendToParent(vek::WV_CHANNELACTION, w, index);
}

void WaveNav::EndPanDrag(POINT p) {
  // Saved before the flags are cleared, since it selects between closing the pan with WV_PANEND
  // and treating the gesture as a click that moves the cursor.
  const bool moved = mouse.panMoved;
  mouse.panDrag = false;
  mouse.panMoved = false;
  // The button may be released while the pointer is still past the window edge, when the timer is
  // running; left alive, it would go on scrolling after the drag.
  if (autoScrollTimer) StopAutoScroll(false);
  ReleaseCapture();
  if (moved) {
    SendToParent(vek::WV_PANEND, 0, 0);
    return;
  }
  vek::Trace("MoveCursor WaveNav [%d]\n", viewNumber);
  SendToParent(vek::WV_SETCURSOR, static_cast<WPARAM>(FrameUnder(p.x)), 0);
}

// Selects the range of frames now in view. Header buttons are excluded so that two quick clicks on
// one do not also change the selection.
void WaveNav::OnLButtonDblClk(UINT, POINT p) {
  if (!loaded || HeaderButtonAt(p) >= 0) return;
  SendToParent(vek::WV_SETSELECTION, static_cast<WPARAM>(source.viewStart),
               static_cast<LPARAM>(source.viewEnd));
}

// ---- Mouse move -------------------------------------------------------------------------

void WaveNav::OnMouseMove(UINT, POINT p) {
  if (mouse.buttonCaptured) return;
  if (mouse.panDrag) {
    PanDragTo(p);
    return;
  }
  if (mouse.workAreaPress) {
    DragSelectionTo(p);
    return;
  }
  if (mouse.markerPress) {
    // Moving too far turns the press into nothing: the flag and the capture are dropped here, and
    // the later button-up finds no gesture to finish.
    if (!vek::StillAClick(ToMouse(mouse.markerPressPoint), ToMouse(p))) {
      mouse.markerPress = false;
      ReleaseCapture();
    }
    return;
  }
  if (mouse.cursorDrag) {
    DragCursorTo(p);
    return;
  }
  if (mouse.resizeEdge != vek::ResizeEdge::kNone) {
    ResizeSelectionTo(p);
    return;
  }
  if (!loaded) {
    HideReadout();
    return;
  }
  if (HoverOverSelectionEdge(p)) return;
  if (mouse.axisPress) {
    if (mouse.axisPending && vek::AxisPressBecomesBand(ToMouse(mouse.axisPressPoint), ToMouse(p))) {
      // The band starts with zero size at the press point, not at the current pointer: a press at
      // x 120 gives 120 and 120, and the drag step just below then moves a corner away from it.
      mouse.bandX = {mouse.axisPressPoint.x, mouse.axisPressPoint.x};
      mouse.bandY = {mouse.axisPressPoint.y, mouse.axisPressPoint.y};
      mouse.axisPending = false;
    }
    if (mouse.axisPending) return;
    if (mouse.timeBand) DragTimeBand(p);
    if (mouse.amplitudeBand) DragAmplitudeBand(p);
    return;
  }
  UpdateReadout(p);
}

void WaveNav::PanDragTo(POINT p) {
  const double started = vek::MicrosecondsNow();
  mouse.panMoved = true;
  const RECT client = Window::ClientRect();
  // Capture keeps moves coming from beyond the window. At or past either side edge the timer takes
  // over the scrolling, because a pointer held still out there produces no further moves. One
  // timer is enough, so a running one is not started again.
  if (p.x <= client.left || p.x >= client.right) {
    if (!autoScrollTimer && loaded) StartAutoScroll();
    return;
  }
  if (autoScrollTimer) StopAutoScroll(true);
  const int dx = p.x - mouse.lastPan.x;
  const int dy = p.y - mouse.lastPan.y;
  // verticalPixelShift and scrolling are set for the duration of MoveX and cleared afterwards;
  // AutoScrollTick brackets its own call with scrolling in the same way. An early return added
  // between the two would leave the view marked as scrolling.
  verticalPixelShift = dy;
  scrolling = 1;
  double shift = vek::AmplitudeShiftForRows(CurrentView(), dy);
  source.amplitudeTop += shift;
  source.amplitudeBottom += shift;
  // The content follows the hand, so the view moves against the drag: from x 200 to 210, dx is 10
  // and MoveX gets -10. The message carries dx itself and this view's number along with the
  // amplitude shift.
  if (MoveX(-dx, dy != 0, false)) {
    SendToParent(vek::WV_PAN, vek::PanWParam(dx, viewNumber), AddressOf(&shift));
    mouse.lastPan = p;
  }
  scrolling = 0;
  verticalPixelShift = 0;
  vek::Trace("WaveNav [%d] OnMouseMove: %g\n\n", viewNumber, vek::MicrosecondsNow() - started);
}

void WaveNav::DragSelectionTo(POINT p) {
  // Windows can send a move message without any movement. Ignoring it keeps workAreaPending set,
  // so a plain right click still opens the menu.
  if (SamePoint(p, mouse.workAreaPressPoint)) return;
  HideReadout();
  // No selection is dragged during playback. The press stays pending, so releasing inside the plot
  // opens the menu.
  if (playing) return;
  // The frames are ordered by column, so dragging leftwards works too: a press at 300 dragged to
  // 250 starts the selection at the frame under 250.
  const int64_t first = FrameUnder(std::min(p.x, mouse.workAreaPressPoint.x));
  const int64_t last = FrameUnder(std::max(p.x, mouse.workAreaPressPoint.x));
  // Only the first real step moves the cursor to the start of the new selection. Clearing the flag
  // also tells OnRButtonUp to finish a selection instead of opening the menu.
  if (mouse.workAreaPending) {
    mouse.workAreaPending = false;
    SendToParent(vek::WV_SETCURSOR, static_cast<WPARAM>(first), 0);
  }
  SendToParent(vek::WV_DRAGSELECTION, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
}

void WaveNav::DragCursorTo(POINT p) {
  if (p.x < plotRect.left || p.x > plotRect.right) return;
  SendToParent(vek::WV_DRAGCURSOR, static_cast<WPARAM>(FrameUnder(p.x)), 1);
}

void WaveNav::ResizeSelectionTo(POINT p) {
  if (p.x < plotRect.left || p.x > plotRect.right) return;
  const vek::ViewState view = CurrentView();
  const int cursorX = vek::ColumnOfFrame(view, source.cursor);
  const int endX = vek::ColumnOfFrame(view, source.selectionEnd);
  // Runs once, on the first step after a press that had both edges in reach; from then on the
  // direction is settled and resizeBothEdges stays false for the rest of the drag.
  if (mouse.resizeBothEdges) {
    mouse.resizeEdge = p.x < cursorX ? vek::ResizeEdge::kEnd : vek::ResizeEdge::kStart;
    mouse.resizeBothEdges = false;
  }
  vek::ViewMessage message;
  // The returned edge is stored back, so the step itself can change which edge is held for the
  // next move. The same call fills in the message to send.
  mouse.resizeEdge = vek::EdgeResizeStep(mouse.resizeEdge, p.x, FrameUnder(p.x), cursorX, endX,
                                         source.cursor, source.selectionEnd, &message);
  SendToParent(message.message, message.w, message.l);
}

// Returns true when the pointer is over an edge, and the caller then stops. The cursor marks one
// edge and selectionEnd the other; when they are equal there is no selection and so no edge to
// offer.
bool WaveNav::HoverOverSelectionEdge(POINT p) {
  bool nearEdge = false;
  if (!collapsed && source.cursor != source.selectionEnd && InPlotArea(p)) {
    const vek::ViewState view = CurrentView();
    nearEdge = std::abs(p.x - vek::ColumnOfFrame(view, source.cursor)) <= vek::kEdgeHover ||
           std::abs(p.x - vek::ColumnOfFrame(view, source.selectionEnd)) <= vek::kEdgeHover;
  }
  if (nearEdge) {
    HideReadout();
    ShowCursorShape(resizeCursor);
    return true;
  }
  // Only the resize shape is undone here. A cross belongs to the readout and is left to
  // HideReadout.
  if (shownCursor == resizeCursor) ShowCursorShape(arrowCursor);
  return false;
}

// ---- Zoom bands on the axes ---------------------------------------------------------------

void WaveNav::DragTimeBand(POINT p) {
  vek::MoveBandCorner(mouse.bandX, p.x, mouse.axisPressPoint.x, plotRect.left, plotRect.right);
  SetTimeBand(true, std::min(mouse.bandX.low, mouse.bandX.high),
              std::max(mouse.bandX.low, mouse.bandX.high));
  QuickRepaint(false);
  CopyToScreen(TimeAxisLabelArea());
}

void WaveNav::DragAmplitudeBand(POINT p) {
  vek::MoveBandCorner(mouse.bandY, p.y, mouse.axisPressPoint.y, plotRect.top, plotRect.bottom);
  const vek::ViewState view = CurrentView();
  // Rows grow downwards while amplitudes grow upwards, so the high row gives the lower amplitude.
  // The swap keeps lower <= upper if the corners or the scale run the other way.
  double lower = vek::AmplitudeAtY(view, mouse.bandY.high);
  double upper = vek::AmplitudeAtY(view, mouse.bandY.low);
  if (lower > upper) std::swap(lower, upper);
  mouse.amplitudeBandValues[0] = lower;
  mouse.amplitudeBandValues[1] = upper;
  SendToParent(vek::WV_AMPLITUDEBAND, reinterpret_cast<WPARAM>(&lower), AddressOf(&upper));
}

// Reports the corners only while a time band is really being dragged. On false the two outputs are
// left untouched, so the caller must test the result before using them.
bool WaveNav::TimeBandCorners(int* left, int* right) const {
  if (!mouse.axisPress || !mouse.timeBand || mouse.axisPending) return false;
  *left = mouse.bandX.low;
  *right = mouse.bandX.high;
  return true;
}

void WaveNav::EndAxisPress(POINT p) {
  // The flags are copied and then all cleared before anything else happens, so the axis gesture is
  // already over when the menu opens or the dialog receives a zoom message.
  const bool pending = mouse.axisPending;
  const bool timeBand = mouse.timeBand;
  const bool amplitudeBand = mouse.amplitudeBand;
  mouse.axisPress = mouse.axisPending = mouse.timeBand = mouse.amplitudeBand = false;
  ReleaseCapture();
  const vek::ViewLayout layout = MouseLayout();
  // The press never grew into a band, so it was a click. The menu is chosen by where the button is
  // released; outside both axis areas nothing opens.
  if (pending) {
    if (timeAxis && vek::InRect(layout.timeLabels, p.x, p.y))
      OpenMenu(vek::kTimeAxisMenu, p);
    else if (vek::InRect(layout.amplitudeArea, p.x, p.y))
      OpenMenu(vek::kAmplitudeAxisMenu, p);
    return;
  }
  if (timeBand) {
    int64_t first = FrameUnder(mouse.bandX.low);
    int64_t last = FrameUnder(mouse.bandX.high);
    // The corners may come in either order, but the zoom needs an ascending range: 900 and 400
    // become 400 and 900.
    if (first > last) std::swap(first, last);
    mouse.timeBandFrames[0] = static_cast<int>(first);
    mouse.timeBandFrames[1] = static_cast<int>(last);
    // The band is this view's own: it goes before the zoom redraws.
    SetTimeBand(false, 0, 0);
    QuickRepaint(false);
    CopyToScreen(TimeAxisLabelArea());
    SendToParent(vek::WV_ZOOMFRAMES, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
    return;
  }
  // A press that began outside both axis areas, or beside the amplitude axis of a collapsed view,
  // has neither band flag and ends here without effect.
  if (!amplitudeBand) return;
  const vek::ViewState view = CurrentView();
  double lower = vek::AmplitudeAtY(view, mouse.bandY.high);
  double upper = vek::AmplitudeAtY(view, mouse.bandY.low);
  if (lower > upper) std::swap(lower, upper);
  if (mouse.bandY.high - mouse.bandY.low < vek::kMinimumAmplitudeBand) {
    // Every view shows the band: an empty one clears it in all of them.
    SendToParent(vek::WV_AMPLITUDEBAND, reinterpret_cast<WPARAM>(&upper), AddressOf(&upper));
    bands.amplitudeUpperY = bands.amplitudeLowerY = 0;
    QuickRepaint(true);
    return;
  }
  bands.amplitudeUpperY = bands.amplitudeLowerY = 0;
  SendToParent(vek::WV_ZOOMAMPLITUDES, reinterpret_cast<WPARAM>(&lower), AddressOf(&upper));
}

// ---- Right button -------------------------------------------------------------------------

void WaveNav::OnRButtonDown(UINT, POINT p) {
  HideReadout();
  if (!loaded) return;
  if (InPlotArea(p) && !collapsed) {
    const vek::ViewState view = CurrentView();
    const bool nearStart =
        std::abs(p.x - vek::ColumnOfFrame(view, source.cursor)) <= vek::kEdgeGrab;
    const bool nearEnd =
        std::abs(p.x - vek::ColumnOfFrame(view, source.selectionEnd)) <= vek::kEdgeGrab;
    // Away from both edges the press starts a new selection or, if the pointer does not move, the
    // work area menu. When the selection is empty both edges share one column, so a press close to
    // the cursor takes the resize path below with both edges in reach.
    if (!nearStart && !nearEnd) {
      mouse.workAreaPress = true;
      mouse.workAreaPending = true;
      mouse.workAreaPressPoint = p;
      BeginDrag();
      SetCapture(hwnd_);
      vek::Trace("RMouseDown in WorkArea [%d]\n", viewNumber);
      return;
    }
    ShowCursorShape(resizeCursor);
    // Both edges in reach (a narrow selection): the end edge drags to the
    // left, the start edge to the right, as the first step decides.
    mouse.resizeEdge = nearStart ? vek::ResizeEdge::kStart : vek::ResizeEdge::kEnd;
    mouse.resizeBothEdges = nearStart && nearEnd;
    mouse.workAreaPressPoint = p;
    BeginDrag();
    SetCapture(hwnd_);
    vek::Trace("Redim della selezione [%d]\n", viewNumber);
    return;
  }
  if (InPlotArea(p) || (!timeAxis && !amplitudeAxis)) return;
  const vek::ViewLayout layout = MouseLayout();
  // Set for any press outside the plot while an axis is shown, even one that hits neither axis
  // area; the two flags below decide whether a band can follow. The time axis wins where the areas
  // overlap.
  mouse.axisPress = true;
  mouse.axisPending = true;
  mouse.axisPressPoint = p;
  mouse.timeBand = timeAxis && vek::InRect(layout.timeLabels, p.x, p.y);
  mouse.amplitudeBand = !mouse.timeBand && !collapsed && vek::InRect(layout.amplitudeArea, p.x, p.y);
  SetCapture(hwnd_);
}

void WaveNav::OnRButtonUp(UINT, POINT p) {
  if (!loaded) return;
  if (mouse.workAreaPress) {
    const bool moved = !mouse.workAreaPending;
    mouse.workAreaPress = mouse.workAreaPending = false;
    ReleaseCapture();
    // The dialog has already received the range through WV_DRAGSELECTION during the moves, so this
    // message needs no frames and only marks the end.
    if (moved) {
      vek::Trace("RMouseUp new Selection [%d]\n", viewNumber);
      SendToParent(vek::WV_SELECTIONDONE, 0, 0);
      return;
    }
    vek::Trace("RMouseUp Menu [%d]\n", viewNumber);
    if (InPlotArea(p)) OpenMenu(vek::kWorkAreaMenu, p);
    return;
  }
  if (mouse.resizeEdge != vek::ResizeEdge::kNone) {
    mouse.resizeEdge = vek::ResizeEdge::kNone;
    mouse.resizeBothEdges = false;
    ReleaseCapture();
    ShowCursorShape(arrowCursor);
    SendToParent(vek::WV_SELECTIONDONE, 0, 0);
    return;
  }
  if (mouse.axisPress) EndAxisPress(p);
}

// ---- Wheel ------------------------------------------------------------------------------

BOOL WaveNav::OnMouseWheel(UINT, short delta, POINT screen) {
  if (!loaded) return static_cast<BOOL>(Default());
  POINT p = screen;
  // Wheel messages give the position in screen coordinates, unlike the button messages, while the
  // layout is in client coordinates.
  ScreenToClient(hwnd_, &p);
  const unsigned message = vek::WheelMessage(MouseLayout(), p.x, p.y, delta);
  // Zero means the wheel has no action at this spot, and the default handling gets the message.
  if (message == 0) return static_cast<BOOL>(Default());
  SendToParent(message, 0, 0);
  return 0;
}

// ---- Auto-scroll ------------------------------------------------------------------------

void WaveNav::StartAutoScroll() {
  // Zero means that no timer could be created. The drag goes on regardless, and the next move past
  // the edge tries again because autoScrollTimer is still zero.
  autoScrollTimer = vek::FirstAcceptedTimer(&AcceptTimer, hwnd_);
  if (autoScrollTimer)
    vek::Trace("[OnMove] Creazione del Timer per l'Auto-Scroll [%d]\n",
               static_cast<int>(autoScrollTimer));
  else
    vek::Trace("[OnMove] Creazione del Timer per l'Auto-Scroll Fallita\n");
}

// The parameter only selects the trace text; the timer is ended the same way in both cases.
void WaveNav::StopAutoScroll(bool fromMove) {
  KillTimer(hwnd_, autoScrollTimer);
  if (fromMove)
    vek::Trace("[OnMove]: Distruzione del Timer per l'Auto-Scroll [%d]\n",
               static_cast<int>(autoScrollTimer));
  else
    vek::Trace("[OnUp] Distruzione del Timer per l'Auto-Scroll [%d]\n",
               static_cast<int>(autoScrollTimer));
  // KillTimer does not remove a WM_TIMER already waiting in the queue. With the id at zero,
  // OnTimer hands such a late tick to the default handling instead of scrolling once more.
  autoScrollTimer = 0;
}

void WaveNav::OnTimer(UINT_PTR id) {
  if (id != autoScrollTimer || id == 0) {
    Default();
    return;
  }
  if (loaded) AutoScrollTick();
}

void WaveNav::AutoScrollTick() {
  // No position while another desktop has the input (a locked session):
  // the tick moves nothing.
  POINT p = {0, 0};
  // The position is asked for at each tick because the pointer may be resting outside the window,
  // where no move message would supply it.
  if (!GetCursorPos(&p)) return;
  ScreenToClient(hwnd_, &p);
  const RECT client = Window::ClientRect();
  const int delta = vek::AutoScrollDelta(p.x, client.left, client.right);
  scrolling = 1;
  verticalPixelShift = 0;
  // Same sign convention as PanDragTo: the view moves by -delta and the message carries delta. The
  // other views are told only if this one actually moved.
  if (MoveX(-delta, false, false)) {
    // The other views follow with no amplitude change: the address of a
    // zero, never a null pointer.
    double noShift = 0.0;
    SendToParent(vek::WV_PAN, vek::PanWParam(delta, viewNumber), AddressOf(&noShift));
    vek::Trace("Evento di Auto-Scroll (WM_TIMER) [delta : %d] - Moved\n", delta);
  } else {
    vek::Trace("Evento di Auto-Scroll (WM_TIMER) [delta : %d] - NoMoved\n", delta);
  }
  scrolling = 0;
}

// ---- Menus ------------------------------------------------------------------------------

HMENU WaveNav::WorkAreaPopup() const { return GetSubMenu(workAreaMenu.get(), 0); }
HMENU WaveNav::TimeAxisPopup() const { return GetSubMenu(timeAxisMenu.get(), 0); }
HMENU WaveNav::AmplitudeAxisPopup() const { return GetSubMenu(amplitudeAxisMenu.get(), 0); }

void WaveNav::PrepareWorkAreaMenu(POINT p) {
  vek::WorkAreaMenuContext context;
  context.playing = playing != 0;
  context.realTimeScroll = realTimeScroll != 0;
  // The auto-scan state is held by the dialog, so it is asked for at each opening.
  context.autoScan = SendToParent(vek::WV_QUERYAUTOSCAN, 0, 0) != 0;
  context.pointerInsideSelection = InPlotArea(p) && vek::PointerInsideSelection(CurrentView(), p.x);
  context.blackBackground = blackBackground != 0;
  ApplyMenuStates(WorkAreaPopup(), vek::WorkAreaMenuStates(context));
}

void WaveNav::PrepareTimeAxisMenu() {
  ApplyMenuStates(TimeAxisPopup(), vek::TimeAxisMenuStates(timeScale));
}

void WaveNav::PrepareAmplitudeAxisMenu() {
  ApplyMenuStates(AmplitudeAxisPopup(), vek::AmplitudeAxisMenuStates(amplitudeScale));
}

void WaveNav::OpenMenu(int kind, POINT client) {
  HMENU popup = nullptr;
  if (kind == vek::kWorkAreaMenu) {
    PrepareWorkAreaMenu(client);
    popup = WorkAreaPopup();
  } else if (kind == vek::kTimeAxisMenu) {
    PrepareTimeAxisMenu();
    popup = TimeAxisPopup();
  } else {
    PrepareAmplitudeAxisMenu();
    popup = AmplitudeAxisPopup();
  }
  if (!popup) return;
  // Set before the menu is tracked, because OnCommand uses it to interpret the command that the
  // choice sends to this window.
  whichMenu = kind;
  POINT screen = client;
  ClientToScreen(hwnd_, &screen);
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd_, nullptr);
}

void WaveNav::OnCommand(int id, int code, HWND control) {
  vek::CommandContext context;
  context.loaded = loaded != 0;
  context.cursor = source.cursor;
  context.selectionEnd = source.selectionEnd;
  context.viewStart = source.viewStart;
  context.viewEnd = source.viewEnd;
  context.lastFrame = GetLastFrame();
  context.realTimeScroll = realTimeScroll != 0;
  vek::ViewMessage message;
  // A false result means the command has no message for the dialog. The base class handler runs in
  // either case.
  if (vek::CommandMessage(id, whichMenu, context, &message))
    SendToParent(message.message, message.w, message.l);
  Window::OnCommand(id, code, control);
}

// ---- Cursor shapes and the readout -------------------------------------------------------

void WaveNav::ShowCursorShape(HCURSOR cursor) {
  shownCursor = cursor;
  SetCursor(cursor);
}

// Windows asks for the shape again as the mouse moves, and the default answer would put back the
// class cursor. Returning TRUE for the client area keeps the shape last chosen by ShowCursorShape.
BOOL WaveNav::OnSetCursor(HWND window, UINT hitTest, UINT message) {
  if (window == hwnd_ && hitTest == HTCLIENT && shownCursor) {
    SetCursor(shownCursor);
    return TRUE;
  }
  return Window::OnSetCursor(window, hitTest, message);
}

bool WaveNav::ReadoutShown() const { return readout && readout->IsShown(); }

void WaveNav::HideReadout() {
  if (readout) readout->Hide();
  // The cross is shown only together with the readout and goes with it; a resize shape is left
  // alone.
  if (shownCursor == crossCursor) ShowCursorShape(arrowCursor);
}

bool WaveNav::ReadSampleValue(int64_t frame, double* value) const {
  const vek::CurveSource data = vek::CurveSourceOf(source);
  std::vector<uint8_t> bytes;
  const vek::CurveRead read = vek::ReadRawFrames(data, frame, 1, bytes);
  // The read may come back empty or start at another frame. Either is refused, so a neighbour's
  // value is never shown under this frame's number.
  if (read.bytes == 0 || read.firstFrame != frame) return false;
  return vek::ReadFrameSample(bytes.data(), read.bytes, data.encoding, data.channelCount, 0,
                              data.channelIndex, value);
}

void WaveNav::UpdateReadout(POINT p) {
  const vek::ViewState view = CurrentView();
  const double ppf = vek::ViewPixelsPerFrame(view);
  const int half = vek::ReadoutHalfSize(ppf);
  const bool raw = vek::ChooseCurveMode(ppf, view.framesPerPeakEntry) == vek::CurveMode::kRaw;
  // Single samples can be pointed at only when the curve is drawn from raw frames at a zoom that
  // gives their marks a size; otherwise the readout is taken down.
  if (!InPlotArea(p) || !raw || half == 0 || !renderer.HasSamples()) {
    HideReadout();
    return;
  }
  const double ppu = vek::ViewPixelsPerUnit(view);
  const int64_t first = vek::ReadoutFirstCandidate(view, p.x);
  // Up to three neighbouring frames are tried, and the first whose square contains the pointer
  // wins. Frames out of view or unreadable are skipped without ending the search.
  for (int64_t n = first; n <= first + 2; ++n) {
    double value = 0.0;
    if (!vek::FrameInView(view, n) || !ReadSampleValue(n, &value)) continue;
    const int x = vek::ColumnOfFrame(view, n);
    const int y = vek::ValueToY(value, view.amplitudeBottom, view.plot.top, view.plot.bottom, ppu);
    vek::Trace("Rect [%d] Point(%d,%d): (%d,%d),(%d,%d) \n", static_cast<int>(n), static_cast<int>(p.x), static_cast<int>(p.y),
               x - half, y - half, x + half, y + half);
    // The square includes its border. With a half size of 4 and a sample at (100, 50), the pointer
    // at (104, 46) hits it and (105, 50) does not.
    if (std::abs(p.x - x) > half || std::abs(p.y - y) > half) continue;
    // The window is created at the first hit and then kept, since HideReadout only hides it.
    if (!readout) readout.reset(new ToolTipWnd(hwnd_));
    ShowCursorShape(crossCursor);
    char text[64];
    std::snprintf(text, sizeof text, "x:%d - y:%g", static_cast<int>(n), value);
    readout->Show(p.x, p.y, plotRect, text, kReadoutBackground, kReadoutText);
    readoutText = text;
    vek::Trace("Posizione X: Cur=%d \n", static_cast<int>(n));
    return;
  }
  HideReadout();
}
