// The thumbnail of one channel over the whole length, without windows: the
// point list of the polyline the overview bar draws into its 500 x 200
// thumbnails. Short files are read from the audio data, files of at least
// one peak entry per pixel (64000 frames and more at 500 pixels) from the
// peak cache, with the curve building of the waveform views.
//
//   ThumbnailCurve curve = BuildThumbnailCurve(record, Rect{0, 0, 500, 200}, 128);
//   if (curve.points.size() > 1) Polyline(dc, curve.points.data(), curve.points.size());
#pragma once

#include <vector>

#include "source/source_file.h"
#include "wave/curve_build.h"
#include "wave/wave_geometry.h"

namespace vek {

struct ThumbnailCurve {
  CurveMode mode = CurveMode::kRaw;
  // Per pixel column its top point then its bottom point, left to right;
  // empty when nothing is drawn (nothing read, an unknown type, or every
  // value in the first column).
  std::vector<Point> points;
};

// The curve of record's channel `channelIndex` between its view start and
// view end (a thumbnail sets them to 0 and the total length), amplitudes
// amplitudeBottom .. amplitudeTop over the area's rows, the top on its
// first row and the bottom on its last. A constant range (bottom = top)
// puts that value in the middle of the area; a view of no frames draws
// nothing.
ThumbnailCurve BuildThumbnailCurve(const SourceFile& record, const Rect& area,
                                   int framesPerPeakEntry);

}  // namespace vek
