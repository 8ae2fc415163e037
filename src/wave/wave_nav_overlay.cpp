// WaveNav: the overlay a shifted pan keeps. Phase 1 over a moved image
// changes the plot, the spans redrawn under it, the rows of the time axis
// and the columns of the cursor, before and after the pan: that is the
// zone. Outside it the working image already holds what phase 1 would draw
// there again (the amplitude labels, the buttons, the frame), as long as
// nothing decides them differently and nothing else drew into the image
// since. Inside the zone the layer underneath is put back and phase 1 draws
// clipped to it, the static parts only where their ink can reach into it.
#include <algorithm>

#include "toolkit/handles.h"
#include "toolkit/paint.h"
#include "toolkit/trace.h"
#include "wave/wave_nav.h"

namespace {

RECT ToRECT(const vek::Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

RECT Grown(const RECT& r, const RECT& margins) {
  return RECT{r.left - margins.left, r.top - margins.top, r.right + margins.right,
              r.bottom + margins.bottom};
}

bool Meets(const RECT& box, const std::vector<RECT>& zone) {
  RECT common;
  for (const RECT& part : zone)
    if (IntersectRect(&common, &box, &part)) return true;
  return false;
}

}  // namespace

bool WaveNav::OverlayInputs::SameAs(const OverlayInputs& b) const {
  if (!layer.SameAs(b.layer) || amplitudeScale != b.amplitudeScale || timeAxis != b.timeAxis ||
      viewNumber != b.viewNumber || face != b.face || light != b.light || dark != b.dark)
    return false;
  for (int i = 0; i < 3; ++i) {
    const HeaderButton& x = buttons[i];
    const HeaderButton& y = b.buttons[i];
    if (x.state != y.state || x.visible != y.visible || !EqualRect(&x.rect, &y.rect)) return false;
  }
  return true;
}

WaveNav::OverlayInputs WaveNav::CurrentOverlayInputs(const vek::ViewState& view,
                                                     double pixelsPerUnit) const {
  OverlayInputs in;
  in.layer = CurrentLayerInputs(view, pixelsPerUnit);
  in.amplitudeScale = amplitudeScale;
  in.timeAxis = timeAxis;
  in.viewNumber = viewNumber;
  std::copy(std::begin(buttons), std::end(buttons), in.buttons);
  in.face = buttonFace;
  in.light = buttonLightEdge;
  in.dark = buttonDarkEdge;
  return in;
}

void WaveNav::RememberOverlay(const vek::ViewState& view, double pixelsPerUnit) {
  const bool kept = keptOverlay.active;
  keptOverlay.active = false;
  DrawnOverlay& o = drawnOverlay;
  o.inputs = CurrentOverlayInputs(view, pixelsPerUnit);
  o.timeAxisDrawn = timeAxisJustDrawn;
  o.timeAxisY = timeAxisJustDrawnY;
  o.timeLabels.swap(timeLabelsJustDrawn);
  o.cursorX = cursorJustDrawnX;
  // A kept overlay left the amplitude labels as they were, boxes and all.
  if (!kept) {
    o.amplitude.swap(amplitudeJustPlaced);
    o.boxesKnown = false;
    o.boxesTried = false;
  }
  // While playing, phase 1 also saves the image under the cursor: every
  // pan then draws it all.
  o.valid = !playing;
}

bool WaveNav::TimeRows(int axisY, const std::vector<vek::TimeLabel>& labels, RECT* rows) {
  // The axis line and its ticks, 5 pixels up or down.
  int top = axisY - 5;
  int bottom = axisY + 6;
  for (const vek::TimeLabel& label : labels) {
    RECT reach;
    if (!labelReach.OfText(workImage.dc(), labelFont.get(), false, label.text, &reach))
      return false;
    top = std::min<int>(top, label.rect.top - reach.top);
    bottom = std::max<int>(bottom, label.rect.bottom + reach.bottom);
  }
  *rows = RECT{clientRect.left, top, clientRect.right, bottom};
  return true;
}

RECT WaveNav::CursorColumns(int x) const {
  // The dotted line and the triangles, 4 pixels either side.
  return RECT{x - 5, clientRect.top, x + 6, clientRect.bottom};
}

bool WaveNav::FindStaticBoxes(const vek::ViewState& view) {
  DrawnOverlay& o = drawnOverlay;
  o.staticBoxes.clear();
  o.staticLabel.clear();
  HDC dc = workImage.dc();
  const int axisX = view.plot.left - 15;
  for (size_t i = 0; i < o.amplitude.size(); ++i) {
    const vek::AmplitudeLabel& label = o.amplitude[i];
    if (!label.drawn) continue;
    RECT reach;
    if (!amplitudeReach.OfText(dc, amplitudeLabelFont.get(), true, label.text, &reach))
      return false;
    RECT box = Grown(ToRECT(label.Area()), reach);
    if (label.minusInfinity) {
      const RECT tick = {axisX, label.rowY, axisX + 4, label.rowY + 1};
      UnionRect(&box, &box, &tick);
    }
    o.staticBoxes.push_back(box);
    o.staticLabel.push_back(static_cast<int>(i));
  }
  // The buttons, drawn once aside as DrawButtons draws them.
  for (int i = 0; i < 3; ++i) {
    const HeaderButton& b = buttons[i];
    if (!b.visible) continue;
    RECT box;
    const auto draw = [this, i](HDC aside) {
      tk::SelectScope font(aside, symbolFont.get());
      SetTextColor(aside, RGB(0, 0, 0));
      DrawOneButton(aside, i);
    };
    if (!vek::TouchedBox(dc, b.rect, draw, &box)) return false;
    UnionRect(&box, &box, &b.rect);
    o.staticBoxes.push_back(box);
    o.staticLabel.push_back(-1);
  }
  o.boxesKnown = true;
  return true;
}

bool WaveNav::PlanKeptOverlay(const vek::ViewState& view, double pixelsPerUnit,
                              double pixelsPerFrame) {
  KeptOverlay& k = keptOverlay;
  k.active = false;
  DrawnOverlay& o = drawnOverlay;
  if (!o.valid || playing || !workImage.dc()) return false;
  if (!o.inputs.SameAs(CurrentOverlayInputs(view, pixelsPerUnit))) return false;
  if (!o.boxesKnown) {
    // Measured once per drawing of the labels, also when it fails.
    if (o.boxesTried) return false;
    o.boxesTried = true;
    if (!FindStaticBoxes(view)) return false;
  }

  k.restored.clear();
  RECT rows;
  if (o.timeAxisDrawn) {
    if (!TimeRows(o.timeAxisY, o.timeLabels, &rows)) return false;
    AddToRestored(rows);
  }
  k.timeAxisPlaced = timeAxis != 0;
  k.timeLabels.clear();
  if (timeAxis) {
    HDC dc = workImage.dc();
    tk::SelectScope font(dc, labelFont.get());
    const auto measure = [this, dc](const std::string& text) {
      return timeLabelSizes.Measure(dc, labelFont.get(), text);
    };
    k.timeAxisY = TimeAxisY();
    k.timeLabels = vek::PlaceTimeLabels(view, pixelsPerFrame, timeScale, k.timeAxisY, measure);
    if (!TimeRows(k.timeAxisY, k.timeLabels, &rows)) return false;
    AddToRestored(rows);
  }
  if (o.cursorX >= 0) AddToRestored(CursorColumns(o.cursorX));
  int x = 0;
  if (vek::CursorColumn(view, pixelsPerFrame, &x)) AddToRestored(CursorColumns(x));
  k.zone = k.restored;
  k.zone.push_back(plotRect);
  k.active = true;
  return true;
}

// The rows before and after a pan mostly overlap, and so do the columns
// of a cursor moved by a few pixels: one rectangle covers both.
void WaveNav::AddToRestored(const RECT& part) {
  for (RECT& known : keptOverlay.restored) {
    const bool sameRows = known.top == part.top && known.bottom == part.bottom &&
                          known.left <= part.right && part.left <= known.right;
    const bool sameColumns = known.left == part.left && known.right == part.right &&
                             known.top <= part.bottom && part.top <= known.bottom;
    if (sameRows || sameColumns) {
      UnionRect(&known, &known, &part);
      return;
    }
  }
  keptOverlay.restored.push_back(part);
}

void WaveNav::AddSpansToZone() {
  KeptOverlay& k = keptOverlay;
  for (const vek::ColumnSpan& span : layerSpans) k.zone.push_back(SpanArea(span));
  const DrawnOverlay& o = drawnOverlay;
  k.labelRedrawn.assign(o.amplitude.size(), 0);
  k.buttonsRedrawn = false;
  for (size_t i = 0; i < o.staticBoxes.size(); ++i) {
    if (!Meets(o.staticBoxes[i], k.zone)) continue;
    if (o.staticLabel[i] < 0)
      k.buttonsRedrawn = true;
    else
      k.labelRedrawn[static_cast<size_t>(o.staticLabel[i])] = 1;
  }
}

void WaveNav::RestoreZoneFromLayer() {
  for (const RECT& part : keptOverlay.restored) {
    RECT area;
    if (!IntersectRect(&area, &part, &clientRect)) continue;
    BitBlt(workImage.dc(), area.left, area.top, area.right - area.left, area.bottom - area.top,
           curveLayer.dc(), area.left, area.top, SRCCOPY);
  }
}

void WaveNav::SelectZoneClip() { tk::ClipToUnion(workImage.dc(), keptOverlay.zone); }

void WaveNav::RedrawAmplitudeLabelsInZone(const vek::ViewState& view, double started) {
  HDC dc = workImage.dc();
  tk::SelectScope font(dc, amplitudeLabelFont.get());
  const int axisX = view.plot.left - 15;
  const std::vector<vek::AmplitudeLabel>& labels = drawnOverlay.amplitude;
  for (size_t i = 0; i < labels.size(); ++i)
    if (keptOverlay.labelRedrawn[i]) DrawAmplitudeLabel(dc, labels[i], axisX);
  vek::Trace("\t\t\tWave [%d] DrawLabelY: %g\n", viewNumber, vek::MicrosecondsNow() - started);
}
