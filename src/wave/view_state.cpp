/*
 * Takes a snapshot of one view and derives pixel positions for its grid, zero line, cursor and
 * selection. The two scale functions run first on a filled state, and the caller passes their
 * results to the functions that place columns and the zero line. Nothing is cached, so a scale
 * must be computed again once the view's range or plot changes.
 */
#include "wave/view_state.h"

namespace vek {

ViewState ViewStateOf(const SourceFile& record, const Rect& plot) {
  ViewState view;
  view.viewStart = record.viewStart;
  view.viewEnd = record.viewEnd;
  view.viewStartExact = record.viewStartExact;
  view.viewEndExact = record.viewEndExact;
  view.amplitudeBottom = record.amplitudeBottom;
  view.amplitudeTop = record.amplitudeTop;
  view.plot = plot;
  view.cursor = record.cursor;
  view.selectionEnd = record.selectionEnd;
  view.totalLength = record.totalLength;
  view.sampleRate = record.sampleRate;
  return view;
}

ViewState EmptyAxesState(const Rect& plot) {
  // Cursor and selection end both keep their default 0, so SelectionColumns finds no selection
  // here.
  ViewState view;
  view.viewEnd = 10;
  view.viewEndExact = 10.0;
  view.totalLength = 10;
  view.amplitudeBottom = -32768.0;
  view.amplitudeTop = 32768.0;
  view.sampleRate = 44100;
  view.plot = plot;
  return view;
}

double ViewPixelsPerFrame(const ViewState& view) {
  return PixelsPerFrame(view.plot.right - view.plot.left, view.viewStartExact, view.viewEndExact);
}

double ViewPixelsPerUnit(const ViewState& view) {
  return PixelsPerUnit(view.plot.bottom - view.plot.top, view.amplitudeBottom, view.amplitudeTop);
}

int GridFrame(const ViewState& view, int h) {
  const double span = view.viewEndExact - view.viewStartExact;
  return TruncateCoordinate(view.viewStartExact + span * h / 10);
}

int GridColumnX(const ViewState& view, double pixelsPerFrame, int h) {
  // The frame is cut to a whole number before scaling, so a line marks a real frame. With a start
  // of 2.5 and 20 pixels per frame, h = 0 gives frame 2, 10 pixels left of the plot.
  return TruncateCoordinate(pixelsPerFrame * (GridFrame(view, h) - view.viewStartExact) +
                            view.plot.left);
}

int GridRowY(const ViewState& view, int k) {
  const int plotHeight = view.plot.bottom - view.plot.top;
  // Height less one puts row 10 on the last pixel row: height 101 and top 0 give 100.
  return static_cast<int>(k * (plotHeight - 1) / 10.0 + view.plot.top);
}

bool HasZeroLine(const ViewState& view) {
  return view.amplitudeBottom < 0.0 && 0.0 < view.amplitudeTop;
}

int ZeroLineY(const ViewState& view, double pixelsPerUnit) {
  const int plotHeight = view.plot.bottom - view.plot.top;
  return TruncateCoordinate(view.plot.top + plotHeight -
                            (0.0 - view.amplitudeBottom) * pixelsPerUnit);
}

bool CursorColumn(const ViewState& view, double pixelsPerFrame, int* x) {
  const double cursor = static_cast<double>(view.cursor);
  if (cursor < view.viewStartExact || cursor > view.viewEndExact) return false;
  const int column = FrameToX(cursor, view.viewStartExact, view.plot.left, pixelsPerFrame);
  if (column < view.plot.left || column > view.plot.right) return false;
  *x = column;
  return true;
}

bool SelectionColumns(const ViewState& view, double pixelsPerFrame, int* xs, int* xe) {
  if (view.cursor >= view.selectionEnd) return false;
  auto column = [&](int64_t frame) {
    const int x = TruncateCoordinate(view.plot.left +
                                     (static_cast<double>(frame) - view.viewStartExact) *
                                         pixelsPerFrame);
    // A selection wholly off one side has both ends limited to the same edge, which the final
    // comparison rejects.
    return x < view.plot.left ? view.plot.left : x > view.plot.right ? view.plot.right : x;
  };
  *xs = column(view.cursor);
  *xe = column(view.selectionEnd);
  return *xs < *xe;
}

}  // namespace vek
