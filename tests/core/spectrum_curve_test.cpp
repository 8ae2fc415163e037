// The spectrum curve's points, one pair per pixel column, the guard of the
// point buffer, and the point marker sizes.
#include <gtest/gtest.h>

#include <vector>

#include "spectrum/spectrum_curve.h"

namespace vek {
namespace {

TEST(ColumnPairs, OnePairPerColumnWithTheColumnsExtremes) {
  ColumnPairs pairs(20);
  const int bins[][2] = {{10, 50}, {10, 40}, {10, 60}, {11, 55}, {13, 30}, {13, 35}};
  for (const auto& b : bins) pairs.Add(b[0], b[1]);
  ASSERT_EQ(pairs.PairCount(), 3u);
  struct Row {
    int x, y0, y1;
  };
  // pair -> x, first point's y (smallest), second's (largest)
  const Row rows[] = {{10, 40, 60}, {11, 55, 55}, {13, 30, 35}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pairs.Point(2 * i).x, rows[i].x) << "pair " << i;
    EXPECT_EQ(pairs.Point(2 * i + 1).x, rows[i].x) << "pair " << i;
    EXPECT_EQ(pairs.Point(2 * i).y, rows[i].y0) << "pair " << i;
    EXPECT_EQ(pairs.Point(2 * i + 1).y, rows[i].y1) << "pair " << i;
  }
  EXPECT_EQ(pairs.Overflows(), 0);
}

TEST(ColumnPairs, AFullBufferReusesTheLastPair) {
  ColumnPairs pairs(4);  // two pairs
  pairs.Add(1, 10);
  pairs.Add(2, 20);
  pairs.Add(3, 30);
  EXPECT_EQ(pairs.PairCount(), 2u);
  EXPECT_EQ(pairs.Overflows(), 1);
  EXPECT_EQ(pairs.Point(2).x, 3) << "the last pair now holds the new column";
  EXPECT_EQ(pairs.Point(3).y, 30);
  pairs.Clear();
  EXPECT_EQ(pairs.PairCount(), 0u);
  EXPECT_EQ(pairs.Overflows(), 0);
  EXPECT_EQ(pairs.Capacity(), 4u);
  ColumnPairs none(0);
  none.Add(1, 1);
  EXPECT_EQ(none.PairCount(), 0u);
  EXPECT_EQ(none.Overflows(), 1);
}

TEST(MarkerSizes, LinearByPixelsPerBin) {
  struct Row {
    double p;
    int s;
  };
  const Row rows[] = {{1.9, 0}, {2.0, 1}, {3.99, 1}, {4.0, 2}, {5.5, 2}, {6.0, 3}, {40.0, 3}};
  for (const Row& row : rows) EXPECT_EQ(LinearMarkerSize(row.p), row.s) << "p " << row.p;
}

TEST(MarkerSizes, LogRunningMinimumBegunByTheFirstNonZero) {
  ColumnPairs pairs(40);
  // x distances to the next pair: 1, 2, 8, 5, 7, 3, 9
  const int xs[] = {0, 1, 3, 11, 16, 23, 26, 35};
  for (int x : xs) pairs.Add(x, 0);
  const std::vector<int> expected = {0, 0, 3, 2, 2, 1, 1};
  EXPECT_EQ(LogMarkerSizes(pairs), expected);
  ColumnPairs one(4);
  one.Add(5, 5);
  EXPECT_TRUE(LogMarkerSizes(one).empty());
}

}  // namespace
}  // namespace vek
