// The incremental pan of a waveform view, without windows: which case of a
// pan the view is in (what a drag by a few pixels did to the view and to
// the file's last frame inside it), and how the columns drawn last time are
// reused: the columns that lie wholly inside both the old and the new view
// are kept, moved by the pan, and only the units (frames, or cache entries)
// of the columns around them are read again.
//
//   PanCase c = ClassifyPan(s0, e0, s1, e1, lastFrame, verticalShift != 0);
//   if (c.unmanaged) ...                            // tell the user once
//   SplicePlan plan = PlanSplice(old.data(), oldCount, -panPixels,
//                                oldX, newX, FullViewUnits(source, view, mode));
//   if (!plan.spliced) ...                          // redraw fully
//   // read plan.left, add it, AddColumn every kept column moved by the
//   // shift, read plan.right, add it: the columns of a full redraw.
//
// The kept columns keep their values (ValueColumn), so a pan with an
// amplitude shift redraws them at the new range exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "wave/curve_build.h"

namespace vek {

// ---- Cases -------------------------------------------------------------------------

enum class PanSide {
  kRight,  // toward later frames: new columns come in at the right
  kLeft,   // toward earlier frames: new columns come in at the left
};

struct PanCase {
  int id = -1;            // 0, 1 (end unchanged), 11 .. 65, or -1 when no row holds
  PanSide side = PanSide::kRight;
  bool drawn = true;      // false: the new view lies wholly past the file's end
  bool unmanaged = false; // the pan is one the user is told about
};

// The case of a pan from the integer view s0 .. e0 to s1 .. e1 over a file
// whose own last frame is `lastFrame` (it may end inside or before the
// view when a longer file is open beside it).
PanCase ClassifyPan(int64_t s0, int64_t e0, int64_t s1, int64_t e1, int64_t lastFrame,
                    bool verticalShift);

// The cases that are reported to the user (and a pan that matches no row).
bool IsUnmanagedPanCase(int id);

// ---- Splicing ----------------------------------------------------------------------

// Where a unit of a read lands: the column x of its first frame, with the
// arithmetic of a full redraw (FrameToX).
struct UnitColumn {
  double viewStartExact = 0.0;
  double pixelsPerFrame = 0.0;
  int plotLeft = 0;
  int64_t framesPerUnit = 1;
  int operator()(int64_t unit) const;
};

struct SplicePlan {
  bool spliced = false;  // false: nothing can be kept, redraw fully
  int keepFirst = 0;     // old columns keepFirst .. keepFirst + keepCount - 1 are kept
  int keepCount = 0;
  int shift = 0;         // pixels added to the x of every kept column
  UnitRange left;        // units read before the kept columns
  UnitRange right;       // units read after them
};

// Plans the columns of a view that moved by `shift` pixels (the negated pan)
// from the `oldCount` columns drawn last time, which a view at `oldX` drew,
// to the units `newUnits` that a full redraw of the new view at `newX`
// reads. Only the old columns that are neither the first nor the last of
// the old drawing, lie right of the plot's first column in both drawings,
// and whose moved x lies strictly between the columns of the first and the
// last new unit, are kept: those hold exactly the same
// frames in both drawings. Nothing is spliced when no column stays, or when
// the two drawings disagree on where the kept columns begin and end.
SplicePlan PlanSplice(const ValueColumn* old, int oldCount, int shift, const UnitColumn& oldX,
                      const UnitColumn& newX, const UnitRange& newUnits);

// Builds the columns of the plan into `out` (`capacity` columns): the left
// units read and added, the kept columns moved by the shift, the right
// units read and added; the same columns a full redraw of `view` builds.
// Returns their count, or -1 when a read came back short (the caller then
// redraws fully). `unitsRead` (may be null) gets the units read.
int SpliceColumns(const CurveSource& source, CurveMode mode, const ViewState& view,
                  double pixelsPerFrame, const SplicePlan& plan, const ValueColumn* old,
                  ValueColumn* out, int capacity, std::vector<uint8_t>& buffer,
                  int64_t* unitsRead);

// The first unit of `units` whose column is at or right of x (units.last + 1
// when none).
int64_t FirstUnitAtOrAfter(const UnitColumn& column, const UnitRange& units, int x);

// ---- Shifting the drawn image -------------------------------------------------------

// Columns left .. right - 1 of the image.
struct ColumnSpan {
  int left = 0;
  int right = 0;
};

// A vertical mark of the grid under the curve at column x: its grid line
// (kGridLine) and its tick on the zero line (kZeroTick).
struct GridMark {
  static constexpr int kGridLine = 1;
  static constexpr int kZeroTick = 2;
  int x = 0;
  int kinds = 0;
};

// What a pan needs to know to move the image of the curve drawn last time
// instead of drawing it again: the (top, bottom) pairs of its columns (one
// column per x, in order, as a dense view has them) and its grid marks.
struct DrawnCurve {
  const Point* pairs = nullptr;
  int columns = 0;
  const GridMark* marks = nullptr;
  int markCount = 0;
};

// Columns of the plot left .. right - 1 whose pixels differ between the old
// image moved by `shift` pixels and an image drawn afresh from `now`: those
// that came into view, those whose column or a neighbour's changed (a
// segment of the outline reaches the next column, and the first and last
// columns carry the closing edges), and the old and new places of marks
// that did not move with the curve. `marksInPlotRows` tells that a mark's
// pixels all lie in the plot's rows, so that the moved image carries it.
// Spans closer than kSpanGap columns are merged, so that the curve can be
// redrawn over each with kSpanMargin columns either side without one
// piece's closing edge falling into another span. One column is enough: a
// segment of the outline joins neighbouring columns only, so the piece
// draws the span's columns as the whole curve does and its closing edges
// stand in the margin. False when the drawings are not dense or a mark
// lies outside the plot and its neighbours (the caller then draws
// everything).
constexpr int kSpanMargin = 1;
constexpr int kSpanGap = 2 * kSpanMargin + 1;
bool ColumnsToRedraw(const DrawnCurve& before, const DrawnCurve& now, int shift, int plotLeft,
                     int plotRight, bool marksInPlotRows, std::vector<ColumnSpan>* spans);

}  // namespace vek
