// WaveNav: the curve of a full redraw. The visible stretch is read in one
// positional read, from the audio file while a pixel shows fewer than 128
// frames, otherwise from the peak cache (one minimum/maximum entry per 128
// frames), and turned into one column per pixel of a closed polygon.
#include <cmath>
#include <cstddef>
#include <limits>

#include "source/peak_cache.h"
#include "source/sample_codec.h"
#include "toolkit/trace.h"
#include "wave/wave_nav.h"

static_assert(sizeof(vek::Point) == sizeof(POINT) && offsetof(vek::Point, x) == offsetof(POINT, x) &&
                  offsetof(vek::Point, y) == offsetof(POINT, y),
              "curve points are handed to GDI as they are");

size_t WaveNav::ReadForCurve(bool peakMode, int64_t* firstFrame) {
  const int64_t frameSize = vek::FrameSize(source);
  if (frameSize <= 0) return 0;
  const int64_t lastFrame = vek::LastFrame(source);
  const int64_t span = static_cast<int64_t>(source.viewEndExact - source.viewStartExact + 1.0);
  if (span <= 0) return 0;
  // A view that runs past the file's end shows the frames that end there.
  int64_t first = source.viewStart;
  if (lastFrame < source.viewEnd) {
    first = lastFrame - span + 1;
    if (first < 0) first = 0;
  }
  if (!peakMode) {
    const int64_t count = span * frameSize;
    drawBuffer.resize(static_cast<size_t>(count + 32 * frameSize));
    const int64_t offset = source.dataStart + first * frameSize;
    // Only the sample data is drawn: whatever follows it is not sound.
    const int64_t dataLeft = int64_t{source.dataEnd} + 1 - offset;
    if (dataLeft <= 0) return 0;
    *firstFrame = first;
    return source.audioStream->ReadAt(static_cast<uint64_t>(offset), drawBuffer.data(),
                                      static_cast<size_t>(count < dataLeft ? count : dataLeft));
  }
  const int64_t entrySize = vek::PeakEntrySize(source);
  if (!source.peakStream || entrySize <= 0) return 0;
  const int64_t firstEntry = first / vek::kFramesPerPeakEntry;
  const int64_t entries = span / vek::kFramesPerPeakEntry + 2;
  drawBuffer.resize(static_cast<size_t>((entries + 16) * entrySize));
  *firstFrame = firstEntry * vek::kFramesPerPeakEntry;
  return source.peakStream->ReadAt(static_cast<uint64_t>(firstEntry * entrySize),
                                   drawBuffer.data(), static_cast<size_t>(entries * entrySize));
}

int WaveNav::BuildCurve(double pixelsPerFrame, double pixelsPerUnit) {
  const double started = vek::MicrosecondsNow();
  polygonCount = 0;
  const bool peakMode = pixelsPerFrame * framesPerPeakEntry <= 1.0;
  int64_t first = 0;
  const size_t got = ReadForCurve(peakMode, &first);
  vek::Trace("\tWave [%d] Time to read File: %g\n", viewNumber, vek::MicrosecondsNow() - started);
  const vek::SampleEncoding encoding = vek::EncodingOf(source.type, source.format);
  const int sampleSize = vek::EncodingSize(encoding);
  if (got == 0 || collapsed || sampleSize == 0 || columnBuffer.empty()) return 0;

  vek::CurveColumns columns(columnBuffer.data(), static_cast<int>(columnBuffer.size() / 2));
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -lowest;
  auto add = [&](int64_t frame, const uint8_t* sample) {
    const double v = vek::DecodeSample(sample, encoding);
    if (v < lowest) lowest = v;
    if (v > highest) highest = v;
    const int x = vek::FrameToX(static_cast<double>(frame), source.viewStartExact, plotRect.left,
                                pixelsPerFrame);
    columns.Add(x, vek::ValueToY(v, source.amplitudeBottom, plotRect.top, plotRect.bottom,
                                 pixelsPerUnit));
  };
  const size_t channelOffset = static_cast<size_t>(source.channelIndex) * sampleSize;
  if (!peakMode) {
    const size_t frameSize = static_cast<size_t>(vek::FrameSize(source));
    const size_t frames = got / frameSize;
    for (size_t i = 0; i < frames; ++i)
      add(first + static_cast<int64_t>(i), drawBuffer.data() + i * frameSize + channelOffset);
  } else {
    // Both values of this channel's part of every entry go into its column.
    const size_t entrySize = static_cast<size_t>(vek::PeakEntrySize(source));
    const size_t entries = got / entrySize;
    for (size_t e = 0; e < entries; ++e) {
      const uint8_t* values = drawBuffer.data() + e * entrySize + 2 * channelOffset;
      const int64_t frame = first + static_cast<int64_t>(e) * vek::kFramesPerPeakEntry;
      add(frame, values);
      add(frame, values + sampleSize);
    }
  }
  vek::Trace("\tWave [%d] Time to create Point list: %g\n", viewNumber,
             vek::MicrosecondsNow() - started);
  if (columns.count() > 0) {
    drawnMinimum = lowest;
    drawnMaximum = highest;
  }
  polygonCount = vek::ClosePolygon(columnBuffer.data(), columns.count(), polygon.data());
  return columns.count();
}

void WaveNav::FillPolygon() {
  if (polygonCount <= 0 || !workImage.dc()) return;
  // The brush fills, the pen outlines: both are the curve's.
  Polygon(workImage.dc(), reinterpret_cast<const POINT*>(polygon.data()), polygonCount);
}
