// What one drawing of a waveform view shows, as a plain value: the frame
// range with its fractions, the amplitude range, the plot, the cursor and
// selection, and the block length of the peak cache. The drawing code reads
// this value and nothing else of the view's record, so that another state
// can be drawn (the empty axes of a view without a file, a thumbnail over
// the whole length, a pan under way) without touching the view itself.
//
//   ViewState view = ViewStateOf(record, plot);
//   double ppf = ViewPixelsPerFrame(view);
//   for (int h = 1; h <= 9; ++h) DrawLine(GridColumnX(view, ppf, h), ...);
//   int x;
//   if (CursorColumn(view, ppf, &x)) ...
#pragma once

#include <cstdint>

#include "source/peak_cache.h"
#include "source/source_file.h"
#include "wave/wave_geometry.h"

namespace vek {

struct ViewState {
  int64_t viewStart = 0;          // integer bounds: truncations of the exact ones
  int64_t viewEnd = 0;
  double viewStartExact = 0.0;    // the bounds with the fractions a pan leaves
  double viewEndExact = 0.0;
  double amplitudeBottom = 0.0;   // vertical range, in sample units
  double amplitudeTop = 0.0;
  Rect plot = {0, 0, 0, 0};       // in the image's coordinates
  int64_t cursor = 0;             // also the selection start
  int64_t selectionEnd = 0;
  int64_t totalLength = 0;
  int sampleRate = 0;
  int framesPerPeakEntry = kFramesPerPeakEntry;
};

// The view state held in a view's record, drawn into `plot`.
ViewState ViewStateOf(const SourceFile& record, const Rect& plot);

// What a view without a file shows: empty axes for 10 frames of 16-bit
// samples (-32768 .. 32768) at 44100 Hz, the cursor on frame 0.
ViewState EmptyAxesState(const Rect& plot);

// Drawing scales from the fractional view and the plot (see wave_geometry).
double ViewPixelsPerFrame(const ViewState& view);
double ViewPixelsPerUnit(const ViewState& view);

// ---- Grid ------------------------------------------------------------------------

// Grid frame h of 0 .. 10: trunc(start + (end - start) x h / 10), on the
// fractional view.
int GridFrame(const ViewState& view, int h);
// Its column: trunc(ppf x (frame - start) + plot left).
int GridColumnX(const ViewState& view, double pixelsPerFrame, int h);
// Grid row k of 0 .. 10: trunc(k x (plot height - 1) / 10 + plot top).
int GridRowY(const ViewState& view, int k);

// The zero line is drawn only when the range holds 0 strictly inside.
bool HasZeroLine(const ViewState& view);
// plot top + plot height - (0 - bottom) x ppu, truncated.
int ZeroLineY(const ViewState& view, double pixelsPerUnit);

// The cursor's column when the cursor lies in the view (on the fractional
// bounds) and its column inside the plot, both edges included.
bool CursorColumn(const ViewState& view, double pixelsPerFrame, int* x);

// The columns xs < xe that the selection covers, each limited to the plot;
// false when the selection is empty or covers no column.
bool SelectionColumns(const ViewState& view, double pixelsPerFrame, int* xs, int* xe);

}  // namespace vek
