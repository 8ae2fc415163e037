// WaveRenderer: everything of the image except the curve. Under the curve
// lie the background, the frame, the bands, the grid, the zero line and the
// amplitude axis; over it the selection tint, the time axis, the labels, the
// cursor and the buttons; the play cursor redraws the cursor and the
// buttons alone. Label texts and their places are the portable
// axis_labels; this file measures and draws them.
#include <string>

#include "toolkit/paint.h"
#include "toolkit/trace.h"
#include "wave/axis_labels.h"
#include "wave/wave_render.h"

namespace {

constexpr COLORREF kFrameColour = RGB(120, 120, 120);
constexpr COLORREF kBandColour = RGB(160, 180, 120);
constexpr COLORREF kMinusInfinityColour = RGB(240, 120, 120);
constexpr COLORREF kMaximizeFace = RGB(212, 208, 200);
constexpr COLORREF kMaximizeLight = RGB(250, 248, 244);
constexpr COLORREF kMaximizeDark = RGB(150, 148, 144);
constexpr BYTE kSelectionAlpha = 180;

using tk::FillSolid;
using tk::FrameSolid;
using tk::Height;
using tk::Width;

RECT ToRECT(const vek::Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// A raised frame: light edge top-left, dark edge bottom-right, in the DC
// pen (one solid pixel wide, its colour set per edge: no pen is made).
void Frame3D(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  tk::SelectScope keep(dc, GetStockObject(DC_PEN));
  const COLORREF previous = SetDCPenColor(dc, topLeft);
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  SetDCPenColor(dc, bottomRight);
  MoveToEx(dc, r.right - 1, r.top, nullptr);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left - 1, r.bottom - 1);
  if (previous != CLR_INVALID) SetDCPenColor(dc, previous);
}

char CollapseGlyph(int state) {
  if (state & WaveButton::kExpanded) return '5';
  if (state & WaveButton::kCollapsed) return '6';
  return 'r';
}

char MaximizeGlyph(int state) {
  if (state & WaveButton::kMaximize) return '1';
  if (state & WaveButton::kMinimize) return '0';
  return 'r';
}

// Measures texts in the font selected into dc (unrotated).
vek::MeasureText MeasureIn(HDC dc) {
  return [dc](const std::string& text) {
    SIZE size = {0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return vek::TextSize{size.cx, size.cy};
  };
}

// Whether columns from .. to - 1 meet one of the spans (all do without).
bool ColumnsInSpans(const std::vector<vek::ColumnSpan>* spans, int from, int to) {
  if (!spans) return true;
  for (const vek::ColumnSpan& span : *spans)
    if (span.left < to && from < span.right) return true;
  return false;
}

}  // namespace

// ---- Under the curve ---------------------------------------------------------------

void WaveRenderer::FillBackground(HDC dc, COLORREF background) {
  FillSolid(dc, clientRect, background);
  FrameSolid(dc, clientRect, kFrameColour);
}

void WaveRenderer::DrawUnderCurve(const WaveScene& scene, const vek::ViewState& view,
                                  double pixelsPerUnit, double pixelsPerFrame) {
  DrawUnderCurveIn(workImage.dc(), scene, view, pixelsPerUnit, pixelsPerFrame, nullptr);
}

void WaveRenderer::DrawUnderCurveIn(HDC dc, const WaveScene& scene, const vek::ViewState& view,
                                    double pixelsPerUnit, double pixelsPerFrame,
                                    const std::vector<vek::ColumnSpan>* onlySpans) {
  if (!dc) return;
  FillBackground(dc, scene.background);
  DrawBands(dc, scene);
  // A vertical mark outside the columns redrawn would be clipped away whole.
  const vek::Rect& plot = view.plot;
  if (!scene.collapsed) {
    tk::SelectScope grid(dc, gridPen.get());
    for (int h = 1; h <= 9; ++h) {
      const int x = vek::GridColumnX(view, pixelsPerFrame, h);
      if (ColumnsInSpans(onlySpans, x, x + 1)) Line(dc, x, plot.top, x, plot.bottom);
    }
    for (int k = 1; k <= 9; ++k) {
      const int y = vek::GridRowY(view, k);
      Line(dc, plot.left, y, plot.right, y);
    }
  }
  tk::SelectScope axis(dc, axisPen.get());
  if (!scene.collapsed && vek::HasZeroLine(view)) {
    const int y0 = vek::ZeroLineY(view, pixelsPerUnit);
    Line(dc, plot.left, y0, plot.right, y0);
    for (int h = 0; h <= 10; ++h) {
      const int x = vek::GridColumnX(view, pixelsPerFrame, h);
      if (x >= plot.left - 1 && ColumnsInSpans(onlySpans, x, x + 1)) Line(dc, x, y0, x, y0 + 3);
    }
  }
  if (scene.amplitudeAxis && !scene.collapsed &&
      ColumnsInSpans(onlySpans, plot.left - 15, plot.left - 12)) {
    const int x = plot.left - 15;
    Line(dc, x, plot.top, x, plot.bottom);
    for (int k = 0; k <= 10; ++k) {
      const int y = vek::GridRowY(view, k);
      Line(dc, x, y, x + 3, y);
    }
  }
}

void WaveRenderer::DrawBands(HDC dc, const WaveScene& scene) {
  const WaveBands& b = scene.bands;
  // While a band is dragged on the time axis, that band is the only one.
  if (!b.timeDragging) {
    if (b.amplitudeUpperY < b.amplitudeLowerY)
      FillSolid(dc, RECT{0, b.amplitudeUpperY, vek::kAmplitudeAxisWidth, b.amplitudeLowerY},
                kBandColour);
    return;
  }
  if (b.timeLeftX < b.timeRightX) {
    const RECT& area = scene.timeLabelArea;
    FillSolid(dc, RECT{b.timeLeftX, area.top, b.timeRightX, area.bottom}, kBandColour);
  }
}

// ---- Over the curve --------------------------------------------------------------------

void WaveRenderer::DrawOverCurve(const WaveScene& scene, const vek::ViewState& view,
                                 double pixelsPerUnit, double pixelsPerFrame) {
  HDC dc = workImage.dc();
  if (!dc) return;
  const double started = vek::MicrosecondsNow();
  DrawSelectionTint(scene, view, pixelsPerFrame);
  SelectObject(dc, labelFont.get());
  timeLabels.clear();
  amplitudeLabels.clear();
  if (scene.timeAxis) DrawTimeAxis(scene, view, pixelsPerFrame, started);
  if (scene.amplitudeAxis && !scene.collapsed)
    DrawAmplitudeLabels(scene, view, pixelsPerUnit, started);
  // The finished image without the cursor is what the play cursor moves over.
  if (scene.playing)
    BitBlt(savedImage.dc(), 0, 0, Width(clientRect), Height(clientRect), dc, 0, 0, SRCCOPY);
  DrawCursorAndButtons(scene, view, pixelsPerFrame, started);
}

void WaveRenderer::DrawPlayCursor(const WaveScene& scene, const vek::ViewState& view,
                                  double pixelsPerFrame) {
  HDC dc = workImage.dc();
  if (!dc) return;
  const double started = vek::MicrosecondsNow();
  // The curve stays as it was drawn; only the cursor and buttons move.
  if (scene.playing)
    BitBlt(dc, 0, 0, Width(clientRect), Height(clientRect), savedImage.dc(), 0, 0, SRCCOPY);
  DrawCursorAndButtons(scene, view, pixelsPerFrame, started);
}

void WaveRenderer::DrawCursorAndButtons(const WaveScene& scene, const vek::ViewState& view,
                                        double pixelsPerFrame, double started) {
  HDC dc = workImage.dc();
  DrawCursor(scene, view, pixelsPerFrame);
  vek::Trace("\t\t\tWave [%d] DrawCursor: %g\n", scene.viewNumber,
             vek::MicrosecondsNow() - started);
  DrawButtons(scene, false);
  vek::Trace("\t\t\tWave [%d] DrawButton: %g\n", scene.viewNumber,
             vek::MicrosecondsNow() - started);
  SelectObject(dc, curveBrush.get());
  SelectObject(dc, curvePen.get());
}

void WaveRenderer::DrawSelectionTint(const WaveScene& scene, const vek::ViewState& view,
                                     double pixelsPerFrame) {
  if (view.cursor >= view.selectionEnd) return;
  int xs = 0;
  int xe = 0;
  if (vek::SelectionColumns(view, pixelsPerFrame, &xs, &xe) &&
      (!scene.collapsed || !scene.timeAxis)) {
    // The tint image carries no alpha channel of its own: blending it by
    // per-pixel alpha would add the tint to the background (and vanish on
    // white), so it is blended by the constant alpha alone.
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, kSelectionAlpha, 0};
    const int plotHeight = view.plot.bottom - view.plot.top;
    AlphaBlend(workImage.dc(), xs, view.plot.top, xe - xs, plotHeight, tintImage.dc(), xs,
               view.plot.top, xe - xs, plotHeight, blend);
  }
  vek::Trace("Selection %d -> %d\n", static_cast<int>(view.cursor),
             static_cast<int>(view.selectionEnd));
}

int WaveRenderer::TimeAxisY(const WaveScene& scene) const {
  if (!scene.collapsed) return clientRect.bottom - 23;
  return (scene.timeLabelArea.top + scene.timeLabelArea.bottom) / 2;
}

void WaveRenderer::DrawTimeAxis(const WaveScene& scene, const vek::ViewState& view,
                                double pixelsPerFrame, double started) {
  HDC dc = workImage.dc();
  const vek::Rect& plot = view.plot;
  const int axisY = TimeAxisY(scene);
  {
    tk::SelectScope pen(dc, timeAxisPen.get());
    Line(dc, plot.left, axisY, plot.right, axisY);
    for (int h = 0; h <= 10; ++h) {
      const int x = vek::GridColumnX(view, pixelsPerFrame, h);
      if (x < plot.left - 1) continue;
      Line(dc, x, axisY, x, h % 2 == 0 ? axisY - 5 : axisY + 5);
    }
  }
  SelectObject(dc, axisPen.get());
  for (const vek::TimeLabel& label :
       vek::PlaceTimeLabels(view, pixelsPerFrame, scene.timeScale, axisY, MeasureIn(dc))) {
    // One line, left and top aligned at the corner, unclipped, no prefix:
    // what DrawText would write into the rectangle, at half the cost.
    const RECT rect = ToRECT(label.rect);
    TextOutA(dc, rect.left, rect.top, label.text.c_str(), static_cast<int>(label.text.size()));
    timeLabels.push_back(DrawnLabel{label.text, rect, false});
  }
  vek::Trace("\t\t\tWave [%d] DrawLabelX: %g\n", scene.viewNumber,
             vek::MicrosecondsNow() - started);
}

void WaveRenderer::DrawAmplitudeLabels(const WaveScene& scene, const vek::ViewState& view,
                                       double pixelsPerUnit, double started) {
  HDC dc = workImage.dc();
  tk::SelectScope font(dc, amplitudeLabelFont.get());
  const int axisX = view.plot.left - 15;
  const vek::LabelSpan rows{clientRect.top, clientRect.bottom};
  for (const vek::AmplitudeLabel& label :
       vek::PlaceAmplitudeLabels(view, scene.amplitudeScale, pixelsPerUnit, MeasureIn(dc), rows)) {
    if (!label.drawn) continue;
    DrawAmplitudeLabel(dc, label, axisX);
    amplitudeLabels.push_back(DrawnLabel{label.text, ToRECT(label.Area()), label.minusInfinity});
  }
  vek::Trace("\t\t\tWave [%d] DrawLabelY: %g\n", scene.viewNumber,
             vek::MicrosecondsNow() - started);
}

void WaveRenderer::DrawAmplitudeLabel(HDC dc, const vek::AmplitudeLabel& label, int axisX) {
  const int length = static_cast<int>(label.text.size());
  if (label.minusInfinity) {
    const COLORREF previous = SetTextColor(dc, kMinusInfinityColour);
    TextOutA(dc, label.x, label.y, label.text.c_str(), length);
    SetTextColor(dc, previous);
    tk::SelectScope pen(dc, curvePen.get());
    Line(dc, axisX + 3, label.rowY, axisX, label.rowY);
  } else {
    TextOutA(dc, label.x, label.y, label.text.c_str(), length);
  }
}

// ---- Cursor and buttons ------------------------------------------------------------------

void WaveRenderer::DrawCursor(const WaveScene& scene, const vek::ViewState& view,
                              double pixelsPerFrame) {
  HDC dc = workImage.dc();
  int x = 0;
  if (!vek::CursorColumn(view, pixelsPerFrame, &x)) return;
  const bool first = scene.viewNumber == 0;
  const int top = clientRect.top;
  const int bottom = clientRect.bottom;
  int lineTop = first ? top + 8 : top;
  int lineBottom = bottom;
  if (scene.timeAxis) lineBottom = scene.collapsed ? (first ? 40 : 33) : bottom - 8;
  {
    tk::SelectScope pen(dc, cursorPen.get());
    Line(dc, x, lineTop, x, lineBottom);
  }
  tk::SelectScope pen(dc, trianglePen.get());
  tk::SelectScope brush(dc, triangleBrush.get());
  if (scene.timeAxis) {
    int base = bottom - 2;
    int apex = first ? base - 7 : bottom - 9;
    if (scene.collapsed) {
      base = first ? 47 : 39;
      apex = first ? 40 : 32;
    }
    POINT up[3] = {{x, apex}, {x - 4, base}, {x + 4, base}};
    Polygon(dc, up, 3);
  }
  if (first) {
    POINT down[3] = {{x - 4, top + 1}, {x + 4, top + 1}, {x, top + 8}};
    Polygon(dc, down, 3);
  }
}

void WaveRenderer::DrawButtons(const WaveScene& scene, bool onlyMaximize) {
  HDC dc = workImage.dc();
  if (!dc || !scene.buttons) return;
  tk::SelectScope font(dc, symbolFont.get());
  const COLORREF previousText = SetTextColor(dc, RGB(0, 0, 0));
  if (!onlyMaximize) {
    for (int id : {vek::kCollapseButton, vek::kCloseButton})
      if (scene.buttons[id].visible) DrawOneButton(dc, scene, id);
  }
  if (scene.buttons[vek::kMaximizeButton].visible)
    DrawOneButton(dc, scene, vek::kMaximizeButton);
  SetTextColor(dc, previousText);
}

// One button as it stands, in the symbol font and black text selected.
void WaveRenderer::DrawOneButton(HDC dc, const WaveScene& scene, int id) {
  const WaveButton& b = scene.buttons[id];
  const bool pressed = (b.state & WaveButton::kPressed) != 0;
  char glyph;
  COLORREF face, light, dark;
  POINT offset;
  if (id == vek::kMaximizeButton) {
    glyph = MaximizeGlyph(b.state);
    face = kMaximizeFace;
    light = kMaximizeLight;
    dark = kMaximizeDark;
    offset = pressed ? POINT{2, 2} : POINT{1, 0};
    if (glyph == '1') offset.y += 1;
  } else {
    glyph = CollapseGlyph(b.state);
    face = scene.buttonColours.face;
    light = scene.buttonColours.lightEdge;
    dark = scene.buttonColours.darkEdge;
    offset = pressed ? POINT{1, 4} : POINT{0, 2};
  }
  FillSolid(dc, b.rect, face);
  if (pressed)
    Frame3D(dc, b.rect, dark, light);
  else
    Frame3D(dc, b.rect, light, dark);
  RECT text = b.rect;
  OffsetRect(&text, offset.x, offset.y);
  DrawTextA(dc, &glyph, 1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
}
