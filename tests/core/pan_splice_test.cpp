// The incremental pan without windows: the case of every kind of pan, and
// the columns spliced from an earlier drawing, which must be the columns a
// full redraw of the new view builds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/view_state_support.h"
#include "source/byte_stream.h"
#include "wave/curve_build.h"
#include "wave/pan_splice.h"
#include "wave/view_state.h"
#include "wave/wave_geometry.h"

namespace {

using vek::CurveMode;
using vek::PanSide;
using vek::ValueColumn;
using vek::ViewState;

// ---- Cases -------------------------------------------------------------------------

TEST(PanSplice, EveryCaseOfThePanTable) {
  // A view of 1098 frames; a pan of p pixels at 0.5 pixels per frame moves
  // it by 2p frames. L is the file's own last frame.
  constexpr PanSide R = PanSide::kRight;
  constexpr PanSide Lt = PanSide::kLeft;
  struct Row {
    int64_t s0, e0, s1, e1, l;
    bool shift;
    int id;
    PanSide side;
    bool drawn, unmanaged;
  };
  const Row rows[] = {
      // s0    e0    s1    e1     L       shift  id  side drawn unmanaged
      {1000, 2098, 1000, 2098, 9000, false, 0, R, true, false},
      {1000, 2098, 1000, 2098, 9000, true, 1, R, true, false},
      {1000, 2098, 1020, 2118, 9000, false, 11, R, true, false},
      {1000, 2098, 1020, 2118, 2118, false, 11, R, true, false},   // E1 = L
      {1000, 2098, 1040, 2138, 2120, false, 12, R, true, false},
      {1000, 2098, 2200, 3298, 9000, false, 13, R, true, true},
      {1000, 2098, 2200, 3298, 3000, false, 14, R, true, true},
      {1000, 2098, 2200, 3298, 2150, false, 15, R, false, true},
      {3000, 4098, 2980, 4078, 9000, false, 21, Lt, true, false},
      {3000, 4098, 2980, 4078, 4098, true, 21, Lt, true, false},   // E0 = L
      {3000, 4098, 1800, 2898, 9000, false, 22, Lt, true, true},
      {1000, 2098, 1020, 2118, 2050, false, 31, R, true, false},
      {1000, 2098, 1020, 2118, 2098, false, 31, R, true, false},   // L = E0
      {1000, 2098, 1020, 2118, 1010, false, 32, R, false, false},
      {1000, 2098, 2200, 3298, 1500, false, 33, R, false, true},
      {3000, 4098, 2980, 4078, 4000, false, 41, Lt, true, false},
      {3000, 4098, 2980, 4078, 4090, false, 42, Lt, true, false},
      {1000, 2098, 1020, 2118, 900, false, 51, R, false, false},
      {1000, 2098, 2200, 3298, 900, false, 52, R, false, true},
      {3000, 4098, 2980, 4078, 2900, false, 61, Lt, false, false},
      {3000, 4098, 2980, 4078, 2990, false, 62, Lt, true, false},
      {3000, 4098, 2980, 4078, 2980, false, 62, Lt, true, false},  // S1 = L
      {3000, 4098, 1800, 2898, 1700, false, 63, Lt, false, true},
      {3000, 4098, 1800, 2898, 2000, false, 64, Lt, true, true},
      {3000, 4098, 1800, 2898, 2950, false, 65, Lt, true, true},
      // A pan of exactly the view's length matches no row.
      {1000, 2098, 2098, 3196, 9000, false, -1, R, true, true},
      {3000, 4098, 1902, 3000, 9000, false, -1, Lt, true, true},
  };
  for (const Row& r : rows) {
    const vek::PanCase c = vek::ClassifyPan(r.s0, r.e0, r.s1, r.e1, r.l, r.shift);
    const std::string row = std::to_string(r.s0) + ".." + std::to_string(r.e0) + " -> " +
                            std::to_string(r.s1) + ".." + std::to_string(r.e1) + ", L " +
                            std::to_string(r.l);
    EXPECT_EQ(c.id, r.id) << row;
    EXPECT_EQ(c.side, r.side) << row;
    EXPECT_EQ(c.drawn, r.drawn) << row;
    EXPECT_EQ(c.unmanaged, r.unmanaged) << row;
  }
}

// ---- Splicing ------------------------------------------------------------------------

// A mono 16-bit file in memory with its cache (maximum, minimum per 128
// frames), and the curve source over them.
struct MonoFile {
  std::shared_ptr<vek::ByteStream> audio;
  std::shared_ptr<vek::ByteStream> peaks;
  vek::CurveSource source;

  static int16_t Sample(int64_t i) {
    uint32_t s = static_cast<uint32_t>(i) * 2654435761u + 7u;
    s ^= s >> 15;
    return static_cast<int16_t>(std::lround(12000.0 * std::sin(i * 0.002)) +
                                static_cast<int>(s % 8001) - 4000);
  }

  explicit MonoFile(int64_t frames) {
    std::vector<uint8_t> a, p;
    for (int64_t i = 0; i < frames; ++i) {
      const uint16_t v = static_cast<uint16_t>(Sample(i));
      a.push_back(static_cast<uint8_t>(v));
      a.push_back(static_cast<uint8_t>(v >> 8));
    }
    for (int64_t e = 0; e * 128 < frames; ++e) {
      int16_t high = -32768, low = 32767;
      for (int64_t i = e * 128; i < frames && i < e * 128 + 128; ++i) {
        high = std::max(high, Sample(i));
        low = std::min(low, Sample(i));
      }
      for (int16_t v : {high, low}) {
        p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v)));
        p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
      }
    }
    audio = vek::MakeMemoryStream(a);
    peaks = vek::MakeMemoryStream(p);
    source.audio = audio.get();
    source.peaks = peaks.get();
    source.dataStart = 0;
    source.dataEnd = 2 * frames - 1;
    source.channelCount = 1;
    source.encoding = vek::SampleEncoding::kSigned16;
    source.frameSize = 2;
    source.peakEntrySize = 4;
    source.lastFrame = frames - 1;
  }
};

// The columns of a full redraw of the view.
std::vector<ValueColumn> FullColumns(const vek::CurveSource& source, const ViewState& view) {
  const double ppf = vek::ViewPixelsPerFrame(view);
  std::vector<uint8_t> bytes;
  const vek::CurveRead read =
      vek::ReadFullView(source, view, vek::ChooseCurveMode(ppf, view.framesPerPeakEntry), bytes);
  std::vector<ValueColumn> out(static_cast<size_t>(view.plot.right - view.plot.left + 2));
  vek::ValueColumns columns(out.data(), static_cast<int>(out.size()));
  vek::AddCurveValues(source, read, bytes.data(), view, ppf, columns, nullptr);
  out.resize(static_cast<size_t>(columns.count()));
  return out;
}

// The view after a pan of `pan` pixels (positive: toward later frames).
ViewState Panned(ViewState view, int pan, int64_t totalLength) {
  vek::PanView p{view.viewStartExact, view.viewEndExact, static_cast<int>(view.viewStart),
                 static_cast<int>(view.viewEnd)};
  vek::ApplyPan(p, pan, vek::ViewPixelsPerFrame(view), static_cast<int>(totalLength), true);
  view.viewStartExact = p.startExact;
  view.viewEndExact = p.endExact;
  view.viewStart = p.start;
  view.viewEnd = p.end;
  return view;
}

struct SpliceResult {
  bool spliced = false;
  std::vector<ValueColumn> columns;
  int64_t unitsRead = 0;
};

SpliceResult Splice(const vek::CurveSource& source, const ViewState& before, const ViewState& after,
                    int pan) {
  const std::vector<ValueColumn> old = FullColumns(source, before);
  const double ppf0 = vek::ViewPixelsPerFrame(before);
  const double ppf1 = vek::ViewPixelsPerFrame(after);
  const CurveMode mode = vek::ChooseCurveMode(ppf1, after.framesPerPeakEntry);
  const int64_t perUnit = vek::FramesPerUnit(mode, after.framesPerPeakEntry);
  const vek::UnitColumn oldX{before.viewStartExact, ppf0, before.plot.left, perUnit};
  const vek::UnitColumn newX{after.viewStartExact, ppf1, after.plot.left, perUnit};
  const vek::SplicePlan plan = vek::PlanSplice(old.data(), static_cast<int>(old.size()), -pan,
                                               oldX, newX, vek::FullViewUnits(source, after, mode));
  SpliceResult result;
  if (!plan.spliced) return result;
  result.columns.resize(static_cast<size_t>(after.plot.right - after.plot.left + 2));
  std::vector<uint8_t> bytes;
  const int n = vek::SpliceColumns(source, mode, after, ppf1, plan, old.data(),
                                   result.columns.data(), static_cast<int>(result.columns.size()),
                                   bytes, &result.unitsRead);
  if (n < 0) return result;
  result.columns.resize(static_cast<size_t>(n));
  result.spliced = true;
  return result;
}

std::string FirstDifference(const std::vector<ValueColumn>& got,
                            const std::vector<ValueColumn>& want) {
  if (got.size() != want.size())
    return "got " + std::to_string(got.size()) + " columns, expected " +
           std::to_string(want.size());
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i].x != want[i].x || got[i].high != want[i].high || got[i].low != want[i].low)
      return "column " + std::to_string(i) + ": got x " + std::to_string(got[i].x) + " (" +
             std::to_string(got[i].high) + ", " + std::to_string(got[i].low) + "), expected x " +
             std::to_string(want[i].x) + " (" + std::to_string(want[i].high) + ", " +
             std::to_string(want[i].low) + ")";
  return "";
}

TEST(PanSplice, SplicedColumnsAreThoseOfAFullRedraw) {
  struct Row {
    const char* what;
    int64_t frames;      // of the file
    int64_t total;       // total length (a longer file beside it)
    double start, end;   // the view before the pan
    int pan;             // pixels, positive toward later frames
    bool mustSplice;     // exact scales always splice
    int64_t mostUnits;   // at most this many units read
  };
  const Row rows[] = {
      {"raw, 1 px right", 50000, 49999, 1000, 2098, 1, true, 8},
      {"raw, 1 px left", 50000, 49999, 3000, 4098, -1, true, 8},
      {"raw, 10 px right", 50000, 49999, 1000, 2098, 10, true, 26},
      {"raw, 100 px left", 50000, 49999, 3000, 4098, -100, true, 206},
      {"raw, 4 frames per pixel", 50000, 49999, 1000, 3196, 7, true, 44},
      {"raw, 127 frames per pixel", 200000, 199999, 500, 500 + 549 * 127, 3, false, 1000},
      {"peak, 256 frames per pixel", 400000, 399999, 1000, 1000 + 549 * 256, 5, true, 24},
      {"peak, 128 frames per pixel, left", 400000, 399999, 90000, 90000 + 549 * 128, -5, true, 24},
      {"raw, fractional start", 50000, 49999, 1000.5, 2098.5, 3, true, 16},
      {"raw, scale without exact steps", 50000, 49999, 1000, 2000, 4, false, 30},
      {"file ends inside the new view", 2120, 9000, 1000, 2098, 20, true, 2000},
      {"file ends inside the old view", 4090, 9000, 3000, 4098, -10, true, 2000},
      // The frames left of the plot that end at the file's last frame are
      // read again: their columns truncate toward zero.
      {"both views past the file's end", 3500, 9000, 3000, 4098, -10, true, 700},
      {"view starts at frame 0", 50000, 49999, 0, 1098, 1, true, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const MonoFile file(r.frames);
    ViewState before = vek_test::View(r.start, r.end);
    before.totalLength = r.total;
    const ViewState after = Panned(before, r.pan, r.total);
    const SpliceResult got = Splice(file.source, before, after, r.pan);
    if (r.mustSplice) {
      EXPECT_TRUE(got.spliced);
    }
    if (!got.spliced) continue;
    EXPECT_EQ(FirstDifference(got.columns, FullColumns(file.source, after)), "");
    EXPECT_LE(got.unitsRead, r.mostUnits);
  }
}

TEST(PanSplice, NothingIsKeptOfAViewWhollyPastTheFilesEnd) {
  // Every column of the old drawing lies left of the plot.
  const MonoFile file(2050);
  ViewState before = vek_test::View(3000, 4098);
  before.totalLength = 9000;
  EXPECT_FALSE(Splice(file.source, before, Panned(before, -10, 9000), -10).spliced);
}

TEST(PanSplice, NothingIsKeptWhenThePanIsWiderThanThePlot) {
  const MonoFile file(50000);
  for (int pan : {549, 550, 600, -560}) {
    ViewState before = vek_test::View(5000, 6098);
    before.totalLength = 49999;
    const ViewState after = Panned(before, pan, 49999);
    EXPECT_FALSE(Splice(file.source, before, after, pan).spliced) << pan << " px";
  }
}

TEST(PanSplice, AShortReadGivesUp) {
  // The plan names units past the data: SpliceColumns refuses instead of
  // building columns that a full redraw would not.
  const MonoFile file(3000);
  const ViewState view = vek_test::View(1000, 2098);
  const std::vector<ValueColumn> old = FullColumns(file.source, view);
  vek::SplicePlan plan;
  plan.spliced = true;
  plan.keepFirst = 1;
  plan.keepCount = 10;
  plan.right = vek::UnitRange{2990, 3010};
  std::vector<ValueColumn> out(600);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(vek::SpliceColumns(file.source, CurveMode::kRaw, view, 0.5, plan, old.data(),
                               out.data(), 600, bytes, nullptr),
            -1);
  plan.right = vek::UnitRange{2990, 2999};
  EXPECT_EQ(vek::SpliceColumns(file.source, CurveMode::kRaw, view, 0.5, plan, old.data(),
                               out.data(), 600, bytes, nullptr),
            10 + 5);  // the ten kept, the ten new frames in five more columns
}

TEST(PanSplice, FirstUnitAtOrAfterAColumn) {
  const vek::UnitColumn column{100.0, 0.5, 35, 1};  // x = 35 + trunc((u - 100) / 2)
  const vek::UnitRange units{100, 1198};
  struct Row { int x; int64_t unit; };
  const Row rows[] = {{35, 100}, {36, 102}, {37, 104}, {34, 100}, {584, 1198}, {585, 1199}};
  for (const Row& r : rows)
    EXPECT_EQ(vek::FirstUnitAtOrAfter(column, units, r.x), r.unit) << "x " << r.x;
}


// ---- Shifting the drawn image -------------------------------------------------------

// Dense pairs from x = first on: top = tops[i], bottom = top + 10.
std::vector<vek::Point> Pairs(int first, const std::vector<int>& tops) {
  std::vector<vek::Point> pairs;
  for (size_t i = 0; i < tops.size(); ++i) {
    const int x = first + static_cast<int>(i);
    pairs.push_back({x, tops[i]});
    pairs.push_back({x, tops[i] + 10});
  }
  return pairs;
}

std::string SpansText(const std::vector<vek::ColumnSpan>& spans) {
  std::string text;
  for (const vek::ColumnSpan& s : spans)
    text += "[" + std::to_string(s.left) + "," + std::to_string(s.right) + ")";
  return text;
}

TEST(PanSplice, ColumnsToRedrawAfterTheImageMoved) {
  // A plot of columns 10 .. 39; the old curve's tops rise by one per column.
  std::vector<int> rising;
  for (int i = 0; i < 30; ++i) rising.push_back(i);
  const std::vector<vek::Point> old = Pairs(10, rising);
  // Moved by -1 (the view moved toward later frames): the same tops, one
  // column further left, and a new last column.
  std::vector<int> movedTops(rising.begin() + 1, rising.end());
  movedTops.push_back(30);
  const std::vector<vek::Point> moved = Pairs(10, movedTops);
  std::vector<int> changedTops = movedTops;
  changedTops[15] = 3;  // column 25 differs from the moved drawing
  const std::vector<vek::Point> changed = Pairs(10, changedTops);
  const std::vector<vek::Point> shorter =
      Pairs(10, std::vector<int>(movedTops.begin(), movedTops.end() - 8));
  std::vector<vek::Point> gap = moved;
  gap[20].x = gap[21].x = 99;  // no longer one column per x

  const vek::GridMark fixedMark[] = {{20, vek::GridMark::kGridLine}};
  const vek::GridMark movedMark[] = {{19, vek::GridMark::kGridLine}};
  const vek::GridMark farLeft[] = {{5, vek::GridMark::kZeroTick}};
  struct Row {
    const char* what;
    const std::vector<vek::Point>* now;
    const vek::GridMark* oldMarks;
    const vek::GridMark* newMarks;
    bool marksInPlotRows;
    bool possible;
    const char* spans;
  };
  const Row rows[] = {
      // The first column gets its closing edge, the last one comes into
      // view, and the one before it loses its closing edge; each with its
      // neighbours, whose outline reaches into it.
      {"only the edges", &moved, nullptr, nullptr, true, true, "[9,12)[37,41)"},
      {"a changed column", &changed, nullptr, nullptr, true, true,
       "[9,12)[23,28)[37,41)"},
      {"the curve ends earlier", &shorter, nullptr, nullptr, true, true, "[9,12)[30,41)"},
      {"a mark moved with the curve", &moved, fixedMark, movedMark, true, true, "[9,12)[37,41)"},
      {"a mark whose ticks leave the plot", &moved, fixedMark, movedMark, false, true,
       "[9,12)[19,21)[37,41)"},
      {"a mark that stays on the screen", &moved, fixedMark, fixedMark, true, true,
       "[9,12)[19,21)[37,41)"},
      {"a mark far left of the plot", &moved, farLeft, farLeft, true, false, ""},
      {"not dense", &gap, nullptr, nullptr, true, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const vek::DrawnCurve before{old.data(), 30, row.oldMarks, row.oldMarks ? 1 : 0};
    const vek::DrawnCurve now{row.now->data(), static_cast<int>(row.now->size() / 2), row.newMarks,
                              row.newMarks ? 1 : 0};
    std::vector<vek::ColumnSpan> spans;
    EXPECT_EQ(vek::ColumnsToRedraw(before, now, -1, 10, 40, row.marksInPlotRows, &spans),
              row.possible);
    if (row.possible) {
      EXPECT_EQ(SpansText(spans), row.spans);
    }
  }
}

TEST(PanSplice, SpansCloseTogetherAreMerged) {
  // Two changed columns, each redrawn with two columns either side: one
  // span while fewer than kSpanGap columns lie between, two from there.
  std::vector<int> tops(30, 5);
  const std::vector<vek::Point> old = Pairs(10, tops);
  for (int far : {0, 1}) {
    std::vector<int> now = tops;
    now[10] = 7;
    now[10 + vek::kSpanGap + 4 + far] = 7;
    const std::vector<vek::Point> pairs = Pairs(10, now);
    std::vector<vek::ColumnSpan> spans;
    ASSERT_TRUE(vek::ColumnsToRedraw({old.data(), 30, nullptr, 0}, {pairs.data(), 30, nullptr, 0},
                                     0, 10, 40, true, &spans));
    EXPECT_EQ(spans.size(), far ? 2u : 1u) << SpansText(spans);
  }
}

}  // namespace
