// WaveNav: the redraw core as the view runs it. The view moves its own
// state (the pan on the fractional view, its case), then hands the state
// to its WaveRenderer, which reads the files and draws; the arithmetic of
// both is portable (wave_geometry, pan_splice, curve_build).
#include <algorithm>

#include "toolkit/paint.h"
#include "toolkit/trace.h"
#include "wave/curve_build.h"
#include "wave/pan_splice.h"
#include "wave/wave_nav.h"

namespace {

// Posted to the view itself: the unmanaged-case box opens from the message
// loop, never inside MoveX, so that the drags, timers and linked pans its
// modal loop lets through find the view's drawing complete.
constexpr UINT kShowUnmanagedBoxMessage = WM_APP + 0x200;

}  // namespace

vek::ViewState WaveNav::CurrentView() const {
  const vek::Rect plot = {plotRect.left, plotRect.top, plotRect.right, plotRect.bottom};
  vek::ViewState view = vek::ViewStateOf(source, plot);
  view.framesPerPeakEntry = framesPerPeakEntry;
  return view;
}

WaveScene WaveNav::Scene() const {
  WaveScene scene;
  scene.viewNumber = viewNumber;
  scene.timeAxis = timeAxis != 0;
  scene.amplitudeAxis = amplitudeAxis != 0;
  scene.collapsed = collapsed != 0;
  scene.black = blackBackground != 0;
  scene.playing = playing != 0;
  scene.background = backgroundColour;
  scene.timeScale = timeScale;
  scene.amplitudeScale = amplitudeScale;
  scene.timeLabelArea = TimeAxisLabelArea();
  scene.bands = bands;
  scene.buttons = buttons;
  scene.buttonColours = buttonColours;
  return scene;
}

// ---- MoveX -----------------------------------------------------------------------------

int WaveNav::MoveX(int panPixels, bool force, bool blit) {
  const double started = vek::MicrosecondsNow();
  auto elapsed = [started] { return vek::MicrosecondsNow() - started; };
  renderer.ClearContinuation();
  if (loaded) {
    if (panPixels == 0 && !dirty && !force) return 0;
    dirty = 0;
    const int plotWidth = std::max(0, tk::Width(plotRect));
    if (bufferWidth != plotWidth) {
      renderer.SizeBuffers(plotWidth);
      bufferWidth = plotWidth;
    }

    // The pan, on the fractional view.
    const int64_t s0 = source.viewStart;
    const int64_t e0 = source.viewEnd;
    bool clamped = false;
    if (panPixels != 0) {
      vek::PanView pan{source.viewStartExact, source.viewEndExact, source.viewStart,
                       source.viewEnd};
      clamped =
          vek::ApplyPan(pan, panPixels, PixelsPerFrame(), source.totalLength, scrolling != 0);
      source.viewStartExact = pan.startExact;
      source.viewEndExact = pan.endExact;
      source.viewStart = pan.start;
      source.viewEnd = pan.end;
    }
    const vek::ViewState view = CurrentView();

    // The incremental pan: its case; the renderer splices the columns
    // drawn before when it can.
    vek::PanCase panCase;
    const bool incremental = scrolling && vek::ViewPixelsPerFrame(view) <= 0.5 && !clamped;
    if (incremental)
      panCase = vek::ClassifyPan(s0, e0, source.viewStart, source.viewEnd, vek::LastFrame(source),
                                 verticalPixelShift != 0);
    stats.panCase = incremental ? panCase.id : -1;
    vek::Trace("\tWave [%d] IDCase: %d TimeNewX+SettingFile: %g\n", viewNumber, stats.panCase,
               elapsed());
    WaveRenderer::CurveRequest request;
    request.incremental = incremental;
    request.shift = -panPixels;
    request.drawn = panCase.drawn;
    request.started = started;
    const WaveRenderer::CurveOutcome outcome =
        renderer.DrawCurve(Scene(), view, vek::CurveSourceOf(source), request);
    stats.unitsRead = outcome.unitsRead;
    stats.spliced = outcome.spliced;
    stats.shiftedImage = outcome.shiftedImage;
    if (blit) CopyWholeImageToScreen();
    vek::Trace("\tWaveNav[%d] Disegno della Curva [punti:%d]: %g\n", viewNumber,
               2 * outcome.columns, elapsed());
    renderer.CheckPolygon(view);
    if (panCase.unmanaged) RequestUnmanagedBox();
  }
  vek::Trace("\tWave [%d] MoveX Time : %g\n", viewNumber, elapsed());
  return 1;
}

// ---- Repaints ---------------------------------------------------------------------------

void WaveNav::QuickRepaint(bool blit) {
  // Without a source the view's picture is the empty axes of its paint.
  if (!loaded) return;
  renderer.Repaint(Scene(), CurrentView());
  if (blit) CopyWholeImageToScreen();
}

void WaveNav::DrawButtons(bool blit, bool switchClip, bool onlyButton2) {
  if (!renderer.WorkDC()) return;
  if (switchClip) renderer.SelectWholeClip();
  renderer.DrawButtons(Scene(), onlyButton2);
  if (switchClip) renderer.SelectPlotClip();
  if (blit && hwnd_) {
    const RECT area = onlyButton2 ? buttons[vek::kMaximizeButton].rect
                                  : RECT{buttons[0].rect.left, buttons[0].rect.top,
                                         buttons[1].rect.right, buttons[1].rect.bottom};
    CopyToScreen(area);
  }
}

// ---- The unmanaged-case box ----------------------------------------------------------------

void WaveNav::BeginDrag() { boxShownThisDrag = 0; }

void WaveNav::RequestUnmanagedBox() {
  // Never for a pan repeated from another view, at most once per drag, and
  // never a second box while one is open.
  if (linkedPan || boxShownThisDrag || boxPending || !hwnd_) return;
  boxShownThisDrag = 1;
  boxPending = 1;
  PostMessageA(hwnd_, kShowUnmanagedBoxMessage, 0, 0);
}

void WaveNav::ShowUnmanagedBox() {
  ++stats.unmanagedBoxesShown;
  MessageBoxA(hwnd_, "Beta Version: Unmanaged Case", nullptr, MB_OK);
  boxPending = 0;
}

LRESULT WaveNav::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (msg == kShowUnmanagedBoxMessage) {
    ShowUnmanagedBox();
    return 0;
  }
  return Window::HandleMessage(msg, w, l);
}
