// WaveNav: the redraw core. The arithmetic (where the samples come from,
// what is read, the columns, the polygon, the pan's cases and splice) is
// portable (curve_build, pan_splice); this file runs it over the view's
// state, reads the files and hands the result to GDI.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "toolkit/paint.h"
#include "toolkit/trace.h"
#include "wave/curve_build.h"
#include "wave/pan_splice.h"
#include "wave/wave_nav.h"

// Carries a pan from pixels to the screen. MoveX moves the view, gets its value columns by
// splicing onto the previous ones or by building them afresh, and closes them into the curve's
// polygon. Phase 0 and the curve are drawn into workImage and kept in curveLayer before phase 1
// puts the overlay on top, so a later pan can shift the layer and redraw only some column spans.
// QuickRepaint draws the polygon already there without reading audio. The remembered columns,
// layer and overlay each carry a valid flag, which must be cleared whenever they stop matching the
// view.
static_assert(sizeof(vek::Point) == sizeof(POINT) && offsetof(vek::Point, x) == offsetof(POINT, x) &&
                  offsetof(vek::Point, y) == offsetof(POINT, y),
              "curve points are handed to GDI as they are");

namespace {

// Posted to the view itself: the unmanaged-case box opens from the message
// loop, never inside MoveX, so that the drags, timers and linked pans its
// modal loop lets through find the view's drawing complete.
constexpr UINT kShowUnmanagedBoxMessage = WM_APP + 0x200;

int Width(const RECT& r) { return r.right - r.left; }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Half the side of a sample marker at m whole pixels per frame; 0: none.
int MarkerHalfSize(int pixelsPerFrameWhole) {
  // The marker is drawn 2 * half size pixels wide, which stays below the frame spacing: 2 at
  // spacing 3, 4 at spacing 5, 6 at spacing 7. Neighbouring markers therefore never merge into a
  // bar.
  if (pixelsPerFrameWhole > 6) return 3;
  if (pixelsPerFrameWhole >= 5) return 2;
  if (pixelsPerFrameWhole >= 3) return 1;
  return 0;
}

}  // namespace

vek::ViewState WaveNav::CurrentView() const {
  const vek::Rect plot = {plotRect.left, plotRect.top, plotRect.right, plotRect.bottom};
  vek::ViewState view = vek::ViewStateOf(source, plot);
  // framesPerPeakEntry is kept by the view and not by the source, so it is filled in here.
  // ChooseCurveMode needs it to pick between the samples and the peaks.
  view.framesPerPeakEntry = framesPerPeakEntry;
  return view;
}

// ---- Building the columns ---------------------------------------------------------

int WaveNav::BuildCurve(const vek::ViewState& view, double pixelsPerFrame, double pixelsPerUnit) {
  const double started = vek::MicrosecondsNow();
  // Everything is reset before the read, so that each early return leaves an empty curve and no
  // columns that a later pan could splice onto.
  curve.polygonCount = 0;
  curve.valueCount = 0;
  drawnColumns.valid = false;
  const vek::CurveSource data = vek::CurveSourceOf(source);
  const vek::CurveMode mode = vek::ChooseCurveMode(pixelsPerFrame, view.framesPerPeakEntry);
  const vek::CurveRead read = vek::ReadFullView(data, view, mode, curve.bytes);
  lastUnitsRead = vek::UnitsRead(data, read);
  vek::Trace("\tWave [%d] Time to read File: %g\n", viewNumber, vek::MicrosecondsNow() - started);
  // A collapsed view leaves only after the read, so lastUnitsRead is up to date even though no
  // column is made.
  if (read.bytes == 0 || collapsed) return 0;

  vek::ValueColumns columns(curve.values.data(), static_cast<int>(curve.values.size()));
  vek::CurveExtremes extremes;
  vek::AddCurveValues(data, read, curve.bytes.data(), view, pixelsPerFrame, columns, &extremes);
  vek::Trace("\tWave [%d] Time to create Point list: %g\n", viewNumber,
             vek::MicrosecondsNow() - started);
  // Without a column the extremes hold nothing measured, so the minimum and maximum of the last
  // drawn curve stay.
  if (columns.count() > 0) {
    drawnMinimum = extremes.lowest;
    drawnMaximum = extremes.highest;
  }
  curve.valueCount = columns.count();
  curve.ClosePolygonFromValues(view, pixelsPerUnit);
  RememberDrawnColumns(view, pixelsPerFrame);
  return columns.count();
}

// Records the start, scale, mode and plot under which curve.values was made. CanSplice tests
// against them and SpliceCurve uses them to find where each old column lay, so this has to run
// after every change of curve.values.
void WaveNav::RememberDrawnColumns(const vek::ViewState& view, double pixelsPerFrame) {
  drawnColumns.valid = curve.valueCount > 0;
  drawnColumns.mode = vek::ChooseCurveMode(pixelsPerFrame, view.framesPerPeakEntry);
  drawnColumns.viewStartExact = view.viewStartExact;
  drawnColumns.pixelsPerFrame = pixelsPerFrame;
  drawnColumns.plot = plotRect;
}

// Splicing needs old columns that mean the same as new ones: same plot rectangle, same mode, same
// scale. The start may differ, since that is what a pan changes.
bool WaveNav::CanSplice(const vek::ViewState& view, double pixelsPerFrame) const {
  if (!drawnColumns.valid || collapsed || !SameRect(drawnColumns.plot, plotRect)) return false;
  if (drawnColumns.mode != vek::ChooseCurveMode(pixelsPerFrame, view.framesPerPeakEntry))
    return false;
  // A pan keeps the span; anything else changed the scale and draws anew.
  const double drawn = drawnColumns.pixelsPerFrame;
  // The tolerance is relative because the scale is derived anew from the fractional view after
  // each pan and may differ in its last digits. At 0.25 pixels per frame a difference up to
  // 2.5e-10 still counts as equal.
  return std::fabs(drawn - pixelsPerFrame) <= 1e-9 * std::fabs(drawn);
}

// Keeps the old columns that are still in view and reads only what the plan asks for beyond them.
// On false curve.values and its count are untouched and MoveX falls back to BuildCurve; on true
// the caller still has to close the polygon.
bool WaveNav::SpliceCurve(const vek::ViewState& view, double pixelsPerFrame, int shift) {
  const double started = vek::MicrosecondsNow();
  const vek::CurveSource data = vek::CurveSourceOf(source);
  const vek::CurveMode mode = drawnColumns.mode;
  const int64_t perUnit = vek::FramesPerUnit(mode, view.framesPerPeakEntry);
  // The same unit is placed twice, once with the start and scale of the last drawing and once with
  // the present ones. From the two the plan can tell which old columns are still right after the
  // shift.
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
                                       &lastUnitsRead);
  if (count < 0) return false;
  vek::Trace("\tWave [%d] Time to read File: %g\n", viewNumber, vek::MicrosecondsNow() - started);

  // The buffers change roles: the finished columns become current and the old ones become the
  // spare of the next splice.
  std::swap(curve.values, curve.spareValues);
  curve.valueCount = count;
  // The extremes are taken over all columns and not just the new ones, because the highest or
  // lowest may have stood in a column that just left the view.
  vek::CurveExtremes extremes;
  for (int i = 0; i < curve.valueCount; ++i) {
    extremes.Add(curve.values[i].high);
    extremes.Add(curve.values[i].low);
  }
  if (curve.valueCount > 0) {
    drawnMinimum = extremes.lowest;
    drawnMaximum = extremes.highest;
  }
  vek::Trace("\tWave [%d] Time to create Point list: %g\n", viewNumber,
             vek::MicrosecondsNow() - started);
  RememberDrawnColumns(view, pixelsPerFrame);
  return true;
}

// ---- MoveX -----------------------------------------------------------------------------

int WaveNav::MoveX(int panPixels, bool force, bool blit) {
  const double started = vek::MicrosecondsNow();
  auto elapsed = [started] { return vek::MicrosecondsNow() - started; };
  continuation.shown = false;
  if (loaded) {
    // Returns 0 only here, when a loaded view has no pan, is not dirty and is not forced. In every
    // other case the result is 1, even if no source is loaded and nothing was drawn.
    if (panPixels == 0 && !dirty && !force) return 0;
    dirty = 0;
    keptOverlay.active = false;
    lastPanCase = -1;
    lastMoveSpliced = 0;
    lastMoveShifted = 0;
    lastMoveKeptOverlay = 0;
    const int plotWidth = Width(plotRect) > 0 ? Width(plotRect) : 0;
    // The curve's buffers follow the plot width. Resizing gives up the old columns, so the next
    // curve is built in full.
    if (bufferWidth != plotWidth) {
      curve.SizeFor(plotWidth);
      bufferWidth = plotWidth;
      drawnColumns.valid = false;
    }

    // The pan, on the fractional view.
    const int64_t s0 = source.viewStart;
    // The whole-frame limits before the pan are kept because ClassifyPan compares them with those
    // after it.
    const int64_t e0 = source.viewEnd;
    bool clamped = false;
    if (panPixels != 0) {
      vek::PanView pan{source.viewStartExact, source.viewEndExact, source.viewStart,
                       source.viewEnd};
      clamped =
          vek::ApplyPan(pan, panPixels, PixelsPerFrame(), source.totalLength, scrolling != 0);
      source.viewStartExact = pan.startExact;
      source.viewEndExact = pan.endExact;
      source.viewStart = pan.start;
      source.viewEnd = pan.end;
    }
    // Taken after the pan, so the scale, the mode and everything drawn below belong to the new
    // position.
    const vek::ViewState view = CurrentView();
    const double ppf = vek::ViewPixelsPerFrame(view);
    const double ppu = vek::ViewPixelsPerUnit(view);
    const vek::CurveMode mode = vek::ChooseCurveMode(ppf, view.framesPerPeakEntry);

    // The incremental pan: its case, then the columns spliced from those
    // drawn before when they can be.
    vek::PanCase panCase;
    // Only pans at two or more frames per pixel are treated incrementally. A clamped pan is
    // excluded because the view may then have moved by less than panPixels, and the shift by
    // -panPixels would put the old columns in the wrong place.
    const bool incremental = scrolling && ppf <= 0.5 && !clamped;
    if (incremental) {
      panCase = vek::ClassifyPan(s0, e0, source.viewStart, source.viewEnd, vek::LastFrame(source),
                                 verticalPixelShift != 0);
      lastPanCase = panCase.id;
    }
    vek::Trace("\tWave [%d] IDCase: %d TimeNewX+SettingFile: %g\n", viewNumber, lastPanCase,
               elapsed());
    // The image moves against the pan: panPixels of 10 gives a shift of -10, ten pixels to the
    // left. CanSplice has to come first, since SpliceCurve relies on the remembered columns being
    // valid.
    if (incremental && CanSplice(view, ppf) && SpliceCurve(view, ppf, -panPixels)) {
      lastMoveSpliced = 1;
      curve.ClosePolygonFromValues(view, ppu);
    } else {
      BuildCurve(view, ppf, ppu);
    }
    // A view wholly past its file's end shows no curve; its columns stay
    // for the next pan.
    if (!panCase.drawn) curve.polygonCount = 0;
    // Counts the columns actually shown. It is 0 when the polygon was dropped just above, while
    // curve.valueCount still holds the columns kept for the next pan.
    const int columns = curve.polygonCount > 0 ? curve.valueCount : 0;

    const int markerStep = vek::TruncateCoordinate(ppf);
    const int halfSize = MarkerHalfSize(markerStep);
    const bool markers = mode == vek::CurveMode::kRaw && halfSize > 0 && curve.polygonCount > 0;
    // A spliced pan moves the image drawn last time: only the columns that
    // came into view and the grid marks are drawn.
    if (lastMoveSpliced && !markers && ShiftCurveLayer(view, ppu, ppf, -panPixels, started)) {
      lastMoveShifted = 1;
      vek::Trace("\t\tWave [%d] CreatePolygon: %g\n", viewNumber, elapsed());
    } else {
      // The full path, taken whenever the layer cannot be shifted. The curve, markers and
      // continuation are clipped to the plot so that their edges do not run over the axes.
      DrawAxesOf(view, 0, ppu, ppf);
      vek::Trace("\t\tWave [%d] Split1 - DrawAxes[0]: %g\n", viewNumber, elapsed());
      SelectPlotClip();
      FillPolygon();
      if (lastMoveSpliced)
        vek::Trace("\t\t\tWave [%d] DrawPolygon: %g\n", viewNumber, elapsed());
      if (markers) {
        // Every frame has a column of its own here: the tops are the samples.
        DrawMarkers(curve.columns.data(), 2 * columns, halfSize);
        DrawContinuation(view, ppu, markerStep, halfSize);
      }
      vek::Trace("\t\tWave [%d] CreatePolygon: %g\n", viewNumber, elapsed());
      SelectWholeClip();
      // Must happen before phase 1: the layer has to hold the background and curve without cursor,
      // labels or selection tint, or the next pan would shift those along with the curve.
      SaveCurveLayer(view, ppu, ppf);
    }
    vek::Trace("\t\tWave [%d] TimeTransparent: %g\n", viewNumber, elapsed());
    lastMoveKeptOverlay = keptOverlay.active ? 1 : 0;
    // With a kept overlay phase 1 may touch its zone only, as the rest of the image already shows
    // it. The whole clip has to be back before anything else draws.
    if (keptOverlay.active) SelectZoneClip();
    DrawAxesOf(view, 1, ppu, ppf);
    if (keptOverlay.active) SelectWholeClip();
    // Has to follow DrawAxesOf, which marks the remembered overlay invalid each time it draws.
    RememberOverlay(view, ppu);
    vek::Trace("\t\tWave [%d] CreateAxes [1]: %g\n", viewNumber, elapsed());
    if (blit) CopyWholeImageToScreen();
    // The column points do not outlive this call. Whoever needs them later must use a copy: the
    // layer has its own in layerPairs, and QuickRepaint takes its points from the polygon.
    std::fill(curve.columns.begin(), curve.columns.begin() + 2 * curve.valueCount,
              vek::Point{0, 0});
    vek::Trace("\tWaveNav[%d] Disegno della Curva [punti:%d]: %g\n", viewNumber, 2 * columns,
               elapsed());
    CheckPolygon(view);
    // Requested last, when image, layer and screen are finished, and only posted, so the box opens
    // after this call has returned.
    if (panCase.unmanaged) RequestUnmanagedBox();
  }
  vek::Trace("\tWave [%d] MoveX Time : %g\n", viewNumber, elapsed());
  return 1;
}

// A diagnostic only: a fault found in the polygon is traced, and neither the drawing nor the
// result of MoveX changes.
void WaveNav::CheckPolygon(const vek::ViewState& view) {
  if (curve.polygonCount <= 0) return;
  // Dense means more frames than pixels: a span of 999 frames on a plot 800 pixels wide is dense,
  // one of 500 is not.
  const bool dense = view.viewEnd - view.viewStart > view.plot.right - view.plot.left;
  if (vek::FirstPolygonFault(curve.polygon.data(), curve.polygonCount, dense) >= 0)
    vek::Trace(" Probabile errore nella regione \n");
}

// ---- Curve layer ------------------------------------------------------------------------

WaveNav::LayerInputs WaveNav::CurrentLayerInputs(const vek::ViewState& view,
                                                 double pixelsPerUnit) const {
  // Collects the state phase 0 is drawn from, apart from the horizontal position, which the shift
  // accounts for. A value added here must be compared in SameAs as well, or a layer drawn with the
  // old value would go on being shifted.
  LayerInputs in;
  in.client = clientRect;
  in.plot = plotRect;
  in.background = backgroundColour;
  in.black = blackBackground;
  in.collapsed = collapsed;
  in.amplitudeAxis = amplitudeAxis;
  in.amplitudeTop = view.amplitudeTop;
  in.amplitudeBottom = view.amplitudeBottom;
  in.pixelsPerUnit = pixelsPerUnit;
  in.bandUpperY = amplitudeBandUpperY;
  in.bandLowerY = amplitudeBandLowerY;
  in.timeBandDragging = timeBandDragging;
  in.timeBandLeftX = timeBandLeftX;
  in.timeBandRightX = timeBandRightX;
  return in;
}

namespace {


void Blit(HDC to, HDC from, const RECT& area, int dx) {
  // An empty or inverted area copies nothing, so callers may pass strips that vanish, such as
  // those around a plot that reaches the client edge.
  if (area.right <= area.left || area.bottom <= area.top) return;
  BitBlt(to, area.left + dx, area.top, area.right - area.left, area.bottom - area.top, from,
         area.left, area.top, SRCCOPY);
}

}  // namespace

// The doubles are compared exactly on purpose: the slightest vertical change moves the curve's
// rows, and then a full redraw is the right answer.
bool WaveNav::LayerInputs::SameAs(const LayerInputs& b) const {
  const LayerInputs& a = *this;
  return SameRect(a.client, b.client) && SameRect(a.plot, b.plot) &&
         a.background == b.background && a.black == b.black && a.collapsed == b.collapsed &&
         a.amplitudeAxis == b.amplitudeAxis && a.amplitudeTop == b.amplitudeTop &&
         a.amplitudeBottom == b.amplitudeBottom && a.pixelsPerUnit == b.pixelsPerUnit &&
         a.bandUpperY == b.bandUpperY &&
         a.bandLowerY == b.bandLowerY && a.timeBandDragging == b.timeBandDragging &&
         a.timeBandLeftX == b.timeBandLeftX && a.timeBandRightX == b.timeBandRightX;
}

// The vertical marks phase 0 draws under the curve, as DrawUnderCurve
// places them.
int WaveNav::GridMarksOf(const vek::ViewState& view, double pixelsPerFrame,
                         vek::GridMark* marks) const {
  // Writes at most 11 marks, so the caller's array needs that room. A grid line and a zero tick in
  // one column share an entry: h = 5 with a zero line has both kinds, h = 0 and h = 10 can only
  // have the tick.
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

bool WaveNav::GridMarksInPlotRows(const vek::ViewState& view, double pixelsPerUnit) const {
  if (collapsed || !vek::HasZeroLine(view)) return true;
  const int y0 = vek::ZeroLineY(view, pixelsPerUnit);
  // A tick covers the three rows from y0 on, because LineTo leaves out its end point. With the
  // plot's bottom at 200, y0 = 197 still fits and 198 does not.
  return y0 >= view.plot.top && y0 + 3 <= view.plot.bottom;
}

void WaveNav::SaveCurveLayer(const vek::ViewState& view, double pixelsPerUnit,
                             double pixelsPerFrame) {
  // Stays false if the bitmap cannot be made, and the next pan then takes the full path.
  layerValid = false;
  if (!workImage.dc()) return;
  const int width = Width(clientRect);
  const int height = clientRect.bottom - clientRect.top;
  if (!curveLayer || curveLayer.width() != width || curveLayer.height() != height) {
    curveLayer.Release();
    tk::ClientDC screen(hwnd_);
    if (!curveLayer.Create(screen.get(), width, height)) return;
  }
  BitBlt(curveLayer.dc(), 0, 0, width, height, workImage.dc(), 0, 0, SRCCOPY);
  // Without a polygon the layer counts as having no columns, which makes ShiftCurveLayer decline
  // it.
  layerColumns = curve.polygonCount > 0 ? curve.valueCount : 0;
  layerPairs.assign(curve.columns.begin(), curve.columns.begin() + 2 * layerColumns);
  layerMarkCount = GridMarksOf(view, pixelsPerFrame, layerMarks);
  layerInputs = CurrentLayerInputs(view, pixelsPerUnit);
  layerValid = true;
}

// All tests come before the first pixel is copied, so on false workImage and the layer are as they
// were and MoveX can draw in full. On true the image, the layer and the layer's records all
// describe the new position.
bool WaveNav::ShiftCurveLayer(const vek::ViewState& view, double pixelsPerUnit,
                              double pixelsPerFrame, int shift, double started) {
  if (!layerValid || !curveLayer || !workImage.dc()) return false;
  const int plotWidth = Width(plotRect);
  // A shift as wide as the plot leaves nothing to reuse: on 800 columns, 799 still keeps one and
  // 800 none.
  if (shift == 0 || shift >= plotWidth || -shift >= plotWidth) return false;
  if (layerColumns <= 0 || curve.polygonCount <= 0) return false;
  if (!layerInputs.SameAs(CurrentLayerInputs(view, pixelsPerUnit)))
    return false;
  vek::GridMark marks[kGridMarks];
  const int markCount = GridMarksOf(view, pixelsPerFrame, marks);
  const vek::DrawnCurve before{layerPairs.data(), layerColumns, layerMarks, layerMarkCount};
  const vek::DrawnCurve now{curve.columns.data(), curve.valueCount, marks, markCount};
  const bool marksInPlotRows = GridMarksInPlotRows(view, pixelsPerUnit);
  if (!vek::ColumnsToRedraw(before, now, shift, plotRect.left, plotRect.right, marksInPlotRows,
                            &layerSpans))
    return false;
  // Above and below the plot, phase 0 changes with a pan only where a
  // mark reaches out of the plot's rows.
  spansInPlotRows = marksInPlotRows;

  // With the overlay kept, only the zone outside the plot comes back from
  // the layer; the rest of the image stays as phase 1 left it.
  if (PlanKeptOverlay(view, pixelsPerUnit, pixelsPerFrame)) {
    AddSpansToZone();
    RestoreZoneFromLayer();
  } else {
    CopyLayerOutsidePlot();
  }
  // The order matters. The moved plot comes from the layer, since workImage may still carry the
  // last overlay; the spans are drawn over it; and the result goes back to the layer before phase
  // 1 draws on workImage.
  CopyLayerPlotMoved(shift);
  RedrawSpans(view, pixelsPerUnit, pixelsPerFrame, started);
  SaveSpansToLayer();
  layerPairs.assign(curve.columns.begin(), curve.columns.begin() + 2 * curve.valueCount);
  layerColumns = curve.valueCount;
  std::copy(marks, marks + markCount, layerMarks);
  layerMarkCount = markCount;
  return true;
}

// The working image gets the layer around the plot.
void WaveNav::CopyLayerOutsidePlot() {
  HDC work = workImage.dc();
  HDC layer = curveLayer.dc();
  const RECT& c = clientRect;
  const RECT& p = plotRect;
  // The side strips take the full height and the other two only the plot's width, so the four meet
  // without overlapping and leave the plot itself alone.
  Blit(work, layer, RECT{c.left, c.top, p.left, c.bottom}, 0);
  Blit(work, layer, RECT{p.right, c.top, c.right, c.bottom}, 0);
  Blit(work, layer, RECT{p.left, c.top, p.right, p.top}, 0);
  Blit(work, layer, RECT{p.left, p.bottom, p.right, c.bottom}, 0);
}

// The working image gets the layer's plot moved by `shift` pixels.
void WaveNav::CopyLayerPlotMoved(int shift) {
  HDC work = workImage.dc();
  HDC layer = curveLayer.dc();
  const RECT& p = plotRect;
  // For a plot from 100 to 900 and a shift of -10, source columns 110 to 900 land on 100 to 890.
  // The last ten keep their old pixels until RedrawSpans fills them.
  const RECT kept = shift > 0 ? RECT{p.left, p.top, p.right - shift, p.bottom}
                              : RECT{p.left - shift, p.top, p.right, p.bottom};
  Blit(work, layer, kept, shift);
}

// Phase 0 and the curve over the spans, each piece of the curve closed
// kSpanMargin columns beyond its span so that its closing edges lie outside.
void WaveNav::RedrawSpans(const vek::ViewState& view, double pixelsPerUnit,
                          double pixelsPerFrame, double started) {
  HDC dc = workImage.dc();
  std::vector<RECT> areas;
  for (const vek::ColumnSpan& span : layerSpans) areas.push_back(SpanArea(span));
  tk::ClipToUnion(dc, areas);
  // Lets DrawUnderCurve skip the vertical marks outside the spans. It must go back to null
  // afterwards, which means that every column is drawn; otherwise a later full redraw would lose
  // marks.
  redrawnColumns = &layerSpans;
  DrawAxesOf(view, 0, pixelsPerUnit, pixelsPerFrame);
  redrawnColumns = nullptr;
  vek::Trace("\t\tWave [%d] Split1 - DrawAxes[0]: %g\n", viewNumber,
             vek::MicrosecondsNow() - started);

  const int n = curve.valueCount;
  const vek::Point* pairs = curve.columns.data();
  // Columns are found by their distance from the first x, which relies on the pairs lying one
  // pixel apart without gaps. There is at least one pair, as ShiftCurveLayer has checked.
  const int firstX = pairs[0].x;
  layerPolygons.resize(2 * static_cast<size_t>(n) + layerSpans.size());
  layerPolygonCounts.clear();
  size_t used = 0;
  for (const vek::ColumnSpan& span : layerSpans) {
    const int from = std::max(0, span.left - vek::kSpanMargin - firstX);
    const int to = std::min(n, span.right + vek::kSpanMargin - firstX);
    // A span beyond either end of the curve has no columns and gets only its background and grid.
    if (to <= from) continue;
    const int points = vek::ClosePolygon(pairs + 2 * from, to - from, layerPolygons.data() + used);
    layerPolygonCounts.push_back(points);
    used += static_cast<size_t>(points);
  }
  if (!layerPolygonCounts.empty()) {
    // Narrows the clip from the spans to their part inside the plot. Phase 0 may need the rows
    // above and below it, the curve must not reach them.
    IntersectClipRect(dc, plotRect.left, plotRect.top, plotRect.right, plotRect.bottom);
    // One call draws all pieces, with the brush and pen the end of phase 1 left selected.
    PolyPolygon(dc, reinterpret_cast<const POINT*>(layerPolygons.data()),
                layerPolygonCounts.data(), static_cast<int>(layerPolygonCounts.size()));
  }
  vek::Trace("\t\t\tWave [%d] DrawPolygon: %g\n", viewNumber, vek::MicrosecondsNow() - started);
  SelectWholeClip();
}

// The layer gets the moved plot and the redrawn spans: in one copy the
// plot and the spans across its rows that touch it (it stays a rectangle),
// each other span on its own.
void WaveNav::SaveSpansToLayer() {
  HDC work = workImage.dc();
  HDC layer = curveLayer.dc();
  RECT plot = plotRect;
  std::vector<RECT> apart;
  for (const vek::ColumnSpan& span : layerSpans) {
    const RECT area = SpanArea(span);
    // Only a span that touches the rectangle may widen it. Bridging a gap would also copy the
    // columns between, where workImage can still show the overlay. With the plot starting at 100,
    // a span from 85 to 88 is therefore copied apart.
    if (area.top == plot.top && area.bottom == plot.bottom && area.left <= plot.right &&
        area.right >= plot.left) {
      plot.left = std::min(plot.left, area.left);
      plot.right = std::max(plot.right, area.right);
    } else {
      apart.push_back(area);
    }
  }
  Blit(layer, work, plot, 0);
  for (const RECT& area : apart) Blit(layer, work, area, 0);
}

// Spans are limited to the plot's rows when no mark reaches out of them, and take the full client
// height otherwise. Drawing and saving both use this, so they cover the same pixels.
RECT WaveNav::SpanArea(const vek::ColumnSpan& span) const {
  if (spansInPlotRows) return RECT{span.left, plotRect.top, span.right, plotRect.bottom};
  return RECT{span.left, clientRect.top, span.right, clientRect.bottom};
}

// ---- Polygon, markers, continuation ---------------------------------------------------

void WaveNav::FillPolygon() {
  if (curve.polygonCount <= 0 || !workImage.dc()) return;
  // The brush fills, the pen outlines: both are the curve's.
  Polygon(workImage.dc(), reinterpret_cast<const POINT*>(curve.polygon.data()), curve.polygonCount);
}

void WaveNav::DrawMarkers(const vek::Point* points, int count, int halfSize) {
  HDC dc = workImage.dc();
  if (!dc || count <= 0) return;
  // The markers contrast with the background: white on black, black on any other.
  const bool black = blackBackground != 0;
  tk::SelectScope brush(dc, GetStockObject(black ? WHITE_BRUSH : BLACK_BRUSH));
  tk::SelectScope pen(dc, GetStockObject(black ? WHITE_PEN : BLACK_PEN));
  const int r = halfSize;
  for (int i = 0; i < count; ++i) {
    const vek::Point& p = points[i];
    // Skips markers wholly above or below the plot; the sides are left to the plot clip the
    // callers have selected.
    if (plotRect.top < p.y + r && p.y - r < plotRect.bottom)
      Rectangle(dc, p.x - r, p.y - r, p.x + r, p.y + r);
  }
}

void WaveNav::DrawContinuation(const vek::ViewState& view, double pixelsPerUnit, int markerStep,
                               int halfSize) {
  const int n = curve.valueCount;
  // Nothing to draw when the last column's marker already reaches the right edge of the plot.
  if (n <= 0 || curve.columns[2 * (n - 1)].x + halfSize >= plotRect.right) return;
  // The sample of the frame after the view end, when the data holds it.
  const vek::CurveSource data = vek::CurveSourceOf(source);
  const int sampleSize = vek::EncodingSize(data.encoding);
  const int64_t frame = view.viewEnd + 1;
  if (sampleSize == 0 || !data.audio || frame > data.lastFrame) return;
  uint8_t sample[8] = {};
  // With data from byte 44, frames of 4 bytes and samples of 2, channel 1 of frame 100 lies at 44
  // + 400 + 2 = 446.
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
  // Both ends are stored so that QuickRepaint can draw the line again without reading the file.
  continuation.shown = true;
  MoveToEx(workImage.dc(), continuation.from.x, continuation.from.y, nullptr);
  LineTo(workImage.dc(), continuation.to.x, continuation.to.y);
}

// On false the two output points are left as they were.
bool WaveNav::ContinuationSegment(POINT* from, POINT* to) const {
  if (!continuation.shown) return false;
  *from = continuation.from;
  *to = continuation.to;
  return true;
}

// ---- Quick repaint ----------------------------------------------------------------------

void WaveNav::QuickRepaint(bool blit) {
  // Without a source the view's picture is the empty axes of its paint.
  if (!loaded) return;
  // Uses the polygon of the last MoveX with the view as it stands. The curve layer is not updated
  // here; the next pan compares its inputs and redraws in full if, say, a band has changed.
  const vek::ViewState view = CurrentView();
  const double ppf = vek::ViewPixelsPerFrame(view);
  const double ppu = vek::ViewPixelsPerUnit(view);
  DrawAxesOf(view, 0, ppu, ppf);
  if (curve.polygonCount > 0) {
    SelectPlotClip();
    FillPolygon();
    const int halfSize = MarkerHalfSize(vek::TruncateCoordinate(ppf));
    // The column points were cleared at the end of MoveX, so the markers come from the first half
    // of the polygon, without its closing point: 21 points give the first 10.
    if (view.framesPerPeakEntry * ppf > 1.0 && halfSize > 0)
      DrawMarkers(curve.polygon.data(), (curve.polygonCount - 1) / 2, halfSize);
    if (continuation.shown) {
      MoveToEx(workImage.dc(), continuation.from.x, continuation.from.y, nullptr);
      LineTo(workImage.dc(), continuation.to.x, continuation.to.y);
    }
    SelectWholeClip();
  }
  DrawAxesOf(view, 1, ppu, ppf);
  RememberOverlay(view, ppu);
  if (blit) CopyWholeImageToScreen();
}

// ---- The unmanaged-case box ----------------------------------------------------------------

void WaveNav::BeginDrag() { boxShownThisDrag = 0; }

void WaveNav::RequestUnmanagedBox() {
  // Never for a pan repeated from another view, at most once per drag, and
  // never a second box while one is open.
  if (linkedPan || boxShownThisDrag || boxPending || !hwnd_) return;
  // The two flags end at different times: this one lasts until BeginDrag, boxPending until the box
  // is closed. A new drag begun under an open box therefore still cannot ask for a second.
  boxShownThisDrag = 1;
  boxPending = 1;
  PostMessageA(hwnd_, kShowUnmanagedBoxMessage, 0, 0);
}

void WaveNav::ShowUnmanagedBox() {
  ++unmanagedBoxesShown;
  MessageBoxA(hwnd_, "Beta Version: Unmanaged Case", nullptr, MB_OK);
  // MessageBoxA returns only once the box is closed, and messages are handled meanwhile. Clearing
  // the flag any earlier would let a pan in that time post another box.
  boxPending = 0;
}

// Takes out the view's own message and passes all others on to the base window.
LRESULT WaveNav::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (msg == kShowUnmanagedBoxMessage) {
    ShowUnmanagedBox();
    return 0;
  }
  return Window::HandleMessage(msg, w, l);
}
