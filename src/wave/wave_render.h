// The drawing of a waveform view into its off-screen image, apart from the
// window: a view state (range, amplitudes, cursor, selection) and a scene
// (the view's flags, scales, bands and buttons) go in, pixels come out.
// WaveNav owns one, keeps the state and hands both over on every drawing;
// the arithmetic underneath is portable (view_state, curve_build,
// pan_splice, axis_labels).
//
//   WaveRenderer r;
//   r.CreateObjects(black);
//   r.CreateImages(screenDc, client, plot, background, black);
//   r.SizeBuffers(plotWidth);
//   r.DrawCurve(scene, view, vek::CurveSourceOf(record), request);  // MoveX
//   r.Repaint(scene, view);            // cursor, selection, bands: the curve as drawn
//   BitBlt(screen, 0, 0, w, h, r.WorkDC(), 0, 0, SRCCOPY);
//
// A drawing has three layers: under the curve (background, frame, bands,
// grid, zero line, amplitude axis), the curve, and over it (selection
// tint, time axis, labels, cursor, buttons). A pan moves the image of the
// first two drawn last time and draws only the columns that differ; the
// layer over the curve is always drawn whole.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/handles.h"
#include "wave/axis_labels.h"
#include "wave/curve_build.h"
#include "wave/pan_splice.h"
#include "wave/view_state.h"

// One of the three header buttons (collapse, close, maximize).
struct WaveButton {
  static constexpr int kPressed = 1;     // state bit: held down
  static constexpr int kExpanded = 2;    // collapse button, '5' (up)
  static constexpr int kCollapsed = 4;   // collapse button, '6' (down)
  static constexpr int kMinimize = 8;    // maximize button, '0'
  static constexpr int kMaximize = 16;   // maximize button, '1'
  int id = 0;
  RECT rect = {0, 0, 0, 0};
  int state = 0;  // k... bits
  uint8_t visible = 0;
};

// The zoom bands of the right-button drags: on the amplitude axis (y
// corners) and on the time axis (x corners). While one is dragged on the
// time axis, it is the only one.
struct WaveBands {
  int amplitudeUpperY = 0;
  int amplitudeLowerY = 0;
  bool timeDragging = false;
  int timeLeftX = 0;
  int timeRightX = 0;
  bool operator==(const WaveBands& b) const {
    return amplitudeUpperY == b.amplitudeUpperY && amplitudeLowerY == b.amplitudeLowerY &&
           timeDragging == b.timeDragging && timeLeftX == b.timeLeftX && timeRightX == b.timeRightX;
  }
};

// The colours of the collapse and close buttons.
struct ButtonColours {
  COLORREF face = RGB(225, 111, 11);
  COLORREF lightEdge = RGB(248, 178, 177);
  COLORREF darkEdge = RGB(141, 29, 29);
};

// What a drawing shows besides the view state.
struct WaveScene {
  int viewNumber = 0;     // for the debug lines, the cursor's triangles
  bool timeAxis = false;
  bool amplitudeAxis = false;
  bool collapsed = false;
  bool black = false;     // background: the marker colours follow it
  bool playing = false;   // the layer over the curve saves the image under the cursor
  COLORREF background = 0;
  int timeScale = 0;      // vek::kTime...
  int amplitudeScale = 0; // vek::kAmplitude...
  RECT timeLabelArea = {0, 0, 0, 0};
  WaveBands bands;
  const WaveButton* buttons = nullptr;  // three, by id
  ButtonColours buttonColours;
};

// A label as the last drawing over the curve wrote it: its text and the
// rectangle it covers (a rotated amplitude label covers its text's height
// across and its width upward).
struct DrawnLabel {
  std::string text;
  RECT rect;
  bool minusInfinity;
};

class WaveRenderer {
 public:
  WaveRenderer() = default;
  ~WaveRenderer();
  WaveRenderer(const WaveRenderer&) = delete;
  WaveRenderer& operator=(const WaveRenderer&) = delete;

  // ---- Images and drawing objects ----------------------------------------
  // The pens, brushes and fonts, the curve's colours after the background.
  void CreateObjects(bool black);
  // The working, tint and saved images of the client's size and the clip
  // regions of the client and the plot; the working image gets the
  // background, the frame, the curve's brush and pen and the label font.
  void CreateImages(HDC screen, const RECT& client, const RECT& plot, COLORREF background,
                    bool black);
  void ReleaseImages();
  // New colours of the curve and grid for a background (the image stays).
  void SetColours(bool black);
  HDC WorkDC() const { return workImage.dc(); }
  HBITMAP WorkBitmap() const { return workImage.bitmap(); }
  HBITMAP SavedBitmap() const { return savedImage.bitmap(); }
  HBITMAP TintBitmap() const { return tintImage.bitmap(); }
  void SelectWholeClip();
  void SelectPlotClip();

  // ---- The curve -----------------------------------------------------------
  // Zeroed buffers for a plot width; nothing drawn to reuse.
  void SizeBuffers(int plotWidth);
  void FreeBuffers();
  // Whether the last drawing read samples (the readout reads them too).
  bool HasSamples() const { return !curve.bytes.empty(); }
  // Extremes of the samples the last drawing showed (0 before any).
  double DrawnMinimum() const { return drawnMinimum; }
  double DrawnMaximum() const { return drawnMaximum; }
  void ForgetExtremes() { drawnMinimum = drawnMaximum = 0.0; }

  // A redraw: the curve of `view` from `data`, with the layers under and
  // over it. An incremental pan by `shift` pixels (the negated pan: the
  // curve moves right for a positive one) reuses the columns and the image
  // drawn before where it can; the result is the same.
  struct CurveRequest {
    bool incremental = false;
    int shift = 0;
    bool drawn = true;      // false: the view lies past its file's end, no curve
    double started = 0.0;   // when the redraw began (for the debug lines)
  };
  struct CurveOutcome {
    int64_t unitsRead = 0;  // frames, or cache entries
    bool spliced = false;   // the columns drawn before were reused
    bool shiftedImage = false;  // and their image moved
    int columns = 0;        // of the curve drawn (0: none)
  };
  CurveOutcome DrawCurve(const WaveScene& scene, const vek::ViewState& view,
                         const vek::CurveSource& data, const CurveRequest& request);
  // Prints the diagnostic line when the polygon drawn last is not of the
  // shape every closed curve has.
  void CheckPolygon(const vek::ViewState& view) const;
  // The three layers again with the curve as last drawn.
  void Repaint(const WaveScene& scene, const vek::ViewState& view);
  // The continuation segment of the last drawing, when it has one.
  bool ContinuationSegment(POINT* from, POINT* to) const;
  void ClearContinuation() { continuation.shown = false; }

  // ---- Layers and parts ----------------------------------------------------
  void DrawUnderCurve(const WaveScene& scene, const vek::ViewState& view, double pixelsPerUnit,
                      double pixelsPerFrame);
  void DrawOverCurve(const WaveScene& scene, const vek::ViewState& view, double pixelsPerUnit,
                     double pixelsPerFrame);
  // The play cursor: while playing, the image saved under the cursor comes
  // back first; then the cursor and the buttons.
  void DrawPlayCursor(const WaveScene& scene, const vek::ViewState& view, double pixelsPerFrame);
  // The visible buttons, or only the maximize button.
  void DrawButtons(const WaveScene& scene, bool onlyMaximize);
  const std::vector<DrawnLabel>& TimeLabels() const { return timeLabels; }
  const std::vector<DrawnLabel>& AmplitudeLabels() const { return amplitudeLabels; }

 private:
  // ---- Curve ---------------------------------------------------------------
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
  // The columns of a full redraw; their count.
  int BuildCurve(const WaveScene& scene, const vek::ViewState& view, const vek::CurveSource& data,
                 double pixelsPerFrame, double pixelsPerUnit, int64_t* unitsRead);
  // Builds the columns of the new view from those drawn before; false when
  // it cannot (the caller then builds them all).
  bool SpliceCurve(const WaveScene& scene, const vek::ViewState& view,
                   const vek::CurveSource& data, double pixelsPerFrame, int shift,
                   int64_t* unitsRead);
  void RememberDrawnColumns(const vek::ViewState& view, double pixelsPerFrame);
  bool CanSplice(const vek::ViewState& view, double pixelsPerFrame, bool collapsed) const;
  void NoteExtremes(const vek::CurveExtremes& extremes);
  void FillPolygon();
  void DrawMarkers(const WaveScene& scene, const vek::Point* points, int count, int halfSize);
  void DrawContinuation(const vek::ViewState& view, const vek::CurveSource& data,
                        double pixelsPerUnit, int markerStep, int halfSize);
  void DrawContinuationLine();

  // ---- Curve layer ---------------------------------------------------------
  // The image under the layer over the curve (the curve and what lies
  // under it) of the last redraw. A pan that spliced its columns moves this
  // image and redraws only the columns that differ from a drawing afresh.
  struct LayerInputs {
    RECT client = {0, 0, 0, 0};
    RECT plot = {0, 0, 0, 0};
    COLORREF background = 0;
    bool black = false;
    bool collapsed = false;
    bool amplitudeAxis = false;
    double amplitudeTop = 0.0;
    double amplitudeBottom = 0.0;
    double pixelsPerUnit = 0.0;
    WaveBands bands;
    bool SameAs(const LayerInputs& other) const;
  };
  static constexpr int kGridMarks = 11;
  LayerInputs LayerInputsOf(const WaveScene& scene, const vek::ViewState& view,
                            double pixelsPerUnit) const;
  void SaveCurveLayer(const WaveScene& scene, const vek::ViewState& view, double pixelsPerUnit,
                      double pixelsPerFrame);
  // Draws the image under the layer over the curve from the curve layer
  // moved by `shift` pixels; false when it cannot (the caller then draws it
  // all).
  bool ShiftCurveLayer(const WaveScene& scene, const vek::ViewState& view, double pixelsPerUnit,
                       double pixelsPerFrame, int shift, double started);
  void MoveLayerPlot(int shift);
  void RedrawSpans(const WaveScene& scene, const vek::ViewState& view, double pixelsPerUnit,
                   double pixelsPerFrame, double started);
  // Where a span is redrawn: its columns across the plot's rows, or the
  // whole height while a grid mark reaches out of them.
  RECT SpanArea(const vek::ColumnSpan& span) const;

  // ---- Axes ----------------------------------------------------------------
  // The background colour and the frame over the whole image.
  void FillBackground(HDC dc, COLORREF background);
  // Under the curve into `dc` (the working image or the curve layer); with
  // `onlySpans`, the vertical marks that lie wholly outside those columns
  // are left out (the drawing is clipped to them).
  void DrawUnderCurveIn(HDC dc, const WaveScene& scene, const vek::ViewState& view,
                        double pixelsPerUnit, double pixelsPerFrame,
                        const std::vector<vek::ColumnSpan>* onlySpans);
  void DrawBands(HDC dc, const WaveScene& scene);
  void DrawSelectionTint(const WaveScene& scene, const vek::ViewState& view,
                         double pixelsPerFrame);
  int TimeAxisY(const WaveScene& scene) const;
  void DrawTimeAxis(const WaveScene& scene, const vek::ViewState& view, double pixelsPerFrame,
                    double started);
  void DrawAmplitudeLabels(const WaveScene& scene, const vek::ViewState& view,
                           double pixelsPerUnit, double started);
  void DrawAmplitudeLabel(HDC dc, const vek::AmplitudeLabel& label, int axisX);
  void DrawCursorAndButtons(const WaveScene& scene, const vek::ViewState& view,
                            double pixelsPerFrame, double started);
  void DrawCursor(const WaveScene& scene, const vek::ViewState& view, double pixelsPerFrame);
  void DrawOneButton(HDC dc, const WaveScene& scene, int id);

  // Geometry of the images
  RECT clientRect = {0, 0, 0, 0};
  RECT plotRect = {0, 0, 0, 0};

  // Redraw buffers (sized for the plot width)
  vek::CurveBuffers curve;
  DrawnColumns drawnColumns;
  Continuation continuation;
  double drawnMinimum = 0.0;
  double drawnMaximum = 0.0;

  // Curve layer
  tk::MemoryImage curveLayer;
  bool layerValid = false;
  LayerInputs layerInputs;
  std::vector<vek::Point> layerPairs;
  int layerColumns = 0;
  vek::GridMark layerMarks[kGridMarks];
  int layerMarkCount = 0;
  std::vector<vek::ColumnSpan> layerSpans;
  bool spansInPlotRows = false;
  std::vector<vek::Point> layerPiece;  // the curve's piece over one span

  // What the last drawing over the curve wrote
  std::vector<DrawnLabel> timeLabels;
  std::vector<DrawnLabel> amplitudeLabels;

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
  HGDIOBJ originalPen = nullptr;  // put back before the image is released
  HGDIOBJ originalBrush = nullptr;
  HGDIOBJ originalFont = nullptr;
};
