/*
 * Implements one waveform view as a child window that draws a single source record into off-screen
 * images and copies the result to the screen. Creation builds pens, images, clip regions and
 * buttons in a fixed order, and teardown undoes it after the window is destroyed. Range operations
 * validate against the view's own copy of the record, store the new values and then reach MoveX
 * through Redraw, while cursor changes go through the lighter QuickRepaint. Both `dirty` and a
 * zero `bufferWidth` are shared signals that the next MoveX has work to do. Painting computes
 * nothing while a source is loaded: it copies the working image.
 */
#include "wave/wave_nav.h"

#include <cmath>

#include "resources/messages.h"
#include "resources/resource.h"
#include "toolkit/module.h"
#include "toolkit/paint.h"
#include "toolkit/trace.h"

namespace {

// These four colours are the same on either background; the functions below give a pair for the
// colours that have to change with it.
constexpr COLORREF kFrameColour = RGB(120, 120, 120);
constexpr COLORREF kAxisColour = RGB(110, 110, 110);
constexpr COLORREF kCursorColour = RGB(180, 180, 0);
constexpr COLORREF kTriangleFill = RGB(250, 250, 0);

COLORREF CurveFillColour(bool black) { return black ? RGB(80, 120, 250) : RGB(40, 80, 210); }
COLORREF CurveOutlineColour(bool black) { return black ? RGB(20, 180, 250) : RGB(10, 60, 110); }
COLORREF GridColour(bool black) { return black ? RGB(60, 60, 60) : RGB(220, 220, 220); }
COLORREF TextColour(bool black) { return black ? RGB(255, 255, 255) : RGB(0, 0, 0); }

// The vek geometry functions work on their own rectangle type, so LayoutButtons and the area
// queries convert on the way in and back out.
vek::Rect ToRect(const RECT& r) { return vek::Rect{r.left, r.top, r.right, r.bottom}; }
RECT ToRECT(const vek::Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

using tk::FillSolid;
using tk::FrameSolid;
using tk::Height;
using tk::Width;

// The size is passed on in tenths of a point, so 7 points goes in as 70.
int PointHeight(int points) { return tk::ViewFontHeight(points * 10); }

// Escapement counts tenths of a degree and is passed as the orientation too, so that the glyphs
// turn together with their baseline.
HFONT MakeFont(int height, int escapement, DWORD charset, const char* face) {
  return CreateFontA(height, 0, escapement, escapement, FW_NORMAL, FALSE, FALSE, FALSE, charset,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face);
}

}  // namespace

WaveNav::WaveNav(HWND parent, int windowLeft, int windowTop, int windowRight, int windowBottom,
                 int plotLeft, int plotTop, int plotRight, int plotBottom, int number,
                 uint8_t hasTimeAxis, uint8_t hasAmplitudeAxis, uint8_t black)
    : parentWindow(parent),
      windowRect{windowLeft, windowTop, windowRight, windowBottom},
      plotRect{plotLeft, plotTop, plotRight, plotBottom},
      viewNumber(number),
      timeAxis(hasTimeAxis),
      amplitudeAxis(hasAmplitudeAxis),
      blackBackground(black),
      backgroundColour(black ? RGB(0, 0, 0) : RGB(255, 255, 255)) {
  // A button's id equals its index in the array, and LayoutButtons hands that id to the geometry
  // functions.
  for (int i = 0; i < 3; ++i) buttons[i].id = i;
  buttons[vek::kCollapseButton].state = kButtonExpanded;
  buttons[vek::kMaximizeButton].state = kButtonMinimize;
  // Creating the window comes last because it runs OnCreate, which already reads plotRect,
  // viewNumber and blackBackground. Fields needed there must be set above this call.
  CreateChild(parent, vek::CHILD_ID_WAVE_BASE + number,
              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, windowRect);
}

WaveNav::~WaveNav() {
  // The window goes first, while this object still handles its messages.
  Destroy();
  DetachSource();
  // The drawing objects can go only now: painting needs them for as long as the window exists.
  ReleaseResources();
}

// ---- Window creation ------------------------------------------------------------

int WaveNav::OnCreate(CREATESTRUCTA*) {
  // The order matters. The images take their size from clientRect and have the font, brush and pen
  // selected into them, so those must exist first; the clip regions must exist before one is
  // selected. Returning 0 lets window creation go on, where -1 would cancel it.
  clientRect = Window::ClientRect();
  CreateDrawingObjects();
  CreateImages();
  CreateClipRegions();
  SelectWholeClip();
  LayoutButtons();
  LoadMenusAndCursors();
  return 0;
}

void WaveNav::OnDestroy() {
  // The timer belongs to the window, so it is stopped while the handle is still valid. Zeroing the
  // id keeps it from being killed twice.
  if (autoScrollTimer) KillTimer(hwnd_, autoScrollTimer);
  autoScrollTimer = 0;
  Default();
}

void WaveNav::CreateDrawingObjects() {
  // Only the curve pen and brush and the grid pen depend on the background; SetBackground replaces
  // just these three, so another background-dependent object has to be added there as well.
  const bool black = blackBackground != 0;
  curvePen.Reset(CreatePen(PS_SOLID, 1, CurveOutlineColour(black)));
  gridPen.Reset(CreatePen(PS_SOLID, 1, GridColour(black)));
  axisPen.Reset(CreatePen(PS_SOLID, 1, kAxisColour));
  timeAxisPen.Reset(CreatePen(PS_SOLID, 1, kAxisColour));
  // GDI honours the dotted style only for pens one unit wide, so a wider pen would come out solid.
  cursorPen.Reset(CreatePen(PS_DOT, 1, kCursorColour));
  trianglePen.Reset(CreatePen(PS_SOLID, 1, kCursorColour));
  curveBrush.Reset(CreateSolidBrush(CurveFillColour(black)));
  triangleBrush.Reset(CreateSolidBrush(kTriangleFill));
  labelFont.Reset(MakeFont(PointHeight(7), 0, ANSI_CHARSET, "Arial"));
  // An escapement of 900 is 90 degrees counterclockwise, which makes these labels read from bottom
  // to top.
  amplitudeLabelFont.Reset(MakeFont(10, 900, ANSI_CHARSET, "Arial"));
  // Marlett is a symbol font whose characters are window-button glyphs, hence the symbol character
  // set.
  symbolFont.Reset(MakeFont(PointHeight(8), 0, SYMBOL_CHARSET, "Marlett"));
}

// Makes three images of the full client size. The working image is the one drawn on and copied to
// the screen, the saved image holds a drawing that SetPosition can restore under a moving play
// cursor, and the tint image is a plain fill of the selection tint colour.
void WaveNav::CreateImages() {
  tk::ClientDC screen(hwnd_);
  const int w = Width(clientRect);
  const int h = Height(clientRect);
  workImage.Create(screen.get(), w, h);
  tintImage.Create(screen.get(), w, h);
  savedImage.Create(screen.get(), w, h);
  HDC dc = workImage.dc();
  // SelectObject returns the object that was selected before. The three originals are kept so that
  // ReleaseImages can put them back.
  originalFont = SelectObject(dc, labelFont.get());
  originalBrush = SelectObject(dc, curveBrush.get());
  originalPen = SelectObject(dc, curvePen.get());
  // Transparent mode keeps text from painting a box behind itself and leaves the gaps of the
  // dotted pen unfilled.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, TextColour(blackBackground != 0));
  FillFreshImages();
}

void WaveNav::FillFreshImages() {
  // A new image holds none of the overlay drawn on the old one, so the record of it must not be
  // relied on.
  drawnOverlay.valid = false;
  FillSolid(tintImage.dc(), clientRect, selectionTintColour);
  FillSolid(workImage.dc(), clientRect, backgroundColour);
  FrameSolid(workImage.dc(), clientRect, kFrameColour);
}

void WaveNav::CreateClipRegions() {
  // Selecting a clip region gives the device context a copy, so replacing these regions does not
  // change a clip already in force; SelectWholeClip has to follow.
  clientClip.Reset(CreateRectRgnIndirect(&clientRect));
  plotClip.Reset(CreateRectRgnIndirect(&plotRect));
}

void WaveNav::LayoutButtons() {
  // Position follows the two rectangles and visibility follows the view number, so this runs again
  // whenever either changes. The button states are left as they are.
  for (HeaderButton& b : buttons) {
    b.rect = ToRECT(vek::HeaderButtonRect(b.id, ToRect(clientRect), ToRect(plotRect)));
    b.visible = vek::HeaderButtonVisible(b.id, viewNumber) ? 1 : 0;
  }
}

void WaveNav::LoadMenusAndCursors() {
  // Predefined system cursors are shared and must not be destroyed, which is why ReleaseResources
  // frees the menus but not these.
  arrowCursor = LoadCursor(nullptr, IDC_ARROW);
  resizeCursor = LoadCursor(nullptr, IDC_SIZEWE);
  crossCursor = LoadCursor(nullptr, IDC_CROSS);
  const HINSTANCE module = tk::ModuleInstance();
  timeAxisMenu.reset(LoadMenuA(module, MAKEINTRESOURCEA(IDR_MENU_WAVE_TIME_AXIS)));
  amplitudeAxisMenu.reset(LoadMenuA(module, MAKEINTRESOURCEA(IDR_MENU_WAVE_AMP_AXIS)));
  workAreaMenu.reset(LoadMenuA(module, MAKEINTRESOURCEA(IDR_MENU_WAVE_AREA)));
}

void WaveNav::ReleaseImages() {
  // Our pens, brush and font go back out of the working image first, so
  // that they can be deleted later.
  if (HDC dc = workImage.dc()) {
    // SetGeometry comes through here too. The pens, brush and font outlive the images then, and
    // CreateImages selects them into the new one.
    if (originalFont) SelectObject(dc, originalFont);
    if (originalBrush) SelectObject(dc, originalBrush);
    if (originalPen) SelectObject(dc, originalPen);
    SelectClipRgn(dc, nullptr);
  }
  // Clearing these makes a second call harmless, as nothing stale can be selected again.
  originalFont = originalBrush = originalPen = nullptr;
  drawnOverlay.valid = false;
  workImage.Release();
  tintImage.Release();
  savedImage.Release();
}

void WaveNav::ReleaseResources() {
  // GDI does not delete a pen or brush that is still selected into a device context, so the images
  // let go of them first.
  ReleaseImages();
  clientClip.Reset();
  plotClip.Reset();
  curvePen.Reset();
  gridPen.Reset();
  axisPen.Reset();
  timeAxisPen.Reset();
  cursorPen.Reset();
  trianglePen.Reset();
  curveBrush.Reset();
  triangleBrush.Reset();
  labelFont.Reset();
  amplitudeLabelFont.Reset();
  symbolFont.Reset();
  timeAxisMenu.reset();
  amplitudeAxisMenu.reset();
  workAreaMenu.reset();
}

// ---- Source ----------------------------------------------------------------------

int WaveNav::AttachSource(const vek::SourceFile* record) {
  // The old source goes before the new record is examined, so a refused record leaves the view
  // with nothing attached.
  if (loaded) DetachSource();
  if (!record || !record->audioStream || record->channelCount <= 0) return 0;
  // A wave record needs a data start of at least 1, other types at least 0. A start of 0 is thus
  // refused for a wave and accepted elsewhere, and data whose end equals its start is refused for
  // both.
  const int lowestStart = record->type == vek::kTypeWave ? 1 : 0;
  if (record->dataStart < lowestStart || record->dataEnd <= record->dataStart) return 0;
  // The view works on its own copy of the record, so later range and cursor changes here do not
  // alter the caller's fields.
  source = *record;
  FreeDrawingBuffers();
  loaded = 1;
  // MoveX is asked to pan by 0 without force, so this flag is what makes it draw the first image.
  dirty = 1;
  MoveX(0, false, true);
  return 1;
}

void WaveNav::DetachSource() {
  // Nothing is redrawn here. With `loaded` at 0 the next OnPaint shows empty axes instead of the
  // old curve.
  FreeDrawingBuffers();
  source = vek::SourceFile{};
  loaded = 0;
  channelMaximum = 0.0;
  channelMinimum = 0.0;
  drawnMaximum = 0.0;
  drawnMinimum = 0.0;
}

const vek::SourceFile* WaveNav::GetSource() const {
  // This is stricter than `loaded`: either form of peak data will do, but one must be there. The
  // pointer leads to the view's own copy, whose contents change with the next attach or detach.
  if (!loaded || !source.audioStream || !(source.peakStream || source.peakLevels) ||
      source.channelCount == 0 || source.sampleRate == 0)
    return nullptr;
  return &source;
}

int WaveNav::GetLastFrame() const {
  return loaded ? static_cast<int>(vek::LastFrame(source)) : 0;
}

void WaveNav::SetTotalLength(int frames) {
  // The length is stored unchecked and without a redraw. Later range, zoom and cursor requests are
  // tested against it, so it should be set before them.
  if (loaded) source.totalLength = frames;
}

void WaveNav::FreeDrawingBuffers() {
  curve.Free();
  // A width of 0 marks the curve columns as not built, the same signal that Redraw gives when
  // asked to rebuild.
  bufferWidth = 0;
}

// ---- Geometry --------------------------------------------------------------------

void WaveNav::SetGeometry(const RECT& window, const RECT& plot, bool redraw, bool blit,
                          bool resetFractionalView) {
  windowRect = window;
  plotRect = plot;
  // The client rectangle keeps the full height even for a collapsed view; only the window itself
  // is made shorter.
  clientRect = RECT{0, 0, Width(window), Height(window)};
  // The images have the client's size, so they are made anew, and the clip has to be selected
  // again because a new image has none of ours.
  ReleaseImages();
  CreateImages();
  CreateClipRegions();
  SelectWholeClip();
  LayoutButtons();
  if (hwnd_) {
    // CollapsedHeight reads the bottom of the collapse button, so LayoutButtons must have run
    // before this.
    const int height = collapsed ? CollapsedHeight(false) : Height(window);
    MoveWindow(hwnd_, window.left, window.top, Width(window), height, TRUE);
  }
  if (resetFractionalView) {
    ResetFractionalView();
    bufferWidth = 0;
  }
  if (redraw) Redraw(false, blit);
}

bool WaveNav::SetAxes(bool hasTimeAxis, bool hasAmplitudeAxis, bool redraw, bool blit) {
  // The stored flags are reduced to true or false before comparing, so any non-zero value counts
  // as on.
  if ((timeAxis != 0) == hasTimeAxis && (amplitudeAxis != 0) == hasAmplitudeAxis) return false;
  timeAxis = hasTimeAxis ? 1 : 0;
  amplitudeAxis = hasAmplitudeAxis ? 1 : 0;
  if (redraw) Redraw(false, blit);
  return true;
}

int WaveNav::CollapsedHeight(bool lastView) const {
  return vek::CollapsedHeight(lastView, viewNumber, timeAxis != 0,
                              buttons[vek::kCollapseButton].rect.bottom);
}

void WaveNav::ToggleCollapsed(bool redraw, bool blit) {
  collapsed = collapsed ? 0 : 1;
  buttons[vek::kCollapseButton].state = collapsed ? kButtonCollapsed : kButtonExpanded;
  // Only the window height changes. The images stay at full size, so expanding again needs no new
  // ones.
  ResizeWindowForCollapse();
  if (redraw) Redraw(false, blit);
}

void WaveNav::ResizeWindowForCollapse() {
  if (!hwnd_) return;
  const int height = collapsed ? CollapsedHeight(false) : Height(windowRect);
  SetWindowPos(hwnd_, nullptr, 0, 0, Width(windowRect), height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WaveNav::SetViewNumber(int number) {
  viewNumber = number;
  // The child identifier carries the view number, so both change together. The buttons follow
  // because their visibility depends on the number.
  if (hwnd_) SetWindowLongPtrA(hwnd_, GWLP_ID, vek::CHILD_ID_WAVE_BASE + number);
  LayoutButtons();
}

RECT WaveNav::TimeAxisLabelArea() const {
  // A collapsed view measures its label strip on the window as it is now.
  const RECT client = collapsed && hwnd_ ? Window::ClientRect() : clientRect;
  return ToRECT(vek::TimeAxisLabelArea(Width(client), Height(client)));
}

RECT WaveNav::AmplitudeAxisArea() const {
  return ToRECT(vek::AmplitudeAxisArea(viewNumber, timeAxis != 0, Height(clientRect)));
}

// ---- Time and amplitude ranges ---------------------------------------------------

void WaveNav::ResetFractionalView() {
  // The exact bounds can hold fractions of a frame; taking over the whole-frame bounds drops them.
  source.viewStartExact = source.viewStart;
  source.viewEndExact = source.viewEnd;
}

void WaveNav::Redraw(bool rebuildBuffers, bool blit) {
  // Without this flag MoveX would see a pan of 0 and no force, and could leave the old image in
  // place.
  dirty = 1;
  if (rebuildBuffers) bufferWidth = 0;
  MoveX(0, false, blit);
}

void WaveNav::ApplyViewRange(int start, int end, bool blit) {
  // No check is made here: callers pass a range that was already accepted. The exact bounds must
  // match before Redraw, since drawing follows at once.
  source.viewStart = start;
  source.viewEnd = end;
  ResetFractionalView();
  Redraw(true, blit);
}

bool WaveNav::SetView(int start, int end, double amplitudeBottom, double amplitudeTop, bool blit) {
  if (!loaded) return false;
  // An unchanged view returns false and costs no redraw.
  if (start == source.viewStart && end == source.viewEnd &&
      amplitudeBottom == source.amplitudeBottom && amplitudeTop == source.amplitudeTop)
    return false;
  // Writing the test as a negated "less than" also refuses NaN, which a plain "greater or equal"
  // would let through.
  if (!vek::AcceptViewRange(start, end, source.totalLength) || !(amplitudeBottom < amplitudeTop))
    return false;
  // The amplitudes are stored first because ApplyViewRange draws with them.
  source.amplitudeBottom = amplitudeBottom;
  source.amplitudeTop = amplitudeTop;
  ApplyViewRange(start, end, blit);
  return true;
}

bool WaveNav::SetViewRange(int start, int end, bool blit) {
  if (!loaded) return false;
  if (!vek::AcceptViewRange(start, end, source.totalLength)) {
    // A refused range still repaints the current view, which SetView and the single-edge setters
    // do not do.
    QuickRepaint(blit);
    return false;
  }
  ApplyViewRange(start, end, blit);
  return true;
}

bool WaveNav::SetViewStart(int frame, bool blit) {
  if (!loaded || !vek::AcceptViewStart(frame, source.viewEnd)) return false;
  ApplyViewRange(frame, source.viewEnd, blit);
  return true;
}

bool WaveNav::SetViewEnd(int frame, bool blit) {
  if (!loaded || !vek::AcceptViewEnd(source.viewStart, frame, source.totalLength)) return false;
  ApplyViewRange(source.viewStart, frame, blit);
  return true;
}

bool WaveNav::ZoomInX(bool blit) {
  // The zoom result goes into a local, so a refusal leaves the record as it was. The three
  // amplitude and time zooms that follow the same pattern rely on this too.
  vek::FrameRange zoomed;
  if (!loaded || !vek::ZoomTime({source.viewStart, source.viewEnd}, vek::kZoomInFactor,
                                source.totalLength, &zoomed))
    return false;
  ApplyViewRange(zoomed.start, zoomed.end, blit);
  return true;
}

bool WaveNav::ZoomOutX(bool blit) {
  vek::FrameRange zoomed;
  if (!loaded || !vek::ZoomTime({source.viewStart, source.viewEnd}, vek::kZoomOutFactor,
                                source.totalLength, &zoomed))
    return false;
  ApplyViewRange(zoomed.start, zoomed.end, blit);
  return true;
}

bool WaveNav::ZoomFullX(bool blit) {
  if (!loaded) return false;
  // The exact bounds are compared as well: a view from 0 to the full length whose exact start is
  // 0.4 still counts as changed and is reset.
  const bool changed = source.viewStart != 0 || source.viewEnd != source.totalLength ||
                       source.viewStartExact != 0.0 || source.viewEndExact != source.totalLength;
  if (changed) ApplyViewRange(0, source.totalLength, blit);
  return changed;
}

bool WaveNav::ZoomInY(bool blit) {
  vek::AmplitudeRange zoomed;
  if (!loaded || !vek::ZoomAmplitude({source.amplitudeBottom, source.amplitudeTop},
                                     vek::kZoomInFactor, &zoomed))
    return false;
  source.amplitudeBottom = zoomed.bottom;
  source.amplitudeTop = zoomed.top;
  // An amplitude zoom keeps the time range, so the curve buffers need no rebuild, unlike in the
  // time zooms.
  Redraw(false, blit);
  return true;
}

bool WaveNav::ZoomOutY(bool blit) {
  vek::AmplitudeRange zoomed;
  if (!loaded || !vek::ZoomAmplitude({source.amplitudeBottom, source.amplitudeTop},
                                     vek::kZoomOutFactor, &zoomed))
    return false;
  source.amplitudeBottom = zoomed.bottom;
  source.amplitudeTop = zoomed.top;
  Redraw(false, blit);
  return true;
}

bool WaveNav::SetAmplitudeRange(double bottom, double top, bool blit, vek::AmplitudeRule rule) {
  if (!loaded) return false;
  const bool tolerant = rule == vek::AmplitudeRule::kTolerant;
  if (!vek::AcceptAmplitudeRange(bottom, top, rule)) {
    // The band drag left a band behind: show the view as it was.
    if (tolerant) {
      QuickRepaint(false);
      CopyWholeImageToScreen();
    }
    return false;
  }
  // The band has served its purpose once the range is accepted; left set, it would be drawn over
  // the new view.
  if (tolerant) amplitudeBandUpperY = amplitudeBandLowerY = 0;
  source.amplitudeBottom = bottom;
  source.amplitudeTop = top;
  ResetFractionalView();
  Redraw(true, blit);
  return true;
}

int WaveNav::Pan(int pixels, double amplitudeShift, bool linked) {
  if (!loaded) return 0;
  linkedPan = linked ? 1 : 0;
  // The pixel shift is worked out from the range as it stands before the two bounds move.
  verticalPixelShift = vek::VerticalPixelShift(amplitudeShift, source.amplitudeBottom,
                                               source.amplitudeTop, Height(plotRect));
  source.amplitudeTop += amplitudeShift;
  source.amplitudeBottom += amplitudeShift;
  scrolling = 1;
  // The sign flips because MoveX counts toward later frames: Pan(10) moves the curve right and
  // calls MoveX(-10). An amplitude shift forces the drawing, since the horizontal part may be 0.
  // Nothing is copied to the screen here, so the caller has to do that.
  const int moved = MoveX(-pixels, amplitudeShift != 0.0, false);
  // These three values describe only the pan under way and are cleared so that the next ordinary
  // redraw is not taken for one.
  scrolling = 0;
  verticalPixelShift = 0;
  linkedPan = 0;
  return moved;
}

bool WaveNav::SetTimeScale(int scale, bool blit) {
  if (!loaded || scale == timeScale || scale < 0 || scale > 2) return false;
  timeScale = scale;
  Redraw(false, blit);
  return true;
}

bool WaveNav::SetAmplitudeScale(int scale, bool blit) {
  if (!loaded || scale == amplitudeScale || scale < 0 || scale > 4) return false;
  amplitudeScale = scale;
  // Lifts a clip that may still be limited to the plot, so that the redraw can reach the whole
  // client.
  SelectWholeClip();
  Redraw(false, blit);
  return true;
}

void WaveNav::SetRealTimeScroll(bool on) {
  if (loaded) realTimeScroll = on ? 1 : 0;
}

bool WaveNav::SetChannelMaximum(double value) {
  // Returns whether the value changed and draws nothing, which leaves the redraw to the caller.
  if (!loaded || value == channelMaximum) return false;
  channelMaximum = value;
  return true;
}

bool WaveNav::SetChannelMinimum(double value) {
  if (!loaded || value == channelMinimum) return false;
  channelMinimum = value;
  return true;
}

// ---- Cursor and selection --------------------------------------------------------

bool WaveNav::SetCursorPosition(int frame, bool blit, bool collapse) {
  if (!loaded) return false;
  // The move is tried on a copy, and the record takes both ends only when it is accepted. The
  // other selection setters work the same way.
  vek::Selection s{source.cursor, source.selectionEnd};
  if (!vek::MoveCursor(s, frame, source.totalLength, collapse)) return false;
  source.cursor = s.cursor;
  source.selectionEnd = s.end;
  QuickRepaint(blit);
  return true;
}

bool WaveNav::SetSelectionEnd(int frame, bool blit) {
  if (!loaded) return false;
  vek::Selection s{source.cursor, source.selectionEnd};
  if (!vek::MoveSelectionEnd(s, frame, source.viewEnd, source.totalLength)) return false;
  source.cursor = s.cursor;
  source.selectionEnd = s.end;
  QuickRepaint(blit);
  return true;
}

bool WaveNav::SetSelection(int start, int end, bool blit) {
  if (!loaded) return false;
  vek::Selection s{source.cursor, source.selectionEnd};
  if (!vek::SetSelectionRange(s, start, end, source.totalLength)) return false;
  source.cursor = s.cursor;
  source.selectionEnd = s.end;
  QuickRepaint(blit);
  return true;
}

bool WaveNav::SetPosition(int frame, int mode, bool blit, bool collapse) {
  if (!loaded) return false;
  // Mode 0 moves the cursor without drawing and reports whether playback has run past the view.
  // Any other mode draws the play cursor and returns true only when the view paged.
  if (mode == 0) {
    vek::Selection s{source.cursor, source.selectionEnd};
    if (vek::MoveCursor(s, frame, source.totalLength, collapse)) {
      source.cursor = s.cursor;
      source.selectionEnd = s.end;
    }
    return playing && source.cursor > source.viewEnd;
  }
  // The play cursor moves on screen only once it has moved by a pixel.
  const double ppf = PixelsPerFrame();
  // At 0.25 pixels per frame a move of 3 frames is 0.75 pixels and is skipped, while 4 frames
  // reach 1.0 and are drawn. The absolute value treats backward moves alike, and a last position
  // of -1 skips the test so that the first position is drawn.
  if (lastDrawnPlayPosition >= 0 && std::fabs(static_cast<double>(frame) - lastDrawnPlayPosition) * ppf < 1.0)
    return false;
  lastDrawnPlayPosition = frame;
  if (playing && realTimeScroll && frame > source.viewEnd) {
    const vek::FrameRange paged =
        vek::PageForward({source.viewStart, source.viewEnd}, frame, source.totalLength);
    // Paging redraws and copies the whole view, so the cursor-only path below is not needed.
    ApplyViewRange(paged.start, paged.end, blit);
    return true;
  }
  // The curve stays as it was drawn; only the cursor and buttons move.
  if (playing)
    BitBlt(workImage.dc(), 0, 0, Width(clientRect), Height(clientRect), savedImage.dc(), 0, 0,
           SRCCOPY);
  // Drawn after the saved image is back in place; otherwise each tick would leave its cursor
  // behind on the curve.
  DrawAxes(2, PixelsPerUnit(), ppf);
  if (blit) CopyWholeImageToScreen();
  return false;
}

// ---- Colours and buttons ---------------------------------------------------------

void WaveNav::SetBackground(COLORREF colour, bool black) {
  backgroundColour = colour;
  blackBackground = black ? 1 : 0;
  HDC dc = workImage.dc();
  SetTextColor(dc, TextColour(black));
  // The new brush and pen go into the image before the old ones are deleted.
  tk::SelectReplacing(dc, curveBrush, tk::GdiObject<HBRUSH>(CreateSolidBrush(CurveFillColour(black))));
  tk::SelectReplacing(dc, curvePen, tk::GdiObject<HPEN>(CreatePen(PS_SOLID, 1, CurveOutlineColour(black))));
  gridPen.Reset(CreatePen(PS_SOLID, 1, GridColour(black)));
  // The image is repainted first because UpdateWindow runs OnPaint immediately, and that only
  // copies what the image holds.
  QuickRepaint(false);
  if (hwnd_) {
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
  }
}

void WaveNav::SetButtonColours(COLORREF face, COLORREF lightEdge, COLORREF darkEdge) {
  if (face == buttonFace) return;
  buttonFace = face;
  buttonLightEdge = lightEdge;
  buttonDarkEdge = darkEdge;
  DrawButtons(true, false, false);
}

void WaveNav::SetMaximizeState(int state) {
  // State 0 gives the button its maximize form, and any other value its minimize form.
  buttons[vek::kMaximizeButton].state = state == 0 ? kButtonMaximize : kButtonMinimize;
  DrawButtons(true, false, true);
}

void WaveNav::SetYBand(double bottom, double top, bool blit) {
  if (!loaded) return;
  const double ppu = PixelsPerUnit();
  // Screen y grows downward, so the top value gives the upper edge of the band. The view's own
  // range is not changed.
  amplitudeBandUpperY =
      vek::ValueToY(top, source.amplitudeBottom, plotRect.top, plotRect.bottom, ppu);
  amplitudeBandLowerY =
      vek::ValueToY(bottom, source.amplitudeBottom, plotRect.top, plotRect.bottom, ppu);
  QuickRepaint(blit);
}

void WaveNav::Refresh(bool recompute) {
  if (recompute) {
    dirty = 1;
    MoveX(0, false, false);
  }
  // The recomputation above has already updated the image, so skipping the copy delays only what
  // the screen shows.
  if (playing && !refreshWhilePlaying) return;
  CopyWholeImageToScreen();
}

// ---- Playback --------------------------------------------------------------------

void WaveNav::StartStreaming() {
  if (!loaded) return;
  playing = 1;
  // The full drawing must not be cut by a clip left on the plot.
  SelectWholeClip();
  bufferWidth = 0;
  dirty = 1;
  MoveX(0, false, false);
  // Forgets the position of an earlier run, so the first tick passes the one-pixel test.
  lastDrawnPlayPosition = -1;
}

void WaveNav::StopStreaming() {
  // Also when the source went meanwhile: a view must not stay "playing".
  playing = 0;
  lastDrawnPlayPosition = -1;
}

// ---- Drawing ---------------------------------------------------------------------

double WaveNav::PixelsPerFrame() const { return vek::ViewPixelsPerFrame(CurrentView()); }

// Worked out from the current view on each call, so it needs no update when the range or plot
// changes.
double WaveNav::PixelsPerUnit() const { return vek::ViewPixelsPerUnit(CurrentView()); }

// Without its region the whole image is the client (no clipping), and the
// plot a rectangle clip of its own: no state of an earlier clip remains.
void WaveNav::SelectWholeClip() {
  if (workImage.dc()) SelectClipRgn(workImage.dc(), clientClip.get());
}

void WaveNav::SelectPlotClip() {
  HDC dc = workImage.dc();
  if (!dc) return;
  SelectClipRgn(dc, plotClip.get());
  // Selecting a null region has just removed the clip, so the intersection leaves exactly the plot
  // rectangle.
  if (!plotClip) IntersectClipRect(dc, plotRect.left, plotRect.top, plotRect.right, plotRect.bottom);
}

void WaveNav::CopyToScreen(const RECT& area) {
  if (!hwnd_ || !workImage.dc()) return;
  tk::ClientDC screen(hwnd_);
  // Image and client share one coordinate system, so the same corner serves as source and target.
  BitBlt(screen.get(), area.left, area.top, Width(area), Height(area), workImage.dc(), area.left,
         area.top, SRCCOPY);
  // The area is now up to date, so it is taken out of the pending paint region to spare a second
  // copy.
  ValidateRect(hwnd_, &area);
}

void WaveNav::CopyWholeImageToScreen() { CopyToScreen(clientRect); }

// ---- Painting --------------------------------------------------------------------

BOOL WaveNav::OnEraseBkgnd(HDC) { return TRUE; }  // the image covers everything

void WaveNav::OnPaint() {
  // Constructed even when nothing is loaded, because beginning a paint is what clears the pending
  // paint request.
  tk::PaintDC paint(hwnd_);
  if (loaded) {
    BitBlt(paint.get(), 0, 0, Width(clientRect), Height(clientRect), workImage.dc(), 0, 0, SRCCOPY);
    return;
  }
  PaintEmptyAxes(paint.get());
}

void WaveNav::PaintEmptyAxes(HDC target) {
  // The view's own record stays untouched (and empty).
  const vek::ViewState empty = vek::EmptyAxesState(ToRect(plotRect));
  const double ppf = vek::ViewPixelsPerFrame(empty);
  const double ppu = vek::ViewPixelsPerUnit(empty);
  // The axes are drawn into the working image from a temporary state and then copied, so an empty
  // view takes the same off-screen route as a loaded one.
  DrawAxesOf(empty, 0, ppu, ppf);
  DrawAxesOf(empty, 1, ppu, ppf);
  BitBlt(target, 0, 0, Width(clientRect), Height(clientRect), workImage.dc(), 0, 0, SRCCOPY);
}
