// WaveNav: the window that shows one channel of an open audio file as a
// waveform, with the play position while the host streams (the samples
// themselves are played by the NavManager's players, wave/playback.h).
//
//   WaveNavPlacement place{dialog, {0, 0, 600, 200},     // window in the parent
//                          {35, 11, 584, 159}};          // plot in the client
//   place.viewNumber = 1;             // both axes and black unless told
//   auto* view = new WaveNav(place);
//   view->AttachSource(&record);       // the view keeps its own copy
//   view->SetTotalLength(total);
//   view->ZoomInX(true);               // true: copy the new image to the screen
//   ...
//   view->StartStreaming();            // UI thread, inside the host's lock
//   view->ShowPlayPosition(playCursor, true);   // every streaming tick
//   view->StopStreaming();
//
// The NavManager drives every view with the same operations so that they
// stay on one time range, amplitude range, cursor and selection; a view
// never calls another view. Operations that return a flag return true when
// they changed something; operations that need a source do nothing (false)
// while none is attached.
//
// All drawing happens off screen in the working image of the view's
// WaveRenderer (wave/wave_render.h), which gets the view's state as
// explicit inputs; painting only copies the image. The blit arguments ask
// an operation to copy the new image to the screen at once.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "source/source_file.h"
#include "source/wave_format.h"
#include "toolkit/handles.h"
#include "toolkit/window.h"
#include "wave/axis_labels.h"
#include "wave/view_state.h"
#include "wave/wave_geometry.h"
#include "wave/wave_mouse_map.h"
#include "wave/wave_render.h"

class ToolTipWnd;

// Where and how a WaveNav is created. The window rectangle is in the
// parent's coordinates, the plot rectangle in the view's client
// coordinates.
struct WaveNavPlacement {
  HWND parent = nullptr;
  RECT window{};
  RECT plot{};
  int viewNumber = 0;  // the child identifier is viewNumber + 456123
  bool timeAxis = true;
  bool amplitudeAxis = true;
  bool blackBackground = true;
};

class WaveNav : public tk::Window {
 public:
  using HeaderButton = WaveButton;
  static constexpr int kButtonPressed = WaveButton::kPressed;
  static constexpr int kButtonExpanded = WaveButton::kExpanded;
  static constexpr int kButtonCollapsed = WaveButton::kCollapsed;
  static constexpr int kButtonMinimize = WaveButton::kMinimize;
  static constexpr int kButtonMaximize = WaveButton::kMaximize;
  using DrawnLabel = ::DrawnLabel;

  // What the drawings did, for tests and benchmarks.
  struct DrawStats {
    int panCase = -1;            // of the last MoveX; -1 when it redrew without one
    int64_t unitsRead = 0;       // frames, or cache entries, the last MoveX read
    bool spliced = false;        // it spliced the columns drawn before
    bool shiftedImage = false;   // and moved their image, redrawing what changed
    int unmanagedBoxesShown = 0; // since the view was made
  };

  // The window is created at once as a visible child of place.parent.
  explicit WaveNav(const WaveNavPlacement& place);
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
  // Extremes of the samples the last redraw showed (0 before any).
  double GetDrawnMinimum() const { return renderer.DrawnMinimum(); }
  double GetDrawnMaximum() const { return renderer.DrawnMaximum(); }

  // ---- Cursor and selection ------------------------------------------------
  bool SetCursorPosition(int frame, bool blit, bool collapse);
  bool SetSelectionEnd(int frame, bool blit);
  bool SetSelection(int start, int end, bool blit);
  // Moves the cursor like SetCursorPosition without drawing; true when
  // playing and the cursor now lies beyond the view end.
  bool MoveCursorQuietly(int frame, bool collapse);
  // The play cursor of the streaming tick, drawn once it moved by a pixel;
  // true when the view paged forward.
  bool ShowPlayPosition(int frame, bool blit);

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
  // The off-screen images (tests read them back).
  HDC WorkingImageDC() const { return renderer.WorkDC(); }
  HBITMAP WorkingImageBitmap() const { return renderer.WorkBitmap(); }
  HBITMAP SavedImageBitmap() const { return renderer.SavedBitmap(); }
  HBITMAP TintImageBitmap() const { return renderer.TintBitmap(); }
  COLORREF BackgroundColour() const { return backgroundColour; }
  int BufferWidth() const { return bufferWidth; }
  const DrawStats& Stats() const { return stats; }

  // ---- Axes ----------------------------------------------------------------
  // The labels as the last drawing wrote them.
  const std::vector<DrawnLabel>& DrawnTimeLabels() const { return renderer.TimeLabels(); }
  const std::vector<DrawnLabel>& DrawnAmplitudeLabels() const {
    return renderer.AmplitudeLabels();
  }
  // The zoom band of a right-button drag on the time axis, from x to x; the
  // mouse code sets it while it drags and clears it at the end. While it
  // drags, the amplitude band is not drawn.
  void SetTimeBand(bool dragging, int leftX, int rightX);
  // ---- Drawing core --------------------------------------------------------
  // A drag starts: the unmanaged-case box may be shown once more.
  void BeginDrag();
  // The continuation segment of the last drawing, when it has one.
  bool ContinuationSegment(POINT* from, POINT* to) const {
    return renderer.ContinuationSegment(from, to);
  }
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
  // Deleted where the tooltip's class is known (wave_nav_mouse.cpp).
  struct ReadoutDeleter {
    void operator()(ToolTipWnd* tip) const;
  };
  std::unique_ptr<ToolTipWnd, ReadoutDeleter> readout;
  std::string readoutText;
  HCURSOR shownCursor = nullptr;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override;
  int OnCreate(CREATESTRUCTA* create) override;
  void OnDestroy() override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(HDC dc) override;

 private:
  // Set-up of the window's images and objects (creation).
  void CreateImages();
  void LayoutButtons();
  void LoadMenusAndCursors();

  // Range changes: doubles from the integers, buffers rebuilt, redraw.
  void ApplyViewRange(int start, int end, bool blit);
  void ResetFractionalView();
  void Redraw(bool rebuildBuffers, bool blit);
  void FreeDrawingBuffers();
  void QuickRepaint(bool blit);
  // What the record holds for drawing, in this view's plot.
  vek::ViewState CurrentView() const;
  // Everything else a drawing of this view shows.
  WaveScene Scene() const;
  // With switchClip the whole-client clip is selected before and the plot
  // clip after; with blit the buttons drawn are copied to the screen.
  void DrawButtons(bool blit, bool switchClip, bool onlyButton2);
  void CopyToScreen(const RECT& area);
  void CopyWholeImageToScreen();
  void PaintEmptyAxes(HDC target);
  double PixelsPerFrame() const;
  double PixelsPerUnit() const;
  void ResizeWindowForCollapse();
  void RequestUnmanagedBox();
  void ShowUnmanagedBox();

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
  ButtonColours buttonColours;
  uint8_t scrolling = 0;
  int verticalPixelShift = 0;
  uint8_t dirty = 0;
  int bufferWidth = 0;
  int whichMenu = 0;
  UINT_PTR autoScrollTimer = 0;

  // Header buttons and the bands of the right-button drags
  HeaderButton buttons[3];
  int pressedButton = -1;
  WaveBands bands;

  // Drawing core
  WaveRenderer renderer;
  DrawStats stats;
  uint8_t linkedPan = 0;           // the pan under way repeats another view's
  uint8_t boxShownThisDrag = 0;    // the unmanaged-case box, once per drag
  uint8_t boxPending = 0;          // posted and not yet closed

  // Menus and cursors
  using MenuHandle = tk::MenuHandle;
  MenuHandle timeAxisMenu;       // 16008
  MenuHandle amplitudeAxisMenu;  // 16009
  MenuHandle workAreaMenu;       // 16007
  HCURSOR arrowCursor = nullptr;
  HCURSOR resizeCursor = nullptr;
  HCURSOR crossCursor = nullptr;
};
