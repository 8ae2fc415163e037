// The points of one spectrum curve: the level of every bin, at most one
// pair of points per pixel column, so that drawing costs depend on the plot
// width and not on N, and the sizes of the point markers. Portable: no
// windows.h.
//
//   ColumnPairs pairs(2 * pw + 4);
//   const double fullScale = FullScale(EncodingOf(record.type, record.format));
//   for (k = first .. last)
//     pairs.Add(scale.X(k * R / N), scale.Y(MagnitudeToDb(m[k], N, fullScale)));
//   if (pairs.Overflows() > 0) ...warn once...
//   DrawPolyline(canvas, pairs.Points(), pairs.PointCount(), colour);
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vek {

// The level of a magnitude of the unscaled transform of N points, in dB of
// the full scale of the samples it was made from (FullScale of their
// encoding): 20 log10(m + 1e-100) - 20 log10(N * fullScale). A sine of
// full-scale amplitude centred on a bin, without a window, peaks at
// -6.02 dB whatever the sample format.
double MagnitudeToDb(double magnitude, int fftSize, double fullScale);
// Its subtracted term, 20 log10(N * fullScale), for a whole spectrum at once.
double LevelReferenceDb(int fftSize, double fullScale);

struct CurvePoint {
  int x;
  int y;
};

// A bin whose x equals the previous bin's x widens the current pair (its
// first point takes the smallest y of the column, its second the largest);
// a bin with a new x starts a new pair at (x, y). The buffer holds
// `capacity` points; a pair that would not fit reuses the last pair and
// counts as an overflow.
class ColumnPairs {
 public:
  explicit ColumnPairs(size_t capacity = 0) { Reset(capacity); }
  void Reset(size_t capacity);
  void Clear();  // keeps the capacity
  void Add(int x, int y);

  size_t PairCount() const { return pairs_; }
  size_t PointCount() const { return pairs_ * 2; }
  const CurvePoint* Points() const { return points_.data(); }
  const CurvePoint& Point(size_t i) const { return points_[i]; }
  size_t Capacity() const { return points_.size(); }
  // Pairs that found no room since the last Clear.
  int Overflows() const { return overflows_; }

 private:
  std::vector<CurvePoint> points_;
  size_t pairs_ = 0;
  int overflows_ = 0;
};

// Half the side of the square marker on every point of a linear axis,
// from the pixels per bin p = trunc(sx / G): 3 from 6 px, 2 from 4, 1 from
// 2, 0 (none) below.
int LinearMarkerSize(double pixelsPerBin);

// Marker sizes of a log axis, one per pair except the last: from the x
// distance dx to the next pair, 3 above 6 px, 2 above 4, 1 above 2, else 0;
// the size used is the running minimum of these, begun by the first
// non-zero one (leading zeros give no marker).
std::vector<int> LogMarkerSizes(const ColumnPairs& pairs);

// A 32-bit pixel buffer (top row first) standing for the rectangle at
// (originX, originY) of an image, in the image's coordinates. Curves are
// drawn into it in software: a pen-drawn polyline costs the platform's
// line drawing per segment (under Wine most of a redraw), this costs a few
// operations per pixel.
struct PixelCanvas {
  uint32_t* pixels;
  int width;
  int height;
  int originX;
  int originY;
};

// A one-pixel polyline through the points, each segment from its first
// point up to but not including its last (as the platform draws lines),
// clipped to the canvas: a point far outside costs nothing.
void DrawPolyline(const PixelCanvas& canvas, const CurvePoint* points, size_t count, uint32_t colour);

// The square [x - s, x + s) x [y - s, y + s), clipped.
void FillSquare(const PixelCanvas& canvas, int x, int y, int s, uint32_t colour);

}  // namespace vek
