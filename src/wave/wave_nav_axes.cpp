// WaveNav: everything of the image except the curve. Phase 0 lies under
// the curve (background, frame, bands, grid, zero line, amplitude axis),
// phase 1 over it (selection tint, time axis, labels, cursor, buttons),
// phase 2 is the cursor and the buttons alone, for the play cursor.
// Label texts and their places are the portable axis_labels; this file
// measures and draws them.
#include <algorithm>
#include <string>

#include "toolkit/paint.h"
#include "toolkit/trace.h"
#include "wave/axis_labels.h"
#include "wave/wave_nav.h"

namespace {

constexpr COLORREF kFrameColour = RGB(120, 120, 120);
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

// A raised frame: light edge top-left, dark edge bottom-right.
void Frame3D(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  tk::GdiObject<HPEN> light(CreatePen(PS_SOLID, 1, topLeft));
  tk::GdiObject<HPEN> dark(CreatePen(PS_SOLID, 1, bottomRight));
  {
    tk::SelectScope keep(dc, light.get());
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
  }
  tk::SelectScope keep(dc, dark.get());
  MoveToEx(dc, r.right - 1, r.top, nullptr);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left - 1, r.bottom - 1);
}

char CollapseGlyph(int state) {
  if (state & WaveNav::kButtonExpanded) return '5';
  if (state & WaveNav::kButtonCollapsed) return '6';
  return 'r';
}

char MaximizeGlyph(int state) {
  if (state & WaveNav::kButtonMaximize) return '1';
  if (state & WaveNav::kButtonMinimize) return '0';
  return 'r';
}

// The size of a text in the font selected into dc (unrotated).
vek::TextSize TextSizeIn(HDC dc, const std::string& text) {
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return vek::TextSize{size.cx, size.cy};
}

}  // namespace

void WaveNav::DrawAxes(int phase, double pixelsPerUnit, double pixelsPerFrame) {
  DrawAxesOf(CurrentView(), phase, pixelsPerUnit, pixelsPerFrame);
}

void WaveNav::DrawAxesOf(const vek::ViewState& view, int phase, double pixelsPerUnit,
                         double pixelsPerFrame) {
  HDC dc = workImage.dc();
  if (!dc) return;
  // Whatever is drawn now, the image no longer is the overlay remembered.
  drawnOverlay.valid = false;
  const double started = vek::MicrosecondsNow();
  if (phase == 0) {
    DrawUnderCurve(view, pixelsPerUnit, pixelsPerFrame);
    return;
  }
  // A shifted pan that keeps the overlay draws inside its zone only, the
  // amplitude labels and the buttons where they reach into it.
  const bool kept = phase == 1 && keptOverlay.active;
  if (phase == 1) {
    DrawSelectionTint(view, pixelsPerFrame);
    SelectObject(dc, labelFont.get());
    timeLabels.clear();
    timeAxisJustDrawn = false;
    timeLabelsJustDrawn.clear();
    if (timeAxis) DrawTimeAxis(view, pixelsPerFrame, started);
    if (kept) {
      if (amplitudeAxis && !collapsed) RedrawAmplitudeLabelsInZone(view, started);
    } else {
      amplitudeLabels.clear();
      amplitudeJustPlaced.clear();
      if (amplitudeAxis && !collapsed) DrawAmplitudeLabels(view, pixelsPerUnit, started);
    }
    // The finished image without the cursor is what the play cursor moves over.
    if (playing)
      BitBlt(savedImage.dc(), 0, 0, Width(clientRect), Height(clientRect), dc, 0, 0, SRCCOPY);
  }
  DrawCursor(view, pixelsPerFrame);
  vek::Trace("\t\t\tWave [%d] DrawCursor: %g\n", viewNumber, vek::MicrosecondsNow() - started);
  if (!kept || keptOverlay.buttonsRedrawn) DrawButtons(false, false, false);
  vek::Trace("\t\t\tWave [%d] DrawButton: %g\n", viewNumber, vek::MicrosecondsNow() - started);
  SelectObject(dc, curveBrush.get());
  SelectObject(dc, curvePen.get());
}

bool WaveNav::ColumnsInRedraw(int from, int to) const {
  if (!redrawnColumns) return true;
  for (const vek::ColumnSpan& span : *redrawnColumns)
    if (span.left < to && from < span.right) return true;
  return false;
}

void WaveNav::DrawUnderCurve(const vek::ViewState& view, double pixelsPerUnit,
                             double pixelsPerFrame) {
  HDC dc = workImage.dc();
  FillSolid(dc, clientRect, backgroundColour);
  FrameSolid(dc, clientRect, kFrameColour);
  DrawBands();
  // A vertical mark outside the columns redrawn would be clipped away whole.
  const vek::Rect& plot = view.plot;
  if (!collapsed) {
    tk::SelectScope grid(dc, gridPen.get());
    for (int h = 1; h <= 9; ++h) {
      const int x = vek::GridColumnX(view, pixelsPerFrame, h);
      if (ColumnsInRedraw(x, x + 1)) Line(dc, x, plot.top, x, plot.bottom);
    }
    for (int k = 1; k <= 9; ++k) {
      const int y = vek::GridRowY(view, k);
      Line(dc, plot.left, y, plot.right, y);
    }
  }
  tk::SelectScope axis(dc, axisPen.get());
  if (!collapsed && vek::HasZeroLine(view)) {
    const int y0 = vek::ZeroLineY(view, pixelsPerUnit);
    Line(dc, plot.left, y0, plot.right, y0);
    for (int h = 0; h <= 10; ++h) {
      const int x = vek::GridColumnX(view, pixelsPerFrame, h);
      if (x >= plot.left - 1 && ColumnsInRedraw(x, x + 1)) Line(dc, x, y0, x, y0 + 3);
    }
  }
  if (amplitudeAxis && !collapsed && ColumnsInRedraw(plot.left - 15, plot.left - 12)) {
    const int x = plot.left - 15;
    Line(dc, x, plot.top, x, plot.bottom);
    for (int k = 0; k <= 10; ++k) {
      const int y = vek::GridRowY(view, k);
      Line(dc, x, y, x + 3, y);
    }
  }
}

void WaveNav::DrawBands() {
  HDC dc = workImage.dc();
  // While a band is dragged on the time axis, that band is the only one.
  if (!timeBandDragging) {
    if (amplitudeBandUpperY < amplitudeBandLowerY)
      FillSolid(dc, RECT{0, amplitudeBandUpperY, vek::kAmplitudeAxisWidth, amplitudeBandLowerY},
                bandColour);
    return;
  }
  if (timeBandLeftX < timeBandRightX) {
    const RECT area = TimeAxisLabelArea();
    FillSolid(dc, RECT{timeBandLeftX, area.top, timeBandRightX, area.bottom}, bandColour);
  }
}

void WaveNav::DrawSelectionTint(const vek::ViewState& view, double pixelsPerFrame) {
  if (view.cursor >= view.selectionEnd) return;
  int xs = 0;
  int xe = 0;
  if (vek::SelectionColumns(view, pixelsPerFrame, &xs, &xe) && (!collapsed || !timeAxis)) {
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

int WaveNav::TimeAxisY() const {
  if (!collapsed) return clientRect.bottom - 23;
  const RECT area = TimeAxisLabelArea();
  return (area.top + area.bottom) / 2;
}

void WaveNav::DrawTimeAxis(const vek::ViewState& view, double pixelsPerFrame, double started) {
  HDC dc = workImage.dc();
  const vek::Rect& plot = view.plot;
  const int axisY = TimeAxisY();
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
  const auto measure = [this, dc](const std::string& text) {
    return timeLabelSizes.Measure(dc, labelFont.get(), text);
  };
  // A kept overlay placed the labels already, to find its zone.
  const bool placed = keptOverlay.active && keptOverlay.timeAxisPlaced;
  if (!placed)
    timeLabelsJustDrawn = vek::PlaceTimeLabels(view, pixelsPerFrame, timeScale, axisY, measure);
  else
    timeLabelsJustDrawn.swap(keptOverlay.timeLabels);
  // A pan writes the labels of each row at once when it can: text output
  // costs mostly by the call.
  const bool written = placed && WriteLabelRows(dc, timeLabelsJustDrawn);
  for (const vek::TimeLabel& label : timeLabelsJustDrawn) {
    RECT rect = ToRECT(label.rect);
    const int length = static_cast<int>(label.text.size());
    if (placed && !written) {
      // One line, left and top aligned, unclipped, no prefix: DrawText
      // writes exactly this text out at the corner, and costs twice as much.
      ExtTextOutA(dc, rect.left, rect.top, 0, nullptr, label.text.c_str(), length, nullptr);
    } else if (!placed) {
      DrawTextA(dc, label.text.c_str(), length, &rect,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    }
    timeLabels.push_back(DrawnLabel{label.text, rect, false});
  }
  timeAxisJustDrawn = true;
  timeAxisJustDrawnY = axisY;
  vek::Trace("\t\t\tWave [%d] DrawLabelX: %g\n", viewNumber, vek::MicrosecondsNow() - started);
}

// Each row of labels (those at one y) as one text output, every
// character advanced by its own width and the last one of a label on to
// where the next label starts: each character lands where its label's own
// output puts it. False, with nothing written, when labels of a row
// overlap or a text's widths do not add up to its measured extent.
bool WaveNav::WriteLabelRows(HDC dc, const std::vector<vek::TimeLabel>& labels) {
  struct Row {
    int left;
    int top;
    std::string text;
    std::vector<INT> advances;
  };
  std::vector<const vek::TimeLabel*> order;
  for (const vek::TimeLabel& label : labels) order.push_back(&label);
  std::sort(order.begin(), order.end(), [](const vek::TimeLabel* a, const vek::TimeLabel* b) {
    return a->rect.top != b->rect.top ? a->rect.top < b->rect.top : a->rect.left < b->rect.left;
  });
  std::vector<Row> rows;
  int next = 0;  // where the next character of the row goes
  for (const vek::TimeLabel* label : order) {
    if (rows.empty() || rows.back().top != label->rect.top) {
      rows.push_back(Row{label->rect.left, label->rect.top, {}, {}});
      next = label->rect.left;
    }
    Row& row = rows.back();
    const int gap = label->rect.left - next;
    if (gap < 0) return false;
    if (!row.advances.empty()) row.advances.back() += gap;
    int width = 0;
    for (char c : label->text) {
      const int advance = CharAdvance(dc, c);
      row.text += c;
      row.advances.push_back(advance);
      width += advance;
    }
    if (width != timeLabelSizes.Measure(dc, labelFont.get(), label->text).width) return false;
    next = label->rect.left + width;
  }
  for (const Row& row : rows)
    ExtTextOutA(dc, row.left, row.top, 0, nullptr, row.text.c_str(),
                static_cast<UINT>(row.text.size()), row.advances.data());
  return true;
}

int WaveNav::CharAdvance(HDC dc, char c) {
  const unsigned char i = static_cast<unsigned char>(c);
  if (labelAdvances.font != labelFont.get()) {
    labelAdvances.font = labelFont.get();
    std::fill(std::begin(labelAdvances.width), std::end(labelAdvances.width), -1);
  }
  if (labelAdvances.width[i] < 0) {
    INT width = 0;
    GetCharWidth32A(dc, i, i, &width);
    labelAdvances.width[i] = width;
  }
  return labelAdvances.width[i];
}

void WaveNav::DrawAmplitudeLabels(const vek::ViewState& view, double pixelsPerUnit,
                                  double started) {
  HDC dc = workImage.dc();
  tk::SelectScope font(dc, amplitudeLabelFont.get());
  const int axisX = view.plot.left - 15;
  const auto measure = [this, dc](const std::string& text) {
    return amplitudeLabelSizes.Measure(dc, amplitudeLabelFont.get(), text);
  };
  const vek::LabelSpan rows{clientRect.top, clientRect.bottom};
  amplitudeJustPlaced =
      vek::PlaceAmplitudeLabels(view, amplitudeScale, pixelsPerUnit, measure, rows);
  for (const vek::AmplitudeLabel& label : amplitudeJustPlaced) {
    if (!label.drawn) continue;
    DrawAmplitudeLabel(dc, label, axisX);
    amplitudeLabels.push_back(DrawnLabel{label.text, ToRECT(label.Area()), label.minusInfinity});
  }
  vek::Trace("\t\t\tWave [%d] DrawLabelY: %g\n", viewNumber, vek::MicrosecondsNow() - started);
}

void WaveNav::DrawAmplitudeLabel(HDC dc, const vek::AmplitudeLabel& label, int axisX) {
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

vek::TextSize WaveNav::MeasuredTexts::Measure(HDC dc, HFONT selected, const std::string& text) {
  if (font != selected) {
    sizes.clear();
    font = selected;
  }
  const auto known = sizes.find(text);
  if (known != sizes.end()) return known->second;
  // Labels are few and short, but a long session may show many: start over.
  if (sizes.size() >= 4096) sizes.clear();
  const vek::TextSize size = TextSizeIn(dc, text);
  sizes.emplace(text, size);
  return size;
}

void WaveNav::SetTimeBand(bool dragging, int leftX, int rightX) {
  timeBandDragging = dragging;
  timeBandLeftX = leftX;
  timeBandRightX = rightX;
}

void WaveNav::DrawCursor(const vek::ViewState& view, double pixelsPerFrame) {
  HDC dc = workImage.dc();
  cursorJustDrawnX = -1;
  int x = 0;
  if (!vek::CursorColumn(view, pixelsPerFrame, &x)) return;
  cursorJustDrawnX = x;
  const int top = clientRect.top;
  const int bottom = clientRect.bottom;
  int lineTop = viewNumber == 0 ? top + 8 : top;
  int lineBottom = bottom;
  if (timeAxis) lineBottom = collapsed ? (viewNumber == 0 ? 40 : 33) : bottom - 8;
  {
    tk::SelectScope pen(dc, cursorPen.get());
    Line(dc, x, lineTop, x, lineBottom);
  }
  tk::SelectScope pen(dc, trianglePen.get());
  tk::SelectScope brush(dc, triangleBrush.get());
  if (timeAxis) {
    int base = bottom - 2;
    int apex = viewNumber == 0 ? base - 7 : bottom - 9;
    if (collapsed) {
      base = viewNumber == 0 ? 47 : 39;
      apex = viewNumber == 0 ? 40 : 32;
    }
    POINT up[3] = {{x, apex}, {x - 4, base}, {x + 4, base}};
    Polygon(dc, up, 3);
  }
  if (viewNumber == 0) {
    POINT down[3] = {{x - 4, top + 1}, {x + 4, top + 1}, {x, top + 8}};
    Polygon(dc, down, 3);
  }
}

void WaveNav::DrawButtons(bool blit, bool switchClip, bool onlyButton2) {
  HDC dc = workImage.dc();
  if (!dc) return;
  drawnOverlay.valid = false;
  if (switchClip) SelectWholeClip();
  tk::SelectScope font(dc, symbolFont.get());
  const COLORREF previousText = SetTextColor(dc, RGB(0, 0, 0));
  if (!onlyButton2) {
    for (int id : {vek::kCollapseButton, vek::kCloseButton})
      if (buttons[id].visible) DrawOneButton(dc, id);
  }
  const HeaderButton& maximize = buttons[vek::kMaximizeButton];
  if (maximize.visible) DrawOneButton(dc, vek::kMaximizeButton);
  SetTextColor(dc, previousText);
  if (switchClip) SelectPlotClip();
  if (blit && hwnd_) {
    RECT area = onlyButton2 ? maximize.rect
                            : RECT{buttons[0].rect.left, buttons[0].rect.top,
                                   buttons[1].rect.right, buttons[1].rect.bottom};
    CopyToScreen(area);
  }
}

// One button as it stands, in the symbol font and black text selected.
void WaveNav::DrawOneButton(HDC dc, int id) {
  const HeaderButton& b = buttons[id];
  const bool pressed = (b.state & kButtonPressed) != 0;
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
    face = buttonFace;
    light = buttonLightEdge;
    dark = buttonDarkEdge;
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
