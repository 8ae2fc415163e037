// The spectrum curve's levels in dB of full scale, its points, one pair
// per pixel column, the guard of the point buffer, and the point marker
// sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "source/sample_codec.h"
#include "spectrum/spectrum_curve.h"

namespace vek {
namespace {

// A sine of amplitude A centred on a bin, no window, has the magnitude
// A N / 2 there: full scale reads -6.02 dB, half of it -12.04 dB, in
// every encoding with its own full scale.
TEST(CurveLevels, DbOfFullScaleInEveryEncoding) {
  struct Row {
    SampleEncoding encoding;
    double fullScale;
  };
  const Row rows[] = {
      {SampleEncoding::kUnsigned8, 128.0},       {SampleEncoding::kSigned16, 32768.0},
      {SampleEncoding::kSigned24, 8388608.0},    {SampleEncoding::kSigned32, 2147483648.0},
      {SampleEncoding::kFloat32, 1.0},           {SampleEncoding::kFloat64, 1.0},
  };
  for (const int n : {64, 4096, 32768}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(static_cast<int>(row.encoding));
      SCOPED_TRACE(n);
      const double fullScale = FullScale(row.encoding);
      EXPECT_EQ(fullScale, row.fullScale);
      EXPECT_NEAR(MagnitudeToDb(fullScale * n / 2, n, fullScale), -6.0206, 1e-4);
      EXPECT_NEAR(MagnitudeToDb(fullScale / 2 * n / 2, n, fullScale), -12.0412, 1e-4);
      // A DC of full scale (silence in 8 bits) fills bin 0 with A N: 0 dB.
      EXPECT_NEAR(MagnitudeToDb(fullScale * n, n, fullScale), 0.0, 1e-9);
      // The reference taken once for a whole spectrum gives the same numbers.
      const double m = 0.3 * fullScale * n;
      EXPECT_EQ(20.0 * std::log10(m + 1e-100) - LevelReferenceDb(n, fullScale), MagnitudeToDb(m, n, fullScale));
      // Zero is the 1e-100 floor below the reference.
      EXPECT_NEAR(MagnitudeToDb(0.0, n, fullScale), -2000.0 - 20.0 * std::log10(n * row.fullScale), 1e-9);
    }
  }
  // The 16-bit full-scale sine of amplitude 32767 and the reference of
  // N = 4096 for silence.
  EXPECT_NEAR(MagnitudeToDb(32767.0 * 4096 / 2, 4096, 32768.0), -6.0208, 1e-3);
  EXPECT_NEAR(MagnitudeToDb(0.0, 4096, 32768.0), -2162.6, 0.05);
  // Nothing is decoded for an encoding that is not played: no scale.
  EXPECT_EQ(FullScale(SampleEncoding::kNone), 1.0);
}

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

namespace vek {
namespace {

struct Canvas {
  std::vector<uint32_t> pixels;
  PixelCanvas view;
  Canvas(int w, int h, int ox, int oy) : pixels(static_cast<size_t>(w) * h, 0), view{nullptr, w, h, ox, oy} {
    view.pixels = pixels.data();
  }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y - view.originY) * view.width + (x - view.originX)]; }
  int Count() const {
    int n = 0;
    for (uint32_t p : pixels) n += p != 0;
    return n;
  }
};

TEST(PixelCanvas, SegmentsLeaveOutTheirLastPoint) {
  struct Row {
    CurvePoint a, b;
    int pixels;
  };
  // segment -> pixels drawn inside a 20 x 20 canvas at (10, 10)
  const Row rows[] = {
      {{12, 12}, {12, 20}, 8},   // vertical
      {{12, 12}, {20, 12}, 8},   // horizontal
      {{12, 12}, {20, 20}, 8},   // diagonal
      {{20, 20}, {12, 12}, 8},   // the other way
      {{12, 12}, {12, 12}, 0},   // a point: nothing
      {{12, 25}, {13, 1000000}, 5},  // far below: only the rows inside
      {{0, 0}, {5, 5}, 0},       // wholly outside
  };
  for (const Row& row : rows) {
    Canvas c(20, 20, 10, 10);
    const CurvePoint pts[] = {row.a, row.b};
    DrawPolyline(c.view, pts, 2, 7);
    EXPECT_EQ(c.Count(), row.pixels) << row.a.x << "," << row.a.y << " -> " << row.b.x << "," << row.b.y;
  }
}

TEST(PixelCanvas, PolylineThroughColumnPairs) {
  Canvas c(20, 20, 0, 0);
  const CurvePoint pts[] = {{2, 5}, {2, 9}, {3, 4}, {3, 4}, {4, 10}};
  DrawPolyline(c.view, pts, 5, 9);
  for (int y = 5; y < 9; ++y) EXPECT_EQ(c.At(2, y), 9u) << "the column's span at y " << y;
  EXPECT_EQ(c.At(3, 4), 9u);
  EXPECT_EQ(c.At(4, 10), 0u) << "the last point is left out";
  EXPECT_EQ(c.At(4, 9), 9u);
}

TEST(PixelCanvas, SquaresAreClipped) {
  Canvas c(10, 10, 100, 100);
  FillSquare(c.view, 101, 101, 3, 5);  // 98..103 on both axes, 100..103 inside
  EXPECT_EQ(c.Count(), 16);
  EXPECT_EQ(c.At(103, 103), 5u);
  EXPECT_EQ(c.At(104, 104), 0u);
  FillSquare(c.view, 50, 50, 3, 5);
  EXPECT_EQ(c.Count(), 16);
}

}  // namespace
}  // namespace vek
