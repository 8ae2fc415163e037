// The arithmetic of a waveform view's mouse, without windows: which frame
// and amplitude lie under the pointer, the hit tests of the marker strips,
// the drag thresholds, the auto-scroll step, the zoom bands, the edge
// resize of the selection, the wheel, the menu states and what each menu
// command sends to the dialog.
//
//   ViewState view = ViewStateOf(record, plot);
//   int64_t frame = FrameAtX(view, x);             // the frame drawn at column x
//   if (StillAClick(press, p)) ...                 // moved less than 8 pixels
//   int delta = AutoScrollDelta(x, 0, clientWidth);
//   ViewMessage m;
//   if (CommandMessage(command, whichMenu, context, &m)) Send(m.message, m.w, m.l);
//
// The mouse uses the transform the drawing uses (the fractional view start
// and its pixels per frame), so that a click on a drawn sample finds that
// sample; frames from the mouse are limited to 0 .. total length.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/auto_scroll.h"
#include "wave/view_state.h"
#include "wave/wave_geometry.h"

namespace vek {

// ---- Thresholds --------------------------------------------------------------------

constexpr int kClickSlop = 8;             // a press moved less than this stays a click
constexpr int kCursorGrab = 4;            // a marker press this near the cursor drags it
constexpr int kEdgeGrab = 4;              // a right press this near an edge resizes
constexpr int kEdgeHover = 5;             // hovering this near an edge shows the resize cursor
constexpr int kAxisDragStart = 3;         // an axis press moved more than this is a band
constexpr int kMinimumAmplitudeBand = 5;  // a lower band zooms nothing
constexpr int kMarkerStrip = 8;           // rows of the cursor marker strips

struct MousePoint {
  int x;
  int y;
};

// |dx| < kClickSlop and |dy| < kClickSlop.
bool StillAClick(MousePoint press, MousePoint now);
// |dx| > kAxisDragStart or |dy| > kAxisDragStart.
bool AxisPressBecomesBand(MousePoint press, MousePoint now);
// Inside r: left <= x < right, top <= y < bottom.
bool InRect(const Rect& r, int x, int y);

// ---- Transforms ---------------------------------------------------------------------

// The frame drawn at column x: the last frame whose column (the drawing's
// FrameToX) is at or left of x; limited to 0 .. total length.
int64_t FrameAtX(const ViewState& view, int x);
// The column the drawing gives a frame.
int ColumnOfFrame(const ViewState& view, int64_t frame);
// The amplitude at row y (the drawing's vertical transform reversed).
double AmplitudeAtY(const ViewState& view, int y);
// The amplitude shift that moves the curve by dy rows:
// (top - bottom) / (plot height - 1) x dy.
double AmplitudeShiftForRows(const ViewState& view, int dy);

// wParam of the pan message: (pixel shift << 16) | view number.
uintptr_t PanWParam(int pixelShift, int viewNumber);

// ---- Areas ---------------------------------------------------------------------------

struct ViewLayout {
  Rect client;
  Rect plot;
  int viewNumber;
  bool timeAxis;
  bool amplitudeAxis;
  bool collapsed;
  Rect timeLabels;      // meaningful only with the time axis
  Rect amplitudeArea;
};

// A left press that may set or drag the cursor: in view 0's top strip or
// below the time-axis label area, and between plot left and plot right.
bool InMarkerPressArea(const ViewLayout& layout, int x, int y);
// The rows where the cursor's marker can be grabbed.
bool InCursorMarkerZone(const ViewLayout& layout, int y);

// ---- Auto-scroll ----------------------------------------------------------------------

// The step per tick is AutoScrollDelta of toolkit/auto_scroll.h.

// The first identifier of TIMER_WAVE_AUTOSCROLL_FIRST .. LAST that `accept`
// takes, or 0 when none does.
using TimerAccept = bool (*)(unsigned id, void* context);
unsigned FirstAcceptedTimer(TimerAccept accept, void* context);

// ---- Zoom bands ------------------------------------------------------------------------

// The two corners of a band along one axis: `low` is the left (or upper)
// corner, `high` the right (or lower) one.
struct BandCorners {
  int low;
  int high;
};

// A pointer before the low corner, or at or before the press, moves the low
// corner (at least `first`); otherwise the high corner (at most `last`).
void MoveBandCorner(BandCorners& band, int pointer, int press, int first, int last);

// ---- Selection edges --------------------------------------------------------------------

enum class ResizeEdge { kNone, kStart, kEnd };

struct ViewMessage {
  unsigned message = 0;
  uintptr_t w = 0;
  intptr_t l = 0;
};

// One step of an edge drag at column x over frame `frame`: the message to
// send and the edge being dragged afterwards (the roles swap when the
// dragged edge crosses the other one).
ResizeEdge EdgeResizeStep(ResizeEdge edge, int x, int64_t frame, int cursorX, int selectionEndX,
                          int64_t cursor, int64_t selectionEnd, ViewMessage* out);

// ---- Wheel -----------------------------------------------------------------------------

// The zoom message of a wheel turn at (x, y), or 0.
unsigned WheelMessage(const ViewLayout& layout, int x, int y, int delta);

// ---- Menus -----------------------------------------------------------------------------

enum MenuKind { kNoMenu = 0, kTimeAxisMenu = 1, kAmplitudeAxisMenu = 2, kWorkAreaMenu = 3 };

struct MenuItemState {
  int command;
  bool enabled;
  bool checked;
};

struct WorkAreaMenuContext {
  bool playing;
  bool realTimeScroll;
  bool autoScan;
  bool pointerInsideSelection;  // strictly between the selection's columns
  bool blackBackground;
};

std::vector<MenuItemState> WorkAreaMenuStates(const WorkAreaMenuContext& context);
// The ticks of the time-axis menu's scales for time scale 0, 1, 2.
std::vector<MenuItemState> TimeAxisMenuStates(int timeScale);
// The ticks of "Linear" and the four dB references for amplitude scale 0 .. 4.
std::vector<MenuItemState> AmplitudeAxisMenuStates(int amplitudeScale);

// True when the pointer column lies strictly between the columns of the
// selection's start and end, inside the plot.
bool PointerInsideSelection(const ViewState& view, int x);

struct CommandContext {
  bool loaded;
  int64_t cursor;
  int64_t selectionEnd;
  int64_t viewStart;
  int64_t viewEnd;
  int64_t lastFrame;
  bool realTimeScroll;
};

// The message a menu command sends, when the menu that holds it was the one
// opened last (and, for the work area, a source is attached).
bool CommandMessage(int command, int whichMenu, const CommandContext& context, ViewMessage* out);

// ---- Readout ----------------------------------------------------------------------------

// Half-size of a sample's marker box at this many pixels per frame; 0 when
// no readout is shown (fewer than 3 pixels per frame).
int ReadoutHalfSize(double pixelsPerFrame);
// The first of the three frames whose markers lie near column x.
int64_t ReadoutFirstCandidate(const ViewState& view, int x);
// A frame the view shows (between its fractional bounds).
bool FrameInView(const ViewState& view, int64_t frame);

}  // namespace vek
