/*
 * Runs a small floating child window that shows every channel's thumbnail with the selection,
 * cursor and visible range marked on it. Two off-screen surfaces carry the picture: envelopeLayer
 * holds the shrunken thumbnails, and composite holds the finished image that OnPaint copies to the
 * screen. Build draws thumbnails and passes them to SetData, which sizes everything and fills both
 * surfaces. After that the setters change the state kept in source, call Compose and then repaint.
 * Mouse drags move the bar itself or ask the parent for a new view, which comes back through
 * SetView.
 */
#include "toolkit/paint.h"
#include "tracker/tracker_nav.h"

#include <algorithm>
#include <memory>

#include "resources/messages.h"
#include "toolkit/trace.h"
#include "tracker/thumbnail_curve.h"
#include "tracker/tracker_layout.h"

namespace {

// The layout functions take no Windows types, so rectangles are converted on the way in here and
// on the way out in ToRect.
vek::BarRect ToBar(const RECT& r) { return vek::BarRect{r.left, r.top, r.right, r.bottom}; }
RECT ToRect(const vek::BarRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
using tk::Height;
using tk::Width;
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

using tk::FillSolid;

// A one-pixel 3-D frame just inside r: light along the top and left, dark
// along the right and bottom.
void Frame3d(HDC dc, const RECT& r, COLORREF light, COLORREF dark) {
  // The light edges stop one pixel short, which leaves the top-right and bottom-left corners to
  // the dark edges.
  FillSolid(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, light);
  FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, light);
  FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, dark);
  FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, dark);
}

// LineTo leaves out the end point, so the pixel at (x1, y1) is not drawn.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// DrawEnvelope casts the curve's array for Polyline. Equal sizes keep the array stride right, but
// the order of the fields is not checked here.
static_assert(sizeof(vek::Point) == sizeof(POINT), "curve points are passed as POINTs");

constexpr BYTE kEnvelopeAlpha = 180;

// The bar keeps no file open: its copy drops the record's streams, the
// peak entries and the format block it never reads.
vek::SourceFile ViewStateCopy(const vek::SourceFile& record) {
  // Only the copy's members are cleared; the caller's record keeps its own.
  vek::SourceFile copy = record;
  copy.audioStream.reset();
  copy.peakStream.reset();
  copy.peakLevels.reset();
  copy.format = vek::WaveFormat{};
  return copy;
}

}  // namespace

TrackerNav::TrackerNav(HWND parentWindow, const RECT& windowRect, const RECT& allowed)
    : parent(parentWindow), initialRect(windowRect), bounds(allowed) {
  // The starting rectangle is used as given. The bounds are only stored and come into play with
  // later placements and drags.
  CreateChild(parent, vek::CHILD_ID_OVERVIEW,
              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, initialRect);
  RaiseToTop();
}

TrackerNav::~TrackerNav() {
  // Both steps run in this destructor's body, so messages sent while the window goes away still
  // meet an object whose members are alive.
  if (hasData) Reset();
  Destroy();
}

// Window

int TrackerNav::OnCreate(CREATESTRUCTA*) {
  // The order matters: MakeSurfaces fills with backgroundBrush and takes its size from fullRect,
  // so both must be ready. Until data arrives, the full rectangle is simply the client area.
  CreateTools();
  clientRect = ClientRect();
  ComputeChrome(clientRect);
  fullRect = clientRect;
  MakeSurfaces();
  return 0;
}

void TrackerNav::CreateTools() {
  backgroundBrush.Reset(CreateSolidBrush(vek::kTrackerBackground));
  captionBrush.Reset(CreateSolidBrush(vek::kTrackerCaption));
  buttonBrush.Reset(CreateSolidBrush(vek::kTrackerButton));
  selectionBrush.Reset(CreateSolidBrush(vek::kTrackerSelectionBand));
  triangleBrush.Reset(CreateSolidBrush(vek::kTrackerTriangleFill));
  trianglePen.Reset(CreatePen(PS_SOLID, 1, vek::kTrackerTriangleOutline));
  separatorPen.Reset(CreatePen(PS_SOLID, 1, vek::kTrackerSeparator));
  // Dotted pens need a width of 1. The gaps show what lies beneath because MakeSurfaces sets the
  // composite's background mode to TRANSPARENT.
  cursorPen.Reset(CreatePen(PS_DOT, 1, vek::kTrackerCursor));
  thumbnailPen.Reset(CreatePen(PS_SOLID, 1, vek::kTrackerThumbnailCurve));
  LOGFONTA font = {};
  font.lfHeight = tk::ViewFontHeight(100);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = ANSI_CHARSET;
  lstrcpynA(font.lfFaceName, "Arial", LF_FACESIZE);
  captionFont.Reset(CreateFontIndirectA(&font));
}

// Works whether the bar is folded or not, since only the client's left, top and right edges count.
void TrackerNav::ComputeChrome(const RECT& client) {
  const vek::BarChrome chrome = vek::BarChromeFor(ToBar(client));
  captionRect = ToRect(chrome.caption);
  buttonRect = ToRect(chrome.button);
  collapsedRect = ToRect(chrome.collapsed);
}

bool TrackerNav::MakeSurfaces() {
  tk::ClientDC screen(hwnd_);
  // Both surfaces take the size of fullRect, so they must be made again whenever the strip count
  // changes it. If either fails, the function returns before touching them.
  const bool made = envelopeLayer.Create(screen.get(), fullRect.right, fullRect.bottom) &&
                    composite.Create(screen.get(), fullRect.right, fullRect.bottom);
  if (!made) return false;
  FillRect(envelopeLayer.dc(), &fullRect, backgroundBrush.get());
  FillRect(composite.dc(), &fullRect, backgroundBrush.get());
  SetBkMode(composite.dc(), TRANSPARENT);
  SetTextColor(composite.dc(), vek::kTrackerCaptionText);
  return true;
}

void TrackerNav::OnPaint() {
  tk::PaintDC dc(hwnd_);
  // Without data nothing else is sure to have filled the composite, so it is composed here. With
  // data, the setters have already done it.
  if (!hasData) Compose(false);
  const RECT& shown = collapsed ? collapsedRect : fullRect;
  // A folded bar is drawn in the top-left part of the same full-size composite, so only the copied
  // size differs.
  BitBlt(dc.get(), 0, 0, Width(shown), Height(shown), composite.dc(), 0, 0, SRCCOPY);
}

// Painting copies the whole composite; erasing first would flicker.
BOOL TrackerNav::OnEraseBkgnd(HDC) { return TRUE; }

LRESULT TrackerNav::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_WINDOWPOSCHANGED) {
    // RaiseToTop passes both SWP_NOMOVE and SWP_NOSIZE, so a message caused by it fails the test
    // below. Testing for any position change instead would make it call itself again.
    const UINT flags = reinterpret_cast<const WINDOWPOS*>(l)->flags;
    const LRESULT result = Window::HandleMessage(msg, w, l);
    // The layout moves the waveform views to the top of the z-order; the
    // bar floats over them again whenever it moves or changes size.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) RaiseToTop();
    return result;
  }
  return Window::HandleMessage(msg, w, l);
}

void TrackerNav::RaiseToTop() {
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// For a child window these are parent client coordinates, so positions must be worked out from
// WindowRectInParent, not from screen coordinates.
void TrackerNav::MoveAndSize(int left, int top, int width, int height) {
  SetWindowPos(hwnd_, HWND_TOP, left, top, width, height, SWP_NOACTIVATE);
}

void TrackerNav::Resize(int width, int height) {
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, width, height, SWP_NOMOVE | SWP_NOACTIVATE);
}

// Gives the size the bar should have in its present fold state, taken from the computed rectangles
// rather than from the window.
SIZE TrackerNav::CurrentSize() const {
  const RECT& shown = collapsed ? collapsedRect : fullRect;
  return SIZE{Width(shown), Height(shown)};
}

void TrackerNav::Repaint() {
  // RDW_UPDATENOW paints before the call returns, so the composite must be complete by then.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Drawing

void TrackerNav::Compose(bool withData) {
  // The picture is rebuilt from the background each time, so no old mark has to be erased. Nothing
  // reaches the screen until the caller repaints or invalidates.
  FillRect(composite.dc(), &fullRect, backgroundBrush.get());
  if (collapsed) {
    DrawFoldedChrome();
    return;
  }
  if (withData) {
    // The order is important: the band lies under the blended envelopes,
    // the marks above them.
    DrawSelectionBand();
    BlendEnvelopes();
    DrawCursorLine();
    DrawSeparators();
    DrawViewRectangle();
  }
  DrawChrome();
}

void TrackerNav::DrawSelectionBand() {
  int left = 0, right = 0;
  if (!vek::SelectionBandColumns(source.cursor, source.selectionEnd, source.totalLength, &left,
                                 &right))
    return;
  // FillRect leaves out the right and bottom edges. A cursor at 500 and a selection end at 250 of
  // 1000 frames fill columns 43 to 84.
  const RECT band = {left, vek::kTrackerCaptionHeight, right, fullRect.bottom - 2};
  FillRect(composite.dc(), &band, selectionBrush.get());
}

// The envelope layer's pixels carry no alpha of their own: blended by
// per-pixel alpha they would be added to what lies below (and the curve
// over the selection band would wrap), so they are blended by the constant
// alpha alone, 180/255 of the layer over 75/255 of the band or background.
void TrackerNav::BlendEnvelopes() {
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, kEnvelopeAlpha, 0};
  // Both sizes are equal, so nothing is stretched. A black layer pixel over the band's green of 80
  // leaves about 80 x 75 / 255 = 23, which keeps the band visible through the thumbnails.
  AlphaBlend(composite.dc(), 0, 0, Width(fullRect), Height(fullRect), envelopeLayer.dc(), 0, 0,
             Width(fullRect), Height(fullRect), blend);
}

void TrackerNav::DrawCursorLine() {
  // A negative cursor means there is none; SelectionBandColumns treats it the same way.
  if (source.cursor < 0) return;
  const int x = vek::BarColumnOf(source.cursor, source.totalLength);
  tk::SelectScope pen(composite.dc(), cursorPen.get());
  // With one channel the line ends at 142, and since the end point is left out, its last row is
  // 141, level with the selection band.
  Line(composite.dc(), x, vek::kTrackerCaptionHeight, x, stripTotal + 2);
}

void TrackerNav::DrawSeparators() {
  tk::SelectScope pen(composite.dc(), separatorPen.get());
  // Starts at 1 because lines go only between strips: three 40-pixel strips get them at rows 62
  // and 102.
  for (int g = 1; g < source.channelCount; ++g) {
    const int y = static_cast<int>(g * stripHeight + vek::kTrackerCaptionHeight);
    Line(composite.dc(), 0, y, 170, y);
  }
}

void TrackerNav::DrawViewRectangle() {
  // The layout gives the rectangle for the first strip only; the loop below repeats it one step
  // lower for each further strip.
  const vek::ViewRect r = vek::ViewRectFor(ViewInput());
  if (r.shape == vek::ViewShape::kNone) return;
  const int step = static_cast<int>(stripHeight);
  HDC dc = composite.dc();
  // One pen per strip: never more strips than pens were made.
  const int strips = std::min(static_cast<int>(channelPens.size()), source.channelCount);
  for (int i = 0; i < strips; ++i) {
    tk::SelectScope pen(dc, channelPens[i].get());
    const int top = r.top + i * step;
    const int bottom = r.bottom + i * step;
    switch (r.shape) {
      case vek::ViewShape::kClosed: {
        // Polyline does not join the last point to the first, so the starting corner is listed
        // twice.
        const POINT p[] = {{r.left, top}, {r.right, top}, {r.right, bottom}, {r.left, bottom},
                           {r.left, top}};
        Polyline(dc, p, 5);
        break;
      }
      case vek::ViewShape::kOpenBottom: {
        // The path starts and ends at the open side, so no line is drawn along the strip's lower
        // border, where the view continues outside.
        const POINT p[] = {{r.left, bottom}, {r.left, top}, {r.right, top}, {r.right, bottom}};
        Polyline(dc, p, 4);
        break;
      }
      case vek::ViewShape::kOpenTop: {
        const POINT p[] = {{r.left, top}, {r.left, bottom}, {r.right, bottom}, {r.right, top}};
        Polyline(dc, p, 4);
        break;
      }
      case vek::ViewShape::kSidesOnly:
        // Two separate lines, because a single path would have to cross the strip and draw an edge
        // that is out of range.
        Line(dc, r.left, bottom, r.left, top);
        Line(dc, r.right, bottom, r.right, top);
        break;
      // Already handled by the early return; listed so that the switch names every shape.
      case vek::ViewShape::kNone: break;
    }
  }
}

// The caption strip with its title, the outer frame and the fold button.
void TrackerNav::DrawChrome() {
  // Drawn after the data marks, and the caption before the button, because the button lies inside
  // the caption and would be painted over.
  FillRect(composite.dc(), &captionRect, captionBrush.get());
  Frame3d(composite.dc(), fullRect, vek::kTrackerFrameLight, vek::kTrackerFrameDark);
  DrawButton(true);
  tk::SelectScope font(composite.dc(), captionFont.get());
  TextOutA(composite.dc(), captionRect.left + 2, captionRect.top + 1, "Navigator", 9);
}

void TrackerNav::DrawFoldedChrome() {
  FillRect(composite.dc(), &captionRect, captionBrush.get());
  // The frame follows collapsedRect here, since the window shows only that part of the composite.
  Frame3d(composite.dc(), collapsedRect, vek::kTrackerFrameLight, vek::kTrackerFrameDark);
  DrawButton(false);
  tk::SelectScope font(composite.dc(), captionFont.get());
  TextOutA(composite.dc(), captionRect.left + 2, captionRect.top + 1, "Navigator", 9);
}

// Expanded, the button stands out and its triangle points up (fold);
// folded, it is pressed in and points down (unfold).
void TrackerNav::DrawButton(bool pointingUp) {
  HDC dc = composite.dc();
  FillRect(dc, &buttonRect, buttonBrush.get());
  if (pointingUp) Frame3d(dc, buttonRect, vek::kTrackerButtonLight, vek::kTrackerButtonDark);
  else Frame3d(dc, buttonRect, vek::kTrackerButtonDark, vek::kTrackerButtonLight);
  // With the client's top at 0 the button spans rows 4 to 20, so an upward triangle has its tip at
  // 6 and its base at 17. Pointing down swaps the two.
  const int c = (buttonRect.left + buttonRect.right) / 2;
  const int tip = pointingUp ? buttonRect.top + 2 : buttonRect.bottom - 3;
  const int base = pointingUp ? buttonRect.bottom - 3 : buttonRect.top + 2;
  const POINT triangle[] = {{c - 5, base}, {c, tip}, {c + 5, base}};
  tk::SelectScope brush(dc, triangleBrush.get());
  tk::SelectScope pen(dc, trianglePen.get());
  Polygon(dc, triangle, 3);
}

// The fields are filled by position and several neighbours share a type, so a swapped pair would
// still compile. overviewTop and overviewBottom describe the thumbnails, not the current view.
vek::ViewRectInput TrackerNav::ViewInput() const {
  return vek::ViewRectInput{source.viewStart,    source.viewEnd,       source.totalLength,
                            source.amplitudeTop, source.amplitudeBottom, overviewTop,
                            overviewBottom,      stripHeight};
}

// The thumbnail of one channel over the whole length: the black ground and
// the curve read from the audio or the peak file.
void TrackerNav::DrawEnvelope(HDC dc, const vek::SourceFile& record, const RECT& area,
                              int framesPerPeak) {
  // The ground must be black: StretchThumbnails combines pixels with OR, and any brighter ground
  // would mix into the curve. A channel without points stays a plain black strip.
  FillSolid(dc, area, RGB(0, 0, 0));
  const vek::ThumbnailCurve curve = vek::BuildThumbnailCurve(
      record, vek::Rect{area.left, area.top, area.right, area.bottom}, framesPerPeak);
  if (curve.points.empty()) return;
  tk::SelectScope pen(dc, thumbnailPen.get());
  Polyline(dc, reinterpret_cast<const POINT*>(curve.points.data()),
           static_cast<int>(curve.points.size()));
}

void TrackerNav::StretchThumbnails(const HDC* thumbnails, const RECT* sourceRects, int count) {
  FillRect(envelopeLayer.dc(), &fullRect, backgroundBrush.get());
  // Shrinking a thumbnail drops rows and columns. The thumbnails are bright
  // curves on black: OR-ing every dropped pixel into the one kept keeps each
  // 1-pixel line, where the default (AND) lets the black win and the curve
  // of a square wave or a ramp vanish.
  SetStretchBltMode(envelopeLayer.dc(), WHITEONBLACK);
  for (int i = 0; i < count; ++i) {
    const RECT& from = sourceRects[i];
    // With two channels the strips are 60 pixels high, so the second begins at 22 + 60 = 82.
    const int top = static_cast<int>(vek::kTrackerCaptionHeight + i * stripHeight);
    // Starting at column 1 with a width of 168 lines the thumbnails up with BarColumnOf, which
    // puts frame 0 in column 1.
    StretchBlt(envelopeLayer.dc(), vek::kTrackerEnvelopeLeft, top, vek::kTrackerEnvelopeWidth,
               static_cast<int>(stripHeight), thumbnails[i], from.left, from.top, Width(from),
               Height(from), SRCCOPY);
  }
}

// Data

int TrackerNav::Build(const COLORREF* colours, const vek::SourceFile* records, int count,
                      double bottom, double top, int framesPerPeak) {
  if (!records || count <= 0) return 0;
  if (hasData) Reset();
  // Taken unchanged, so the bar starts with the first record's real view and amplitudes, not the
  // full range set on the copies in the loop.
  const vek::SourceFile first = ViewStateCopy(records[0]);

  tk::ClientDC screen(hwnd_);
  const RECT whole = {0, 0, vek::kTrackerThumbnailWidth, vek::kTrackerThumbnailHeight};
  // The handles in dcs belong to these surfaces, so the array has to live until SetData has copied
  // the pictures.
  std::unique_ptr<tk::MemoryImage[]> surfaces(new tk::MemoryImage[count]);
  std::vector<HDC> dcs(count);
  std::vector<RECT> sourceRects(count, whole);
  for (int i = 0; i < count; ++i) {
    surfaces[i].Create(screen.get(), whole.right, whole.bottom);
    dcs[i] = surfaces[i].dc();
    // The thumbnails always cover the whole length.
    vek::SourceFile record = records[i];
    // One common range gives all channels the same vertical scale. These are changes to a copy;
    // the caller's records stay as they are.
    record.amplitudeTop = top;
    record.amplitudeBottom = bottom;
    record.viewEnd = record.totalLength;
    record.viewStart = 0;
    DrawEnvelope(dcs[i], record, whole, framesPerPeak);
  }
  SetData(dcs.data(), sourceRects.data(), colours, count, &first, bottom, top);
  return 1;
}

int TrackerNav::SetData(const HDC* thumbnails, const RECT* sourceRects, const COLORREF* colours,
                        int count, const vek::SourceFile* record, double bottom, double top) {
  // The old data goes before the arguments are checked, so a refused call leaves the bar without
  // data.
  if (hasData) Reset();
  if (!thumbnails || !sourceRects || !colours || !record || count <= 0 ||
      record->channelCount <= 0)
    return 0;

  // One strip per thumbnail given: the first record's own channel count
  // differs from it once files are added or channels closed.
  source = ViewStateCopy(*record);
  source.channelCount = count;
  // A usable range has its bottom below its top. Anything else, such as 0 and 0, falls back to the
  // amplitudes in the record.
  if (bottom < top) {
    overviewTop = top;
    overviewBottom = bottom;
  } else {
    overviewTop = source.amplitudeTop;
    overviewBottom = source.amplitudeBottom;
  }
  const vek::StripLayout strips = vek::StripLayoutFor(count);
  stripHeight = strips.stripHeight;
  stripTotal = strips.stripTotal;

  channelPens.clear();
  for (int i = 0; i < count; ++i) channelPens.emplace_back(CreatePen(PS_SOLID, 1, colours[i]));

  // Each step needs the one before: stripTotal gives fullRect, fullRect sizes the surfaces, the
  // thumbnails go into the new layer, and Compose blends that layer.
  clientRect = ClientRect();
  ComputeChrome(clientRect);
  fullRect = ToRect(vek::FullRectFor(ToBar(clientRect), stripTotal));
  MakeSurfaces();
  StretchThumbnails(thumbnails, sourceRects, count);
  Compose(true);

  SizeForData();
  // Must be set before Repaint, which paints at once: with hasData still 0, OnPaint would compose
  // an empty bar over the picture just made.
  hasData = 1;
  Repaint();
  return 1;
}

void TrackerNav::SizeForData() {
  const SIZE full = {Width(fullRect), Height(fullRect)};
  // New data does not unfold a folded bar. ToggleFold picks up the new fullRect when the user
  // opens it.
  if (collapsed) {
    Resize(Width(collapsedRect), Height(collapsedRect));
    return;
  }
  const RECT bar = WindowRectInParent();
  const vek::BarPlacement place = vek::PlaceUnfolded(
      ToBar(bar), bar.bottom - Height(collapsedRect) + full.cy, full.cy, ToBar(bounds));
  if (place.move) MoveAndSize(place.left, place.top, full.cx, full.cy);
  else Resize(full.cx, full.cy);
}

void TrackerNav::Reset() {
  // The tools, surfaces and window size are kept for the next SetData; only the pictures, the pens
  // and the record go. The screen is not repainted here.
  FillRect(envelopeLayer.dc(), &fullRect, backgroundBrush.get());
  FillRect(composite.dc(), &fullRect, backgroundBrush.get());
  channelPens.clear();
  source = vek::SourceFile{};
  hasData = 0;
}

bool TrackerNav::SetBounds(const RECT& allowed) {
  // Unchanged bounds return early, without touching the window position or its place in the
  // z-order.
  if (SameRect(allowed, bounds)) return false;
  bounds = allowed;
  // The size follows the fold state, so a folded bar is checked by its small height and may need
  // to move again when unfolded.
  const SIZE size = CurrentSize();
  const vek::BarPlacement place =
      vek::PlaceInsideBounds(ToBar(WindowRectInParent()), size.cx, size.cy, ToBar(bounds));
  if (place.move) MoveAndSize(place.left, place.top, size.cx, size.cy);
  else Resize(size.cx, size.cy);
  return true;
}

void TrackerNav::ToggleFold() {
  if (!collapsed) {
    // The flag changes before Compose runs below, because Compose reads it to choose the folded or
    // the full picture.
    collapsed = 1;
    Resize(Width(collapsedRect), Height(collapsedRect));
  } else {
    collapsed = 0;
    const RECT bar = WindowRectInParent();
    const int fullHeight = Height(fullRect);
    // A folded bar at top 500 that opens to 144 rows would end at 644. With a bottom bound of 600
    // it moves up to 456, and folding it again leaves it there.
    const vek::BarPlacement place =
        vek::PlaceUnfolded(ToBar(bar), bar.top + fullHeight, fullHeight, ToBar(bounds));
    if (place.move) MoveAndSize(place.left, place.top, Width(fullRect), fullHeight);
    else Resize(Width(fullRect), fullHeight);
  }
  Compose(hasData != 0);
  // A smaller window is not invalidated by the resize itself.
  Invalidate();
}

// Setters

int TrackerNav::SetCursorPosition(int frame, int collapse) {
  if (!hasData || frame == source.cursor) return 0;
  source.cursor = frame;
  // Only the low byte of collapse counts, so 0x100 leaves the selection end alone. A frame equal
  // to the current cursor has already returned before this point.
  if (collapse & 0xFF) source.selectionEnd = frame;
  Compose(true);
  Repaint();
  return 1;
}

int TrackerNav::SetSelectionEnd(int frame, bool repaint) {
  if (!hasData || frame == source.selectionEnd) return 0;
  source.selectionEnd = frame;
  Compose(true);
  // Without repaint the composite is up to date but the screen is not, so a caller can make
  // several changes and show them together.
  if (repaint) Repaint();
  return 1;
}

int TrackerNav::SetViewStart(int frame, bool repaint) {
  // The start is checked against the current end. To go from 0-100 to 200-300, SetViewStart(200)
  // would be refused, so move the end first or use SetView.
  if (!hasData || frame == source.viewStart || frame >= source.viewEnd || frame < 0) return 0;
  source.viewStart = frame;
  Compose(true);
  if (repaint) Repaint();
  return 1;
}

int TrackerNav::SetViewEnd(int frame, bool repaint) {
  // The end may equal totalLength, since it marks the position just past the last visible frame.
  if (!hasData || frame == source.viewEnd || frame > source.totalLength ||
      frame <= source.viewStart)
    return 0;
  source.viewEnd = frame;
  Compose(true);
  if (repaint) Repaint();
  return 1;
}

int TrackerNav::SetView(int start, int end, double bottom, double top, bool repaint) {
  if (!hasData) return 0;
  if (start == source.viewStart && end == source.viewEnd && bottom == source.amplitudeBottom &&
      top == source.amplitudeTop)
    return 0;
  // Checked before any field is written, so a refused range leaves the old view whole. The
  // amplitudes are not checked; if they are equal, ViewRectFor returns no rectangle.
  if (start >= end || end > source.totalLength || start < 0) return 0;
  source.viewStart = start;
  source.viewEnd = end;
  source.amplitudeBottom = bottom;
  source.amplitudeTop = top;
  Compose(true);
  if (repaint) Repaint();
  return 1;
}

// Mouse

void TrackerNav::OnLButtonDown(UINT, POINT p) {
  if (GetFocus() != hwnd_) {
    vek::Trace("SetFocus TrackerNav \n");
    SetFocus(hwnd_);
  }
  pressed = 1;
  lastX = p.x;
  lastY = p.y;
  // With the mouse captured, moves and the release still arrive when the pointer leaves the bar.
  SetCapture(hwnd_);
  // The button is tested first, then the view rectangle outside the caption area. A press that
  // hits neither drags the whole bar.
  if (PtInRect(&buttonRect, p)) {
    buttonPressed = 1;
  } else if (PtInRect(&fullRect, p) && !PtInRect(&collapsedRect, p) && source.channelCount > 0 &&
             vek::HitsViewRect(ViewInput(), source.channelCount, p.x, p.y)) {
    viewDragging = 1;
  }
}

void TrackerNav::OnMouseMove(UINT, POINT p) {
  // Movement during a button press is ignored, so pressing the button cannot shift the bar.
  if (!pressed || buttonPressed) return;
  if (viewDragging) DragView(p);
  else DragBar(p);
}

// The bar moves under the mouse, so the press point stays the reference.
void TrackerNav::DragBar(POINT p) {
  // Mouse positions are relative to the bar. Pressed at x = 50 and moved to 60, the bar shifts by
  // 10 and the pointer is at 50 again, so lastX must not be updated.
  const vek::BarPlacement place = vek::DragBarWithin(ToBar(WindowRectInParent()), p.x - lastX,
                                                     p.y - lastY, ToBar(bounds));
  SetWindowPos(hwnd_, HWND_TOP, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// The bar's own view changes only when the NavManager answers with SetView.
void TrackerNav::DragView(POINT p) {
  const vek::DraggedView to = vek::DragViewRect(ViewInput(), p.x - lastX, p.y - lastY);
  vek::OverviewDragRange range = {to.viewEnd, to.viewStart, to.amplitudeTop, to.amplitudeBottom};
  // SendMessageA returns only after the parent has handled the message, so passing a local
  // variable's address works; a posted message would find it gone.
  SendMessageA(parent, vek::OV_DRAGVIEW, reinterpret_cast<WPARAM>(&range), 0);
  // Here the bar stands still, so each move counts from the previous one. Keeping the press point
  // would add the earlier distance again.
  lastX = p.x;
  lastY = p.y;
}

void TrackerNav::OnLButtonUp(UINT, POINT p) {
  // The second release of a double-click arrives without a matching press, since OnLButtonDblClk
  // does not set pressed, and it is dropped here.
  if (!pressed) return;
  pressed = 0;
  ReleaseCapture();
  lastX = lastY = 0;
  if (buttonPressed) {
    buttonPressed = 0;
    // Sliding off the button before letting go cancels the toggle.
    if (PtInRect(&buttonRect, p)) ToggleFold();
  }
  if (viewDragging) {
    // Cleared before the parent is told, so anything it does in reply finds the drag already over.
    viewDragging = 0;
    SendMessageA(parent, vek::OV_DRAGEND, 0, 0);
  }
}

// On the button the first click's release has toggled already: the pair
// leaves the bar as it was.
void TrackerNav::OnLButtonDblClk(UINT, POINT) { ToggleFold(); }
