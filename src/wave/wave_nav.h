// WaveNav: the window that shows one channel of an open audio file as a
// waveform, with the play position while the host streams (the samples
// themselves are played by the NavManager's players, wave/playback.h).
//
//   auto* view = new WaveNav(dialog, 0, 0, 600, 200,       // window in the parent
//                            35, 11, 584, 159,             // plot in the client
//                            0, 1, 1, 1);                  // view 0, both axes, black
//   view->AttachSource(&record);       // the view keeps its own copy
//   view->SetTotalLength(total);
//   view->ZoomInX(true);               // true: copy the new image to the screen
//   ...
//   view->StartStreaming();            // UI thread, inside the host's lock
//   view->SetPosition(playCursor, 1, true, false);  // every streaming tick
//   view->StopStreaming();
//
// The NavManager drives every view with the same operations so that they
// stay on one time range, amplitude range, cursor and selection; a view
// never calls another view. Operations that return a flag return true when
// they changed something; operations that need a source do nothing (false)
// while none is attached.
//
// All drawing happens off screen in the working image; painting only copies
// it. The blit arguments ask an operation to copy the new image to the
// screen at once.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "dialog/tool_tip_wnd.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "toolkit/handles.h"
#include "toolkit/window.h"
#include "wave/axis_labels.h"
#include "wave/curve_build.h"
#include "wave/ink_reach.h"
#include "wave/pan_splice.h"
#include "wave/wave_mouse_map.h"
#include "wave/view_state.h"
#include "wave/wave_geometry.h"

class WaveNav : public tk::Window {
 public:
  // One of the three header buttons (collapse, close, maximize).
  struct HeaderButton {
    int id = 0;
    RECT rect = {0, 0, 0, 0};
    int state = 0;         // kButton... bits
    uint8_t visible = 0;
  };
  static constexpr int kButtonPressed = 1;     // state bit: held down
  static constexpr int kButtonExpanded = 2;    // collapse button, '5' (up)
  static constexpr int kButtonCollapsed = 4;   // collapse button, '6' (down)
  static constexpr int kButtonMinimize = 8;    // maximize button, '0'
  static constexpr int kButtonMaximize = 16;   // maximize button, '1'

  // The window rectangle is in the parent's coordinates, the plot rectangle
  // in the view's client coordinates. The window is created at once as a
  // visible child with identifier viewNumber + 456123.
  WaveNav(HWND parent, int windowLeft, int windowTop, int windowRight, int windowBottom,
          int plotLeft, int plotTop, int plotRight, int plotBottom, int viewNumber,
          uint8_t timeAxis, uint8_t amplitudeAxis, uint8_t blackBackground);
  ~WaveNav() override;

  // ---- Source --------------------------------------------------------------
  // 1 when attached; 0 for a missing or unusable record (no audio stream,
  // channelCount <= 0, dataStart < 0 (RIFF WAVE: <= 0), dataEnd <= dataStart).
  int AttachSource(const vek::SourceFile* record);
  void DetachSource();
  // The record copy while it is usable (loaded, both streams, channel count
  // and sample rate non-zero); null otherwise.
  const vek::SourceFile* GetSource() const;
  // The view's record copy as it stands (zeroed while nothing is attached).
  const vek::SourceFile& Record() const { return source; }
  bool IsLoaded() const { return loaded != 0; }
  // (dataEnd - dataStart + 1) / frame size - 1; 0 while not loaded.
  int GetLastFrame() const;
  void SetTotalLength(int frames);

  // ---- Geometry ------------------------------------------------------------
  void SetGeometry(const RECT& window, const RECT& plot, bool redraw, bool blit,
                   bool resetFractionalView);
  bool SetAxes(bool timeAxis, bool amplitudeAxis, bool redraw, bool blit);
  int CollapsedHeight(bool lastView) const;
  void ToggleCollapsed(bool redraw, bool blit);
  bool IsCollapsed() const { return collapsed != 0; }
  bool HasTimeAxis() const { return timeAxis != 0; }
  bool HasAmplitudeAxis() const { return amplitudeAxis != 0; }
  int GetViewNumber() const { return viewNumber; }
  // Renumbers the view (after a view above it was removed); the child
  // identifier follows.
  void SetViewNumber(int number);
  const RECT& WindowRect() const { return windowRect; }
  const RECT& PlotRect() const { return plotRect; }
  const RECT& FullClientRect() const { return clientRect; }
  RECT TimeAxisLabelArea() const;
  RECT AmplitudeAxisArea() const;
  const HeaderButton& Button(int id) const { return buttons[id]; }

  // The stack of views is a singly linked list in view-number order.
  WaveNav* Next() const { return next; }
  void SetNext(WaveNav* view) { next = view; }

  // ---- Time and amplitude ranges -------------------------------------------
  bool SetView(int start, int end, double amplitudeBottom, double amplitudeTop, bool blit);
  bool SetViewRange(int start, int end, bool blit);
  bool SetViewStart(int frame, bool blit);
  bool SetViewEnd(int frame, bool blit);
  bool ZoomInX(bool blit);
  bool ZoomOutX(bool blit);
  bool ZoomFullX(bool blit);
  bool ZoomInY(bool blit);
  bool ZoomOutY(bool blit);
  // Strict: only top > bottom (the amplitude zoom-full path). Tolerant:
  // top >= bottom - 1 + 1e-10, clears the amplitude band, and repaints the
  // current image when it refuses (the band zoom).
  bool SetAmplitudeRange(double bottom, double top, bool blit,
                         vek::AmplitudeRule rule = vek::AmplitudeRule::kStrict);
  // Incremental pan by pixels (positive: the curve moves right, toward
  // earlier frames) and an amplitude shift; MoveX's result. A linked pan
  // (another view's drag, repeated here) never shows the unmanaged-case box.
  int Pan(int pixels, double amplitudeShift, bool linked = false);
  bool SetTimeScale(int scale, bool blit);
  bool SetAmplitudeScale(int scale, bool blit);
  int GetTimeScale() const { return timeScale; }
  int GetAmplitudeScale() const { return amplitudeScale; }
  void SetRealTimeScroll(bool on);
  bool GetRealTimeScroll() const { return realTimeScroll != 0; }
  void SetRefreshWhilePlaying(bool on) { refreshWhilePlaying = on ? 1 : 0; }
  bool SetChannelMaximum(double value);
  bool SetChannelMinimum(double value);
  double GetChannelMaximum() const { return channelMaximum; }
  double GetChannelMinimum() const { return channelMinimum; }
  // Extremes of the samples the last full redraw showed (0 before any).
  double GetDrawnMinimum() const { return drawnMinimum; }
  double GetDrawnMaximum() const { return drawnMaximum; }

  // ---- Cursor and selection ------------------------------------------------
  bool SetCursorPosition(int frame, bool blit, bool collapse);
  bool SetSelectionEnd(int frame, bool blit);
  bool SetSelection(int start, int end, bool blit);
  // Mode 0: moves the cursor like SetCursorPosition without drawing; true
  // when playing and the cursor now lies beyond the view end. Mode 1: the
  // play cursor of the streaming tick; true when the view paged forward.
  bool SetPosition(int frame, int mode, bool blit, bool collapse);

  // ---- Colours and buttons -------------------------------------------------
  void SetBackground(COLORREF colour, bool black);
  bool IsBlackBackground() const { return blackBackground != 0; }
  void SetButtonColours(COLORREF face, COLORREF lightEdge, COLORREF darkEdge);
  // 0: the maximize button shows '1' (state 16); 1: '0' (state 8).
  void SetMaximizeState(int state);
  // A band on the amplitude axis for the range, without changing the view.
  void SetYBand(double bottom, double top, bool blit);
  // With recompute: mark dirty and redraw without blit; then copy the whole
  // image to the screen unless playing with refresh-while-playing off.
  void Refresh(bool recompute);

  // ---- Playback ------------------------------------------------------------
  // The view shows the play position between these two (only while loaded
  // does it start).
  void StartStreaming();
  void StopStreaming();
  bool IsPlaying() const { return playing != 0; }
  // The record copy that the processing thread plays from (it only reads
  // it). Null while not loaded.
  const vek::SourceFile* PlaybackRecord() const { return loaded ? &source : nullptr; }
  // The play position reached the view (the streaming tick): the cursor
  // moves there and a selection collapses onto it. No drawing.
  void TakePlayPosition(int frame);
  int GetLastDrawnPlayPosition() const { return lastDrawnPlayPosition; }

  // ---- Drawing -------------------------------------------------------------
  // Redraw core: pans by panPixels (positive: toward later frames), redraws
  // when dirty or forced, copies the whole image to the screen with blit.
  // 0 when nothing was done, 1 otherwise (also without a source).
  int MoveX(int panPixels, bool force, bool blit);
  // Phase 0: under the curve; 1: over it; 2: cursor and buttons only.
  void DrawAxes(int phase, double pixelsPerUnit, double pixelsPerFrame);
  void DrawButtons(bool blit, bool switchClip, bool onlyButton2);
  // The off-screen images (tests read them back).
  HDC WorkingImageDC() const { return workImage.dc(); }
  HBITMAP WorkingImageBitmap() const { return workImage.bitmap(); }
  HBITMAP SavedImageBitmap() const { return savedImage.bitmap(); }
  HBITMAP TintImageBitmap() const { return tintImage.bitmap(); }
  COLORREF BackgroundColour() const { return backgroundColour; }
  int BufferWidth() const { return bufferWidth; }
  bool IsDirty() const { return dirty != 0; }

  // ---- Axes ----------------------------------------------------------------
  // A label as the last phase-1 drawing wrote it: its text and the
  // rectangle it covers in the working image (a rotated amplitude label
  // covers its text's height across and its width upward).
  struct DrawnLabel {
    std::string text;
    RECT rect;
    bool minusInfinity;
  };
  const std::vector<DrawnLabel>& DrawnTimeLabels() const { return timeLabels; }
  const std::vector<DrawnLabel>& DrawnAmplitudeLabels() const { return amplitudeLabels; }
  // The zoom band of a right-button drag on the time axis, from x to x; the
  // mouse code sets it while it drags and clears it at the end. While it
  // drags, the amplitude band is not drawn.
  void SetTimeBand(bool dragging, int leftX, int rightX);
  // ---- Drawing core --------------------------------------------------------
  // A drag starts: the unmanaged-case box may be shown once more.
  void BeginDrag();
  // The pan case of the last MoveX (-1 when it redrew without one) and the
  // units (frames, or cache entries) it read; whether it spliced the columns
  // drawn before instead of rebuilding them all.
  int LastPanCase() const { return lastPanCase; }
  int64_t LastUnitsRead() const { return lastUnitsRead; }
  bool LastMoveWasSpliced() const { return lastMoveSpliced != 0; }
  // Whether it moved the image drawn before and redrew only what changed.
  bool LastMoveShiftedImage() const { return lastMoveShifted != 0; }
  // Whether it also left the amplitude labels and the buttons as the
  // drawing before left them, redrawing only the zone the pan changes.
  bool LastMoveKeptOverlay() const { return lastMoveKeptOverlay != 0; }
  // How often the unmanaged-case box was shown.
  int UnmanagedBoxesShown() const { return unmanagedBoxesShown; }
  // The continuation segment of the last drawing, when it has one.
  bool ContinuationSegment(POINT* from, POINT* to) const;
  // ---- Mouse ---------------------------------------------------------------
  // The menu whose commands the view honours (the one it opened last).
  int WhichMenu() const { return whichMenu; }
  UINT_PTR AutoScrollTimer() const { return autoScrollTimer; }
  // The value readout, null until first shown.
  const ToolTipWnd* Readout() const { return readout.get(); }
  bool ReadoutShown() const;
  // The text the readout last showed ("x:frame - y:value").
  const std::string& ReadoutText() const { return readoutText; }
  // The cursor shape the view shows now (arrow, resize or cross).
  HCURSOR ShownCursor() const { return shownCursor; }
  // The three popup menus (sub-menu 0 of each resource).
  HMENU WorkAreaPopup() const;
  HMENU TimeAxisPopup() const;
  HMENU AmplitudeAxisPopup() const;
  // Sets the items' states of a popup as they are shown for a pointer at
  // client point p (the work area) or for the scales in force.
  void PrepareWorkAreaMenu(POINT p);
  void PrepareTimeAxisMenu();
  void PrepareAmplitudeAxisMenu();
  // The corners of the time band being dragged on the time axis (false
  // while there is none).
  bool TimeBandCorners(int* left, int* right) const;

 protected:
  void OnLButtonDown(UINT keys, POINT p) override;
  void OnLButtonUp(UINT keys, POINT p) override;
  void OnLButtonDblClk(UINT keys, POINT p) override;
  void OnMouseMove(UINT keys, POINT p) override;
  void OnRButtonDown(UINT keys, POINT p) override;
  void OnRButtonUp(UINT keys, POINT p) override;
  BOOL OnMouseWheel(UINT keys, short delta, POINT screen) override;
  void OnTimer(UINT_PTR id) override;
  void OnCommand(int id, int code, HWND control) override;
  BOOL OnSetCursor(HWND window, UINT hitTest, UINT message) override;

 private:
  struct MouseState {
    bool buttonCaptured = false;
    bool panDrag = false;
    bool panMoved = false;
    POINT lastPan = {0, 0};
    bool markerPress = false;
    bool cursorDrag = false;
    POINT markerPressPoint = {0, 0};
    bool workAreaPress = false;
    bool workAreaPending = false;
    POINT workAreaPressPoint = {0, 0};
    vek::ResizeEdge resizeEdge = vek::ResizeEdge::kNone;
    bool resizeBothEdges = false;
    bool axisPress = false;
    bool axisPending = false;
    POINT axisPressPoint = {0, 0};
    bool timeBand = false;
    bool amplitudeBand = false;
    vek::BandCorners bandX = {0, 0};
    vek::BandCorners bandY = {0, 0};
    double amplitudeBandValues[2] = {0.0, 0.0};
    int timeBandFrames[2] = {-1, -1};
  };
  vek::ViewLayout MouseLayout() const;
  int64_t FrameUnder(int x) const;
  int HeaderButtonAt(POINT p) const;
  bool InPlotArea(POINT p) const;
  void PressHeaderButton(int index);
  void ReleaseHeaderButton(POINT p);
  void StartPanDrag(POINT p);
  void PanDragTo(POINT p);
  void EndPanDrag(POINT p);
  void StartMarkerPress(POINT p);
  void DragCursorTo(POINT p);
  void DragSelectionTo(POINT p);
  void ResizeSelectionTo(POINT p);
  bool HoverOverSelectionEdge(POINT p);
  void DragTimeBand(POINT p);
  void DragAmplitudeBand(POINT p);
  void EndAxisPress(POINT p);
  void UpdateReadout(POINT p);
  void HideReadout();
  void ShowCursorShape(HCURSOR cursor);
  void StartAutoScroll();
  void StopAutoScroll(bool fromMove);
  void AutoScrollTick();
  void OpenMenu(int kind, POINT client);
  bool ReadSampleValue(int64_t frame, double* value) const;

  MouseState mouse;
  std::unique_ptr<ToolTipWnd> readout;
  std::string readoutText;
  HCURSOR shownCursor = nullptr;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override;
  int OnCreate(CREATESTRUCTA* create) override;
  void OnDestroy() override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC dc) override;

 private:
  // Set-up of the window's drawing objects (creation) and their release.
  void CreateImages();
  void FillFreshImages();
  void CreateClipRegions();
  void LayoutButtons();
  void CreateDrawingObjects();
  void LoadMenusAndCursors();
  void ReleaseImages();
  void ReleaseResources();

  // Range changes: doubles from the integers, buffers rebuilt, redraw.
  void ApplyViewRange(int start, int end, bool blit);
  void ResetFractionalView();
  void Redraw(bool rebuildBuffers, bool blit);
  void FreeDrawingBuffers();
  void QuickRepaint(bool blit);
  // What the record holds for drawing, in this view's plot.
  vek::ViewState CurrentView() const;
  // The curve of a full redraw (raw samples or the peak cache): the polygon
  // in `curve`, and the number of its columns.
  int BuildCurve(const vek::ViewState& view, double pixelsPerFrame, double pixelsPerUnit);
  void FillPolygon();
  void CopyToScreen(const RECT& area);
  void CopyWholeImageToScreen();
  void PaintEmptyAxes(HDC target);
  void DrawAxesOf(const vek::ViewState& view, int phase, double pixelsPerUnit,
                  double pixelsPerFrame);
  void DrawCursor(const vek::ViewState& view, double pixelsPerFrame);
  void SelectWholeClip();
  void SelectPlotClip();
  double PixelsPerFrame() const;
  double PixelsPerUnit() const;
  void ResizeWindowForCollapse();

  // Construction arguments
  HWND parentWindow;
  RECT windowRect;
  RECT clientRect = {0, 0, 0, 0};
  RECT plotRect;
  int viewNumber;
  uint8_t timeAxis;
  uint8_t amplitudeAxis;
  uint8_t blackBackground;

  // View state
  int loaded = 0;
  vek::SourceFile source;
  int timeScale = 0;
  int amplitudeScale = 0;
  int framesPerPeakEntry = vek::kFramesPerPeakEntry;
  uint8_t collapsed = 0;
  uint8_t realTimeScroll = 0;
  uint8_t playing = 0;
  int lastDrawnPlayPosition = -1;
  uint8_t refreshWhilePlaying = 1;
  double channelMaximum = 0.0;
  double channelMinimum = 0.0;
  COLORREF backgroundColour;
  COLORREF selectionTintColour = RGB(20, 100, 80);
  COLORREF bandColour = RGB(160, 180, 120);
  COLORREF buttonFace = RGB(225, 111, 11);
  COLORREF buttonLightEdge = RGB(248, 178, 177);
  COLORREF buttonDarkEdge = RGB(141, 29, 29);
  uint8_t scrolling = 0;
  int verticalPixelShift = 0;
  uint8_t dirty = 0;
  int bufferWidth = 0;
  int whichMenu = 0;
  UINT_PTR autoScrollTimer = 0;
  WaveNav* next = nullptr;

  // Header buttons and the band on the amplitude axis (y corners)
  HeaderButton buttons[3];
  int pressedButton = -1;
  int amplitudeBandUpperY = 0;
  int amplitudeBandLowerY = 0;

  // Redraw buffers (rebuilt whenever bufferWidth differs from the plot width)
  vek::CurveBuffers curve;
  double drawnMinimum = 0.0;
  double drawnMaximum = 0.0;

  // Drawing core
  // Where the columns in `curve` were drawn: a pan splices them only onto a
  // drawing of the same plot, mode and scale.
  struct DrawnColumns {
    bool valid = false;
    vek::CurveMode mode = vek::CurveMode::kRaw;
    double viewStartExact = 0.0;
    double pixelsPerFrame = 0.0;
    RECT plot = {0, 0, 0, 0};
  };
  struct Continuation {
    bool shown = false;
    POINT from = {0, 0};
    POINT to = {0, 0};
  };
  // Builds the columns of the new view from those drawn before; false when
  // it cannot (the caller then builds them all).
  bool SpliceCurve(const vek::ViewState& view, double pixelsPerFrame, int shift);
  void RememberDrawnColumns(const vek::ViewState& view, double pixelsPerFrame);
  bool CanSplice(const vek::ViewState& view, double pixelsPerFrame) const;
  void DrawMarkers(const vek::Point* points, int count, int halfSize);
  void DrawContinuation(const vek::ViewState& view, double pixelsPerUnit, int markerStep,
                        int halfSize);
  void CheckPolygon(const vek::ViewState& view);
  void RequestUnmanagedBox();
  void ShowUnmanagedBox();
  DrawnColumns drawnColumns;
  Continuation continuation;
  int lastPanCase = -1;
  int64_t lastUnitsRead = 0;
  uint8_t lastMoveSpliced = 0;
  uint8_t lastMoveShifted = 0;
  uint8_t lastMoveKeptOverlay = 0;
  uint8_t linkedPan = 0;           // the pan under way repeats another view's
  uint8_t boxShownThisDrag = 0;    // the unmanaged-case box, once per drag
  uint8_t boxPending = 0;          // posted and not yet closed
  int unmanagedBoxesShown = 0;

  // Curve layer: the image under the phase-1 drawing (phase 0 and the curve)
  // of the last MoveX. A pan that spliced its columns moves this image and
  // redraws only the columns that differ from a drawing afresh.
  struct LayerInputs {
    RECT client = {0, 0, 0, 0};
    RECT plot = {0, 0, 0, 0};
    COLORREF background = 0;
    uint8_t black = 0;
    uint8_t collapsed = 0;
    uint8_t amplitudeAxis = 0;
    double amplitudeTop = 0.0;
    double amplitudeBottom = 0.0;
    double pixelsPerUnit = 0.0;
    int bandUpperY = 0;
    int bandLowerY = 0;
    bool timeBandDragging = false;
    int timeBandLeftX = 0;
    int timeBandRightX = 0;
    bool SameAs(const LayerInputs& other) const;
  };
  static constexpr int kGridMarks = 11;
  LayerInputs CurrentLayerInputs(const vek::ViewState& view, double pixelsPerUnit) const;
  int GridMarksOf(const vek::ViewState& view, double pixelsPerFrame, vek::GridMark* marks) const;
  bool GridMarksInPlotRows(const vek::ViewState& view, double pixelsPerUnit) const;
  void SaveCurveLayer(const vek::ViewState& view, double pixelsPerUnit, double pixelsPerFrame);
  // Draws the image under phase 1 from the layer moved by `shift` pixels;
  // false when it cannot (the caller then draws it all).
  bool ShiftCurveLayer(const vek::ViewState& view, double pixelsPerUnit, double pixelsPerFrame,
                       int shift, double started);
  void CopyLayerOutsidePlot();
  void CopyLayerPlotMoved(int shift);
  void RedrawSpans(const vek::ViewState& view, double pixelsPerUnit, double pixelsPerFrame,
                   double started);
  void SaveSpansToLayer();
  // Where a span is redrawn: its columns across the plot's rows, or the
  // whole height while a grid mark reaches out of them.
  RECT SpanArea(const vek::ColumnSpan& span) const;
  bool spansInPlotRows = false;
  tk::MemoryImage curveLayer;
  bool layerValid = false;
  LayerInputs layerInputs;
  std::vector<vek::Point> layerPairs;
  int layerColumns = 0;
  vek::GridMark layerMarks[kGridMarks];
  int layerMarkCount = 0;
  std::vector<vek::ColumnSpan> layerSpans;
  std::vector<vek::Point> layerPolygons;  // the curve's pieces over the spans
  std::vector<INT> layerPolygonCounts;

  // Overlay kept by a shifted pan. Phase 1 over a moved image changes only
  // the plot, the redrawn spans, the rows of the time axis and the columns
  // of the cursor (the zone); the amplitude labels and the buttons stay
  // where the last phase 1 drew them while what decides them stays the
  // same, and are drawn again only where they reach into the zone.
  struct OverlayInputs {
    LayerInputs layer;
    int amplitudeScale = 0;
    uint8_t timeAxis = 0;
    int viewNumber = 0;
    HeaderButton buttons[3];
    COLORREF face = 0;
    COLORREF light = 0;
    COLORREF dark = 0;
    bool SameAs(const OverlayInputs& other) const;
  };
  // What the last complete phase 1 (of MoveX or the quick repaint) drew
  // into the working image; invalid as soon as anything else draws there.
  struct DrawnOverlay {
    bool valid = false;
    OverlayInputs inputs;
    bool timeAxisDrawn = false;
    int timeAxisY = 0;
    std::vector<vek::TimeLabel> timeLabels;
    int cursorX = -1;                             // -1: no cursor drawn
    std::vector<vek::AmplitudeLabel> amplitude;   // as placed, `drawn` set on those drawn
    // Where each static part can leave ink, found on the first pan that
    // keeps them: one box per amplitude label drawn, then the buttons.
    bool boxesKnown = false;
    bool boxesTried = false;                      // and could not be bounded
    std::vector<RECT> staticBoxes;
    std::vector<int> staticLabel;                 // index into `amplitude`, -1: the buttons
  };
  // The zone of a pan that keeps the overlay, and the new time labels it
  // was found with (drawn as placed).
  struct KeptOverlay {
    bool active = false;
    std::vector<RECT> zone;
    std::vector<RECT> restored;                   // zone parts taken back from the layer
    bool timeAxisPlaced = false;
    int timeAxisY = 0;
    std::vector<vek::TimeLabel> timeLabels;
    std::vector<uint8_t> labelRedrawn;            // per amplitude label: reaches the zone
    bool buttonsRedrawn = false;
  };
  OverlayInputs CurrentOverlayInputs(const vek::ViewState& view, double pixelsPerUnit) const;
  // Plans the zone of a shifted pan to `view` when the overlay can stay
  // (the spans join it once known); false: phase 1 draws everything.
  bool PlanKeptOverlay(const vek::ViewState& view, double pixelsPerUnit, double pixelsPerFrame);
  // Where each amplitude label and button can leave ink; false when one
  // could not be bounded (then no pan keeps the overlay).
  bool FindStaticBoxes(const vek::ViewState& view);
  bool TimeRows(int axisY, const std::vector<vek::TimeLabel>& labels, RECT* rows);
  RECT CursorColumns(int x) const;
  void AddToRestored(const RECT& part);
  void AddSpansToZone();
  void RestoreZoneFromLayer();
  void SelectZoneClip();
  void RememberOverlay(const vek::ViewState& view, double pixelsPerUnit);
  void RedrawAmplitudeLabelsInZone(const vek::ViewState& view, double started);
  void DrawAmplitudeLabel(HDC dc, const vek::AmplitudeLabel& label, int axisX);
  void DrawOneButton(HDC dc, int id);
  bool WriteLabelRows(HDC dc, const std::vector<vek::TimeLabel>& labels);
  // The advance of a character in the label font (selected), measured once.
  int CharAdvance(HDC dc, char c);
  struct CharAdvances {
    HFONT font = nullptr;
    int width[256];
  };
  CharAdvances labelAdvances;
  DrawnOverlay drawnOverlay;
  KeptOverlay keptOverlay;
  // Filled by the phase 1 under way, for RememberOverlay.
  bool timeAxisJustDrawn = false;
  int timeAxisJustDrawnY = 0;
  std::vector<vek::TimeLabel> timeLabelsJustDrawn;
  int cursorJustDrawnX = -1;
  std::vector<vek::AmplitudeLabel> amplitudeJustPlaced;
  vek::InkReach labelReach;
  vek::InkReach amplitudeReach;

  // GDI objects
  tk::MemoryImage workImage;
  tk::MemoryImage tintImage;
  tk::MemoryImage savedImage;
  tk::GdiObject<HPEN> curvePen;
  tk::GdiObject<HPEN> gridPen;
  tk::GdiObject<HPEN> axisPen;
  tk::GdiObject<HPEN> timeAxisPen;
  tk::GdiObject<HPEN> cursorPen;
  tk::GdiObject<HPEN> trianglePen;
  tk::GdiObject<HBRUSH> curveBrush;
  tk::GdiObject<HBRUSH> triangleBrush;
  tk::GdiObject<HFONT> labelFont;
  tk::GdiObject<HFONT> amplitudeLabelFont;
  tk::GdiObject<HFONT> symbolFont;
  tk::GdiObject<HRGN> clientClip;
  tk::GdiObject<HRGN> plotClip;
  HGDIOBJ originalPen = nullptr;      // put back before the image is released
  HGDIOBJ originalBrush = nullptr;
  HGDIOBJ originalFont = nullptr;
  using MenuHandle = tk::MenuHandle;
  MenuHandle timeAxisMenu;       // 16008
  MenuHandle amplitudeAxisMenu;  // 16009
  MenuHandle workAreaMenu;       // 16007
  HCURSOR arrowCursor = nullptr;
  HCURSOR resizeCursor = nullptr;
  HCURSOR crossCursor = nullptr;

  // ---- Axes ----------------------------------------------------------------
  void DrawUnderCurve(const vek::ViewState& view, double pixelsPerUnit, double pixelsPerFrame);
  // While phase 0 is redrawn over spans only (clipped to them), the spans;
  // phase 0 leaves out the vertical marks that lie wholly outside them.
  const std::vector<vek::ColumnSpan>* redrawnColumns = nullptr;
  bool ColumnsInRedraw(int from, int to) const;
  void DrawBands();
  void DrawSelectionTint(const vek::ViewState& view, double pixelsPerFrame);
  int TimeAxisY() const;
  void DrawTimeAxis(const vek::ViewState& view, double pixelsPerFrame, double started);
  void DrawAmplitudeLabels(const vek::ViewState& view, double pixelsPerUnit, double started);
  std::vector<DrawnLabel> timeLabels;
  std::vector<DrawnLabel> amplitudeLabels;
  // Label sizes as measured in their font: a pan measures the same texts
  // again and again.
  struct MeasuredTexts {
    HFONT font = nullptr;
    std::map<std::string, vek::TextSize> sizes;
    vek::TextSize Measure(HDC dc, HFONT selected, const std::string& text);
  };
  MeasuredTexts timeLabelSizes;
  MeasuredTexts amplitudeLabelSizes;
  bool timeBandDragging = false;
  int timeBandLeftX = 0;
  int timeBandRightX = 0;
};
