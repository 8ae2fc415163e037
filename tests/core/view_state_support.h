// View states for the drawing tests: a fractional view over the plot the
// NavManager gives a single view 600 x 200.
#pragma once

#include <cstdint>

#include "wave/view_state.h"

namespace vek_test {

constexpr vek::Rect kViewPlot = {35, 11, 584, 159};  // 549 x 148

inline vek::ViewState View(double start, double end, double bottom = -32768.0,
                           double top = 32768.0, vek::Rect plot = kViewPlot) {
  vek::ViewState v;
  v.viewStart = static_cast<int64_t>(start);
  v.viewEnd = static_cast<int64_t>(end);
  v.viewStartExact = start;
  v.viewEndExact = end;
  v.amplitudeBottom = bottom;
  v.amplitudeTop = top;
  v.plot = plot;
  return v;
}

}  // namespace vek_test
