// Building the curve of a waveform view, without windows: where the samples
// come from (the audio file while a pixel shows fewer frames than one peak
// entry holds, otherwise the peak cache), what a full redraw reads, and the
// point list of one column per pixel that closes into the polygon.
//
//   CurveSource data = CurveSourceOf(record);
//   ViewState view = ViewStateOf(record, plot);
//   double ppf = ViewPixelsPerFrame(view), ppu = ViewPixelsPerUnit(view);
//   buffers.SizeFor(plotWidth);
//   CurveRead read = ReadFullView(data, view, ChooseCurveMode(ppf, view.framesPerPeakEntry),
//                                 buffers.bytes);
//   CurveColumns columns(buffers.columns.data(), buffers.ColumnCapacity());
//   CurveExtremes extremes;
//   AddCurveColumns(data, read, buffers.bytes.data(), view, ppf, ppu, columns, &extremes);
//   buffers.polygonCount = ClosePolygon(buffers.columns.data(), columns.count(),
//                                       buffers.polygon.data());
//
// The pieces stand alone so that a pan can read and add only the frames
// that came into view, and a thumbnail can draw a whole file, with the same
// arithmetic as a full redraw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "source/byte_stream.h"
#include "source/sample_codec.h"
#include "source/source_file.h"
#include "wave/view_state.h"
#include "wave/wave_geometry.h"

namespace vek {

// ---- Columns and polygon --------------------------------------------------------

// A point of the curve in client coordinates (laid out like the platform's
// POINT).
struct Point {
  int x;
  int y;
};

// The envelope of the curve, one column per pixel: pairs (top, bottom) in a
// caller's buffer of `capacity` pairs.
class CurveColumns {
 public:
  CurveColumns(Point* pairs, int capacity) : pairs_(pairs), capacity_(capacity) {}
  // A value at column x: joins the last column when x is its x (the top
  // takes a higher or equal point, the bottom a lower or equal one),
  // otherwise opens a new column. Columns beyond the capacity are dropped.
  void Add(int x, int y);
  int count() const { return count_; }

 private:
  Point* pairs_;
  int capacity_;
  int count_ = 0;
};

// The closed polygon of N columns: the tops left to right, the bottoms right
// to left, and the first top again; returns its 2N + 1 points (0 without a
// column). `polygon` holds at least 2N + 1 points.
int ClosePolygon(const Point* pairs, int columns, Point* polygon);

// ---- Where the samples come from ----------------------------------------------

// Where the samples of one channel are read: the streams and the layout of
// the sample data. The streams belong to the record it was made from, which
// must outlive it.
struct CurveSource {
  const ByteStream* audio = nullptr;
  const ByteStream* peaks = nullptr;  // the cache; may be missing
  const PeakLevels* levels = nullptr; // the entries in memory; read before the cache
  int64_t dataStart = 0;              // byte offset of the first sample
  int64_t dataEnd = -1;               // byte offset of the last sample byte
  int channelCount = 0;
  int channelIndex = 0;
  SampleEncoding encoding = SampleEncoding::kNone;
  int64_t frameSize = 0;              // bytes of one frame in the audio file
  int64_t peakEntrySize = 0;          // bytes of one cache entry
  int64_t lastFrame = -1;             // the file's own last frame
};

CurveSource CurveSourceOf(const SourceFile& record);

enum class CurveMode {
  kRaw,   // samples from the audio file
  kPeak,  // minimum and maximum per entry from the cache
};

// The cache once a pixel covers at least a whole entry:
// pixels per frame x frames per entry <= 1.
CurveMode ChooseCurveMode(double pixelsPerFrame, int framesPerPeakEntry);

// The first frame a full redraw reads: the view start, or, for a view that
// runs past the file's last frame, the frames that end there (at least 0).
int64_t FirstFrameOfFullView(const ViewState& view, int64_t lastFrame);

// What one read brought: frames (raw) or entries (peak) from firstFrame on,
// `bytes` bytes of them at the start of the buffer.
struct CurveRead {
  CurveMode mode = CurveMode::kRaw;
  int64_t firstFrame = 0;
  size_t bytes = 0;
};

// Reads `count` frames from frame `first`, never past the sample data; the
// buffer is sized for them plus a margin of 32 frames. Nothing (0 bytes)
// for a start past the data or a source without frames.
CurveRead ReadRawFrames(const CurveSource& source, int64_t first, int64_t count,
                        std::vector<uint8_t>& buffer);

// Reads `count` cache entries from entry `firstEntry`; the buffer is sized
// for them plus a margin of 16 entries. Nothing without a cache.
CurveRead ReadPeakEntries(const CurveSource& source, int64_t firstEntry, int64_t count,
                          int framesPerPeakEntry, std::vector<uint8_t>& buffer);

// The read of a full redraw: the view's frames (or the entries that hold
// them, and two more) from FirstFrameOfFullView on.
CurveRead ReadFullView(const CurveSource& source, const ViewState& view, CurveMode mode,
                       std::vector<uint8_t>& buffer);

// The smallest and largest sample values that went into the columns.
struct CurveExtremes {
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    if (v < lowest) lowest = v;
    if (v > highest) highest = v;
  }
};

// Adds this channel's values of what was read to the columns, at the view's
// coordinates: raw mode one value per frame, peak mode both values of each
// entry at the column of its first frame. `extremes` may be null.
void AddCurveColumns(const CurveSource& source, const CurveRead& read, const uint8_t* bytes,
                     const ViewState& view, double pixelsPerFrame, double pixelsPerUnit,
                     CurveColumns& columns, CurveExtremes* extremes);

// ---- Columns by their values ----------------------------------------------------

// One column of the curve by the sample values that went into it: its x and
// the highest and lowest value. The y of a value only falls as the value
// rises, so the column's top point is the y of its highest value and its
// bottom point the y of its lowest one, for any amplitude range: a pan
// with an amplitude shift redraws kept columns exactly from their values.
struct ValueColumn {
  int x;
  double high;
  double low;
};

// Columns by values in a caller's buffer of `capacity` columns, with the
// joining rule of CurveColumns.
class ValueColumns {
 public:
  ValueColumns(ValueColumn* columns, int capacity) : columns_(columns), capacity_(capacity) {}
  void Add(int x, double value);
  // A whole column, as kept from an earlier drawing.
  void AddColumn(const ValueColumn& column);
  int count() const { return count_; }

 private:
  ValueColumn* columns_;
  int capacity_;
  int count_ = 0;
};

// Adds this channel's values of what was read to the columns, as
// AddCurveColumns does.
void AddCurveValues(const CurveSource& source, const CurveRead& read, const uint8_t* bytes,
                    const ViewState& view, double pixelsPerFrame, ValueColumns& columns,
                    CurveExtremes* extremes);

// The (top, bottom) pairs of the columns at the view's amplitude range.
void ValueColumnsToPairs(const ValueColumn* columns, int count, const ViewState& view,
                         double pixelsPerUnit, Point* pairs);

// ---- Units of a read -------------------------------------------------------------

// A redraw reads units: frames in raw mode, cache entries in peak mode.
// An inclusive range, empty when last < first.
struct UnitRange {
  int64_t first = 0;
  int64_t last = -1;
  int64_t count() const { return last >= first ? last - first + 1 : 0; }
};

// Frames per unit of a mode.
inline int64_t FramesPerUnit(CurveMode mode, int framesPerPeakEntry) {
  return mode == CurveMode::kRaw ? 1 : framesPerPeakEntry;
}

// The units a full redraw of the view reads and gets back whole: those of
// ReadFullView, cut where the sample data or the cache ends.
UnitRange FullViewUnits(const CurveSource& source, const ViewState& view, CurveMode mode);

// Reads a range of units of the mode (nothing for an empty range).
CurveRead ReadUnits(const CurveSource& source, CurveMode mode, const UnitRange& units,
                    int framesPerPeakEntry, std::vector<uint8_t>& buffer);

// Whole units in a read.
int64_t UnitsRead(const CurveSource& source, const CurveRead& read);

// ---- Polygon check ----------------------------------------------------------------

// The shape every polygon of ClosePolygon has: the upper edge rises
// strictly in x, the lower edge never rises, and, when the view holds more
// frames than the plot has pixels (`dense`), neighbouring points of each
// edge are at most one pixel apart in x. The index of the first point that
// breaks it, or -1.
int FirstPolygonFault(const Point* polygon, int count, bool dense);

// The buffers of one view's curve: the bytes of the last read, the column
// pairs and the closed polygon last drawn.
struct CurveBuffers {
  std::vector<uint8_t> bytes;
  std::vector<Point> columns;  // 2 x plot width + 4 points
  std::vector<Point> polygon;  // 2 x plot width + 6 points
  int polygonCount = 0;
  std::vector<ValueColumn> values;       // the columns of the polygon by their values
  std::vector<ValueColumn> spareValues;  // where a pan builds the next ones
  int valueCount = 0;

  // Zeroed column and polygon buffers for a plot width; no polygon.
  void SizeFor(int plotWidth);
  void Free();
  int ColumnCapacity() const { return static_cast<int>(columns.size() / 2); }
  // Builds the pairs and the polygon from the value columns.
  void ClosePolygonFromValues(const ViewState& view, double pixelsPerUnit);
};

}  // namespace vek
