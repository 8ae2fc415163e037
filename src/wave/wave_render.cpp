// WaveRenderer: the drawing objects and images, and the curve. The
// arithmetic (what is read, the columns, the polygon, the splice of a pan
// and the columns it changes) is portable (curve_build, pan_splice); this
// file reads the files through it and hands the result to GDI.
#include "wave/wave_render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "toolkit/paint.h"
#include "toolkit/trace.h"

static_assert(sizeof(vek::Point) == sizeof(POINT) && offsetof(vek::Point, x) == offsetof(POINT, x) &&
                  offsetof(vek::Point, y) == offsetof(POINT, y),
              "curve points are handed to GDI as they are");

namespace {

constexpr COLORREF kAxisColour = RGB(110, 110, 110);
constexpr COLORREF kCursorColour = RGB(180, 180, 0);
constexpr COLORREF kTriangleFill = RGB(250, 250, 0);
constexpr COLORREF kSelectionTint = RGB(20, 100, 80);

COLORREF CurveFillColour(bool black) { return black ? RGB(80, 120, 250) : RGB(40, 80, 210); }
COLORREF CurveOutlineColour(bool black) { return black ? RGB(20, 180, 250) : RGB(10, 60, 110); }
COLORREF GridColour(bool black) { return black ? RGB(60, 60, 60) : RGB(220, 220, 220); }
COLORREF TextColour(bool black) { return black ? RGB(255, 255, 255) : RGB(0, 0, 0); }

using tk::Width;

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int PointHeight(int points) { return tk::ViewFontHeight(points * 10); }

HFONT MakeFont(int height, int escapement, DWORD charset, const char* face) {
  return CreateFontA(height, 0, escapement, escapement, FW_NORMAL, FALSE, FALSE, FALSE, charset,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face);
}

// Half the side of a sample marker at m whole pixels per frame; 0: none.
int MarkerHalfSize(int pixelsPerFrameWhole) {
  if (pixelsPerFrameWhole > 6) return 3;
  if (pixelsPerFrameWhole >= 5) return 2;
  if (pixelsPerFrameWhole >= 3) return 1;
  return 0;
}

void Blit(HDC to, HDC from, const RECT& area, int dx) {
  if (area.right <= area.left || area.bottom <= area.top) return;
  BitBlt(to, area.left + dx, area.top, area.right - area.left, area.bottom - area.top, from,
         area.left, area.top, SRCCOPY);
}

// The vertical marks the layer under the curve draws, as DrawUnderCurve
// places them.
int GridMarksOf(const vek::ViewState& view, bool collapsed, double pixelsPerFrame,
                vek::GridMark* marks) {
  if (collapsed) return 0;
  const bool zeroLine = vek::HasZeroLine(view);
  int count = 0;
  for (int h = 0; h <= 10; ++h) {
    const int x = vek::GridColumnX(view, pixelsPerFrame, h);
    int kinds = 0;
    if (h >= 1 && h <= 9) kinds |= vek::GridMark::kGridLine;
    if (zeroLine && x >= view.plot.left - 1) kinds |= vek::GridMark::kZeroTick;
    if (kinds) marks[count++] = vek::GridMark{x, kinds};
  }
  return count;
}

bool GridMarksInPlotRows(const vek::ViewState& view, bool collapsed, double pixelsPerUnit) {
  if (collapsed || !vek::HasZeroLine(view)) return true;
  const int y0 = vek::ZeroLineY(view, pixelsPerUnit);
  return y0 >= view.plot.top && y0 + 3 <= view.plot.bottom;
}

}  // namespace

WaveRenderer::~WaveRenderer() { ReleaseImages(); }

// ---- Images and drawing objects ------------------------------------------------------

void WaveRenderer::CreateObjects(bool black) {
  curvePen.Reset(CreatePen(PS_SOLID, 1, CurveOutlineColour(black)));
  gridPen.Reset(CreatePen(PS_SOLID, 1, GridColour(black)));
  axisPen.Reset(CreatePen(PS_SOLID, 1, kAxisColour));
  timeAxisPen.Reset(CreatePen(PS_SOLID, 1, kAxisColour));
  cursorPen.Reset(CreatePen(PS_DOT, 1, kCursorColour));
  trianglePen.Reset(CreatePen(PS_SOLID, 1, kCursorColour));
  curveBrush.Reset(CreateSolidBrush(CurveFillColour(black)));
  triangleBrush.Reset(CreateSolidBrush(kTriangleFill));
  labelFont.Reset(MakeFont(PointHeight(7), 0, ANSI_CHARSET, "Arial"));
  amplitudeLabelFont.Reset(MakeFont(10, 900, ANSI_CHARSET, "Arial"));
  symbolFont.Reset(MakeFont(PointHeight(8), 0, SYMBOL_CHARSET, "Marlett"));
}

void WaveRenderer::CreateImages(HDC screen, const RECT& client, const RECT& plot,
                                COLORREF background, bool black) {
  ReleaseImages();
  clientRect = client;
  plotRect = plot;
  const int w = Width(client);
  const int h = tk::Height(client);
  workImage.Create(screen, w, h);
  tintImage.Create(screen, w, h);
  savedImage.Create(screen, w, h);
  HDC dc = workImage.dc();
  originalFont = SelectObject(dc, labelFont.get());
  originalBrush = SelectObject(dc, curveBrush.get());
  originalPen = SelectObject(dc, curvePen.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, TextColour(black));
  tk::FillSolid(tintImage.dc(), client, kSelectionTint);
  FillBackground(dc, background);
  clientClip.Reset(CreateRectRgnIndirect(&client));
  plotClip.Reset(CreateRectRgnIndirect(&plot));
  SelectWholeClip();
}

void WaveRenderer::ReleaseImages() {
  // Our pens, brush and font go back out of the working image first, so
  // that they can be deleted later.
  if (HDC dc = workImage.dc()) {
    if (originalFont) SelectObject(dc, originalFont);
    if (originalBrush) SelectObject(dc, originalBrush);
    if (originalPen) SelectObject(dc, originalPen);
    SelectClipRgn(dc, nullptr);
  }
  originalFont = originalBrush = originalPen = nullptr;
  workImage.Release();
  tintImage.Release();
  savedImage.Release();
}

void WaveRenderer::SetColours(bool black) {
  HDC dc = workImage.dc();
  SetTextColor(dc, TextColour(black));
  // The new brush and pen go into the image before the old ones are deleted.
  tk::SelectReplacing(dc, curveBrush, tk::GdiObject<HBRUSH>(CreateSolidBrush(CurveFillColour(black))));
  tk::SelectReplacing(dc, curvePen, tk::GdiObject<HPEN>(CreatePen(PS_SOLID, 1, CurveOutlineColour(black))));
  gridPen.Reset(CreatePen(PS_SOLID, 1, GridColour(black)));
}

// Without its region the whole image is the client (no clipping), and the
// plot a rectangle clip of its own: no state of an earlier clip remains.
void WaveRenderer::SelectWholeClip() {
  if (workImage.dc()) SelectClipRgn(workImage.dc(), clientClip.get());
}

void WaveRenderer::SelectPlotClip() {
  HDC dc = workImage.dc();
  if (!dc) return;
  SelectClipRgn(dc, plotClip.get());
  if (!plotClip) IntersectClipRect(dc, plotRect.left, plotRect.top, plotRect.right, plotRect.bottom);
}

// ---- Building the columns ---------------------------------------------------------

void WaveRenderer::SizeBuffers(int plotWidth) {
  curve.SizeFor(plotWidth);
  drawnColumns.valid = false;
}

void WaveRenderer::FreeBuffers() {
  curve.Free();
  drawnColumns.valid = false;
}

void WaveRenderer::NoteExtremes(const vek::CurveExtremes& extremes) {
  if (curve.valueCount <= 0) return;
  drawnMinimum = extremes.lowest;
  drawnMaximum = extremes.highest;
}

int WaveRenderer::BuildCurve(const WaveScene& scene, const vek::ViewState& view,
                             const vek::CurveSource& data, double pixelsPerFrame,
                             double pixelsPerUnit, int64_t* unitsRead) {
  const double started = vek::MicrosecondsNow();
  curve.polygonCount = 0;
  curve.valueCount = 0;
  drawnColumns.valid = false;
  const vek::CurveMode mode = vek::ChooseCurveMode(pixelsPerFrame, view.framesPerPeakEntry);
  const vek::CurveRead read = vek::ReadFullView(data, view, mode, curve.bytes);
  *unitsRead = vek::UnitsRead(data, read);
  vek::Trace("\tWave [%d] Time to read File: %g\n", scene.viewNumber,
             vek::MicrosecondsNow() - started);
  if (read.bytes == 0 || scene.collapsed) return 0;

  vek::ValueColumns columns(curve.values.data(), static_cast<int>(curve.values.size()));
  vek::CurveExtremes extremes;
  vek::AddCurveValues(data, read, curve.bytes.data(), view, pixelsPerFrame, columns, &extremes);
  vek::Trace("\tWave [%d] Time to create Point list: %g\n", scene.viewNumber,
             vek::MicrosecondsNow() - started);
  curve.valueCount = columns.count();
  NoteExtremes(extremes);
  curve.ClosePolygonFromValues(view, pixelsPerUnit);
  RememberDrawnColumns(view, pixelsPerFrame);
  return columns.count();
}

void WaveRenderer::RememberDrawnColumns(const vek::ViewState& view, double pixelsPerFrame) {
  drawnColumns.valid = curve.valueCount > 0;
  drawnColumns.mode = vek::ChooseCurveMode(pixelsPerFrame, view.framesPerPeakEntry);
  drawnColumns.viewStartExact = view.viewStartExact;
  drawnColumns.pixelsPerFrame = pixelsPerFrame;
  drawnColumns.plot = plotRect;
}

bool WaveRenderer::CanSplice(const vek::ViewState& view, double pixelsPerFrame,
                             bool collapsed) const {
  if (!drawnColumns.valid || collapsed || !SameRect(drawnColumns.plot, plotRect)) return false;
  if (drawnColumns.mode != vek::ChooseCurveMode(pixelsPerFrame, view.framesPerPeakEntry))
    return false;
  // A pan keeps the span; anything else changed the scale and draws anew.
  const double drawn = drawnColumns.pixelsPerFrame;
  return std::fabs(drawn - pixelsPerFrame) <= 1e-9 * std::fabs(drawn);
}

bool WaveRenderer::SpliceCurve(const WaveScene& scene, const vek::ViewState& view,
                               const vek::CurveSource& data, double pixelsPerFrame, int shift,
                               int64_t* unitsRead) {
  const double started = vek::MicrosecondsNow();
  const vek::CurveMode mode = drawnColumns.mode;
  const int64_t perUnit = vek::FramesPerUnit(mode, view.framesPerPeakEntry);
  const vek::UnitColumn oldX{drawnColumns.viewStartExact, drawnColumns.pixelsPerFrame,
                             drawnColumns.plot.left, perUnit};
  const vek::UnitColumn newX{view.viewStartExact, pixelsPerFrame, view.plot.left, perUnit};
  const vek::UnitRange units = vek::FullViewUnits(data, view, mode);
  const vek::SplicePlan plan =
      vek::PlanSplice(curve.values.data(), curve.valueCount, shift, oldX, newX, units);
  if (!plan.spliced) return false;

  // New columns go into the spare buffer: the old ones are read meanwhile.
  const int count = vek::SpliceColumns(data, mode, view, pixelsPerFrame, plan, curve.values.data(),
                                       curve.spareValues.data(),
                                       static_cast<int>(curve.spareValues.size()), curve.bytes,
                                       unitsRead);
  if (count < 0) return false;
  vek::Trace("\tWave [%d] Time to read File: %g\n", scene.viewNumber,
             vek::MicrosecondsNow() - started);

  std::swap(curve.values, curve.spareValues);
  curve.valueCount = count;
  vek::CurveExtremes extremes;
  for (int i = 0; i < curve.valueCount; ++i) {
    extremes.Add(curve.values[i].high);
    extremes.Add(curve.values[i].low);
  }
  NoteExtremes(extremes);
  vek::Trace("\tWave [%d] Time to create Point list: %g\n", scene.viewNumber,
             vek::MicrosecondsNow() - started);
  RememberDrawnColumns(view, pixelsPerFrame);
  return true;
}

// ---- The redraw ------------------------------------------------------------------------

WaveRenderer::CurveOutcome WaveRenderer::DrawCurve(const WaveScene& scene,
                                                   const vek::ViewState& view,
                                                   const vek::CurveSource& data,
                                                   const CurveRequest& request) {
  const double started = request.started;
  auto elapsed = [started] { return vek::MicrosecondsNow() - started; };
  const int number = scene.viewNumber;
  const double ppf = vek::ViewPixelsPerFrame(view);
  const double ppu = vek::ViewPixelsPerUnit(view);
  const vek::CurveMode mode = vek::ChooseCurveMode(ppf, view.framesPerPeakEntry);

  // The buttons drawn alone may have left the plot's clip selected.
  SelectWholeClip();
  CurveOutcome out;
  if (request.incremental && CanSplice(view, ppf, scene.collapsed) &&
      SpliceCurve(scene, view, data, ppf, request.shift, &out.unitsRead)) {
    out.spliced = true;
    curve.ClosePolygonFromValues(view, ppu);
  } else {
    BuildCurve(scene, view, data, ppf, ppu, &out.unitsRead);
  }
  // A view wholly past its file's end shows no curve; its columns stay
  // for the next pan.
  if (!request.drawn) curve.polygonCount = 0;
  out.columns = curve.polygonCount > 0 ? curve.valueCount : 0;

  const int markerStep = vek::TruncateCoordinate(ppf);
  const int halfSize = MarkerHalfSize(markerStep);
  const bool markers = mode == vek::CurveMode::kRaw && halfSize > 0 && curve.polygonCount > 0;
  // A spliced pan moves the image drawn last time: only the columns that
  // came into view and the grid marks are drawn.
  if (out.spliced && !markers &&
      ShiftCurveLayer(scene, view, ppu, ppf, request.shift, started)) {
    out.shiftedImage = true;
    vek::Trace("\t\tWave [%d] CreatePolygon: %g\n", number, elapsed());
  } else {
    DrawUnderCurve(scene, view, ppu, ppf);
    vek::Trace("\t\tWave [%d] Split1 - DrawAxes[0]: %g\n", number, elapsed());
    SelectPlotClip();
    FillPolygon();
    if (out.spliced) vek::Trace("\t\t\tWave [%d] DrawPolygon: %g\n", number, elapsed());
    if (markers) {
      // Every frame has a column of its own here: the tops are the samples.
      DrawMarkers(scene, curve.columns.data(), 2 * out.columns, halfSize);
      DrawContinuation(view, data, ppu, markerStep, halfSize);
    }
    vek::Trace("\t\tWave [%d] CreatePolygon: %g\n", number, elapsed());
    SelectWholeClip();
    SaveCurveLayer(scene, view, ppu, ppf);
  }
  vek::Trace("\t\tWave [%d] TimeTransparent: %g\n", number, elapsed());
  DrawOverCurve(scene, view, ppu, ppf);
  vek::Trace("\t\tWave [%d] CreateAxes [1]: %g\n", number, elapsed());
  std::fill(curve.columns.begin(), curve.columns.begin() + 2 * curve.valueCount,
            vek::Point{0, 0});
  return out;
}

void WaveRenderer::CheckPolygon(const vek::ViewState& view) const {
  if (curve.polygonCount <= 0) return;
  const bool dense = view.viewEnd - view.viewStart > view.plot.right - view.plot.left;
  if (vek::FirstPolygonFault(curve.polygon.data(), curve.polygonCount, dense) >= 0)
    vek::Trace(" Probabile errore nella regione \n");
}

// ---- Curve layer ------------------------------------------------------------------------

WaveRenderer::LayerInputs WaveRenderer::LayerInputsOf(const WaveScene& scene,
                                                      const vek::ViewState& view,
                                                      double pixelsPerUnit) const {
  return LayerInputs{clientRect,        plotRect,        scene.background,
                     scene.black,       scene.collapsed, scene.amplitudeAxis,
                     view.amplitudeTop, view.amplitudeBottom, pixelsPerUnit,
                     scene.bands};
}

bool WaveRenderer::LayerInputs::SameAs(const LayerInputs& b) const {
  const LayerInputs& a = *this;
  return SameRect(a.client, b.client) && SameRect(a.plot, b.plot) &&
         a.background == b.background && a.black == b.black && a.collapsed == b.collapsed &&
         a.amplitudeAxis == b.amplitudeAxis && a.amplitudeTop == b.amplitudeTop &&
         a.amplitudeBottom == b.amplitudeBottom && a.pixelsPerUnit == b.pixelsPerUnit &&
         a.bands == b.bands;
}

void WaveRenderer::SaveCurveLayer(const WaveScene& scene, const vek::ViewState& view,
                                  double pixelsPerUnit, double pixelsPerFrame) {
  layerValid = false;
  if (!workImage.dc()) return;
  const int width = Width(clientRect);
  const int height = tk::Height(clientRect);
  if (!curveLayer || curveLayer.width() != width || curveLayer.height() != height) {
    curveLayer.Release();
    if (!curveLayer.Create(workImage.dc(), width, height)) return;
  }
  BitBlt(curveLayer.dc(), 0, 0, width, height, workImage.dc(), 0, 0, SRCCOPY);
  layerColumns = curve.polygonCount > 0 ? curve.valueCount : 0;
  layerPairs.assign(curve.columns.begin(), curve.columns.begin() + 2 * layerColumns);
  layerMarkCount = GridMarksOf(view, scene.collapsed, pixelsPerFrame, layerMarks);
  layerInputs = LayerInputsOf(scene, view, pixelsPerUnit);
  layerValid = true;
}

bool WaveRenderer::ShiftCurveLayer(const WaveScene& scene, const vek::ViewState& view,
                                   double pixelsPerUnit, double pixelsPerFrame, int shift,
                                   double started) {
  if (!layerValid || !curveLayer || !workImage.dc()) return false;
  const int plotWidth = Width(plotRect);
  if (shift == 0 || shift >= plotWidth || -shift >= plotWidth) return false;
  if (layerColumns <= 0 || curve.polygonCount <= 0) return false;
  if (!layerInputs.SameAs(LayerInputsOf(scene, view, pixelsPerUnit))) return false;
  vek::GridMark marks[kGridMarks];
  const int markCount = GridMarksOf(view, scene.collapsed, pixelsPerFrame, marks);
  const vek::DrawnCurve before{layerPairs.data(), layerColumns, layerMarks, layerMarkCount};
  const vek::DrawnCurve now{curve.columns.data(), curve.valueCount, marks, markCount};
  const bool marksInPlotRows = GridMarksInPlotRows(view, scene.collapsed, pixelsPerUnit);
  if (!vek::ColumnsToRedraw(before, now, shift, plotRect.left, plotRect.right, marksInPlotRows,
                            &layerSpans))
    return false;
  // Above and below the plot, the layer under the curve changes with a
  // pan only where a mark reaches out of the plot's rows.
  spansInPlotRows = marksInPlotRows;

  // The layer itself becomes the new one: its plot moved in place and the
  // spans drawn into it. The working image then gets it in one copy, the
  // same copy a full redraw makes the other way.
  MoveLayerPlot(shift);
  RedrawSpans(scene, view, pixelsPerUnit, pixelsPerFrame, started);
  BitBlt(workImage.dc(), 0, 0, Width(clientRect), tk::Height(clientRect), curveLayer.dc(), 0, 0,
         SRCCOPY);
  layerPairs.assign(curve.columns.begin(), curve.columns.begin() + 2 * curve.valueCount);
  layerColumns = curve.valueCount;
  std::copy(marks, marks + markCount, layerMarks);
  layerMarkCount = markCount;
  return true;
}

// The layer's plot moved by `shift` pixels within the layer: the copy
// overlaps itself, which a block transfer within one image allows.
void WaveRenderer::MoveLayerPlot(int shift) {
  const RECT& p = plotRect;
  const RECT kept = shift > 0 ? RECT{p.left, p.top, p.right - shift, p.bottom}
                              : RECT{p.left - shift, p.top, p.right, p.bottom};
  Blit(curveLayer.dc(), curveLayer.dc(), kept, shift);
}

// Into the layer: what lies under the curve and the curve over the spans,
// each piece of the curve closed kSpanMargin columns beyond its span so
// that its closing edges lie outside.
void WaveRenderer::RedrawSpans(const WaveScene& scene, const vek::ViewState& view,
                               double pixelsPerUnit, double pixelsPerFrame, double started) {
  HDC dc = curveLayer.dc();
  std::vector<RECT> areas;
  for (const vek::ColumnSpan& span : layerSpans) areas.push_back(SpanArea(span));
  tk::ClipToUnion(dc, areas);
  DrawUnderCurveIn(dc, scene, view, pixelsPerUnit, pixelsPerFrame, &layerSpans);
  vek::Trace("\t\tWave [%d] Split1 - DrawAxes[0]: %g\n", scene.viewNumber,
             vek::MicrosecondsNow() - started);

  const int n = curve.valueCount;
  const vek::Point* pairs = curve.columns.data();
  const int firstX = pairs[0].x;
  layerPiece.resize(2 * static_cast<size_t>(n) + 1);
  IntersectClipRect(dc, plotRect.left, plotRect.top, plotRect.right, plotRect.bottom);
  {
    tk::SelectScope brush(dc, curveBrush.get());
    tk::SelectScope pen(dc, curvePen.get());
    // One polygon a piece: pieces far apart filled in one call cost as much
    // as the columns between them.
    for (const vek::ColumnSpan& span : layerSpans) {
      const int from = std::max(0, span.left - vek::kSpanMargin - firstX);
      const int to = std::min(n, span.right + vek::kSpanMargin - firstX);
      if (to <= from) continue;
      const int points = vek::ClosePolygon(pairs + 2 * from, to - from, layerPiece.data());
      Polygon(dc, reinterpret_cast<const POINT*>(layerPiece.data()), points);
    }
  }
  vek::Trace("\t\t\tWave [%d] DrawPolygon: %g\n", scene.viewNumber,
             vek::MicrosecondsNow() - started);
  // The layer is copied from and into whole: no clip stays on it.
  SelectClipRgn(dc, nullptr);
}

RECT WaveRenderer::SpanArea(const vek::ColumnSpan& span) const {
  if (spansInPlotRows) return RECT{span.left, plotRect.top, span.right, plotRect.bottom};
  return RECT{span.left, clientRect.top, span.right, clientRect.bottom};
}

// ---- Polygon, markers, continuation ---------------------------------------------------

void WaveRenderer::FillPolygon() {
  if (curve.polygonCount <= 0 || !workImage.dc()) return;
  // The brush fills, the pen outlines: both are the curve's.
  Polygon(workImage.dc(), reinterpret_cast<const POINT*>(curve.polygon.data()), curve.polygonCount);
}

void WaveRenderer::DrawMarkers(const WaveScene& scene, const vek::Point* points, int count,
                               int halfSize) {
  HDC dc = workImage.dc();
  if (!dc || count <= 0) return;
  tk::SelectScope brush(dc, GetStockObject(scene.black ? WHITE_BRUSH : BLACK_BRUSH));
  tk::SelectScope pen(dc, GetStockObject(scene.black ? WHITE_PEN : BLACK_PEN));
  const int r = halfSize;
  for (int i = 0; i < count; ++i) {
    const vek::Point& p = points[i];
    if (plotRect.top < p.y + r && p.y - r < plotRect.bottom)
      Rectangle(dc, p.x - r, p.y - r, p.x + r, p.y + r);
  }
}

void WaveRenderer::DrawContinuation(const vek::ViewState& view, const vek::CurveSource& data,
                                    double pixelsPerUnit, int markerStep, int halfSize) {
  const int n = curve.valueCount;
  if (n <= 0 || curve.columns[2 * (n - 1)].x + halfSize >= plotRect.right) return;
  // The sample of the frame after the view end, when the data holds it.
  const int sampleSize = vek::EncodingSize(data.encoding);
  const int64_t frame = view.viewEnd + 1;
  if (sampleSize == 0 || !data.audio || frame > data.lastFrame) return;
  uint8_t sample[8] = {};
  const int64_t offset =
      data.dataStart + frame * data.frameSize + static_cast<int64_t>(data.channelIndex) * sampleSize;
  if (data.audio->ReadAt(static_cast<uint64_t>(offset), sample, static_cast<size_t>(sampleSize)) !=
      static_cast<size_t>(sampleSize))
    return;
  const double v = vek::DecodeSample(sample, data.encoding);
  // Not limited to the overhang: the line only has to point the right way.
  const int y = vek::TruncateCoordinate(view.plot.bottom - (v - view.amplitudeBottom) * pixelsPerUnit);
  const vek::Point& bottom = curve.columns[2 * (n - 1) + 1];
  continuation.from = POINT{bottom.x, bottom.y};
  continuation.to = POINT{bottom.x + markerStep, y};
  continuation.shown = true;
  DrawContinuationLine();
}

void WaveRenderer::DrawContinuationLine() {
  MoveToEx(workImage.dc(), continuation.from.x, continuation.from.y, nullptr);
  LineTo(workImage.dc(), continuation.to.x, continuation.to.y);
}

bool WaveRenderer::ContinuationSegment(POINT* from, POINT* to) const {
  if (!continuation.shown) return false;
  *from = continuation.from;
  *to = continuation.to;
  return true;
}

// ---- Repaint ------------------------------------------------------------------------------

void WaveRenderer::Repaint(const WaveScene& scene, const vek::ViewState& view) {
  const double ppf = vek::ViewPixelsPerFrame(view);
  const double ppu = vek::ViewPixelsPerUnit(view);
  SelectWholeClip();
  DrawUnderCurve(scene, view, ppu, ppf);
  if (curve.polygonCount > 0) {
    SelectPlotClip();
    FillPolygon();
    const int halfSize = MarkerHalfSize(vek::TruncateCoordinate(ppf));
    if (view.framesPerPeakEntry * ppf > 1.0 && halfSize > 0)
      DrawMarkers(scene, curve.polygon.data(), (curve.polygonCount - 1) / 2, halfSize);
    if (continuation.shown) DrawContinuationLine();
    SelectWholeClip();
  }
  DrawOverCurve(scene, view, ppu, ppf);
}
