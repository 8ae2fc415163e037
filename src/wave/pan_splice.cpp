/*
 * Decides how much of an already drawn waveform can be reused when the view pans. ClassifyPan
 * names the relation between two view intervals and the end of the data. PlanSplice finds the old
 * value columns that stay valid after a shift, and SpliceColumns follows that plan, reading only
 * the units on either side of them. ColumnsToRedraw works on finished drawings instead: it
 * compares the shifted old one with the new one and lists the columns whose pixels must be painted
 * again. Doubtful cases are refused, through an unspliced plan, -1 or false, rather than
 * approximated.
 */
#include "wave/pan_splice.h"

#include <algorithm>
#include <cmath>

#include "wave/wave_geometry.h"

namespace vek {

namespace {

// One row of the decision table. In the table, drawn is false in exactly the rows whose condition
// places l before s1, where the new interval starts beyond the data. The conditions are mostly
// strict, so intervals that merely touch can match no row.
struct CaseRow {
  int id;
  PanSide side;
  bool drawn;
  bool (*holds)(int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l);
};

// The rows with L cover a file whose data ends inside or before the view.
// The first row that holds names the case.
const CaseRow kCaseRows[] = {
    // id side            drawn  condition
    {11, PanSide::kRight, true, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       // Example: 0..100 moving to 50..150 with l = 1000 is case 11. With l = 120 it becomes 12,
       // with l = 80 it becomes 31, and with l = 30 it becomes 32, which is not drawn.
       return s0 < s1 && s1 < e0 && e0 < e1 && e1 <= l; }},
    {12, PanSide::kRight, true, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return s0 < s1 && s1 < e0 && e0 < l && l < e1; }},
    {13, PanSide::kRight, true, [](int64_t, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return e0 < s1 && s1 < e1 && e1 < l; }},
    {14, PanSide::kRight, true, [](int64_t, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return e0 < s1 && s1 < l && l < e1; }},
    {15, PanSide::kRight, false, [](int64_t, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return e0 < l && l < s1 && s1 < e1; }},
    {21, PanSide::kLeft, true, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return s1 < s0 && s0 < e1 && e1 < e0 && e0 <= l; }},
    {22, PanSide::kLeft, true, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return s1 < e1 && e1 < s0 && s0 < e0 && e0 <= l; }},
    {31, PanSide::kRight, true, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return s0 < s1 && s1 < l && l <= e0 && e0 < e1; }},
    {32, PanSide::kRight, false, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return l < s1 && s1 < e0 && e0 < e1 && s0 <= l; }},
    {33, PanSide::kRight, false, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return l < e0 && e0 < s1 && s1 < e1 && s0 <= l; }},
    {41, PanSide::kLeft, true, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return s1 < s0 && s0 <= l && l <= e1 && e1 < e0; }},
    {42, PanSide::kLeft, true, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return s1 < s0 && s0 < e1 && e1 < l && l < e0; }},
    {51, PanSide::kRight, false, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return l < s0 && s0 < s1 && s1 < e0 && e0 < e1; }},
    {52, PanSide::kRight, false, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return l < s0 && s0 < e0 && e0 < s1 && s1 < e1; }},
    {61, PanSide::kLeft, false, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return l < s1 && s1 < s0 && s0 < e1 && e1 < e0; }},
    {62, PanSide::kLeft, true, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return s1 <= l && l < s0 && s0 < e1 && e1 < e0; }},
    {63, PanSide::kLeft, false, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return l < s1 && s1 < e1 && e1 < s0 && s0 < e0; }},
    {64, PanSide::kLeft, true, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return s1 < l && l < e1 && e1 < s0 && s0 < e0; }},
    {65, PanSide::kLeft, true, [](int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t l) {
       return s1 < e1 && e1 < l && l < s0 && s0 < e0; }},
};

}  // namespace

// Apart from -1, these are exactly the table's rows in which the two intervals are disjoint (e0 <
// s1 or e1 < s0), so they share no frames. A new row of that kind has to be listed here too.
bool IsUnmanagedPanCase(int id) {
  switch (id) {
    case 13: case 14: case 15: case 22: case 33: case 52: case 63: case 64: case 65: case -1:
      return true;
    default:
      return false;
  }
}

PanCase ClassifyPan(int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t lastFrame,
                    bool verticalShift) {
  PanCase c;
  c.side = s1 < s0 ? PanSide::kLeft : PanSide::kRight;
  // An unchanged end settles the case before the table is searched; the starts then affect only
  // the side.
  if (e1 == e0) {
    c.id = verticalShift ? 1 : 0;
    return c;
  }
  for (const CaseRow& row : kCaseRows) {
    if (!row.holds(s0, e0, s1, e1, lastFrame)) continue;
    c.id = row.id;
    c.side = row.side;
    c.drawn = row.drawn;
    c.unmanaged = IsUnmanagedPanCase(row.id);
    return c;
  }
  // No row held, for example 0..100 moving to 100..200 with l = 1000, where e0 equals s1. The side
  // from the comparison of the starts is kept.
  c.unmanaged = true;
  return c;
}

// The column of a unit's first frame. The multiplication is done in integers, before the
// conversion to double.
int UnitColumn::operator()(int64_t unit) const {
  return FrameToX(static_cast<double>(unit * framesPerUnit), viewStartExact, plotLeft,
                  pixelsPerFrame);
}

// Returns the smallest unit of the range whose column is at or right of x, or units.last + 1 when
// none is. Callers rely on that end value to turn "first after" into "last before" by subtracting
// 1.
int64_t FirstUnitAtOrAfter(const UnitColumn& column, const UnitRange& units, int x) {
  if (units.count() == 0) return units.first;
  // A guess from the inverse of the transform, then steps to the exact unit
  // (the transform only rises, so a few steps settle it).
  const double guess =
      ((x - column.plotLeft) / column.pixelsPerFrame + column.viewStartExact) /
      static_cast<double>(column.framesPerUnit);
  // With plotLeft 10, half a pixel per frame, a view start of 100 and 4 frames per unit, x = 30
  // gives (20 / 0.5 + 100) / 4 = 35. A scale of zero can make the guess infinite or NaN, which
  // must not be cast.
  int64_t u = std::isfinite(guess) ? static_cast<int64_t>(std::floor(guess)) : units.first;
  if (u < units.first) u = units.first;
  // One past the end is a legal start for the stepping loops, which test the range before they
  // evaluate a column.
  if (u > units.last + 1) u = units.last + 1;
  while (u > units.first && column(u - 1) >= x) --u;
  while (u <= units.last && column(u) < x) ++u;
  return u;
}

SplicePlan PlanSplice(const ValueColumn* old, int oldCount, int shift, const UnitColumn& oldX,
                      const UnitColumn& newX, const UnitRange& newUnits) {
  SplicePlan plan;
  plan.shift = shift;
  // At least three columns are needed because the scan leaves out the first and the last old
  // column.
  if (!old || oldCount < 3 || newUnits.count() == 0) return plan;
  // Left of the plot, and in its first column, frames before the view's
  // start truncate toward zero: only columns right of it move with the pan.
  const int lowest = std::max(newX(newUnits.first), newX.plotLeft);
  const int highest = newX(newUnits.last);
  int first = -1;
  int last = -1;
  for (int i = 1; i <= oldCount - 2; ++i) {
    const int x = old[i].x + shift;
    // The strict limits leave at least one new unit on each side of the kept run. They also drop
    // the new drawing's edge columns, which may hold only part of their units. The old x values
    // must rise with the index, so that the accepted columns form one unbroken run.
    if (x <= lowest || x >= highest || old[i].x <= oldX.plotLeft) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return plan;

  // The units of the kept columns in the new drawing, and the same columns
  // must begin and end there in the old one.
  const int firstX = old[first].x + shift;
  const int lastX = old[last].x + shift;
  const int64_t a = FirstUnitAtOrAfter(newX, newUnits, firstX);
  // The last unit at or left of lastX, found as the one before the first unit of the next column.
  const int64_t b = FirstUnitAtOrAfter(newX, newUnits, lastX + 1) - 1;
  if (a > b || newX(a) != firstX || newX(b) != lastX) return plan;
  if (oldX(a) != old[first].x || oldX(b) != old[last].x) return plan;
  // A pan by a fraction of a pixel can regroup units. If the old column held units 200 to 203 and
  // the new one holds 201 to 204, then a = 201 passes the line above, but unit 200 still maps to
  // the old column, so the splice is refused.
  if (oldX(a - 1) >= old[first].x || oldX(b + 1) <= old[last].x) return plan;

  plan.spliced = true;
  plan.keepFirst = first;
  plan.keepCount = last - first + 1;
  plan.left = UnitRange{newUnits.first, a - 1};
  plan.right = UnitRange{b + 1, newUnits.last};
  return plan;
}

// Returns the number of columns, or -1 when the plan is not spliced or a read falls short. After
// -1, out may already hold some columns and unitsRead is untouched. The old columns are read after
// the left units have been added, so out must not overlap them.
int SpliceColumns(const CurveSource& source, CurveMode mode, const ViewState& view,
                  double pixelsPerFrame, const SplicePlan& plan, const ValueColumn* old,
                  ValueColumn* out, int capacity, std::vector<uint8_t>& buffer,
                  int64_t* unitsRead) {
  if (!plan.spliced) return -1;
  ValueColumns columns(out, capacity);
  auto addUnits = [&](const UnitRange& range) {
    if (range.count() == 0) return true;
    const CurveRead read = ReadUnits(source, mode, range, view.framesPerPeakEntry, buffer);
    // A partial read would leave a gap beside the kept columns, so it fails the whole splice.
    if (UnitsRead(source, read) != range.count()) return false;
    AddCurveValues(source, read, buffer.data(), view, pixelsPerFrame, columns, nullptr);
    return true;
  };
  // Left units, kept columns and right units go in by rising x. Both reads share one buffer, which
  // works because the values are added before the next read.
  if (!addUnits(plan.left)) return -1;
  for (int i = 0; i < plan.keepCount; ++i) {
    ValueColumn kept = old[plan.keepFirst + i];
    kept.x += plan.shift;
    columns.AddColumn(kept);
  }
  if (!addUnits(plan.right)) return -1;
  if (unitsRead) *unitsRead = plan.left.count() + plan.right.count();
  return columns.count();
}

}  // namespace vek

// ---- Shifting the drawn image -------------------------------------------------------

namespace vek {
namespace {

// One column per x from the first pair's x on, tops and bottoms alike.
bool IsDense(const Point* pairs, int columns) {
  // With no columns the loop never touches pairs, so an empty drawing counts as dense.
  for (int i = 0; i < columns; ++i) {
    const int x = pairs[0].x + i;
    if (pairs[2 * i].x != x || pairs[2 * i + 1].x != x) return false;
  }
  return true;
}

// The pair at column x of a dense drawing moved by `shift`, or null.
const Point* PairAt(const DrawnCurve& curve, int x, int shift) {
  if (curve.columns <= 0) return nullptr;
  // Undoes the shift and then indexes directly, which is valid only for drawings that passed
  // IsDense. With a first x of 20 and a shift of -5, column 30 is pair 30 + 5 - 20 = 15.
  const int i = x - shift - curve.pairs[0].x;
  return i >= 0 && i < curve.columns ? curve.pairs + 2 * i : nullptr;
}

bool SamePair(const Point* before, const Point* now) {
  // Two absent pairs are equal, while a pair present on one side only is a difference.
  if (!before || !now) return before == now;
  return before[0].y == now[0].y && before[1].y == now[1].y;
}

bool MovedMark(const GridMark& mark, const DrawnCurve& other, int shift) {
  for (int i = 0; i < other.markCount; ++i)
    if (other.marks[i].x + shift == mark.x && other.marks[i].kinds == mark.kinds) return true;
  return false;
}

}  // namespace

// Fills spans with half-open column ranges to repaint after the old image was moved by shift. On
// false, spans is empty and the change cannot be expressed as columns: a drawing is not dense, the
// width is too small, or a mark lies outside the tracked columns.
bool ColumnsToRedraw(const DrawnCurve& before, const DrawnCurve& now, int shift, int plotLeft,
                     int plotRight, bool marksInPlotRows, std::vector<ColumnSpan>* spans) {
  spans->clear();
  if (!IsDense(before.pairs, before.columns) || !IsDense(now.pairs, now.columns)) return false;
  // Columns plotLeft - 1 .. plotRight: a tick may stand just left of the plot.
  const int first = plotLeft - 1;
  const int width = plotRight + 1 - first;
  if (width <= 1) return false;
  std::vector<uint8_t> changed(static_cast<size_t>(width), 0);
  for (int x = plotLeft; x < plotRight; ++x) {
    // The shift had no plot pixels to bring here. For a plot of 10..110 (end excluded) and a shift
    // of -5, these are columns 105 to 109.
    const bool cameIntoView = x - shift < plotLeft || x - shift >= plotRight;
    bool differs = cameIntoView;
    // Neighbours are compared as well, and the result is then spread by one more column: a single
    // differing pair at 50 flags 49, 50 and 51, which mark 48 to 52. The extra column at each end
    // of the array keeps these writes in bounds.
    for (int d = -1; d <= 1 && !differs; ++d)
      differs = !SamePair(PairAt(before, x + d, shift), PairAt(now, x + d, 0));
    if (!differs) continue;
    for (int d = -1; d <= 1; ++d) changed[static_cast<size_t>(x + d - first)] = 1;
  }
  auto markColumn = [&](int x) {
    if (x < first || x >= first + width) return false;
    changed[static_cast<size_t>(x - first)] = 1;
    return true;
  };
  auto insidePlot = [&](int x) { return x >= plotLeft && x < plotRight; };
  for (int i = 0; i < now.markCount; ++i) {
    const GridMark& mark = now.marks[i];
    // A mark needs no repainting only if the image shift brought it along: it lies wholly in the
    // plot's rows, both its positions are inside the plot, and the old drawing had one of the same
    // kinds there.
    const bool carried = marksInPlotRows && insidePlot(mark.x) && insidePlot(mark.x - shift) &&
                         MovedMark(mark, before, shift);
    if (!carried && !markColumn(mark.x)) return false;
  }
  for (int i = 0; i < before.markCount; ++i) {
    const GridMark& mark = before.marks[i];
    const int moved = mark.x + shift;
    // The same test in the other direction: an old mark that has a counterpart at its moved
    // position leaves nothing to erase.
    const bool carried = marksInPlotRows && insidePlot(mark.x) && insidePlot(moved) &&
                         MovedMark(GridMark{moved, mark.kinds}, now, 0);
    if (carried) continue;
    // Its pixels in the plot's rows moved with the image, the others stayed.
    if (insidePlot(mark.x) && insidePlot(moved)) markColumn(moved);
    // Pixels outside the plot's rows or columns stayed where they were and must be erased at the
    // old x. A mark confined to the plot that moved out of it, such as x = 25 shifted by -20 with
    // plotLeft 10, needs neither repaint.
    if ((!marksInPlotRows || !insidePlot(mark.x)) && !markColumn(mark.x)) return false;
  }
  for (int i = 0; i < width; ++i) {
    if (!changed[static_cast<size_t>(i)]) continue;
    const int x = first + i;
    // Since right is exclusive, the difference is the number of unchanged columns in between. Gaps
    // below kSpanGap are absorbed, which repaints a few extra columns but yields fewer spans.
    if (!spans->empty() && x - spans->back().right < kSpanGap)
      spans->back().right = x + 1;
    else
      spans->push_back(ColumnSpan{x, x + 1});
  }
  return true;
}

}  // namespace vek
