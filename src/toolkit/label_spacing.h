// Which labels of an axis are drawn, so that none overprints another.
// Labels stand in lines: a column of rotated labels beside an axis, a row
// of level labels above or below one. A label is drawn only when its
// extent along its line lies inside the view and keeps at least kLabelGap
// pixels of background to every label already drawn in the same line.
// Forced labels are decided first, in their order, so that their
// neighbours yield to them; the others follow in theirs. Portable: no
// windows.h.
//
//   std::vector<LabelCandidate> labels = {{0, {10, 40}, false}, {0, {38, 60}, true}};
//   std::vector<bool> drawn = SpaceLabels(labels, LabelSpan{0, 200});  // {false, true}
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vek {

struct TextSize {
  int width = 0;
  int height = 0;
};
// Measures a text in the font it will be drawn in.
using MeasureText = std::function<TextSize(const std::string&)>;

// Background pixels kept between two labels of a line.
constexpr int kLabelGap = 3;

// Pixels from .. to - 1 along a line.
struct LabelSpan {
  int from = 0;
  int to = 0;
};

struct LabelCandidate {
  int line = 0;  // labels of different lines never crowd each other
  LabelSpan extent;
  bool forced = false;
};

// Whether at least kLabelGap pixels lie between the two extents.
bool KeepsGap(const LabelSpan& a, const LabelSpan& b);

// drawn[i] for labels[i]; the view spans the same pixels along every line.
std::vector<bool> SpaceLabels(const std::vector<LabelCandidate>& labels, const LabelSpan& view);

}  // namespace vek
