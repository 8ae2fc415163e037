#include "spectrum/spectrum_curve.h"

#include <algorithm>
#include <cmath>

namespace vek {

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

}  // namespace vek
