// The spectrum view: a child window of the main dialog that shows one
// magnitude spectrum per channel in dB over a linear or logarithmic
// frequency axis, either the last scan result or the real-time spectrum at
// the cursor.
//
//   FFTNav* spectrum = new FFTNav(FFTNavPlacement{dialog, area});
//   spectrum->Attach(records.data(), count, vek::ScanSettingsFromLists(4096, 2, 0.5));
//   spectrum->SetFreqMax(8000.0, true);              // 1 when applied
//   COLORREF face = spectrum->ChannelColour(view, 0, true);
//   spectrum->Detach();
//
// The scan settings (FFT size, window, overlap: vek::ScanSettings) and the
// frequency and dB ranges (vek::SpectrumSettings) are held once, for all
// channels. Setters return 1 when they applied a
// change and 0 when they refused it or nothing changed (SetFreqRange and
// SetDbRange always return 0).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <memory>
#include <string>
#include <type_traits>

#include "resources/messages.h"
#include "source/source_file.h"
#include "spectrum/fft/block_spectrum.h"
#include "spectrum/scan_core.h"
#include "spectrum/scan_settings.h"
#include "spectrum/spectrum_curve.h"
#include "spectrum/spectrum_labels.h"
#include "spectrum/spectrum_mouse_map.h"
#include "spectrum/spectrum_settings.h"
#include "toolkit/handles.h"
#include "toolkit/window.h"

namespace vek {
struct BinGrid;
struct FreqSpan;
struct DbSpan;
}  // namespace vek

class ToolTipWnd;

// Where a FFTNav is created: the window rectangle is in the parent's
// coordinates; the control id is creationValue + 156123
// (vek::CHILD_ID_SPECTRUM_BASE).
struct FFTNavPlacement {
  HWND parent = nullptr;
  RECT window{};
  int creationValue = vek::SPECTRUM_CREATION_VALUE;
};

class FFTNav : public tk::Window {
 public:
  // Creates the visible child window at once.
  explicit FFTNav(const FFTNavPlacement& place);
  ~FFTNav() override;

  // Data
  // Copies count records (the copies share the records' streams and
  // format blocks), takes the scan settings, starts from the whole band
  // 0 .. R/2 of the first record at -150 .. 6 dB, and builds the legend;
  // a null pointer or a count <= 0 leaves the view detached.
  void Attach(const vek::SourceFile* records, int count, const vek::ScanSettings& settings);
  // Drops the records; the FFT size becomes 0, the window and overlap stay.
  void Detach();

  // Spectrum settings from the main dialog.
  int SetWindowType(vek::WindowType type);
  int SetFftSize(int size);       // a power of two 64..32768, else refused
  int SetOverlap(double overlap);
  int SetLogScale(int on);

  // Frequency range. SetFreqMin/Max round to the nearer bin (the lower on
  // a tie) and keep more than 16 bins between the ends.
  int SetFreqRange(double low, double high);
  int SetFreqMax(double frequency, bool show);
  int SetFreqMin(double frequency, bool show);
  int ZoomInX();
  int ZoomOutX();
  int ZoomFullX();

  // dB range.
  int SetDbRange(double low, double high);
  int ZoomInY();
  int ZoomOutY();
  int ZoomFullY();

  // Cursor and playback.
  int SetPosition(int frame, bool drop);
  int ShowScanResult(bool on, bool show);
  void SetPlaying(int on);
  void SetLivePaint(int on);
  void SetRealTime(int on);  // the "Real-Time FFT" menu toggle
  void SetBackground(bool black);

  // Scan of frames [startFrame, endFrame) of every channel; 1 when a scan
  // ran, 0 when refused.
  int StartScan(int startFrame, int endFrame, bool force);

  // New window rectangle in the parent (the window keeps its z-order).
  void UpdateDim(const RECT& window, bool redraw, bool show, bool reset);

  // Queries
  // Colour of channel i for the waveform views: kind 0 curve, 1 light,
  // 2 dark, on a black or white background; 0 while the view is inactive,
  // has no legend or i is not a channel.
  COLORREF ChannelColour(int channel, int kind, bool black) const;
  int GetLogScale() const { return logScale; }
  bool IsActive() const { return active != 0; }
  int GetChannelCount() const { return static_cast<int>(records.size()); }
  const vek::SourceFile* GetRecord(int channel) const;
  // The ranges shown; 0 .. 22050.0 Hz and 0 .. 0 dB while the view holds
  // no record.
  const vek::SpectrumSettings& GetSettings() const { return settings; }
  // N (0 without records), window, overlap; the scans run on one helper
  // per processor.
  const vek::ScanSettings& GetScanSettings() const { return scanSettings; }
  double GetFrequencyMin() const { return settings.frequencyBottom; }
  double GetFrequencyMax() const { return settings.frequencyTop; }
  double GetLevelMin() const { return settings.levelBottom; }
  double GetLevelMax() const { return settings.levelTop; }
  int GetFftSize() const { return scanSettings.fftSize; }  // 0 without records
  vek::WindowType GetWindowType() const { return scanSettings.window; }
  double GetOverlap() const { return scanSettings.overlap; }
  double GetLogRatio() const { return logRatio; }
  bool IsPlaying() const { return playing != 0; }
  bool IsLivePaint() const { return livePaint != 0; }
  bool IsRealTime() const { return realTime != 0; }
  bool IsShowingScanResult() const { return showScanResult != 0; }
  bool HasScanResult() const { return !scanResult.empty(); }
  bool IsBlackBackground() const { return blackBackground != 0; }
  COLORREF GetBackgroundColour() const { return background; }
  const RECT& GetPlotRect() const { return plotRect; }
  const RECT& GetLegendRect() const { return legendRect; }
  // The legend box of a channel; an empty rectangle for another index.
  RECT GetLegendBox(int channel) const;
  void GetLastScannedRange(int* start, int* end) const;

  // Mouse
  // What the mouse has left behind: the open context menu (0 none, 1
  // frequency axis, 2 dB axis, 3 plot), the command id of the first
  // channel item of the plot menu (-1 when none is open), the band being
  // dragged, the last applied bands, the auto-scroll timer (0 or
  // 1700..1799) and the readout tooltip (null until first needed).
  int GetOpenMenuKind() const { return openMenuKind; }
  int GetChannelCommandBase() const { return channelCommandBase; }
  HMENU GetMenu(int kind) const;  // the popup of menu kind 1, 2 or 3
  vek::Strip GetBandStrip() const;  // kNone while no band is dragged
  const vek::Band& GetBand() const { return band; }
  vek::ValuePair GetBandFrequencies() const { return bandFrequencies; }
  vek::ValuePair GetBandLevels() const { return bandLevels; }
  bool IsChannelHidden(int channel) const;
  UINT_PTR GetAutoScrollTimer() const { return autoScrollTimer; }
  ToolTipWnd* GetToolTip() const { return toolTip.get(); }
  // The text of the last readout shown ("" before the first).
  const std::string& GetReadoutText() const { return readoutText; }

  // Drawing
  // Pans by `pixels` (> 0 towards higher frequencies) after shifting both
  // ends of the dB range by dbShift; 1 when the view moved. Redraws.
  int PanBy(int pixels, double dbShift);
  // The x a log pan is measured from (the mouse point the drag started at);
  // the plot's left edge until set.
  void SetPanAnchor(int x) { panAnchorX = x; }
  // The mappings of the current ranges, inverted: Hz and dB under a client
  // point, and the nearest bin, limited to 0 .. N/2 (-1 without channels).
  double FrequencyAtX(int x) const;
  double LevelAtY(int y) const;
  int BinAtX(int x) const;
  // The band highlight of a right-button drag: an X band on the frequency
  // strip when startX < endX, a Y band on the dB strip when startY < endY;
  // the axes are refreshed over the current curves.
  void SetBandHighlight(int startX, int endX, int startY, int endY);
  void ClearBandHighlight() { SetBandHighlight(0, 0, 0, 0); }
  // A label drawn by the last axes pass 1, with the rectangle its text
  // covers (vertical dB labels: the rectangle of the upward running text).
  struct DrawnLabel {
    std::string text;
    RECT rect;
    bool vertical;
  };
  const std::vector<DrawnLabel>& GetDrawnLabels() const { return drawnLabels; }
  // The images: the curve layer and the composed image (what paint copies).
  HBITMAP GetComposedBitmap() const { return composed.bitmap(); }
  HBITMAP GetCurveBitmap() const { return curveLayer.bitmap(); }
  // Magnitudes of bins 0 .. N/2 drawn for a channel by the last redraw; null
  // for a channel without a spectrum.
  const std::vector<double>* GetSpectrum(int channel) const;
  double GetDataMinimumDb() const { return dataMinimumDb; }
  double GetDataMaximumDb() const { return dataMaximumDb; }
  // The scale of the last drawing (the empty view's while inactive).
  const vek::SpectrumScale& GetScale() const { return scale; }

 protected:
  int OnCreate(CREATESTRUCTA* create) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC dc) override;
  // Mouse
  void OnLButtonDown(UINT keys, POINT p) override;
  void OnLButtonUp(UINT keys, POINT p) override;
  void OnMouseMove(UINT keys, POINT p) override;
  void OnRButtonDown(UINT keys, POINT p) override;
  void OnRButtonUp(UINT keys, POINT p) override;
  BOOL OnMouseWheel(UINT keys, short delta, POINT screen) override;
  void OnTimer(UINT_PTR id) override;
  void OnCommand(int id, int code, HWND control) override;

 private:
  struct LegendEntry {
    int index = 0;
    COLORREF curve = 0;
    COLORREF light = 0;
    COLORREF dark = 0;
    tk::GdiObject<HPEN> pen;
    int hidden = 0;
    RECT box = {0, 0, 0, 0};
  };

  bool HasChannels() const { return active != 0 && !records.empty(); }
  int SampleRate() const;
  vek::BinGrid Grid() const;  // N and R of the channels
  vek::FreqSpan FrequencySpan() const;
  vek::DbSpan LevelSpan() const;
  void SetLevels(const vek::DbSpan& span);
  void ApplyFrequencyRange(double low, double high);
  int ZoomXBy(double factor);
  void AfterChange();
  void RefreshLogRatio();
  void BuildLegend();
  void LayoutLegend();
  void ColourLegend();
  void MakeImages();
  void CreateGridPen();
  void DrawEmptyView();
  void RefreshAxesOnly();
  void CopyToScreen();
  int Redraw(int pan, bool force, bool show);
  void ReleaseBuffers();

  // Geometry
  HWND parent = nullptr;
  RECT windowRect = {0, 0, 0, 0};
  RECT clientRect = {0, 0, 0, 0};
  RECT plotRect = {0, 0, 0, 0};
  int creationValue = 0;

  // Drawing
  tk::MemoryImage curveLayer;
  tk::MemoryImage composed;
  COLORREF background = 0x000000;
  BYTE blackBackground = 1;
  tk::GdiObject<HPEN> axisPen;
  tk::GdiObject<HPEN> gridPen;
  COLORREF bandColour = 0;

  // Data
  BYTE active = 0;
  std::vector<vek::SourceFile> records;
  vek::ScanSettings scanSettings;
  vek::SpectrumSettings settings;
  int logScale = 0;
  double logRatio = 0.0;
  BYTE dirty = 0;
  std::vector<std::vector<double>> spectra;
  std::vector<std::vector<double>> scanResult;
  BYTE showScanResult = 0;
  int lastScanStart = -1;
  int lastScanEnd = -1;
  double dataMinimumDb = 0.0;
  double dataMaximumDb = 0.0;

  // Real-time
  BYTE playing = 0;
  BYTE realTime = 0;
  BYTE livePaint = 0;
  int lastReadOffset = 0;

  // Buffers (sized by the drawing pass)
  std::vector<unsigned char> readBuffer;
  int buffersPlotWidth = 0;

  // Legend
  std::vector<LegendEntry> legend;
  RECT legendRect = {0, 0, 0, 0};

  // Mouse
  using MenuHandle = tk::MenuHandle;
  void LoadMenus();
  vek::ViewMap Map() const;
  void ToggleChannelAt(POINT p);
  void PanTo(POINT p);
  void StartAutoScroll();
  void StopAutoScroll(const char* line);
  void DragBand(POINT p);
  void EndBand();
  void PopUpMenuAt(POINT p);
  bool PreparePlotMenu(HMENU popup);
  void PrepareFrequencyMenu(HMENU popup);
  bool RunPlotMenuCommand(int id);
  void RunAxisMenuCommand(int id);
  void ShowAllChannels(bool shown);
  void ToggleChannel(int channel);
  void ShowReadout(POINT p);
  void HideToolTip();

  BYTE leftDragActive = 0;
  BYTE leftDragMoved = 0;
  POINT anchor = {0, 0};
  UINT_PTR autoScrollTimer = 0;
  BYTE rightDragActive = 0;
  BYTE rightPressUnmoved = 0;
  POINT rightPress = {0, 0};
  BYTE frequencyBand = 0;
  BYTE levelBand = 0;
  vek::Band band;
  vek::ValuePair bandFrequencies{-1.0, -1.0};
  vek::ValuePair bandLevels{-2000.0, -2000.0};
  MenuHandle plotMenu;           // 16004
  MenuHandle frequencyAxisMenu;  // 16005
  MenuHandle levelAxisMenu;      // 16006
  int openMenuKind = 0;
  int channelCommandBase = -1;
  struct ToolTipDeleter {
    void operator()(ToolTipWnd* tip) const;
  };
  std::unique_ptr<ToolTipWnd, ToolTipDeleter> toolTip;
  HCURSOR crossCursor = nullptr;
  std::string readoutText;

  // Drawing
  void HideScanResult();
  vek::PlotArea Plot() const;
  vek::SpectrumScale ScaleOfSettings() const;
  void SnapRangeDown();
  void ApplyPan(int pan);
  bool AllocateBuffers(int plotWidth);
  bool ReadChannel(const vek::SourceFile& record, int64_t frameBytes, int64_t* offset);
  void ComputeRealTimeSpectrum(const vek::SourceFile& record, int64_t frameBytes, int64_t frames,
                               std::vector<double>& spectrum);
  bool ScanResultFits(int channel) const;
  void BuildPoints(const std::vector<double>& spectrum, double fullScale, bool* seenDb);
  void DrawCurve(const LegendEntry& entry);
  void CopyCurvesOntoImage();
  void CreateFonts();
  void SetImageTextColours();
  void DrawAxes(int pass, const vek::SpectrumScale& axes);
  void DrawGridPass(const vek::SpectrumScale& axes);
  void DrawLabelPass(const vek::SpectrumScale& axes);
  void DrawFrequencyLabels(const vek::SpectrumScale& axes, int ya);
  void DrawDbLabels(const vek::SpectrumScale& axes);
  void DrawLegend(bool show);
  void DrawLabel(const std::string& text, const RECT& rect);
  tk::GdiObject<HFONT> labelFont;
  tk::GdiObject<HFONT> verticalFont;
  tk::GdiObject<HFONT> legendFont;
  vek::ColumnPairs points;
  // The real-time spectrum's transform, window weights and block.
  vek::BlockSpectrum block;
  // What the read buffer holds: channels of one file at one cursor share
  // a single read.
  const vek::ByteStream* readStream = nullptr;
  int64_t readOffsetHeld = -1;
  size_t readBytes = 0;
  int scanResultFftSize = 0;
  vek::SpectrumScale scale;
  int panAnchorX = 35;
  int bandStartX = 0, bandEndX = 0, bandStartY = 0, bandEndY = 0;
  std::vector<DrawnLabel> drawnLabels;
  struct BinColumnKey {
    int fftSize, sampleRate, first, last;
    double fmin, fmax, sx;
    int plotLeft;
    bool log;
    bool operator==(const BinColumnKey& o) const {
      return fftSize == o.fftSize && sampleRate == o.sampleRate && first == o.first && last == o.last &&
             fmin == o.fmin && fmax == o.fmax && sx == o.sx && plotLeft == o.plotLeft && log == o.log;
    }
  };
  const std::vector<int>& BinColumns(int first, int last);
  BinColumnKey binColumnKey{0, 0, 0, -1, 0.0, 0.0, 0.0, 0, false};
  std::vector<int> binColumns;
  void ClearCurvePixels();
  void PutCurvesOnLayer();
  std::vector<uint32_t> curvePixels;  // the plot area of the curve layer
};
