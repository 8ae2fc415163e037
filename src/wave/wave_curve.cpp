// WaveNav: the curve of a full redraw. The arithmetic (where the samples
// come from, what is read, the columns and the polygon) is the portable
// curve_build; this file runs it over the view's state and hands the
// polygon to GDI.
#include <cstddef>

#include "toolkit/trace.h"
#include "wave/curve_build.h"
#include "wave/wave_nav.h"

static_assert(sizeof(vek::Point) == sizeof(POINT) && offsetof(vek::Point, x) == offsetof(POINT, x) &&
                  offsetof(vek::Point, y) == offsetof(POINT, y),
              "curve points are handed to GDI as they are");

vek::ViewState WaveNav::CurrentView() const {
  const vek::Rect plot = {plotRect.left, plotRect.top, plotRect.right, plotRect.bottom};
  vek::ViewState view = vek::ViewStateOf(source, plot);
  view.framesPerPeakEntry = framesPerPeakEntry;
  return view;
}

int WaveNav::BuildCurve(const vek::ViewState& view, double pixelsPerFrame, double pixelsPerUnit) {
  const double started = vek::MicrosecondsNow();
  curve.polygonCount = 0;
  const vek::CurveSource data = vek::CurveSourceOf(source);
  const vek::CurveMode mode = vek::ChooseCurveMode(pixelsPerFrame, view.framesPerPeakEntry);
  const vek::CurveRead read = vek::ReadFullView(data, view, mode, curve.bytes);
  vek::Trace("\tWave [%d] Time to read File: %g\n", viewNumber, vek::MicrosecondsNow() - started);
  if (read.bytes == 0 || collapsed) return 0;

  vek::CurveColumns columns(curve.columns.data(), curve.ColumnCapacity());
  vek::CurveExtremes extremes;
  vek::AddCurveColumns(data, read, curve.bytes.data(), view, pixelsPerFrame, pixelsPerUnit,
                       columns, &extremes);
  vek::Trace("\tWave [%d] Time to create Point list: %g\n", viewNumber,
             vek::MicrosecondsNow() - started);
  if (columns.count() > 0) {
    drawnMinimum = extremes.lowest;
    drawnMaximum = extremes.highest;
  }
  curve.polygonCount =
      vek::ClosePolygon(curve.columns.data(), columns.count(), curve.polygon.data());
  return columns.count();
}

void WaveNav::FillPolygon() {
  if (curve.polygonCount <= 0 || !workImage.dc()) return;
  // The brush fills, the pen outlines: both are the curve's.
  Polygon(workImage.dc(), reinterpret_cast<const POINT*>(curve.polygon.data()), curve.polygonCount);
}
