/*
 * Draws and controls a child window that shows the spectra of the attached channels. Attach copies
 * the channel records and derives the axis settings from them. The setters and zoom methods then
 * check a requested change, store it, mark the view dirty and call Redraw. Painting is kept apart
 * from drawing: OnPaint and CopyToScreen copy the composed image to the window. A scan runs in a
 * modal dialog, and its result is kept with the FFT size and frame range it was made for, until a
 * change of settings or position hides it. Most setters do nothing until channels are attached.
 */
#include "spectrum/fft_nav.h"

#include "resources/messages.h"
#include "resources/resource.h"
#include "spectrum/dlg_scan.h"
#include "spectrum/freq_range.h"
#include "spectrum/spectrum_colours.h"
#include "toolkit/paint.h"
#include "toolkit/trace.h"

namespace {

// COLORREF keeps blue in the high colour byte (0x00BBGGRR); these two read the same in either byte
// order.
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;

// The margins leave room around the plot: an 800 x 600 window gives left 35, top 20, right 788,
// bottom 570, a plot of 753 x 550 pixels.
RECT PlotRectFor(int width, int height) { return RECT{35, 20, width - 12, height - 30}; }

using tk::FillSolid;

// A power of two shares no bit with its predecessor: 1024 & 1023 is 0, while 96 & 95 is 64, so 96
// is refused. The lower bound also keeps out zero, which would pass the bit test.
bool IsFftSize(int size) { return size >= 64 && size <= 32768 && (size & (size - 1)) == 0; }

}  // namespace

// The rectangles are set before CreateChild because OnCreate runs while the window is being
// created and builds the images from the client size.
FFTNav::FFTNav(const FFTNavPlacement& place)
    : parent(place.parent),
      windowRect(place.window),
      clientRect{0, 0, tk::Width(place.window), tk::Height(place.window)},
      plotRect(PlotRectFor(tk::Width(place.window), tk::Height(place.window))),
      creationValue(place.creationValue) {
  CreateChild(parent, creationValue + vek::CHILD_ID_SPECTRUM_BASE,
              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, windowRect);
}

FFTNav::~FFTNav() {
  // Detach changes state and draws nothing, so it can run while the window still exists.
  if (active) Detach();
  // The window goes before the images it paints from.
  Destroy();
}

// Window

int FFTNav::OnCreate(CREATESTRUCTA*) {
  // The real client area replaces the constructor's estimate; MakeImages sizes both images from
  // it, so it comes first.
  clientRect = ClientRect();
  MakeImages();
  axisPen.Reset(CreatePen(PS_SOLID, 1, RGB(110, 110, 110)));
  CreateGridPen();
  bandColour = RGB(160, 180, 120);
  CreateFonts();
  SetImageTextColours();
  return 0;
}

void FFTNav::OnPaint() {
  tk::PaintDC dc(hwnd_);
  // Without channels the empty view is drawn anew at each paint. With channels, painting is just
  // the copy below, so composed must already be up to date.
  if (!active) DrawEmptyView();
  BitBlt(dc.get(), 0, 0, clientRect.right, clientRect.bottom, composed.dc(), 0, 0, SRCCOPY);
  vek::Trace("FFTNAV Repaint\n");
}

// Painting copies the whole composed image; erasing first would flicker.
BOOL FFTNav::OnEraseBkgnd(HDC) { return TRUE; }

// Needs hwnd_ and a current clientRect. Both images start as plain background, so whatever was
// drawn before has to be drawn again. Text colours belong to the device contexts and are therefore
// set again after Create.
void FFTNav::MakeImages() {
  tk::ClientDC screen(hwnd_);
  curveLayer.Create(screen.get(), clientRect.right, clientRect.bottom);
  composed.Create(screen.get(), clientRect.right, clientRect.bottom);
  FillSolid(curveLayer.dc(), clientRect, background);
  FillSolid(composed.dc(), clientRect, background);
  SetImageTextColours();
}

// The grid stays faint on either background: dark grey on black, light grey on white. The pen has
// to be made again whenever blackBackground changes.
void FFTNav::CreateGridPen() {
  gridPen.Reset(CreatePen(PS_SOLID, 1, blackBackground ? RGB(60, 60, 60) : RGB(220, 220, 220)));
}

void FFTNav::CopyToScreen() {
  tk::ClientDC screen(hwnd_);
  BitBlt(screen.get(), 0, 0, clientRect.right, clientRect.bottom, composed.dc(), 0, 0, SRCCOPY);
  // The window now shows the current image, so a pending paint request is dropped instead of
  // copying the same pixels again.
  ValidateRect(hwnd_, nullptr);
}

// Moves and resizes the window. clientRect must be updated before MakeImages, and plotRect and the
// legend follow from the new size. With redraw false, the images stay plain background until a
// later Redraw.
void FFTNav::UpdateDim(const RECT& window, bool redraw, bool show, bool reset) {
  windowRect = window;
  clientRect = RECT{0, 0, tk::Width(window), tk::Height(window)};
  MakeImages();
  plotRect = PlotRectFor(clientRect.right, clientRect.bottom);
  SetWindowPos(hwnd_, nullptr, window.left, window.top, clientRect.right, clientRect.bottom,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (HasChannels() && !legend.empty()) LayoutLegend();
  if (reset) buffersPlotWidth = 0;
  if (redraw) {
    dirty = 1;
    Redraw(0, false, show);
  }
  vek::Trace("FFTNav UpdateDim [Now=%d]\n", show ? 1 : 0);
}

// Data

void FFTNav::Attach(const vek::SourceFile* attached, int count, const vek::ScanSettings& scan) {
  if (active) Detach();
  if (!attached || count <= 0) return;
  ReleaseBuffers();
  // The records and scan settings go in before the axis settings, because Grid() reads both. These
  // are the pane's own copies: SetPosition moves their cursors, not the caller's.
  records.assign(attached, attached + count);
  scanSettings = scan;
  settings = vek::AttachedSpectrumSettings(records[0].sampleRate);
  // A log axis starts at the first bin: log10 of 0 does not exist.
  if (logScale) settings.frequencyBottom = vek::BinFrequency(1.0, Grid());
  lastReadOffset = 0;
  buffersPlotWidth = 0;
  active = 1;
  dirty = 1;
  BuildLegend();
  Redraw(0, false, true);
  RefreshLogRatio();
}

void FFTNav::Detach() {
  HideScanResult();
  scanResult.clear();
  scanResultFftSize = 0;
  spectra.clear();
  legend.clear();
  records.clear();
  // With no records and a zero FFT size, Grid() yields {0, 0}.
  scanSettings.fftSize = 0;
  settings = vek::DetachedSpectrumSettings();
  ReleaseBuffers();
  active = 0;
  dataMinimumDb = 0.0;
  dataMaximumDb = 0.0;
  lastReadOffset = 0;
  dirty = 0;
}

void FFTNav::ReleaseBuffers() {
  readBuffer.clear();
  // clear() alone keeps the capacity; this asks for the memory back as well.
  readBuffer.shrink_to_fit();
  block.Release();
  points.Reset(0);
  readStream = nullptr;
  readOffsetHeld = -1;
  readBytes = 0;
  buffersPlotWidth = 0;
}

// The last scanned range goes with the result it made: once the result is
// hidden or gone, a scan of the same stretch runs again.
void FFTNav::HideScanResult() {
  showScanResult = 0;
  lastScanStart = -1;
  lastScanEnd = -1;
}

// Legend

void FFTNav::BuildLegend() {
  legend.clear();
  legend.resize(records.size());
  // Colours and boxes are both looked up by this index, so it is set before the two calls below.
  for (size_t i = 0; i < legend.size(); ++i) legend[i].index = static_cast<int>(i);
  ColourLegend();
  LayoutLegend();
}

// Colours depend on the channel index, the channel count and the background, so a background
// change runs this again without touching the boxes.
void FFTNav::ColourLegend() {
  const int n = static_cast<int>(legend.size());
  for (LegendEntry& entry : legend) {
    const bool black = blackBackground != 0;
    entry.curve = vek::ChannelColourFor(entry.index, n, vek::kChannelCurve, black);
    entry.light = vek::ChannelColourFor(entry.index, n, vek::kChannelLight, black);
    entry.dark = vek::ChannelColourFor(entry.index, n, vek::kChannelDark, black);
    entry.pen.Reset(CreatePen(PS_SOLID, 1, entry.curve));
  }
}

// Boxes depend only on the channel count and the client width, which is why a resize needs this
// and not ColourLegend.
void FFTNav::LayoutLegend() {
  const int n = static_cast<int>(legend.size());
  for (LegendEntry& entry : legend) {
    const vek::LegendBox box = vek::LegendBoxFor(entry.index, n, clientRect.right);
    entry.box = RECT{box.left, box.top, box.right, box.bottom};
  }
  const vek::LegendBox all = vek::LegendRectFor(n, clientRect.right);
  legendRect = RECT{all.left, all.top, all.right, all.bottom};
}

// The caller chooses the background through black, independent of the one the window uses. Without
// channels the result is 0, which is black.
COLORREF FFTNav::ChannelColour(int channel, int kind, bool black) const {
  if (!active || legend.empty()) return 0;
  return vek::ChannelColourFor(channel, static_cast<int>(legend.size()), kind, black);
}

RECT FFTNav::GetLegendBox(int channel) const {
  if (channel < 0 || channel >= static_cast<int>(legend.size())) return RECT{0, 0, 0, 0};
  return legend[channel].box;
}

// Setters

int FFTNav::SampleRate() const { return records.empty() ? 0 : records[0].sampleRate; }

// Keeps top / bottom of the frequency axis, for example 20000 / 20 = 1000. On a linear axis, or
// with a zero bottom that would divide by zero, the previous ratio stays.
void FFTNav::RefreshLogRatio() {
  if (!logScale || records.empty()) return;
  if (settings.frequencyBottom != 0.0) logRatio = settings.frequencyTop / settings.frequencyBottom;
}

// Common end of the setters that always show their change. Those with a show argument do the same
// steps themselves to pass it on to Redraw.
void FFTNav::AfterChange() {
  dirty = 1;
  Redraw(0, false, true);
  RefreshLogRatio();
}

// Returns 1 when the window type changed, 0 when it was refused or already set. The scan result
// was made with the old window type, so it is hidden.
int FFTNav::SetWindowType(vek::WindowType type) {
  if (!HasChannels() || type == scanSettings.window) return 0;
  scanSettings.window = type;
  HideScanResult();
  AfterChange();
  return 1;
}

int FFTNav::SetFftSize(int size) {
  // Sizes come from the dialog's list or a stored preset; the buffers are
  // sized from them, so anything else is refused.
  if (!HasChannels() || !IsFftSize(size) || size == scanSettings.fftSize) return 0;
  // Stored before Grid() is called below, so that the range is snapped to the bins of the new
  // size.
  scanSettings.fftSize = size;
  HideScanResult();
  // A result holds N/2 + 1 bins of the old size: it can never be shown
  // again, and must not be read as one of the new size.
  scanResult.clear();
  scanResultFftSize = 0;
  // The range on the new grid: a smaller N may leave it 16 bins or less
  // wide (700..1300 Hz at N = 64 is one bin), which has no scale; then the
  // whole band is shown.
  const vek::BinGrid grid = Grid();
  const bool log = logScale != 0;
  const double low = vek::SnapToBin(settings.frequencyBottom, grid, log);
  const double high = vek::SnapToBin(settings.frequencyTop, grid, log);
  if (vek::MoreThan16BinsApart(low, high, grid)) {
    ApplyFrequencyRange(low, high);
  } else {
    ApplyFrequencyRange(log ? vek::BinFrequency(1.0, grid) : 0.0, vek::NyquistFrequency(grid));
  }
  buffersPlotWidth = 0;
  AfterChange();
  return 1;
}

int FFTNav::SetOverlap(double fraction) {
  if (!HasChannels() || fraction == scanSettings.overlap) return 0;
  scanSettings.overlap = fraction;
  HideScanResult();
  buffersPlotWidth = 0;
  AfterChange();
  return 1;
}

int FFTNav::SetLogScale(int on) {
  // Any nonzero value becomes 1, so that asking for the state already in use compares equal and
  // does nothing.
  const int flag = on ? 1 : 0;
  if (!HasChannels() || flag == logScale) return 0;
  logScale = flag;
  // Stored as the first bin, so that the log ratio and every log10 exist.
  if (logScale && settings.frequencyBottom <= 0.0) settings.frequencyBottom = vek::BinFrequency(1.0, Grid());
  AfterChange();
  return 1;
}

vek::BinGrid FFTNav::Grid() const { return vek::BinGrid{scanSettings.fftSize, SampleRate()}; }

vek::FreqSpan FFTNav::FrequencySpan() const {
  return vek::FreqSpan{settings.frequencyBottom, settings.frequencyTop};
}

vek::DbSpan FFTNav::LevelSpan() const { return vek::DbSpan{settings.levelBottom, settings.levelTop}; }

void FFTNav::SetLevels(const vek::DbSpan& span) {
  settings.levelBottom = span.bottom;
  settings.levelTop = span.top;
}

// Stores the range without checking or drawing; callers make sure beforehand that it is wide
// enough.
void FFTNav::ApplyFrequencyRange(double low, double high) {
  settings.frequencyBottom = low;
  settings.frequencyTop = high;
  buffersPlotWidth = 0;
}

int FFTNav::SetFreqRange(double low, double high) {
  if (!HasChannels()) return 0;
  const vek::BinGrid grid = Grid();
  if (!vek::IsUsableGrid(grid)) return 0;
  const bool log = logScale != 0;
  const double a = vek::SnapToBin(low, grid, log);
  const double b = vek::SnapToBin(high, grid, log);
  // Compared after snapping: a move too small to reach another bin causes no redraw.
  if (a == settings.frequencyBottom && b == settings.frequencyTop) return 0;
  if (vek::MoreThan16BinsApart(a, b, grid)) {
    ApplyFrequencyRange(a, b);
    AfterChange();
  } else {
    // Too narrow a range is not stored; the current one stays and just the axes are refreshed.
    RefreshAxesOnly();
  }
  return 0;
}

int FFTNav::SetFreqMax(double frequency, bool show) {
  // Written as a negated >= so that NaN is refused along with negative values.
  if (!HasChannels() || !(frequency >= 0.0)) return 0;
  const vek::BinGrid grid = Grid();
  if (!vek::IsUsableGrid(grid)) return 0;
  const double top = vek::NearestBinFrequency(frequency, grid);
  if (top == settings.frequencyTop) return 0;
  if (!vek::MoreThan16BinsApart(settings.frequencyBottom, top, grid)) return 0;
  if (top > vek::NyquistFrequency(grid)) return 0;
  settings.frequencyTop = top;
  buffersPlotWidth = 0;
  dirty = 1;
  Redraw(0, false, show);
  RefreshLogRatio();
  return 1;
}

int FFTNav::SetFreqMin(double frequency, bool show) {
  if (!HasChannels() || !(frequency >= 0.0)) return 0;
  const vek::BinGrid grid = Grid();
  if (!vek::IsUsableGrid(grid)) return 0;
  const double bottom = vek::NearestBinFrequency(frequency, grid);
  if (bottom == settings.frequencyBottom) return 0;
  if (!vek::MoreThan16BinsApart(bottom, settings.frequencyTop, grid)) return 0;
  // log10 of the lowest frequency must exist: at least the first bin.
  if (logScale && bottom < vek::BinFrequency(1.0, grid)) return 0;
  settings.frequencyBottom = bottom;
  buffersPlotWidth = 0;
  dirty = 1;
  Redraw(0, false, show);
  RefreshLogRatio();
  return 1;
}

int FFTNav::ZoomInX() { return ZoomXBy(vek::kZoomInFactor); }
int FFTNav::ZoomOutX() { return ZoomXBy(vek::kZoomOutFactor); }

int FFTNav::ZoomXBy(double factor) {
  if (!HasChannels()) return 0;
  const vek::BinGrid grid = Grid();
  if (!vek::IsUsableGrid(grid)) return 0;
  const vek::FreqSpan span = vek::ZoomedFreqRange(FrequencySpan(), factor, grid, logScale != 0);
  // Equal when the zoom could not change the range, for example at its limits.
  if (span.low == settings.frequencyBottom && span.high == settings.frequencyTop) return 0;
  if (!vek::MoreThan16BinsApart(span.low, span.high, grid)) return 0;
  ApplyFrequencyRange(span.low, span.high);
  AfterChange();
  return 1;
}

int FFTNav::ZoomFullX() {
  if (!HasChannels()) return 0;
  // The channels share one sample rate: the band is the first one's.
  const vek::FreqSpan full{logScale ? vek::BinFrequency(1.0, Grid()) : 0.0, SampleRate() * 0.5};
  if (settings.frequencyBottom == full.low && settings.frequencyTop == full.high) return 0;
  ApplyFrequencyRange(full.low, full.high);
  AfterChange();
  return 1;
}

int FFTNav::SetDbRange(double low, double high) {
  if (!HasChannels()) return 0;
  if (low == settings.levelBottom && high == settings.levelTop) return 0;
  if (vek::DbSpanWideEnough(low, high)) {
    SetLevels(vek::DbSpan{low, high});
    buffersPlotWidth = 0;
    AfterChange();
  } else {
    RefreshAxesOnly();
  }
  return 0;
}

int FFTNav::ZoomInY() {
  if (!HasChannels()) return 0;
  vek::DbSpan span = LevelSpan();
  // ZoomDbIn works on a local copy, so the stored levels stay as they are when it refuses.
  if (!vek::ZoomDbIn(span)) return 0;
  SetLevels(span);
  AfterChange();
  return 1;
}

int FFTNav::ZoomOutY() {
  if (!HasChannels()) return 0;
  const vek::DbSpan span = vek::ZoomDbOut(LevelSpan());
  if (span.bottom == settings.levelBottom && span.top == settings.levelTop) return 0;
  SetLevels(span);
  AfterChange();
  return 1;
}

int FFTNav::ZoomFullY() {
  // Equal extremes mean there is no level range to fit, as after Detach, which sets both to 0.
  if (!HasChannels() || dataMinimumDb == dataMaximumDb) return 0;
  const vek::DbSpan full = vek::WidenToMinimumDbSpan(vek::DbSpan{dataMinimumDb, dataMaximumDb});
  if (full.bottom == settings.levelBottom && full.top == settings.levelTop) return 0;
  SetLevels(full);
  AfterChange();
  return 1;
}

int FFTNav::SetPosition(int frame, bool drop) {
  if (!HasChannels()) return 0;
  // During playback the spectrum follows the play position only with
  // "Real-Time FFT" on.
  if (playing && !realTime) return 0;
  // All cursors are set together below, so the first one stands for every channel.
  if (frame == records[0].cursor) return 0;
  for (vek::SourceFile& record : records) record.cursor = frame;
  if (playing || drop) HideScanResult();
  AfterChange();
  return 1;
}

// Switching on shows the result already held and starts no scan. Switching off also forgets the
// scanned range.
int FFTNav::ShowScanResult(bool on, bool show) {
  const BYTE flag = on ? 1 : 0;
  if (!HasChannels() || flag == showScanResult) return 0;
  if (on) {
    showScanResult = 1;
  } else {
    HideScanResult();
  }
  dirty = 1;
  Redraw(0, false, show);
  RefreshLogRatio();
  return 1;
}

// These three store a flag and draw nothing; playing and realTime are consulted at the next
// SetPosition.
void FFTNav::SetPlaying(int on) { playing = on ? 1 : 0; }
void FFTNav::SetLivePaint(int on) { livePaint = on ? 1 : 0; }
void FFTNav::SetRealTime(int on) { realTime = on ? 1 : 0; }

void FFTNav::SetBackground(bool black) {
  // The flag and fill colour come first, because the grid pen and legend colours are derived from
  // them.
  blackBackground = black ? 1 : 0;
  background = black ? kBlack : kWhite;
  CreateGridPen();
  SetImageTextColours();
  ColourLegend();
  dirty = 1;
  Redraw(0, false, true);
}

// Returns 1 whenever the dialog ran, even if the scan was stopped, and 0 when there was nothing to
// do.
int FFTNav::StartScan(int startFrame, int endFrame, bool force) {
  if (!active || startFrame == endFrame) return 0;
  // The same stretch again keeps the result that is shown; a stopped scan
  // or a hidden result forgot its range, so that stretch is scanned again.
  if (!force && startFrame == lastScanStart && endFrame == lastScanEnd) return 0;
  scanResult.clear();
  scanResultFftSize = 0;
  showScanResult = 1;
  // Noted before the dialog opens; a stopped scan clears it again through HideScanResult.
  lastScanStart = startFrame;
  lastScanEnd = endFrame;
  vek::ScanInputs inputs;
  inputs.startFrame = startFrame;
  inputs.endFrame = endFrame;
  // Points into the pane's own vector, so records must not change until DoModal returns.
  inputs.records = records.data();
  inputs.channelCount = static_cast<int32_t>(records.size());
  inputs.settings = scanSettings;
  vek::DlgScan scan;
  scan.SetInputs(inputs);
  // Owned by the main dialog, which is disabled meanwhile: nothing may
  // close the records the worker reads.
  if (scan.DoModal(IDD_SCAN, parent) == IDOK) {
    scanResult = scan.TakeResult();
    // Kept beside the result because its bin count depends on it: a size of 1024 gives 513 bins.
    scanResultFftSize = scanSettings.fftSize;
  } else {
    // A stopped scan leaves nothing of its partial result.
    HideScanResult();
    scan.ReleaseResult();
  }
  dirty = 1;
  Redraw(0, false, true);
  return 1;
}

// Queries

const vek::SourceFile* FFTNav::GetRecord(int channel) const {
  if (channel < 0 || channel >= static_cast<int>(records.size())) return nullptr;
  return &records[channel];
}

// Either pointer may be null. Both values are -1 once the result has been hidden.
void FFTNav::GetLastScannedRange(int* start, int* end) const {
  if (start) *start = lastScanStart;
  if (end) *end = lastScanEnd;
}
