#include "tracker/thumbnail_curve.h"

namespace vek {

namespace {

// The view of a thumbnail: the record's frame range at integer bounds. A
// constant amplitude range is widened by one unit each way, so the scale
// stays finite and the constant lands mid-area. The plot is the area one
// row up: the amplitude scale puts the top on the plot's second row and the
// bottom on the row below the plot, so the curve of the extremes would lie
// half outside the thumbnail; one row up, they are its first and last rows.
ViewState ThumbnailView(const SourceFile& record, const Rect& area, int framesPerPeakEntry) {
  ViewState view;
  view.viewStart = record.viewStart;
  view.viewEnd = record.viewEnd;
  view.viewStartExact = record.viewStart;
  view.viewEndExact = record.viewEnd;
  view.amplitudeBottom = record.amplitudeBottom;
  view.amplitudeTop = record.amplitudeTop;
  if (view.amplitudeTop == view.amplitudeBottom) {
    view.amplitudeBottom -= 1.0;
    view.amplitudeTop += 1.0;
  }
  view.plot = Rect{area.left, area.top - 1, area.right, area.bottom - 1};
  view.totalLength = record.totalLength;
  view.sampleRate = record.sampleRate;
  view.framesPerPeakEntry = framesPerPeakEntry;
  return view;
}

// The frames from the view start on, and one more; from the cache the
// whole entries of as many bytes, starting at the entry that holds the
// view start.
CurveRead ReadThumbnail(const CurveSource& source, const ViewState& view, CurveMode mode,
                        std::vector<uint8_t>& buffer) {
  const int64_t frames = view.viewEnd - view.viewStart;
  if (mode == CurveMode::kRaw) return ReadRawFrames(source, view.viewStart, frames + 1, buffer);
  const int64_t perEntry = view.framesPerPeakEntry;
  const int64_t entries = (frames + 1) / perEntry;
  return ReadPeakEntries(source, view.viewStart / perEntry, entries, view.framesPerPeakEntry,
                         buffer);
}

}  // namespace

ThumbnailCurve BuildThumbnailCurve(const SourceFile& record, const Rect& area,
                                   int framesPerPeakEntry) {
  ThumbnailCurve curve;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  const int64_t frames = static_cast<int64_t>(record.viewEnd) - record.viewStart;
  if (width <= 0 || height <= 0 || frames <= 0 || framesPerPeakEntry <= 0) return curve;
  if (record.type < kTypeWave || record.type > kTypeF32) return curve;

  const ViewState view = ThumbnailView(record, area, framesPerPeakEntry);
  const double pixelsPerFrame = static_cast<double>(width) / static_cast<double>(frames);
  const double pixelsPerUnit = ViewPixelsPerUnit(view);
  curve.mode = ChooseCurveMode(pixelsPerFrame, framesPerPeakEntry);

  const CurveSource source = CurveSourceOf(record);
  std::vector<uint8_t> bytes;
  const CurveRead read = ReadThumbnail(source, view, curve.mode, bytes);
  // At most 2 x width + 4 points: a column per pixel and two to spare.
  std::vector<Point> pairs(2 * static_cast<size_t>(width) + 4, Point{0, 0});
  CurveColumns columns(pairs.data(), width + 2);
  AddCurveColumns(source, read, bytes.data(), view, pixelsPerFrame, pixelsPerUnit, columns,
                  nullptr);
  if (columns.count() < 2) return curve;
  pairs.resize(2 * static_cast<size_t>(columns.count()));
  curve.points = std::move(pairs);
  return curve;
}

}  // namespace vek
