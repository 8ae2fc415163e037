/*
 * Turns stored samples into the outline of a waveform: one column per pixel with its highest and
 * lowest point, closed into a polygon. Values come as frames from the audio file or as pairs from
 * the peak cache or the levels in memory; a CurveRead tells what arrived, and one decoding loop
 * feeds it to columns kept as pixels or as sample values. A value joins only the last column, so
 * values must arrive in order of x. The entry length used for reading must also be used when
 * adding.
 */
#include "wave/curve_build.h"

#include <cmath>

namespace vek {

// A smaller y is higher on the screen: at x = 7 the y values 50, 40, 60 leave top 40 and bottom
// 60. The join is tried before the capacity test, so a full buffer still widens its last column.
void CurveColumns::Add(int x, int y) {
  if (count_ > 0) {
    Point* top = &pairs_[2 * (count_ - 1)];
    Point* bottom = top + 1;
    if (top->x == x) {
      if (y <= top->y) top->y = y;
      if (y >= bottom->y) bottom->y = y;
      return;
    }
  }
  if (count_ >= capacity_) return;
  pairs_[2 * count_] = Point{x, y};
  pairs_[2 * count_ + 1] = Point{x, y};
  ++count_;
}

// Three columns give T0 T1 T2 B2 B1 B0 T0, 7 points; taking the bottoms backwards keeps the
// outline from crossing itself.
int ClosePolygon(const Point* pairs, int columns, Point* polygon) {
  if (columns <= 0) return 0;
  int n = 0;
  for (int i = 0; i < columns; ++i) polygon[n++] = pairs[2 * i];
  for (int i = columns - 1; i >= 0; --i) polygon[n++] = pairs[2 * i + 1];
  polygon[n++] = pairs[0];
  return n;
}

CurveSource CurveSourceOf(const SourceFile& record) {
  CurveSource source;
  source.audio = record.audioStream.get();
  source.peaks = record.peakStream.get();
  source.levels = record.peakLevels.get();
  source.dataStart = record.dataStart;
  source.dataEnd = record.dataEnd;
  source.channelCount = record.channelCount;
  source.channelIndex = record.channelIndex;
  source.encoding = EncodingOf(record.type, record.format);
  source.frameSize = FrameSize(record);
  source.peakEntrySize = PeakEntrySize(record);
  source.lastFrame = LastFrame(record);
  return source;
}

CurveMode ChooseCurveMode(double pixelsPerFrame, int framesPerPeakEntry) {
  // With 128 frames per entry, 1/128 pixel per frame gives exactly 1 and picks the cache; 0.01
  // gives 1.28 and picks the frames, since entries would then lie more than a pixel apart.
  return pixelsPerFrame * framesPerPeakEntry <= 1.0 ? CurveMode::kPeak : CurveMode::kRaw;
}

int64_t FirstFrameOfFullView(const ViewState& view, int64_t lastFrame) {
  if (lastFrame >= view.viewEnd) return view.viewStart;
  // The span counts both ends. A view of 900 to 1099 in a file whose last frame is 999 has span
  // 200 and reads from 800; with a last frame of 99 the result -100 becomes 0.
  const int64_t span = static_cast<int64_t>(view.viewEndExact - view.viewStartExact + 1.0);
  const int64_t first = lastFrame - span + 1;
  return first < 0 ? 0 : first;
}

CurveRead ReadRawFrames(const CurveSource& source, int64_t first, int64_t count,
                        std::vector<uint8_t>& buffer) {
  CurveRead read;
  read.mode = CurveMode::kRaw;
  read.firstFrame = first;
  if (!source.audio || source.frameSize <= 0 || count <= 0 || first < 0) return read;
  const int64_t bytes = count * source.frameSize;
  buffer.resize(static_cast<size_t>(bytes + 32 * source.frameSize));
  const int64_t offset = source.dataStart + first * source.frameSize;
  // Only the sample data is drawn: whatever follows it is not sound.
  const int64_t dataLeft = source.dataEnd + 1 - offset;
  // dataEnd is inclusive, hence the + 1 above. With dataStart 44, dataEnd 1043 and 4-byte frames,
  // a request for 100 frames from frame 240 finds 1044 - 1004 = 40 bytes left and asks for 10
  // frames.
  if (dataLeft <= 0) return read;
  read.bytes = source.audio->ReadAt(static_cast<uint64_t>(offset), buffer.data(),
                                    static_cast<size_t>(bytes < dataLeft ? bytes : dataLeft));
  return read;
}

CurveRead ReadPeakEntries(const CurveSource& source, int64_t firstEntry, int64_t count,
                          int framesPerPeakEntry, std::vector<uint8_t>& buffer) {
  CurveRead read;
  read.mode = CurveMode::kPeak;
  read.firstFrame = firstEntry * framesPerPeakEntry;
  if (source.levels) {
    // Nothing to copy: the values are taken from the levels as they are added.
    const int64_t left = source.levels->EntryCount() - firstEntry;
    // The byte count is what a copy would have held, and ForEachLevelValue divides it by EntrySize
    // again. The buffer stays untouched.
    const int64_t entries = count < left ? count : left;
    if (count > 0 && firstEntry >= 0 && entries > 0)
      read.bytes = static_cast<size_t>(entries * source.levels->EntrySize());
    return read;
  }
  if (!source.peaks || source.peakEntrySize <= 0 || count <= 0 || firstEntry < 0) return read;
  buffer.resize(static_cast<size_t>((count + 16) * source.peakEntrySize));
  read.bytes = source.peaks->ReadAt(static_cast<uint64_t>(firstEntry * source.peakEntrySize),
                                    buffer.data(),
                                    static_cast<size_t>(count * source.peakEntrySize));
  return read;
}

CurveRead ReadFullView(const CurveSource& source, const ViewState& view, CurveMode mode,
                       std::vector<uint8_t>& buffer) {
  const int64_t span = static_cast<int64_t>(view.viewEndExact - view.viewStartExact + 1.0);
  if (source.frameSize <= 0 || span <= 0) return CurveRead{mode, 0, 0};
  const int64_t first = FirstFrameOfFullView(view, source.lastFrame);
  if (mode == CurveMode::kRaw) return ReadRawFrames(source, first, span, buffer);
  const int64_t perEntry = view.framesPerPeakEntry;
  // Two entries are added because the span may begin and end inside an entry: 300 frames from
  // frame 100 at 128 per entry touch entries 0 to 3, while 300 / 128 is 2. framesPerPeakEntry must
  // not be 0 here.
  return ReadPeakEntries(source, first / perEntry, span / perEntry + 2, view.framesPerPeakEntry,
                         buffer);
}

namespace {

// Both values of this channel's part of the entries read, from the levels
// in memory: a coarse entry wherever all the entries it covers share one
// column.
template <typename Visit>
void ForEachLevelValue(const CurveSource& source, const CurveRead& read, const ViewState& view,
                       double pixelsPerFrame, Visit visit) {
  const PeakLevels& levels = *source.levels;
  const int64_t perEntry = view.framesPerPeakEntry;
  const int sampleSize = EncodingSize(source.encoding);
  auto columnOf = [&](int64_t entry) {
    return FrameToX(static_cast<double>(entry * perEntry), view.viewStartExact, view.plot.left,
                    pixelsPerFrame);
  };
  // The next column starts at the first frame at least one pixel on.
  auto nextColumn = [&](int64_t, int column) {
    const double frame = (column - view.plot.left + 1) / pixelsPerFrame + view.viewStartExact;
    // Rounded up, because an entry belongs to the column of its first frame: in a view from frame
    // 0 at 500 frames per pixel and 128 per entry, the first column ends at 500 / 128 = 3.9, and
    // entry 3, starting at frame 384, is still inside it.
    return static_cast<int64_t>(std::ceil(frame / static_cast<double>(perEntry)));
  };
  const int64_t first = read.firstFrame / perEntry;
  const int64_t count = static_cast<int64_t>(read.bytes) / levels.EntrySize();
  levels.ForEachRun(first, count, source.channelIndex, columnOf, nextColumn,
                    [&](int x, const uint8_t* pair) {
                      visit(x, DecodeSample(pair, source.encoding));
                      visit(x, DecodeSample(pair + sampleSize, source.encoding));
                    });
}

// Calls visit(x, value) for this channel's value of every frame (raw) or
// both values of every entry (peak) that was read, in reading order.
template <typename Visit>
void ForEachCurveValue(const CurveSource& source, const CurveRead& read, const uint8_t* bytes,
                       const ViewState& view, double pixelsPerFrame, Visit visit) {
  const int sampleSize = EncodingSize(source.encoding);
  if (sampleSize == 0 || read.bytes == 0) return;
  // This has to come before the null test of bytes: with levels in memory nothing was put in the
  // buffer.
  if (read.mode == CurveMode::kPeak && source.levels) {
    ForEachLevelValue(source, read, view, pixelsPerFrame, visit);
    return;
  }
  if (!bytes) return;
  auto add = [&](int64_t frame, const uint8_t* sample) {
    visit(FrameToX(static_cast<double>(frame), view.viewStartExact, view.plot.left,
                   pixelsPerFrame),
          DecodeSample(sample, source.encoding));
  };
  const size_t channelOffset = static_cast<size_t>(source.channelIndex) * sampleSize;
  if (read.mode == CurveMode::kRaw) {
    const size_t frameSize = static_cast<size_t>(source.frameSize);
    // The integer division drops a frame cut off at the end of the read.
    const size_t frames = read.bytes / frameSize;
    for (size_t i = 0; i < frames; ++i)
      add(read.firstFrame + static_cast<int64_t>(i), bytes + i * frameSize + channelOffset);
    return;
  }
  // Both values of this channel's part of every entry go into its column.
  const size_t entrySize = static_cast<size_t>(source.peakEntrySize);
  const size_t entries = read.bytes / entrySize;
  for (size_t e = 0; e < entries; ++e) {
    // An entry holds two values per channel side by side, so a channel starts at twice its offset
    // in a frame: channel 1 of 16-bit stereo is at byte 2 of a frame but at bytes 4 and 6 of an
    // entry.
    const uint8_t* values = bytes + e * entrySize + 2 * channelOffset;
    const int64_t frame = read.firstFrame + static_cast<int64_t>(e) * view.framesPerPeakEntry;
    add(frame, values);
    add(frame, values + sampleSize);
  }
}

}  // namespace

void AddCurveColumns(const CurveSource& source, const CurveRead& read, const uint8_t* bytes,
                     const ViewState& view, double pixelsPerFrame, double pixelsPerUnit,
                     CurveColumns& columns, CurveExtremes* extremes) {
  ForEachCurveValue(source, read, bytes, view, pixelsPerFrame, [&](int x, double v) {
    if (extremes) extremes->Add(v);
    columns.Add(x, ValueToY(v, view.amplitudeBottom, view.plot.top, view.plot.bottom,
                            pixelsPerUnit));
  });
}

void ValueColumns::Add(int x, double value) {
  if (count_ > 0) {
    ValueColumn& last = columns_[count_ - 1];
    if (last.x == x) {
      if (value > last.high) last.high = value;
      if (value < last.low) last.low = value;
      return;
    }
  }
  if (count_ >= capacity_) return;
  columns_[count_++] = ValueColumn{x, value, value};
}

void ValueColumns::AddColumn(const ValueColumn& column) {
  // Going through Add lets a kept column merge with the last one at the same x: high 5, low 1
  // followed by high 8, low 3 becomes high 8, low 1.
  Add(column.x, column.high);
  Add(column.x, column.low);
}

void AddCurveValues(const CurveSource& source, const CurveRead& read, const uint8_t* bytes,
                    const ViewState& view, double pixelsPerFrame, ValueColumns& columns,
                    CurveExtremes* extremes) {
  ForEachCurveValue(source, read, bytes, view, pixelsPerFrame, [&](int x, double v) {
    if (extremes) extremes->Add(v);
    columns.Add(x, v);
  });
}

void ValueColumnsToPairs(const ValueColumn* columns, int count, const ViewState& view,
                         double pixelsPerUnit, Point* pairs) {
  for (int i = 0; i < count; ++i) {
    const ValueColumn& c = columns[i];
    pairs[2 * i] = Point{c.x, ValueToY(c.high, view.amplitudeBottom, view.plot.top,
                                       view.plot.bottom, pixelsPerUnit)};
    pairs[2 * i + 1] = Point{c.x, ValueToY(c.low, view.amplitudeBottom, view.plot.top,
                                           view.plot.bottom, pixelsPerUnit)};
  }
}

UnitRange FullViewUnits(const CurveSource& source, const ViewState& view, CurveMode mode) {
  UnitRange units;
  const int64_t span = static_cast<int64_t>(view.viewEndExact - view.viewStartExact + 1.0);
  if (source.frameSize <= 0 || span <= 0) return units;
  const int64_t first = FirstFrameOfFullView(view, source.lastFrame);
  if (mode == CurveMode::kRaw) {
    if (!source.audio) return units;
    // Whole frames that both the data and the file itself hold.
    int64_t available = source.lastFrame;
    // The file may hold less than the record says. Size 1044 with dataStart 44 and 4-byte frames
    // makes 250 frames, so the last is 249; a size below dataStart gives a negative last frame.
    const int64_t inFile =
        (static_cast<int64_t>(source.audio->Size()) - source.dataStart) / source.frameSize - 1;
    if (inFile < available) available = inFile;
    units.first = first;
    units.last = first + span - 1 < available ? first + span - 1 : available;
    return units;
  }
  if ((!source.peaks && !source.levels) || source.peakEntrySize <= 0) return units;
  const int64_t perEntry = view.framesPerPeakEntry;
  const int64_t entries = source.levels
                              ? source.levels->EntryCount()
                              : static_cast<int64_t>(source.peaks->Size()) / source.peakEntrySize;
  units.first = first / perEntry;
  // This end is inclusive, so the + 1 matches the + 2 in the entry count of ReadFullView; the two
  // must change together.
  const int64_t last = units.first + span / perEntry + 1;
  units.last = last < entries - 1 ? last : entries - 1;
  return units;
}

CurveRead ReadUnits(const CurveSource& source, CurveMode mode, const UnitRange& units,
                    int framesPerPeakEntry, std::vector<uint8_t>& buffer) {
  if (mode == CurveMode::kRaw) return ReadRawFrames(source, units.first, units.count(), buffer);
  return ReadPeakEntries(source, units.first, units.count(), framesPerPeakEntry, buffer);
}

int64_t UnitsRead(const CurveSource& source, const CurveRead& read) {
  // Entries in memory were counted in bytes of EntrySize, so the result holds only while that
  // equals peakEntrySize.
  const int64_t size = read.mode == CurveMode::kRaw ? source.frameSize : source.peakEntrySize;
  return size > 0 ? static_cast<int64_t>(read.bytes) / size : 0;
}

int FirstPolygonFault(const Point* polygon, int count, bool dense) {
  if (count < 3) return -1;
  // Undoes 2N + 1: points 0 to n - 1 are the upper edge, n to 2n - 1 the lower one. The turn
  // between the edges and the closing point are not compared. The x values 5, 6, 8, 8, 6, 5, 5
  // return 2 when dense and -1 otherwise.
  const int n = (count - 1) / 2;
  auto far = [dense](const Point& a, const Point& b) {
    return dense && (b.x - a.x > 1 || a.x - b.x > 1);
  };
  for (int i = 1; i < n; ++i)
    if (polygon[i].x <= polygon[i - 1].x || far(polygon[i - 1], polygon[i])) return i;
  for (int i = n + 1; i < 2 * n; ++i)
    if (polygon[i].x > polygon[i - 1].x || far(polygon[i - 1], polygon[i])) return i;
  return -1;
}

void CurveBuffers::SizeFor(int plotWidth) {
  const size_t width = plotWidth > 0 ? static_cast<size_t>(plotWidth) : 0;
  // The sizes depend on each other: width 100 gives 204 points, or 102 pairs, whose polygon needs
  // 205 of the 206 points, and the 102 value columns fill exactly those pairs.
  columns.assign(2 * width + 4, Point{0, 0});
  polygon.assign(2 * width + 6, Point{0, 0});
  polygonCount = 0;
  values.assign(width + 2, ValueColumn{0, 0.0, 0.0});
  spareValues.assign(width + 2, ValueColumn{0, 0.0, 0.0});
  valueCount = 0;
}

// valueCount must be set before the call and stay within the pair buffer; with 0 columns
// polygonCount becomes 0.
void CurveBuffers::ClosePolygonFromValues(const ViewState& view, double pixelsPerUnit) {
  ValueColumnsToPairs(values.data(), valueCount, view, pixelsPerUnit, columns.data());
  polygonCount = ClosePolygon(columns.data(), valueCount, polygon.data());
}

void CurveBuffers::Free() {
  // Clearing alone keeps the memory, so each vector is also asked to shrink. The counts go back to
  // 0 with the buffers, and SizeFor is needed before columns are built again.
  bytes.clear();
  bytes.shrink_to_fit();
  columns.clear();
  columns.shrink_to_fit();
  polygon.clear();
  polygon.shrink_to_fit();
  polygonCount = 0;
  values.clear();
  values.shrink_to_fit();
  spareValues.clear();
  spareValues.shrink_to_fit();
  valueCount = 0;
}

}  // namespace vek
