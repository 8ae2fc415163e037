// FFTNav's fixed parts of the image: grid, 0 dB line and axes (pass 0,
// before the curves), ticks and labels (pass 1, after them), the legend,
// the "Scan view" mark, the band highlight and the empty view.
#include <algorithm>
#include <cstdio>

#include "spectrum/fft_nav.h"
#include "toolkit/fonts.h"
#include "toolkit/paint.h"
#include "toolkit/trace.h"

namespace {

constexpr COLORREF kFrameGrey = RGB(120, 120, 120);
constexpr COLORREF kScanViewRed = RGB(250, 30, 30);

using tk::FillSolid;

// Takes a corner and a size, where the tk version takes a RECT; the argument count picks between
// the two.
void FillSolid(HDC dc, int x, int y, int cx, int cy, COLORREF colour) {
  const RECT r{x, y, x + cx, y + cy};
  FillSolid(dc, r, colour);
}

// A one-pixel raised or sunken edge: top and left in one colour, bottom and
// right in the other.
void Draw3dRect(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  // The top and left strips stop one pixel short, so the top-right and bottom-left corners take
  // the bottomRight colour. In a 10 by 10 box at 0,0 the top strip covers x 0..8 and the right
  // strip column 9.
  const int cx = r.right - r.left;
  const int cy = r.bottom - r.top;
  FillSolid(dc, r.left, r.top, cx - 1, 1, topLeft);
  FillSolid(dc, r.left, r.top, 1, cy - 1, topLeft);
  FillSolid(dc, r.right - 1, r.top, 1, cy, bottomRight);
  FillSolid(dc, r.left, r.bottom - 1, cx, 1, bottomRight);
}

// LineTo leaves out the end pixel, so a tick from y to y + 3 is three pixels long. It also moves
// the DC's current position, which DrawAxes puts back.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

SIZE TextSize(HDC dc, const std::string& text) {
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

// Measures texts in the font selected into dc when measured.
vek::MeasureText MeasureIn(HDC dc) {
  // The function keeps only the DC handle and measures at each call, so the caller's font must
  // stay selected until the labels are placed.
  return [dc](const std::string& text) {
    const SIZE s = TextSize(dc, text);
    return vek::TextSize{s.cx, s.cy};
  };
}

HFONT PointFont(int tenthsOfPoint, const char* face) {
  return CreateFontA(tk::ViewFontHeight(tenthsOfPoint), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face);
}

}  // namespace

void FFTNav::CreateFonts() {
  labelFont.Reset(PointFont(70, "Arial"));
  // The two 900s are tenths of a degree: the text is turned by 90 degrees and runs upwards.
  verticalFont.Reset(CreateFontA(10, 0, 900, 900, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, "Arial"));
  LOGFONTA legend = {};
  legend.lfHeight = tk::ViewFontHeight(60);
  legend.lfWeight = FW_NORMAL;
  legend.lfCharSet = DEFAULT_CHARSET;
  legendFont.Reset(tk::CreateFontOfFaces(legend, {"Palatino", "Palatino Linotype"}, FF_ROMAN));
}

void FFTNav::SetImageTextColours() {
  if (curveLayer) {
    SetBkMode(curveLayer.dc(), TRANSPARENT);
    SetTextColor(curveLayer.dc(), RGB(255, 255, 255));
  }
  if (composed) {
    SetBkMode(composed.dc(), TRANSPARENT);
    // DrawLegend ends by setting this same colour again; change both together, or the labels of
    // pass 1 differ from other text.
    SetTextColor(composed.dc(), blackBackground ? RGB(255, 255, 255) : RGB(0, 0, 0));
  }
}

void FFTNav::DrawAxes(int pass, const vek::SpectrumScale& axes) {
  POINT kept = {0, 0};
  // This move serves only to read the old position, which is restored after the pass.
  MoveToEx(composed.dc(), 0, 0, &kept);
  if (pass == 0)
    DrawGridPass(axes);
  else
    DrawLabelPass(axes);
  MoveToEx(composed.dc(), kept.x, kept.y, nullptr);
}

void FFTNav::DrawGridPass(const vek::SpectrumScale& axes) {
  HDC dc = composed.dc();
  const vek::PlotArea& p = axes.plot;
  // Wipes the whole image, labels and curves included, so whoever runs this pass must lay the
  // curves on again and run pass 1 after it.
  FillSolid(dc, clientRect, background);
  Draw3dRect(dc, clientRect, kFrameGrey, kFrameGrey);
  // The x of every vertical grid line (also where the 0 dB line's ticks go).
  std::vector<int> gridX;
  if (!axes.log) {
    for (int g = 1; g <= 3; ++g) gridX.push_back(axes.X(vek::LinearGridFrequency(axes.fmin, axes.fmax, g)));
  } else if (axes.fmin > 0.0) {
    // Reached only for fmin > 0, since a log axis cannot start at 0. Ticks may land outside the
    // plot and are dropped here; with no ticks left, the 0 dB line has none either.
    for (const vek::LogTick& t : vek::LogTicks(axes.fmin, axes.fmax, true)) {
      const int x = vek::LogTickX(t, axes);
      if (x >= p.left && x <= p.right) gridX.push_back(x);
    }
  }
  {
    tk::SelectScope pen(dc, gridPen.get());
    for (int x : gridX) Line(dc, x, p.top, x, p.bottom);
    // Only the three inner levels get a grid line; the ends, j = 0 and 4, appear as ticks on the
    // dB axis below.
    for (int j = 1; j <= 3; ++j) {
      const int y = vek::LevelGridY(p, j);
      Line(dc, p.left, y, p.right, y);
    }
  }
  DrawLegend(false);
  // Equal ends, as ClearBandHighlight sets them, draw nothing. Both bands are filled before the
  // axes and labels, which therefore stay visible on top.
  if (bandStartX < bandEndX) FillSolid(dc, RECT{bandStartX, clientRect.bottom - 30, bandEndX, clientRect.bottom}, bandColour);
  if (bandStartY < bandEndY) FillSolid(dc, RECT{0, bandStartY, 35, bandEndY}, bandColour);
  if (showScanResult && !scanResult.empty() && !IsRectEmpty(&legendRect)) {
    tk::SelectScope font(dc, labelFont.get());
    const std::string text = "Scan view";
    const SIZE size = TextSize(dc, text);
    const COLORREF kept = SetTextColor(dc, kScanViewRed);
    // Right-aligned to end 5 pixels before the legend: with the legend at x = 500 and a text 40
    // wide, it starts at 455.
    TextOutA(dc, legendRect.left - size.cx - 5, legendRect.top, text.c_str(), static_cast<int>(text.size()));
    SetTextColor(dc, kept);
  }
  tk::SelectScope pen(dc, axisPen.get());
  // y grows downwards, so a y0 above the plot's top means the range ends below 0 dB, and the line
  // is left out.
  const int y0 = axes.Y(0.0);
  if (y0 >= p.top) {
    Line(dc, p.left, y0, p.right, y0);
    std::vector<int> tickX;
    if (!axes.log) {
      for (int g = 0; g <= 4; ++g) tickX.push_back(axes.X(vek::LinearGridFrequency(axes.fmin, axes.fmax, g)));
    } else {
      tickX = gridX;
    }
    for (int x : tickX) Line(dc, x, y0, x, y0 + 3);
  }
  const int xa = p.left - 15;
  Line(dc, xa, p.top, xa, p.bottom);
  for (int j = 0; j <= 4; ++j) {
    const int y = vek::LevelGridY(p, j);
    Line(dc, xa, y, xa + 3, y);
  }
}

void FFTNav::DrawLabelPass(const vek::SpectrumScale& axes) {
  HDC dc = composed.dc();
  // The list describes the latest pass 1 only; DrawLabel and DrawDbLabels fill it again.
  drawnLabels.clear();
  const int ya = clientRect.bottom - 15;
  tk::SelectScope pen(dc, axisPen.get());
  tk::SelectScope font(dc, labelFont.get());
  Line(dc, axes.plot.left, ya, axes.plot.right, ya);
  DrawFrequencyLabels(axes, ya);
  DrawDbLabels(axes);
}

void FFTNav::DrawLabel(const std::string& text, const RECT& rect) {
  RECT r = rect;
  DrawTextA(composed.dc(), text.c_str(), static_cast<int>(text.size()), &r,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  drawnLabels.push_back(DrawnLabel{text, rect, false});
}

void FFTNav::DrawFrequencyLabels(const vek::SpectrumScale& axes, int ya) {
  HDC dc = composed.dc();
  if (!axes.log) {
    for (int g = 0; g <= 4; ++g) {
      const double f = vek::LinearGridFrequency(axes.fmin, axes.fmax, g);
      const int x = axes.X(f);
      // Even ticks point up with their label below the axis, odd ones point down with the label
      // above it, so neighbouring labels sit in different rows and cannot collide.
      Line(dc, x, ya, x, g % 2 == 0 ? ya - 5 : ya + 5);
      const std::string text = vek::FrequencyLabelText(f, 2);
      const SIZE s = TextSize(dc, text);
      RECT r;
      if (g == 0) {
        // The first label starts at its tick and the last one ends at its tick, so neither runs
        // outwards past the ends of the axis.
        r = RECT{x + 1, ya + 1, x + 1 + s.cx, ya + 1 + s.cy};
      } else if (g == 4) {
        r = RECT{x - s.cx, ya + 1, x, ya + 1 + s.cy};
      } else if (g == 2) {
        r = RECT{static_cast<int>(x - s.cx / 2.0), ya + 1, static_cast<int>(x + s.cx / 2.0), ya + 1 + s.cy};
      } else {
        r = RECT{static_cast<int>(x - s.cx / 2.0), ya - 1 - s.cy, static_cast<int>(x + s.cx / 2.0), ya - 1};
      }
      DrawLabel(text, r);
    }
    return;
  }
  const vek::LabelSpan columns{clientRect.left, clientRect.right};
  for (const vek::FrequencyLabel& label : vek::PlaceLogFrequencyLabels(axes, ya, columns, MeasureIn(dc))) {
    // Each label returned gets its tick, even when its text is not drawn.
    Line(dc, label.x, ya, label.x, label.tick.k % 2 == 1 ? ya + 5 : ya - 5);
    if (label.drawn) DrawLabel(label.text, RECT{label.box.left, label.box.top, label.box.right, label.box.bottom});
  }
}

void FFTNav::DrawDbLabels(const vek::SpectrumScale& axes) {
  HDC dc = composed.dc();
  // Must be selected before MeasureIn is used below. Windows measures text as if it were
  // horizontal, so the width is the length along the upward run.
  tk::SelectScope font(dc, verticalFont.get());
  const vek::LabelSpan rows{clientRect.top, clientRect.bottom};
  for (const vek::DbLabel& label : vek::PlaceDbLabels(axes, rows, MeasureIn(dc))) {
    if (!label.drawn) continue;
    TextOutA(dc, label.start.x, label.start.y, label.text.c_str(), static_cast<int>(label.text.size()));
    const vek::LabelBox a = label.Area();
    drawnLabels.push_back(DrawnLabel{label.text, RECT{a.left, a.top, a.right, a.bottom}, true});
  }
}

void FFTNav::DrawLegend(bool show) {
  HDC dc = composed.dc();
  tk::SelectScope font(dc, legendFont.get());
  SetTextColor(dc, RGB(0, 0, 0));
  for (const LegendEntry& entry : legend) {
    FillSolid(dc, entry.box, entry.curve);
    char text[16];
    std::snprintf(text, sizeof text, "%d", entry.index);
    RECT r = entry.box;
    if (entry.hidden) {
      // Swapping light and dark makes the box of a hidden channel look pressed in. The number
      // shifts with it: in a box 20 wide its centre moves from 9.5 to 11, and it sits one pixel
      // lower.
      Draw3dRect(dc, entry.box, entry.dark, entry.light);
      r = RECT{r.left + 2, r.top + 2, r.right, r.bottom};
    } else {
      Draw3dRect(dc, entry.box, entry.light, entry.dark);
      r = RECT{r.left + 1, r.top + 1, r.right - 2, r.bottom};
    }
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
  // Copies just the legend to the window, for a change that needs no full redraw. DrawGridPass
  // passes false, as its image is still unfinished.
  if (show && !IsRectEmpty(&legendRect)) {
    tk::ClientDC screen(hwnd_);
    BitBlt(screen.get(), legendRect.left, legendRect.top, legendRect.right - legendRect.left,
           legendRect.bottom - legendRect.top, dc, legendRect.left, legendRect.top, SRCCOPY);
  }
  SetTextColor(dc, blackBackground ? RGB(255, 255, 255) : RGB(0, 0, 0));
}

// The axes of a view without channels, as if it showed 0 .. 22050 Hz at
// -150 .. 6 dB; the view's own state is left as it was.
void FFTNav::DrawEmptyView() {
  // ScaleOfSettings reads the members, so they are swapped for the drawing and put back
  // afterwards.
  const vek::SpectrumSettings kept = settings;
  const int keptFftSize = scanSettings.fftSize;
  const int keptLog = logScale;
  logScale = 0;
  scanSettings.fftSize = 64;
  settings.frequencyBottom = 0.0;
  settings.frequencyTop = 22050.0;
  settings.levelBottom = -150.0;
  settings.levelTop = 6.0;
  // Not restored below: RefreshAxesOnly takes this scale while the view is inactive.
  scale = ScaleOfSettings();
  DrawAxes(0, scale);
  DrawAxes(1, scale);
  settings = kept;
  scanSettings.fftSize = keptFftSize;
  logScale = keptLog;
}

void FFTNav::RefreshAxesOnly() {
  // Reuses the curve layer of the last Redraw without reading or transforming samples, so axes and
  // curves agree only while the ranges are those of that redraw.
  const vek::SpectrumScale axes = active ? ScaleOfSettings() : scale;
  DrawAxes(0, axes);
  CopyCurvesOntoImage();
  DrawAxes(1, axes);
  CopyToScreen();
}

void FFTNav::SetBandHighlight(int startX, int endX, int startY, int endY) {
  // The ends are client pixels and stay in force for later redraws too, until they are set again.
  bandStartX = startX;
  bandEndX = endX;
  bandStartY = startY;
  bandEndY = endY;
  if (active)
    RefreshAxesOnly();
  else
    InvalidateRect(hwnd_, nullptr, FALSE);
}
