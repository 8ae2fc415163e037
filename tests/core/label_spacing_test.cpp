// The rule that decides which labels of an axis are drawn: 3 px of
// background to every label drawn before in the same line, forced labels
// first, nothing outside the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/label_spacing.h"

namespace {

using vek::LabelCandidate;
using vek::LabelSpan;

std::string Show(const LabelSpan& s) {
  return "[" + std::to_string(s.from) + "," + std::to_string(s.to) + ")";
}

TEST(LabelSpacing, TwoExtentsKeepTheGapWhenThreePixelsLieBetween) {
  struct {
    LabelSpan a, b;
    bool keeps;
  } const rows[] = {
      {{0, 10}, {13, 20}, true},   // pixels 10, 11, 12 between
      {{0, 10}, {12, 20}, false},  // two
      {{0, 10}, {10, 20}, false},  // touching
      {{0, 10}, {5, 20}, false},   // overlapping
      {{0, 30}, {10, 20}, false},  // one inside the other
      {{13, 20}, {0, 10}, true},   // either order
      {{12, 20}, {0, 10}, false},
      {{0, 0}, {3, 3}, true},      // empty texts count by their place
  };
  for (const auto& row : rows)
    EXPECT_EQ(vek::KeepsGap(row.a, row.b), row.keeps) << Show(row.a) << " and " << Show(row.b);
}

std::string Marks(const std::vector<bool>& drawn) {
  std::string marks;
  for (bool d : drawn) marks += d ? '+' : '-';
  return marks;
}

TEST(LabelSpacing, WhichLabelsAreDrawn) {
  struct {
    const char* what;
    std::vector<LabelCandidate> labels;
    const char* drawn;
  } const cases[] = {
      {"3 px after the one before", {{0, {0, 10}, false}, {0, {13, 30}, false}}, "++"},
      {"2 px after it", {{0, {0, 10}, false}, {0, {12, 30}, false}}, "+-"},
      // A wider label is judged by its own extent, not by where the one
      // before would have let a label of its width start.
      {"a wider label reaching back", {{0, {50, 60}, false}, {0, {40, 75}, false}}, "+-"},
      // Against every label drawn, not only the last one.
      {"crowds an earlier one", {{0, {0, 10}, false}, {0, {40, 50}, false}, {0, {5, 30}, false}}, "++-"},
      {"fits between two", {{0, {0, 10}, false}, {0, {40, 50}, false}, {0, {13, 37}, false}}, "+++"},
      // Lines are independent: the same extent in two lines.
      {"another line", {{0, {0, 10}, false}, {1, {0, 10}, false}, {1, {5, 20}, false}}, "++-"},
      // Forced labels are decided first; their neighbours yield.
      {"a forced label later", {{0, {0, 20}, false}, {0, {15, 30}, true}, {0, {33, 40}, false}}, "-++"},
      {"two forced that crowd", {{0, {0, 20}, true}, {0, {15, 30}, true}}, "+-"},
      // Nothing leaves the view 0 .. 99, forced or not.
      {"before the view", {{0, {-1, 10}, false}, {0, {0, 10}, false}}, "-+"},
      {"past the view", {{0, {90, 101}, true}, {0, {90, 100}, false}}, "-+"},
  };
  for (const auto& c : cases) EXPECT_EQ(Marks(vek::SpaceLabels(c.labels, LabelSpan{0, 100})), c.drawn) << c.what;
}

}  // namespace
