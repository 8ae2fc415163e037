/*
 * Divides the height of the wave area among stacked views and computes each view's rectangles from
 * plain numbers, with no state kept between calls. PlaceStack first subtracts all fixed heights,
 * then shares the rest as one height unit and walks down the stack, asking PlaceView for each
 * place. PlacePlainStack works out its own window edges and takes from PlaceView only what does
 * not depend on the height.
 */
#include "nav/stack_layout.h"

#include <cmath>

namespace vek {
namespace {

// Extra height of a view beyond the height unit: the top marker strip of
// view 0 and the time-axis strip of the last view.
constexpr int kFirstExtra = 8;
constexpr int kLastExtra = 38;
constexpr int kOnlyExtra = kFirstExtra + kLastExtra;
constexpr int kGap = 1;
constexpr int kPlotLeft = 35;
constexpr int kPlotRightMargin = 16;

}  // namespace

// The extras and margins cancel out, so the plot is h - 6 high in all four cases: for h = 100 each
// is 94, whichever strips the view carries. Changing a plot top, margin or extra alone breaks that
// equality.
ViewPlace PlaceView(int u, int n, int left, int width, int top, int h) {
  ViewPlace p;
  int height;
  int plotTop;
  int plotBottomMargin;
  if (u == 0 && n > 1) {
    height = h + kFirstExtra;
    plotTop = 11;
    plotBottomMargin = 3;
    p.timeAxis = false;
  } else if (u == 0) {
    height = h + kOnlyExtra;
    plotTop = 11;
    plotBottomMargin = 41;
    p.timeAxis = true;
  } else if (u == n - 1) {
    height = h + kLastExtra;
    plotTop = 3;
    plotBottomMargin = 41;
    p.timeAxis = true;
  } else {
    height = h;
    plotTop = 3;
    plotBottomMargin = 3;
    p.timeAxis = false;
  }
  p.amplitudeAxis = true;
  p.window = Rect{left, top, left + width, top + height};
  p.plot = Rect{kPlotLeft, plotTop, width - kPlotRightMargin, height - plotBottomMargin};
  return p;
}

StackPlacement PlaceStack(const std::vector<StackSlot>& slots, const Rect& area) {
  StackPlacement result;
  const int n = static_cast<int>(slots.size());
  const int width = area.right - area.left;
  int available = area.bottom - area.top;
  int collapsed = 0;
  // An empty stack yields the unit a single view would get, without the gap: a 300-high area gives
  // 254.
  if (n == 0) available -= kOnlyExtra;
  for (int u = 0; u < n; ++u) {
    if (slots[u].collapsed) {
      available -= slots[u].collapsedHeight;
      ++collapsed;
    } else {
      if (u == 0) available -= kFirstExtra;
      if (u == n - 1) available -= kLastExtra;
    }
    available -= kGap;
  }

  result.allCollapsed = n > 0 && collapsed == n;
  result.areaTop = area.top;
  // What is left over becomes the shift: two views collapsed to 41 in an area from 0 to 400 leave
  // 400 - 82 - 2 = 316, so the stack starts at 316.
  if (result.allCollapsed) result.areaTop = area.top + available;

  int c = collapsed;
  // This keeps the divisor at 1 for an empty stack, where c becomes -1.
  if (n - c <= 0) c = n - 1;
  int h = 100;
  // Three expanded views in a height of 400 share 400 - 8 - 38 - 3 = 351, so h is 117 and the
  // windows are 125, 117 and 155 high. Rounding down leaves any remainder below the last view.
  if (!result.allCollapsed && n - c > 0)
    h = static_cast<int>(std::floor(static_cast<float>(available) / static_cast<float>(n - c)));
  result.heightUnit = h;

  double y = result.areaTop;
  for (int u = 0; u < n; ++u) {
    ViewPlace p = PlaceView(u, n, area.left, width, static_cast<int>(y), h);
    // A collapsed view's rectangle still has its expanded height; only the step to the next view
    // uses collapsedHeight.
    const int step = slots[u].collapsed ? slots[u].collapsedHeight
                                        : p.window.bottom - p.window.top;
    y += step + kGap;
    result.views.push_back(p);
  }
  return result;
}

std::vector<ViewPlace> PlacePlainStack(int m, const Rect& area) {
  std::vector<ViewPlace> views;
  if (m <= 0) return views;
  const int width = area.right - area.left;
  const int top = area.top;
  // Here the gap is part of h: for three views in 0 to 400, h is 117 and the windows run 0-125,
  // 126-242 and 243-397.
  const int h = static_cast<int>(std::floor((area.bottom - area.top - 47) / static_cast<double>(m)));
  for (int i = 0; i < m; ++i) {
    int windowTop;
    int windowBottom;
    if (i == 0) {
      windowTop = m > 1 ? top : top + 1;
      windowBottom = m > 1 ? top + h + 8 : top + h + 46;
    } else {
      windowTop = top + h * i + 9;
      windowBottom = top + h * (i + 1) + (i == m - 1 ? 46 : 8);
    }
    // The zero height is a placeholder: both bottoms are overwritten below, and only the sides,
    // tops and axes are kept.
    ViewPlace p = PlaceView(i, m, area.left, width, windowTop, 0);
    p.window.bottom = windowBottom;
    const int windowHeight = windowBottom - windowTop;
    if (i == 0) {
      p.plot.bottom = windowHeight - (m > 1 ? 3 : 41);
    } else {
      const ViewPlace& first = views.front();
      p.plot.bottom = (first.plot.bottom - first.plot.top) + 3;
    }
    views.push_back(p);
  }
  return views;
}

}  // namespace vek
