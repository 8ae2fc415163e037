#include "spectrum/spectrum_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vek {

double LevelReferenceDb(int fftSize, double fullScale) {
  return 20.0 * std::log10(static_cast<double>(fftSize) * fullScale);
}

double MagnitudeToDb(double magnitude, int fftSize, double fullScale) {
  return 20.0 * std::log10(magnitude + 1e-100) - LevelReferenceDb(fftSize, fullScale);
}

void ColumnPairs::Reset(size_t capacity) {
  points_.assign(capacity, CurvePoint{0, 0});
  Clear();
}

void ColumnPairs::Clear() {
  std::fill(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(pairs_ * 2),
            CurvePoint{0, 0});
  pairs_ = 0;
  overflows_ = 0;
}

void ColumnPairs::Add(int x, int y) {
  if (pairs_ > 0 && points_[pairs_ * 2 - 2].x == x) {
    CurvePoint& low = points_[pairs_ * 2 - 2];
    CurvePoint& high = points_[pairs_ * 2 - 1];
    low.y = std::min(low.y, y);
    high.y = std::max(high.y, y);
    return;
  }
  if ((pairs_ + 1) * 2 > points_.size()) {
    ++overflows_;
    if (pairs_ == 0) return;  // no room even for one pair
    points_[pairs_ * 2 - 2] = CurvePoint{x, y};
    points_[pairs_ * 2 - 1] = CurvePoint{x, y};
    return;
  }
  points_[pairs_ * 2] = CurvePoint{x, y};
  points_[pairs_ * 2 + 1] = CurvePoint{x, y};
  ++pairs_;
}

int LinearMarkerSize(double pixelsPerBin) {
  const int p = static_cast<int>(pixelsPerBin);
  if (p >= 6) return 3;
  if (p >= 4) return 2;
  if (p >= 2) return 1;
  return 0;
}

std::vector<int> LogMarkerSizes(const ColumnPairs& pairs) {
  std::vector<int> sizes;
  if (pairs.PairCount() < 2) return sizes;
  int used = 0;
  bool begun = false;
  for (size_t i = 0; i + 1 < pairs.PairCount(); ++i) {
    const int dx = pairs.Point(2 * i + 2).x - pairs.Point(2 * i).x;
    const int s = dx > 6 ? 3 : dx > 4 ? 2 : dx > 2 ? 1 : 0;
    if (!begun && s > 0) {
      begun = true;
      used = s;
    } else if (begun) {
      used = std::min(used, s);
    }
    sizes.push_back(begun ? used : 0);
  }
  return sizes;
}

namespace {

void PutPixel(const PixelCanvas& c, int x, int y, uint32_t colour) {
  const int cx = x - c.originX;
  const int cy = y - c.originY;
  if (cx >= 0 && cx < c.width && cy >= 0 && cy < c.height)
    c.pixels[static_cast<size_t>(cy) * c.width + cx] = colour;
}

// The segment from a to b without b, stepping along its longer axis; only
// the steps whose pixels can lie inside the canvas are taken.
void DrawSegment(const PixelCanvas& c, CurvePoint a, CurvePoint b, uint32_t colour) {
  const int64_t dx = static_cast<int64_t>(b.x) - a.x;
  const int64_t dy = static_cast<int64_t>(b.y) - a.y;
  if (dx == 0 && dy == 0) return;
  const bool alongY = std::llabs(dy) >= std::llabs(dx);
  const int64_t steps = alongY ? std::llabs(dy) : std::llabs(dx);
  const int64_t step = (alongY ? dy : dx) > 0 ? 1 : -1;
  // The range of the major coordinate inside the canvas, as step counts.
  const int64_t start = alongY ? a.y : a.x;
  const int64_t low = alongY ? c.originY : c.originX;
  const int64_t high = low + (alongY ? c.height : c.width) - 1;
  int64_t first = step > 0 ? low - start : start - high;
  int64_t last = step > 0 ? high - start : start - low;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, steps - 1);
  if (dx == 0) {
    // A column's span, the bulk of a spectrum curve: one pixel per row.
    const int col = a.x - c.originX;
    if (col < 0 || col >= c.width) return;
    for (int64_t i = first; i <= last; ++i)
      c.pixels[static_cast<size_t>(start + step * i - c.originY) * c.width + col] = colour;
    return;
  }
  // The minor coordinate rounded to the nearer pixel. Inside the canvas
  // both coordinates fit an int, and an int floor is far cheaper than the
  // library's on 32-bit x86.
  const double slope = static_cast<double>(alongY ? dx : dy) / static_cast<double>(steps);
  const int minorStart = alongY ? a.x : a.y;
  double exact = slope * static_cast<double>(first) + 0.5;
  for (int64_t i = first; i <= last; ++i, exact += slope) {
    const int major = static_cast<int>(start + step * i);
    int offset = static_cast<int>(exact);
    if (exact < offset) --offset;
    if (alongY)
      PutPixel(c, minorStart + offset, major, colour);
    else
      PutPixel(c, major, minorStart + offset, colour);
  }
}

}  // namespace

void DrawPolyline(const PixelCanvas& canvas, const CurvePoint* points, size_t count, uint32_t colour) {
  for (size_t i = 1; i < count; ++i) DrawSegment(canvas, points[i - 1], points[i], colour);
}

void FillSquare(const PixelCanvas& c, int x, int y, int s, uint32_t colour) {
  const int left = std::max(x - s - c.originX, 0);
  const int right = std::min(x + s - c.originX, c.width);
  const int top = std::max(y - s - c.originY, 0);
  const int bottom = std::min(y + s - c.originY, c.height);
  for (int row = top; row < bottom; ++row)
    for (int col = left; col < right; ++col) c.pixels[static_cast<size_t>(row) * c.width + col] = colour;
}

}  // namespace vek
