// FFTNav's redraw: the range and pan, the real-time spectrum read at the
// cursor (or the scan result), the curve of every channel with its point
// markers, laid over the composed image between the two axes passes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "source/int24.h"
#include "source/sample_codec.h"
#include "spectrum/fft_nav.h"
#include "spectrum/freq_range.h"
#include "spectrum/window.h"
#include "toolkit/paint.h"

namespace {

using tk::FillSolid;

// The samples of frames [0, frames) of one channel of an interleaved
// buffer: the scan's conversion (values as stored, not rescaled).
template <typename Sample>
void DecodeStrided(const uint8_t* first, int64_t frames, int64_t stride, double* out) {
  for (int64_t k = 0; k < frames; ++k) {
    Sample v;
    std::memcpy(&v, first + k * stride, sizeof v);
    out[k] = static_cast<double>(v);
  }
}

void DecodeChannel(const uint8_t* first, int64_t frames, int64_t stride, vek::SampleEncoding e, double* out) {
  switch (e) {
    case vek::SampleEncoding::kUnsigned8: DecodeStrided<uint8_t>(first, frames, stride, out); break;
    case vek::SampleEncoding::kSigned16: DecodeStrided<int16_t>(first, frames, stride, out); break;
    case vek::SampleEncoding::kSigned24: DecodeStrided<vek::Int24>(first, frames, stride, out); break;
    case vek::SampleEncoding::kSigned32: DecodeStrided<int32_t>(first, frames, stride, out); break;
    case vek::SampleEncoding::kFloat32: DecodeStrided<float>(first, frames, stride, out); break;
    case vek::SampleEncoding::kFloat64: DecodeStrided<double>(first, frames, stride, out); break;
    case vek::SampleEncoding::kNone: break;
  }
}

// A one-bit image in a memory DC of its own.
class MonochromeMask {
 public:
  MonochromeMask(HDC compatible, int width, int height)
      : dc_(CreateCompatibleDC(compatible)), bitmap_(CreateBitmap(width, height, 1, 1, nullptr)) {
    if (dc_ && bitmap_) previous_ = SelectObject(dc_, bitmap_);
  }
  ~MonochromeMask() {
    if (previous_) SelectObject(dc_, previous_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  MonochromeMask(const MonochromeMask&) = delete;
  MonochromeMask& operator=(const MonochromeMask&) = delete;
  explicit operator bool() const { return previous_ != nullptr; }
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_ = nullptr;
};

// A colour as a 32-bit DIB pixel, 0x00RRGGBB.
uint32_t DibPixel(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

}  // namespace

vek::PlotArea FFTNav::Plot() const {
  return vek::PlotArea{plotRect.left, plotRect.top, plotRect.right, plotRect.bottom};
}

vek::SpectrumScale FFTNav::ScaleOfSettings() const {
  return vek::MakeSpectrumScale(Plot(), settings.frequencyBottom, settings.frequencyTop,
                                settings.levelBottom, settings.levelTop, logScale != 0);
}

// Both ends down to a bin; a log axis starts at the first bin at the least.
void FFTNav::SnapRangeDown() {
  const vek::BinGrid grid = Grid();
  settings.frequencyBottom = vek::BinFrequency(vek::BinNumber(settings.frequencyBottom, grid), grid);
  settings.frequencyTop = vek::BinFrequency(vek::BinNumber(settings.frequencyTop, grid), grid);
  if (logScale && settings.frequencyBottom <= 0.0) settings.frequencyBottom = vek::BinFrequency(1.0, grid);
}

// The candidate range of a pan, then the clamps at 0 (or the first bin)
// and at R/2. Pan > 0 moves towards higher frequencies.
void FFTNav::ApplyPan(int pan) {
  const vek::BinGrid grid = Grid();
  const double g = static_cast<double>(grid.fftSize) / grid.sampleRate;
  const double fmin = settings.frequencyBottom;
  const double fmax = settings.frequencyTop;
  const double width = fmax - fmin;
  const double sx = vek::FrequencyScaleFor(Plot(), fmin, fmax, logScale != 0);
  double low = fmin;
  double high = fmax;
  if (pan != 0 && sx > 0.0) {
    if (!logScale) {
      const double k = std::trunc(g * pan / sx);
      if (std::fabs(k) >= 1.0) {
        low = fmin + k / g;
        high = fmax + k / g;
      }
    } else if (logRatio != 0.0) {
      const double d = panAnchorX - plotRect.left;
      const double fa = fmin * std::pow(10.0, d / sx);
      const double fb = fmin * std::pow(10.0, (d - pan) / sx);
      low = fmin + std::trunc((fa - fb) * g) / g;
      high = low * logRatio;
      if (!vek::MoreThan16BinsApart(low, high, grid)) high = low + vek::SnapToBin(16.0 / g, grid, true);
    }
  }
  const double firstBin = 1.0 / g;
  const double nyquist = vek::NyquistFrequency(grid);
  bool lowClamped = false;
  if (!logScale && low < 0.0) {
    settings.frequencyBottom = 0.0;
    settings.frequencyTop = width;
    lowClamped = true;
  } else if (logScale && low < firstBin) {
    settings.frequencyBottom = firstBin;
    settings.frequencyTop = firstBin + width;
    lowClamped = true;
  }
  if (high > nyquist) {
    if (!logScale) {
      settings.frequencyTop = nyquist;
      settings.frequencyBottom = std::max(0.0, nyquist - width);
    } else if (logRatio != 0.0) {
      settings.frequencyTop = nyquist;
      settings.frequencyBottom = nyquist / logRatio;
    }
  } else if (!lowClamped) {
    settings.frequencyBottom = low;
    settings.frequencyTop = high;
  }
  SnapRangeDown();
  // The range at the lower limit has another ratio: the next log pan must
  // keep this range, not the one before the clamp.
  if (lowClamped && logScale) RefreshLogRatio();
}

// The buffers for plot width pw: the point pairs, the spectra and the
// block with its transform. False when an allocation failed (the redraw
// then draws no curve).
bool FFTNav::AllocateBuffers(int plotWidth) {
  const int n = scanSettings.fftSize;
  try {
    if (plotWidth != buffersPlotWidth || block.Size() != n || spectra.size() != records.size()) {
      points.Reset(static_cast<size_t>(std::max(0, 2 * plotWidth + 4)));
      buffersPlotWidth = plotWidth;
      spectra.assign(records.size(), std::vector<double>(static_cast<size_t>(n / 2 + 1), 0.0));
      readStream = nullptr;
      readOffsetHeld = -1;
    }
  } catch (const std::bad_alloc&) {
    ReleaseBuffers();
    spectra.clear();
    return false;
  }
  return block.Prepare(n, scanSettings.window);
}

// N frames at the record's cursor into the read buffer, by a positional
// read (no shared file position). Channels of one file at one cursor read
// once: the buffer then already holds their frames. The buffer is sized for
// the channel being read. False when the buffer could not be made.
bool FFTNav::ReadChannel(const vek::SourceFile& record, int64_t frameBytes, int64_t* offset) {
  *offset = std::max<int64_t>(0, static_cast<int64_t>(record.cursor) * frameBytes);
  const size_t want = static_cast<size_t>(scanSettings.fftSize * frameBytes);
  const vek::ByteStream* stream = record.audioStream.get();
  if (stream == readStream && *offset == readOffsetHeld && readBuffer.size() == want) return true;
  try {
    readBuffer.assign(want, 0);
  } catch (const std::bad_alloc&) {
    readBuffer.clear();
    readStream = nullptr;
    return false;
  }
  readStream = stream;
  readOffsetHeld = *offset;
  readBytes = stream ? stream->ReadAt(static_cast<uint64_t>(record.dataStart + *offset), readBuffer.data(), want) : 0;
  return true;
}

void FFTNav::ComputeRealTimeSpectrum(const vek::SourceFile& record, int64_t frameBytes, int64_t frames,
                                     std::vector<double>& spectrum) {
  const int n = scanSettings.fftSize;
  double* samples = block.Samples();
  std::fill(samples, samples + n, 0.0);
  const vek::SampleEncoding encoding = vek::EncodingOf(record.type, record.format);
  const int64_t sampleBytes = vek::EncodingSize(encoding);
  // The channel's sample must lie inside every frame it is read from.
  if (sampleBytes > 0 && record.channelIndex >= 0 && (record.channelIndex + 1) * sampleBytes <= frameBytes)
    DecodeChannel(readBuffer.data() + record.channelIndex * sampleBytes, std::min<int64_t>(frames, n),
                  frameBytes, encoding, samples);
  const vek::WindowType window = scanSettings.window;
  if (window >= vek::WindowHamming && window <= vek::WindowBlackman) block.ApplyWindow();
  // The samples are real: the real-input transform gives their bins 0..N/2.
  block.Magnitudes(spectrum.data());
}

// Only a result of the FFT size in force can be drawn: its bins are at
// k R / N of the N it was made with.
bool FFTNav::ScanResultFits(int channel) const {
  return showScanResult && scanResultFftSize == scanSettings.fftSize &&
         channel < static_cast<int>(scanResult.size()) &&
         scanResult[channel].size() == static_cast<size_t>(scanSettings.fftSize / 2 + 1);
}

// x of every bin of the visible range, shared by all channels of a redraw
// and kept while the range, N and the plot stay (log10 per bin is the
// dearest part of the points otherwise).
const std::vector<int>& FFTNav::BinColumns(int first, int last) {
  const BinColumnKey key{scanSettings.fftSize, SampleRate(), first, last, scale.fmin, scale.fmax, scale.sx,
                         scale.plot.left, logScale != 0};
  if (!(key == binColumnKey) || binColumns.size() != static_cast<size_t>(last - first + 1)) {
    const vek::BinGrid grid = Grid();
    binColumns.resize(static_cast<size_t>(std::max(0, last - first + 1)));
    for (int k = first; k <= last; ++k) binColumns[static_cast<size_t>(k - first)] = scale.X(vek::BinFrequency(k, grid));
    binColumnKey = key;
  }
  return binColumns;
}

// Points of bins trunc(G fmin) .. trunc(G fmax), one pair per column. The
// dB of a bin grows with its magnitude, so a column's pair comes from its
// largest and smallest magnitude alone: two logarithms per column instead
// of one per bin, and the same points.
void FFTNav::BuildPoints(const std::vector<double>& spectrum, double fullScale, bool* seenDb) {
  const vek::BinGrid grid = Grid();
  const int n = scanSettings.fftSize;
  const int first = std::max(0, static_cast<int>(vek::BinNumber(settings.frequencyBottom, grid)));
  const int last = std::min(n / 2, static_cast<int>(vek::BinNumber(settings.frequencyTop, grid)));
  points.Clear();
  if (last < first) return;
  const std::vector<int>& columns = BinColumns(first, last);
  // MagnitudeToDb with its reference taken once: the same numbers.
  const double reference = vek::LevelReferenceDb(n, fullScale);
  auto toDb = [reference](double m) { return 20.0 * std::log10(m + 1e-100) - reference; };
  double smallestData = 0.0;  // the smallest non-zero magnitude
  double largestData = 0.0;
  for (int k = first; k <= last;) {
    const int x = columns[static_cast<size_t>(k - first)];
    double low = spectrum[static_cast<size_t>(k)];
    double high = low;
    for (++k; k <= last && columns[static_cast<size_t>(k - first)] == x; ++k) {
      const double m = spectrum[static_cast<size_t>(k)];
      low = std::min(low, m);
      high = std::max(high, m);
      if (m != 0.0 && (smallestData == 0.0 || m < smallestData)) smallestData = m;
    }
    if (low != 0.0 && (smallestData == 0.0 || low < smallestData)) smallestData = low;
    largestData = std::max(largestData, high);
    points.Add(x, scale.Y(toDb(high)));
    if (low != high) points.Add(x, scale.Y(toDb(low)));
  }
  // Zero magnitudes are the 1e-100 floor: no data for the dB extremes.
  if (largestData > 0.0) {
    const double lowDb = toDb(smallestData);
    const double highDb = toDb(largestData);
    if (!*seenDb) {
      dataMinimumDb = lowDb;
      dataMaximumDb = highDb;
      *seenDb = true;
    } else {
      dataMinimumDb = std::min(dataMinimumDb, lowDb);
      dataMaximumDb = std::max(dataMaximumDb, highDb);
    }
  }
  if (points.Overflows() > 0)
    MessageBoxA(hwnd_, "Max. number of points", "Warning", MB_OK);
}

// The polyline through the pairs and the point markers, drawn in software
// into the plot's pixels of the curve layer (PutCurvesOnLayer hands them to
// the layer once per redraw).
void FFTNav::DrawCurve(const LegendEntry& entry) {
  if (points.PairCount() < 2) return;
  const vek::PixelCanvas canvas{curvePixels.data(), plotRect.right - plotRect.left,
                                plotRect.bottom - plotRect.top, plotRect.left, plotRect.top};
  if (canvas.width <= 0 || canvas.height <= 0) return;
  vek::DrawPolyline(canvas, points.Points(), points.PointCount(), DibPixel(entry.curve));
  const uint32_t light = DibPixel(entry.light);
  if (!logScale) {
    const double g = static_cast<double>(scanSettings.fftSize) / SampleRate();
    const int s = vek::LinearMarkerSize(scale.sx / g);
    if (s > 0)
      for (size_t i = 0; i < points.PointCount(); ++i)
        vek::FillSquare(canvas, points.Point(i).x, points.Point(i).y, s, light);
    return;
  }
  const std::vector<int> sizes = vek::LogMarkerSizes(points);
  for (size_t i = 0; i < sizes.size(); ++i)
    if (sizes[i] > 0) vek::FillSquare(canvas, points.Point(2 * i).x, points.Point(2 * i).y, sizes[i], light);
}

// The plot's pixels, background where no curve is, start of every redraw.
void FFTNav::ClearCurvePixels() {
  const int w = std::max(0L, plotRect.right - plotRect.left);
  const int h = std::max(0L, plotRect.bottom - plotRect.top);
  curvePixels.assign(static_cast<size_t>(w) * h, DibPixel(background));
}

void FFTNav::PutCurvesOnLayer() {
  const int w = plotRect.right - plotRect.left;
  const int h = plotRect.bottom - plotRect.top;
  if (w <= 0 || h <= 0 || curvePixels.size() != static_cast<size_t>(w) * h) return;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(curveLayer.dc(), plotRect.left, plotRect.top, w, h, 0, 0, 0, h, curvePixels.data(), &info,
                    DIB_RGB_COLORS);
}

// The plot area of the curve layer over the composed image; the background
// colour lets the grid and the curves below show through. This is a
// transparent copy made of a mask and two raster operations, which gives
// TransparentBlt's image at a third of its cost under Wine.
void FFTNav::CopyCurvesOntoImage() {
  const int w = plotRect.right - plotRect.left;
  const int h = plotRect.bottom - plotRect.top;
  if (w <= 0 || h <= 0) return;
  const int x = plotRect.left, y = plotRect.top;
  HDC layer = curveLayer.dc();
  HDC image = composed.dc();
  // Mask: 1 where the layer holds the background colour, 0 on the curves.
  MonochromeMask mask(layer, w, h);
  if (!mask) {
    TransparentBlt(image, x, y, w, h, layer, x, y, w, h, background);
    return;
  }
  const COLORREF layerBk = SetBkColor(layer, background);
  BitBlt(mask.dc(), 0, 0, w, h, layer, x, y, SRCCOPY);
  SetBkColor(layer, layerBk);
  // A mask bit 0 becomes the text colour, 1 the background colour.
  const COLORREF text = SetTextColor(image, RGB(0, 0, 0));
  const COLORREF bk = SetBkColor(image, RGB(255, 255, 255));
  if (background == RGB(0, 0, 0)) {
    BitBlt(image, x, y, w, h, mask.dc(), 0, 0, SRCAND);  // the curves' pixels cleared
    BitBlt(image, x, y, w, h, layer, x, y, SRCPAINT);     // the curves, over black
  } else {
    BitBlt(image, x, y, w, h, mask.dc(), 0, 0, MERGEPAINT);  // the curves' pixels white
    BitBlt(image, x, y, w, h, layer, x, y, SRCAND);           // the curves, under white
  }
  SetTextColor(image, text);
  SetBkColor(image, bk);
}

int FFTNav::Redraw(int pan, bool force, bool show) {
  if (!active || records.empty() || scanSettings.fftSize <= 4) return 0;
  if (pan == 0 && !dirty && !force) return 0;
  dirty = 0;
  FillSolid(curveLayer.dc(), clientRect, background);
  bool seenDb = false;
  const double fminBefore = settings.frequencyBottom;
  SnapRangeDown();
  ApplyPan(pan);
  scale = ScaleOfSettings();
  const bool buffers = AllocateBuffers(plotRect.right - plotRect.left);
  ClearCurvePixels();
  // A new redraw reads afresh: the file may have grown or the cursor moved.
  readStream = nullptr;
  readOffsetHeld = -1;
  DrawAxes(0, scale);
  int64_t readOffset = 0;
  bool curvesDrawn = false;
  for (size_t c = 0; c < records.size() && buffers; ++c) {
    const vek::SourceFile& record = records[c];
    const int64_t frameBytes = vek::FrameSize(record);
    if (frameBytes <= 0 || record.type < vek::kTypeWave || record.type > vek::kTypeF32) continue;
    if (!ReadChannel(record, frameBytes, &readOffset)) continue;
    const int64_t frames = static_cast<int64_t>(readBytes) / frameBytes;
    if (frames <= 1) continue;
    if (c < legend.size() && !legend[c].hidden) {
      std::vector<double>& spectrum = spectra[c];
      if (ScanResultFits(static_cast<int>(c)))
        spectrum = scanResult[c];
      else
        ComputeRealTimeSpectrum(record, frameBytes, frames, spectrum);
      // Every channel in dB of its own file's full scale.
      BuildPoints(spectrum, vek::ChannelFullScale(record), &seenDb);
      DrawCurve(legend[c]);
      curvesDrawn = true;
    }
    points.Clear();
  }
  // The curve layer gathers every channel's curve and is never cleared in
  // between: one transparent copy gives the image that a copy per channel
  // would, for an eighth of the cost with 8 channels.
  if (curvesDrawn) {
    PutCurvesOnLayer();
    CopyCurvesOntoImage();
  }
  const int moved = (readOffset != lastReadOffset || settings.frequencyBottom != fminBefore) ? 1 : 0;
  lastReadOffset = static_cast<int>(readOffset);
  DrawAxes(1, scale);
  if (show && (!playing || livePaint)) CopyToScreen();
  return moved;
}

int FFTNav::PanBy(int pixels, double dbShift) {
  if (!HasChannels()) return 0;
  if (dbShift != 0.0) SetLevels(vek::DbSpan{settings.levelBottom + dbShift, settings.levelTop + dbShift});
  return Redraw(pixels, dbShift != 0.0, true);
}

double FFTNav::FrequencyAtX(int x) const { return ScaleOfSettings().FrequencyAt(x); }

double FFTNav::LevelAtY(int y) const { return ScaleOfSettings().LevelAt(y); }

int FFTNav::BinAtX(int x) const {
  if (!HasChannels() || scanSettings.fftSize <= 0 || SampleRate() <= 0) return -1;
  double bin = std::floor(FrequencyAtX(x) * scanSettings.fftSize / SampleRate() + 0.5);
  if (!(bin >= 0.0)) bin = 0.0;  // also a NaN
  return static_cast<int>(std::min<double>(std::max(bin, 0.0), scanSettings.fftSize / 2));
}

const std::vector<double>* FFTNav::GetSpectrum(int channel) const {
  if (channel < 0 || channel >= static_cast<int>(spectra.size())) return nullptr;
  return &spectra[channel];
}
