#include "wave/wave_nav.h"

#include <cmath>

#include "resources/messages.h"
#include "resources/resource.h"
#include "toolkit/module.h"
#include "toolkit/paint.h"
#include "toolkit/trace.h"

namespace {

vek::Rect ToRect(const RECT& r) { return vek::Rect{r.left, r.top, r.right, r.bottom}; }
RECT ToRECT(const vek::Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

using tk::Height;
using tk::Width;

}  // namespace

WaveNav::WaveNav(const WaveNavPlacement& place)
    : parentWindow(place.parent),
      windowRect(place.window),
      plotRect(place.plot),
      viewNumber(place.viewNumber),
      timeAxis(place.timeAxis ? 1 : 0),
      amplitudeAxis(place.amplitudeAxis ? 1 : 0),
      blackBackground(place.blackBackground ? 1 : 0),
      backgroundColour(place.blackBackground ? RGB(0, 0, 0) : RGB(255, 255, 255)) {
  for (int i = 0; i < 3; ++i) buttons[i].id = i;
  buttons[vek::kCollapseButton].state = kButtonExpanded;
  buttons[vek::kMaximizeButton].state = kButtonMinimize;
  CreateChild(place.parent, vek::CHILD_ID_WAVE_BASE + viewNumber,
              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, windowRect);
}

WaveNav::~WaveNav() {
  // The window goes first, while this object still handles its messages.
  Destroy();
  DetachSource();
}

// ---- Window creation ------------------------------------------------------------

int WaveNav::OnCreate(CREATESTRUCTA*) {
  clientRect = Window::ClientRect();
  renderer.CreateObjects(blackBackground != 0);
  CreateImages();
  LayoutButtons();
  LoadMenusAndCursors();
  return 0;
}

void WaveNav::OnDestroy() {
  if (autoScrollTimer) KillTimer(hwnd_, autoScrollTimer);
  autoScrollTimer = 0;
  Default();
}

void WaveNav::CreateImages() {
  tk::ClientDC screen(hwnd_);
  renderer.CreateImages(screen.get(), clientRect, plotRect, backgroundColour,
                        blackBackground != 0);
}

void WaveNav::LayoutButtons() {
  for (HeaderButton& b : buttons) {
    b.rect = ToRECT(vek::HeaderButtonRect(b.id, ToRect(clientRect), ToRect(plotRect)));
    b.visible = vek::HeaderButtonVisible(b.id, viewNumber) ? 1 : 0;
  }
}

void WaveNav::LoadMenusAndCursors() {
  arrowCursor = LoadCursor(nullptr, IDC_ARROW);
  resizeCursor = LoadCursor(nullptr, IDC_SIZEWE);
  crossCursor = LoadCursor(nullptr, IDC_CROSS);
  const HINSTANCE module = tk::ModuleInstance();
  timeAxisMenu.reset(LoadMenuA(module, MAKEINTRESOURCEA(IDR_MENU_WAVE_TIME_AXIS)));
  amplitudeAxisMenu.reset(LoadMenuA(module, MAKEINTRESOURCEA(IDR_MENU_WAVE_AMP_AXIS)));
  workAreaMenu.reset(LoadMenuA(module, MAKEINTRESOURCEA(IDR_MENU_WAVE_AREA)));
}

// ---- Source ----------------------------------------------------------------------

int WaveNav::AttachSource(const vek::SourceFile* record) {
  if (loaded) DetachSource();
  if (!record || !record->audioStream || record->channelCount <= 0) return 0;
  const int lowestStart = record->type == vek::kTypeWave ? 1 : 0;
  if (record->dataStart < lowestStart || record->dataEnd <= record->dataStart) return 0;
  source = *record;
  FreeDrawingBuffers();
  loaded = 1;
  dirty = 1;
  MoveX(0, false, true);
  return 1;
}

void WaveNav::DetachSource() {
  FreeDrawingBuffers();
  source = vek::SourceFile{};
  loaded = 0;
  channelMaximum = 0.0;
  channelMinimum = 0.0;
  renderer.ForgetExtremes();
}

const vek::SourceFile* WaveNav::GetSource() const {
  if (!loaded || !source.audioStream || !(source.peakStream || source.peakLevels) ||
      source.channelCount == 0 || source.sampleRate == 0)
    return nullptr;
  return &source;
}

int WaveNav::GetLastFrame() const {
  return loaded ? static_cast<int>(vek::LastFrame(source)) : 0;
}

void WaveNav::SetTotalLength(int frames) {
  if (loaded) source.totalLength = frames;
}

void WaveNav::FreeDrawingBuffers() {
  renderer.FreeBuffers();
  bufferWidth = 0;
}

// ---- Geometry --------------------------------------------------------------------

void WaveNav::SetGeometry(const RECT& window, const RECT& plot, bool redraw, bool blit,
                          bool resetFractionalView) {
  windowRect = window;
  plotRect = plot;
  clientRect = RECT{0, 0, Width(window), Height(window)};
  CreateImages();
  LayoutButtons();
  if (hwnd_) {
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
  source.viewStartExact = source.viewStart;
  source.viewEndExact = source.viewEnd;
}

void WaveNav::Redraw(bool rebuildBuffers, bool blit) {
  dirty = 1;
  if (rebuildBuffers) bufferWidth = 0;
  MoveX(0, false, blit);
}

void WaveNav::ApplyViewRange(int start, int end, bool blit) {
  source.viewStart = start;
  source.viewEnd = end;
  ResetFractionalView();
  Redraw(true, blit);
}

bool WaveNav::SetView(int start, int end, double amplitudeBottom, double amplitudeTop, bool blit) {
  if (!loaded) return false;
  if (start == source.viewStart && end == source.viewEnd &&
      amplitudeBottom == source.amplitudeBottom && amplitudeTop == source.amplitudeTop)
    return false;
  if (!vek::AcceptViewRange(start, end, source.totalLength) || !(amplitudeBottom < amplitudeTop))
    return false;
  source.amplitudeBottom = amplitudeBottom;
  source.amplitudeTop = amplitudeTop;
  ApplyViewRange(start, end, blit);
  return true;
}

bool WaveNav::SetViewRange(int start, int end, bool blit) {
  if (!loaded) return false;
  if (!vek::AcceptViewRange(start, end, source.totalLength)) {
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
  if (tolerant) bands.amplitudeUpperY = bands.amplitudeLowerY = 0;
  source.amplitudeBottom = bottom;
  source.amplitudeTop = top;
  ResetFractionalView();
  Redraw(true, blit);
  return true;
}

int WaveNav::Pan(int pixels, double amplitudeShift, bool linked) {
  if (!loaded) return 0;
  linkedPan = linked ? 1 : 0;
  verticalPixelShift = vek::VerticalPixelShift(amplitudeShift, source.amplitudeBottom,
                                               source.amplitudeTop, Height(plotRect));
  source.amplitudeTop += amplitudeShift;
  source.amplitudeBottom += amplitudeShift;
  scrolling = 1;
  const int moved = MoveX(-pixels, amplitudeShift != 0.0, false);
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
  renderer.SelectWholeClip();
  Redraw(false, blit);
  return true;
}

void WaveNav::SetRealTimeScroll(bool on) {
  if (loaded) realTimeScroll = on ? 1 : 0;
}

bool WaveNav::SetChannelMaximum(double value) {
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

bool WaveNav::MoveCursorQuietly(int frame, bool collapse) {
  if (!loaded) return false;
  vek::Selection s{source.cursor, source.selectionEnd};
  if (vek::MoveCursor(s, frame, source.totalLength, collapse)) {
    source.cursor = s.cursor;
    source.selectionEnd = s.end;
  }
  return playing && source.cursor > source.viewEnd;
}

bool WaveNav::ShowPlayPosition(int frame, bool blit) {
  if (!loaded) return false;
  // The play cursor moves on screen only once it has moved by a pixel.
  const double ppf = PixelsPerFrame();
  if (lastDrawnPlayPosition >= 0 && std::fabs(static_cast<double>(frame) - lastDrawnPlayPosition) * ppf < 1.0)
    return false;
  lastDrawnPlayPosition = frame;
  if (playing && realTimeScroll && frame > source.viewEnd) {
    const vek::FrameRange paged =
        vek::PageForward({source.viewStart, source.viewEnd}, frame, source.totalLength);
    ApplyViewRange(paged.start, paged.end, blit);
    return true;
  }
  renderer.DrawPlayCursor(Scene(), CurrentView(), ppf);
  if (blit) CopyWholeImageToScreen();
  return false;
}

// ---- Colours and buttons ---------------------------------------------------------

void WaveNav::SetBackground(COLORREF colour, bool black) {
  backgroundColour = colour;
  blackBackground = black ? 1 : 0;
  renderer.SetColours(black);
  QuickRepaint(false);
  if (hwnd_) {
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
  }
}

void WaveNav::SetButtonColours(COLORREF face, COLORREF lightEdge, COLORREF darkEdge) {
  if (face == buttonColours.face) return;
  buttonColours = ButtonColours{face, lightEdge, darkEdge};
  DrawButtons(true, false, false);
}

void WaveNav::SetMaximizeState(int state) {
  buttons[vek::kMaximizeButton].state = state == 0 ? kButtonMaximize : kButtonMinimize;
  DrawButtons(true, false, true);
}

void WaveNav::SetYBand(double bottom, double top, bool blit) {
  if (!loaded) return;
  const double ppu = PixelsPerUnit();
  bands.amplitudeUpperY =
      vek::ValueToY(top, source.amplitudeBottom, plotRect.top, plotRect.bottom, ppu);
  bands.amplitudeLowerY =
      vek::ValueToY(bottom, source.amplitudeBottom, plotRect.top, plotRect.bottom, ppu);
  QuickRepaint(blit);
}

void WaveNav::SetTimeBand(bool dragging, int leftX, int rightX) {
  bands.timeDragging = dragging;
  bands.timeLeftX = leftX;
  bands.timeRightX = rightX;
}

void WaveNav::Refresh(bool recompute) {
  if (recompute) {
    dirty = 1;
    MoveX(0, false, false);
  }
  if (playing && !refreshWhilePlaying) return;
  CopyWholeImageToScreen();
}

// ---- Playback --------------------------------------------------------------------

void WaveNav::StartStreaming() {
  if (!loaded) return;
  playing = 1;
  renderer.SelectWholeClip();
  bufferWidth = 0;
  dirty = 1;
  MoveX(0, false, false);
  lastDrawnPlayPosition = -1;
}

void WaveNav::TakePlayPosition(int frame) {
  if (!loaded) return;
  source.cursor = frame;
  source.selectionEnd = frame;
}

void WaveNav::StopStreaming() {
  // Also when the source went meanwhile: a view must not stay "playing".
  playing = 0;
  lastDrawnPlayPosition = -1;
}

// ---- Drawing ---------------------------------------------------------------------

double WaveNav::PixelsPerFrame() const { return vek::ViewPixelsPerFrame(CurrentView()); }

double WaveNav::PixelsPerUnit() const { return vek::ViewPixelsPerUnit(CurrentView()); }

void WaveNav::CopyToScreen(const RECT& area) {
  if (!hwnd_ || !renderer.WorkDC()) return;
  tk::ClientDC screen(hwnd_);
  BitBlt(screen.get(), area.left, area.top, Width(area), Height(area), renderer.WorkDC(),
         area.left, area.top, SRCCOPY);
  ValidateRect(hwnd_, &area);
}

void WaveNav::CopyWholeImageToScreen() { CopyToScreen(clientRect); }

// ---- Painting --------------------------------------------------------------------

BOOL WaveNav::OnEraseBkgnd(HDC) { return TRUE; }  // the image covers everything

void WaveNav::OnPaint() {
  tk::PaintDC paint(hwnd_);
  if (loaded) {
    BitBlt(paint.get(), 0, 0, Width(clientRect), Height(clientRect), renderer.WorkDC(), 0, 0,
           SRCCOPY);
    return;
  }
  PaintEmptyAxes(paint.get());
}

void WaveNav::PaintEmptyAxes(HDC target) {
  // The view's own record stays untouched (and empty).
  const vek::ViewState empty = vek::EmptyAxesState(ToRect(plotRect));
  const double ppf = vek::ViewPixelsPerFrame(empty);
  const double ppu = vek::ViewPixelsPerUnit(empty);
  const WaveScene scene = Scene();
  renderer.DrawUnderCurve(scene, empty, ppu, ppf);
  renderer.DrawOverCurve(scene, empty, ppu, ppf);
  BitBlt(target, 0, 0, Width(clientRect), Height(clientRect), renderer.WorkDC(), 0, 0, SRCCOPY);
}
