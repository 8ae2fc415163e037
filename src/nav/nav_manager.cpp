/*
 * Drives the plug-in's display as one unit: a stack of wave views, a spectrum view and an
 * overview. A change is offered to all wave views with their own refresh switched off, the answers
 * are combined, and then the stack is refreshed once and the overview or spectrum follows. Because
 * the views are kept in step, the first view's record answers for all of them when cursor,
 * selection and ranges are read. The views exist before any file does, so most operations are
 * gated by the loaded flag. While streaming, the play position flows back from the playback object
 * into the records on each timer tick. Windows of channels closed one by one are hidden first and
 * deleted later through a posted message.
 */
#include "nav/nav_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "nav/host_protocol.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "source/dlg_load.h"
#include "source/peak_cache.h"
#include "spectrum/fft_nav.h"
#include "toolkit/module.h"
#include "tracker/tracker_nav.h"
#include "wave/output_convert.h"
#include "wave/wave_nav.h"

namespace {

constexpr int kSpectrumCreationValue = 123;
// Gap in pixels between the bottom of the spectrum and the wave stack. The hit test and the layout
// both use it, so the place where the splitter can be grabbed moves with the gap.
constexpr int kSplitterHeight = 5;
// Upper bound for clearing queued timer messages when streaming stops, so that the loop ends even
// if new ones keep turning up.
constexpr int kMaxTimerRemovals = 500;

vek::Rect ToRect(const RECT& r) { return vek::Rect{r.left, r.top, r.right, r.bottom}; }
RECT ToRECT(const vek::Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }
// Compares extents only: a rectangle that merely moved counts as the same size.
bool SameSize(const RECT& a, const RECT& b) {
  return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

RECT UnionOf(const RECT& a, const RECT& b) {
  RECT u;
  UnionRect(&u, &a, &b);
  return u;
}

// The low byte of the collapse argument of the overview's cursor becomes 1
// when the selection is empty.
int OverviewCollapse(int collapse, int cursor, int selectionEnd) {
  // The higher bits survive: with cursor and end both at 500, 0 becomes 1 and 0x100 becomes 0x101.
  // With a selection from 500 to 900 the argument passes through unchanged.
  return cursor == selectionEnd ? ((collapse & ~0xFF) | 1) : collapse;
}

}  // namespace

NavManager::NavManager(HWND window, HostProtocol* hostSide, const RECT& wave,
                       const RECT& spectrumRect)
    : dialogWindow(window), host(hostSide), waveArea(wave),
      spectrumArea(spectrumRect) {
  // The first view is made here, before any file is open, and AddView creates the spectrum and the
  // overview along with it. The window and both areas must therefore already be set by the
  // initialiser list.
  tk::ModuleStateScope moduleState;
  AddView(1, true, true);
}

NavManager::~NavManager() { Teardown(); }

HWND NavManager::DialogWindow() const { return dialogWindow; }

void NavManager::SendToDialog(UINT message, WPARAM w, LPARAM l) const {
  // Sent, not posted: the dialog has handled the message when this returns and may have called
  // back into this object meanwhile. Callers must be in a consistent state before they send.
  if (HWND hwnd = DialogWindow()) SendMessageA(hwnd, message, w, l);
}

void NavManager::Warn(const FileRefusal& refusal, const char* path) const {
  // The box runs a modal loop in which the host may ask for the plug-in's
  // destruction: it waits until the box is answered and the caller is out.
  ModalWork work(host);
  MessageBoxA(DialogWindow(), RefusalText(refusal, path).c_str(), kWarningCaption,
              MB_ICONINFORMATION | MB_OK);
}

LoadResult NavManager::Refuse(const FileRefusal& refusal, const char* path) const {
  Warn(refusal, path);
  return LoadResult::kRefused;
}

// Has no early exit: a view that reports a change must not keep the later ones from getting it, or
// the stack would fall out of step. The result is true when at least one view changed.
template <typename Op>
bool NavManager::ForEachView(Op op) {
  bool changed = false;
  for (const auto& v : views)
    if (op(v.get())) changed = true;
  return changed;
}

// ---- Queries ------------------------------------------------------------------

int NavManager::ViewCount() const { return static_cast<int>(views.size()); }

// Looks the view up by its number, not by its index, and gives null when none has it.
// RemoveChannel renumbers the views that stay.
WaveNav* NavManager::ViewNumber(int number) const {
  for (const auto& v : views)
    if (v->GetViewNumber() == number) return v.get();
  return nullptr;
}

// Reports 0 while nothing is loaded even though views exist; ViewCount is the one that counts
// windows.
int NavManager::GetChannelCount() const { return loaded ? ViewCount() : 0; }

// Null unless a file is loaded and there is a view. The queries below turn that null into 0, so a
// caller can't tell "nothing open" from a real 0 by them alone.
const vek::SourceFile* NavManager::FirstRecord() const {
  return loaded && FirstView() ? &FirstView()->Record() : nullptr;
}

int NavManager::GetCursorFrame() const { return FirstRecord() ? FirstRecord()->cursor : 0; }
int NavManager::GetSelectionEnd() const { return FirstRecord() ? FirstRecord()->selectionEnd : 0; }
int NavManager::GetViewStart() const { return FirstRecord() ? FirstRecord()->viewStart : 0; }
int NavManager::GetViewEnd() const { return FirstRecord() ? FirstRecord()->viewEnd : 0; }
double NavManager::GetViewStartExact() const {
  return FirstRecord() ? FirstRecord()->viewStartExact : 0.0;
}
double NavManager::GetViewEndExact() const {
  return FirstRecord() ? FirstRecord()->viewEndExact : 0.0;
}
double NavManager::GetAmplitudeTop() const {
  return FirstRecord() ? FirstRecord()->amplitudeTop : 0.0;
}
double NavManager::GetAmplitudeBottom() const {
  return FirstRecord() ? FirstRecord()->amplitudeBottom : 0.0;
}
int NavManager::GetSampleRate() const { return FirstRecord() ? FirstRecord()->sampleRate : 0; }

double NavManager::GetFrequencyMin() const {
  if (!loaded || !spectrum) return 0.0;
  return spectrum->GetFrequencyMin();
}

double NavManager::GetFrequencyMax() const {
  if (!loaded || !spectrum) return 0.0;
  return spectrum->GetFrequencyMax();  // 22050.0 while it holds no record
}

int NavManager::GetLogScale() const { return spectrum ? spectrum->GetLogScale() : 0; }

// Also true for an empty stack.
bool NavManager::AllCollapsed() const {
  for (const auto& v : views)
    if (!v->IsCollapsed()) return false;
  return true;
}

// All comparisons are strict, so the edges themselves don't count. With the spectrum's bottom at
// 150 the hit rows are 151 to 154.
bool NavManager::IsOnSplitter(int x, int y) const {
  return loaded && spectrumArea.left < x && x < spectrumArea.right && spectrumArea.bottom < y &&
         y < spectrumArea.bottom + kSplitterHeight;
}

bool NavManager::GetChannelFile(int number, char* text, int size, int* channelIndex,
                                int* channelCount) const {
  WaveNav* view = ViewNumber(number);
  const vek::SourceFile* record = view ? view->GetSource() : nullptr;
  if (!record || !text || size <= 0) return false;
  // The buffer is cleared and at most size - 1 characters are copied, so the text always ends in a
  // null. A longer path is cut: with size 4, "abcdef" arrives as "abc". The two index outputs are
  // optional.
  std::memset(text, 0, size);
  std::strncpy(text, record->audioPath, size - 1);
  if (channelIndex) *channelIndex = record->channelIndex;
  if (channelCount) *channelCount = record->channelCount;
  return true;
}

int NavManager::StackHeight() const {
  int height = 0;
  for (const auto& v : views) {
    RECT c;
    GetClientRect(v->hwnd(), &c);
    // One pixel is added per view on top of its client height: two views of 100 pixels give 202.
    height += (c.bottom - c.top) + 1;
  }
  return height;
}

// ---- Refresh and overview --------------------------------------------------------

void NavManager::RefreshAll(bool recompute) {
  for (const auto& v : views) v->Refresh(recompute);
}

// Takes the ranges from the first view, so it has to run after the views have been changed.
void NavManager::OverviewSync(bool repaint) {
  if (!overview || !FirstView()) return;
  const vek::SourceFile& r = FirstView()->Record();
  overview->SetView(r.viewStart, r.viewEnd, r.amplitudeBottom, r.amplitudeTop, repaint);
}

// ---- View operations -----------------------------------------------------------

int NavManager::SetViewStart(int frame, bool refresh) {
  if (!loaded) return 0;
  // The view is told not to refresh itself; one RefreshAll follows for the stack. With refresh
  // false the caller has to repaint the wave views, but the overview is still updated with its own
  // flag set.
  const bool changed = ForEachView([&](WaveNav* v) { return v->SetViewStart(frame, false); });
  if (!changed) return 0;
  if (refresh) RefreshAll(false);
  if (overview) overview->SetViewStart(frame, true);
  return 1;
}

int NavManager::SetViewEnd(int frame, bool refresh) {
  if (!loaded) return 0;
  const bool changed = ForEachView([&](WaveNav* v) { return v->SetViewEnd(frame, false); });
  if (!changed) return 0;
  if (refresh) RefreshAll(false);
  if (overview) overview->SetViewEnd(frame, true);
  return 1;
}

// A change that every view makes for itself: the views refresh and the
// overview follows when at least one of them changed.
template <typename Change>
int NavManager::ChangeEveryView(bool refresh, Change change) {
  if (!loaded) return 0;
  // When no view changed, nothing is redrawn and the caller gets 0.
  if (!ForEachView(change)) return 0;
  if (refresh) RefreshAll(false);
  OverviewSync(refresh);
  return 1;
}

int NavManager::ZoomToFrames(int first, int last, bool refresh) {
  return ChangeEveryView(refresh, [&](WaveNav* v) { return v->SetViewRange(first, last, false); });
}
int NavManager::ZoomToAmplitudes(double lower, double upper, bool refresh) {
  return ChangeEveryView(refresh, [&](WaveNav* v) {
    return v->SetAmplitudeRange(lower, upper, false, vek::AmplitudeRule::kTolerant);
  });
}
int NavManager::ZoomInX(bool refresh) {
  return ChangeEveryView(refresh, [](WaveNav* v) { return v->ZoomInX(false); });
}
int NavManager::ZoomOutX(bool refresh) {
  return ChangeEveryView(refresh, [](WaveNav* v) { return v->ZoomOutX(false); });
}
int NavManager::ZoomFullX(bool refresh) {
  return ChangeEveryView(refresh, [](WaveNav* v) { return v->ZoomFullX(false); });
}
int NavManager::ZoomInY(bool refresh) {
  return ChangeEveryView(refresh, [](WaveNav* v) { return v->ZoomInY(false); });
}
int NavManager::ZoomOutY(bool refresh) {
  return ChangeEveryView(refresh, [](WaveNav* v) { return v->ZoomOutY(false); });
}
int NavManager::ShowAmplitudeBand(double lower, double upper, bool refresh) {
  if (!loaded) return 0;
  // The band changes no range: every view shows it, and there is no
  // change to report.
  for (const auto& v : views) v->SetYBand(lower, upper, false);
  if (refresh) RefreshAll(false);
  OverviewSync(refresh);
  return 1;
}
int NavManager::SetView(int start, int end, double bottom, double top, bool refresh) {
  return ChangeEveryView(refresh,
                         [&](WaveNav* v) { return v->SetView(start, end, bottom, top, false); });
}

int NavManager::ZoomFullY(bool refresh) {
  if (!loaded || !FirstView()) return 0;
  // Finds the range that covers all channels, so that they keep one common amplitude scale. Drawn
  // extremes of -0.3 to 0.5 and -0.8 to 0.2 give -0.8 to 0.5 for both views.
  double low = FirstView()->GetDrawnMinimum();
  double high = FirstView()->GetDrawnMaximum();
  for (const auto& v : views) {
    low = std::min(low, v->GetDrawnMinimum());
    high = std::max(high, v->GetDrawnMaximum());
  }
  return ChangeEveryView(refresh, [&](WaveNav* v) {
    return v->SetAmplitudeRange(low, high, false, vek::AmplitudeRule::kStrict);
  });
}

// The sending view is left out of the pan but included in the refresh. The overview comes last
// because it reads the first view's range, which may only now have moved.
void NavManager::PanOthers(int sender, int pixelShift, double amplitudeShift) {
  for (const auto& v : views)
    if (v->GetViewNumber() != sender) v->Pan(pixelShift, amplitudeShift, true);
  RefreshAll(false);
  OverviewSync(true);
}

void NavManager::SetTimeScale(int scale) {
  ForEachView([&](WaveNav* v) { return v->SetTimeScale(scale, false); });
  RefreshAll(false);
}

void NavManager::SetAmplitudeScale(int scale) {
  ForEachView([&](WaveNav* v) { return v->SetAmplitudeScale(scale, false); });
  RefreshAll(false);
}

void NavManager::SetRealTimeScroll(bool on) {
  realTimeScroll = on ? 1 : 0;
  for (const auto& v : views) v->SetRealTimeScroll(on);
}

void NavManager::SetLivePaint(bool on) {
  for (const auto& v : views) v->SetRefreshWhilePlaying(on);
  if (spectrum) spectrum->SetLivePaint(on ? 1 : 0);
}

void NavManager::SetBackground(bool black) {
  // The colours are looked up for the background about to be set, not the one the view has now,
  // which is why ApplyButtonColours can't be used here. Without a spectrum the buttons keep their
  // colours, but the background still changes.
  for (const auto& v : views) {
    if (!spectrum) continue;
    const int n = v->GetViewNumber();
    v->SetButtonColours(spectrum->ChannelColour(n, 0, black), spectrum->ChannelColour(n, 1, black),
                        spectrum->ChannelColour(n, 2, black));
  }
  for (const auto& v : views)
    v->SetBackground(black ? RGB(0, 0, 0) : RGB(255, 255, 255), black);
}

// ---- Cursor and selection ---------------------------------------------------------

int NavManager::SetCursorPosition(int frame, bool collapse) {
  const bool changed =
      ForEachView([&](WaveNav* v) { return v->SetCursorPosition(frame, false, collapse); });
  // Also when the views were already there: the play position has moved on
  // since the last tick put them there.
  PlayFromCursor();
  RefreshAll(false);
  if (!changed) return 0;
  // The spectrum and the overview get the position read back from the first view instead of the
  // requested frame, so they show what the views actually hold.
  const int cursor = GetCursorFrame();
  if (spectrum) spectrum->SetPosition(cursor, collapse);
  if (overview)
    overview->SetCursorPosition(cursor, OverviewCollapse(collapse ? 1 : 0, cursor, GetSelectionEnd()));
  return 1;
}

int NavManager::SetSelectionEnd(int frame) {
  // Has to be read before the views change; afterwards there would be nothing to compare with to
  // see whether the new end moved the cursor.
  const int cursorBefore = GetCursorFrame();
  const bool changed = ForEachView([&](WaveNav* v) { return v->SetSelectionEnd(frame, false); });
  // An end put before the cursor becomes the new cursor.
  if (changed && GetCursorFrame() != cursorBefore) PlayFromCursor();
  RefreshAll(false);
  if (!changed) return 0;
  // Equal cursor and end mean an empty selection; both are read again here because the call may
  // have changed either of them.
  if (spectrum && GetCursorFrame() == GetSelectionEnd()) spectrum->ShowScanResult(false, true);
  if (overview) overview->SetSelectionEnd(GetSelectionEnd(), true);
  return 1;
}

int NavManager::SetSelection(int start, int end) {
  const bool changed = ForEachView([&](WaveNav* v) { return v->SetSelection(start, end, false); });
  // Playing goes on from the selection's start, also from one the views
  // held already.
  if (changed || (GetCursorFrame() == start && GetSelectionEnd() == end)) PlayFromCursor();
  RefreshAll(false);
  // A repeated request for the selection already held ends here with 0, although it has sent
  // playback back to the start.
  if (!changed) return 0;
  const int cursor = GetCursorFrame();
  if (spectrum) {
    spectrum->SetPosition(cursor, false);
    if (cursor == GetSelectionEnd()) spectrum->ShowScanResult(false, true);
  }
  if (overview) {
    // The cursor goes first with collapse set, and the end is then given explicitly. In the
    // opposite order the collapse would act on the end just set.
    overview->SetCursorPosition(cursor, 1);
    overview->SetSelectionEnd(GetSelectionEnd(), true);
  }
  return 1;
}

// ---- Spectrum settings -----------------------------------------------------------

// A setting of the spectrum view; with the automatic scan on, a changed
// setting scans the selection again.
template <typename Change>
int NavManager::ChangeSpectrumSetting(Change change) {
  // Refused while a scan runs: the scan has its own message loop, through which a click on a
  // setting can arrive here in the middle of it.
  if (!loaded || !spectrum || scanning) return 0;
  const int changed = change(*spectrum);
  const int cursor = GetCursorFrame();
  // A new scan needs a selection that isn't empty and no streaming. The return value still tells
  // whether the setting changed, whatever became of the scan.
  if (changed && autoScan && !IsStreaming() && cursor >= 0 && cursor != GetSelectionEnd())
    RequestScan(cursor, GetSelectionEnd(), true);
  return changed;
}

int NavManager::SetWindowType(int type) {
  return ChangeSpectrumSetting([&](FFTNav& s) { return s.SetWindowType(vek::WindowTypeOf(type)); });
}
int NavManager::SetFftSize(int size) {
  return ChangeSpectrumSetting([&](FFTNav& s) { return s.SetFftSize(size); });
}
int NavManager::SetOverlap(double overlap) {
  return ChangeSpectrumSetting([&](FFTNav& s) { return s.SetOverlap(overlap); });
}

// Goes straight to the spectrum instead of through ChangeSpectrumSetting: switching the scale
// starts no new scan and isn't held back by a running one.
int NavManager::SetLogScale(int on) {
  if (!loaded || !spectrum) return 0;
  return spectrum->SetLogScale(on);
}

// Returns 1 whenever the value was handed on, not when it made a difference. SetFreqRange, by
// contrast, passes on the spectrum's own answer.
int NavManager::SetFreqMin(double frequency, bool show) {
  if (!loaded || !spectrum) return 0;
  spectrum->SetFreqMin(frequency, show);
  return 1;
}

int NavManager::SetFreqMax(double frequency, bool show) {
  if (!loaded || !spectrum) return 0;
  spectrum->SetFreqMax(frequency, show);
  return 1;
}

int NavManager::SetFreqRange(double low, double high) {
  if (!loaded || !spectrum) return 0;
  return spectrum->SetFreqRange(low, high);
}

int NavManager::FreqZoomFull() { return loaded && spectrum ? spectrum->ZoomFullX() : 0; }
int NavManager::FreqZoomIn() { return loaded && spectrum ? spectrum->ZoomInX() : 0; }
int NavManager::FreqZoomOut() { return loaded && spectrum ? spectrum->ZoomOutX() : 0; }

int NavManager::RequestScan(int first, int last, bool forced) {
  // A 0 from here means that no scan was started. The modal check keeps one from being started
  // inside the message loop of another.
  if (!loaded || IsStreaming() || !spectrum || InModalWork()) return 0;
  if (host && host->IsBeingDestroyed()) return 0;
  // Held until the function returns, so a destruction the host asks for during the scan waits.
  // Otherwise this object could be gone by the time the flag is cleared after StartScan.
  ModalWork work(host);
  scanning = true;
  const int scanned = spectrum->StartScan(first, last, forced);
  scanning = false;
  return scanned;
}

int NavManager::CheckAutoScan() {
  const int cursor = GetCursorFrame();
  if (!loaded || !autoScan || IsStreaming() || cursor < 0 || cursor == GetSelectionEnd()) return 0;
  // Unlike a changed setting, this check asks for the scan without forcing it.
  return RequestScan(cursor, GetSelectionEnd(), false);
}

// ---- Streaming --------------------------------------------------------------------

void NavManager::SetStreaming(bool on, int framesPerCycle) {
  // A call that asks for the present state does nothing, so restarting takes a stop followed by a
  // start.
  if ((streaming.load() != 0) == on) return;
  HWND hwnd = DialogWindow();
  if (on) {
    // The players are made from the views of this moment: every change of
    // the files restarts streaming.
    std::vector<const vek::SourceFile*> records;
    for (const auto& v : views)
      if (const vek::SourceFile* r = v->PlaybackRecord()) records.push_back(r);
    // The players are built before the flag is raised: FillChannel tests the flag first and so
    // doesn't reach playback before Start has finished.
    playback.Start(records, framesPerCycle);
    streaming.store(1);
    for (const auto& v : views) v->StartStreaming();
    if (spectrum) spectrum->SetPlaying(1);
    if (hwnd) SetTimer(hwnd, vek::TIMER_STREAMING_TICK, vek::STREAMING_TICK_MS, nullptr);
    return;
  }
  // Cleared before anything is taken down, so that calls to FillChannel from here on return early.
  // The last position must also be fetched before playback is stopped.
  streaming.store(0);
  // Where playing stopped: a restart (after a file change) goes on from
  // there.
  FollowPlayPosition();
  if (hwnd) {
    // KillTimer doesn't remove timer messages already queued, so they are taken out here; a late
    // tick would otherwise run after the stop. The filter selects by message and not by timer id,
    // so waiting ticks of the window's other timers go too.
    KillTimer(hwnd, vek::TIMER_STREAMING_TICK);
    MSG msg;
    for (int i = 0; i < kMaxTimerRemovals; ++i)
      if (!PeekMessageA(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) break;
  }
  for (const auto& v : views) v->StopStreaming();
  playback.Stop();
  if (spectrum) spectrum->SetPlaying(0);
}

void NavManager::FillChannel(int number, const vek::OutputPin& pin) {
  if (!IsStreaming()) return;
  // Process fills its pins in number order: pin 0 opens the cycle.
  if (number == 0) playback.BeginCycle();
  // A pin whose number has no view, or whose view has no playable record, is not written here.
  WaveNav* view = ViewNumber(number);
  const vek::SourceFile* record = view ? view->PlaybackRecord() : nullptr;
  if (record) playback.Fill(*record, pin);
}

void NavManager::PlayFromCursor() {
  // Only requests the position; the views learn where playing really is through
  // FollowPlayPosition.
  if (IsStreaming() && FirstRecord()) playback.RequestPosition(FirstRecord()->cursor);
}

void NavManager::FollowPlayPosition() {
  int frame = 0;
  // The order of the tests matters: with nothing loaded, a new position is left untaken. With no
  // new position the records stay as they are.
  if (!loaded || !playback.TakeNewPosition(&frame)) return;
  for (const auto& v : views) v->TakePlayPosition(frame);
}

void NavManager::StreamingTick(int collapse) {
  // The position must reach the records first, since the frame shown below is read back from the
  // first record.
  FollowPlayPosition();
  const int frame = GetCursorFrame();
  const bool moved = ForEachView([&](WaveNav* v) { return v->ShowPlayPosition(frame, false); });
  RefreshAll(false);
  if (spectrum) spectrum->SetPosition(frame, false);
  // The overview's range is only sent again when a view reported a change, while its cursor is set
  // on each tick.
  if (moved) OverviewSync(false);
  if (overview) overview->SetCursorPosition(frame, OverviewCollapse(collapse, frame, GetSelectionEnd()));
}

// ---- Layout -------------------------------------------------------------------------

std::vector<vek::StackSlot> NavManager::Slots() const {
  // One slot per view in stack order, so that entry i of a placement made from them belongs to
  // view i.
  std::vector<vek::StackSlot> slots;
  for (const auto& v : views)
    slots.push_back({v->IsCollapsed(), v->CollapsedHeight(false)});
  return slots;
}

void NavManager::ApplyPlace(WaveNav* view, const vek::ViewPlace& place) {
  view->SetAxes(place.timeAxis, place.amplitudeAxis, false, false);
  view->SetGeometry(ToRECT(place.window), ToRECT(place.plot), false, false, true);
}

void NavManager::PlaceStackViews(const RECT& area) {
  // A stack that became all collapsed moves to the bottom of the area; the
  // spectrum follows only when the areas are laid out anew (Layout).
  const vek::StackPlacement placement = PlaceStack(Slots(), ToRect(area));
  for (size_t i = 0; i < views.size(); ++i) ApplyPlace(views[i].get(), placement.views[i]);
  RefreshAll(true);
}

void NavManager::Layout(const RECT& newWave, const RECT& newSpectrum, bool spectrumRedraw) {
  // With nothing loaded the new rectangles are not stored either, so the same ones still count as
  // a change in a later call.
  if (!loaded) return;
  RECT spectrumTarget = newSpectrum;
  if (!SameRect(newWave, waveArea)) {
    // Stored before the stack is placed. The spectrum's bottom is only adjusted in this branch:
    // with a collapsed stack starting at 400, it ends at 395 and leaves the splitter's gap.
    waveArea = newWave;
    const vek::StackPlacement placement = PlaceStack(Slots(), ToRect(waveArea));
    // A stack of collapsed views sits at the bottom; the spectrum grows
    // down to just above it.
    if (placement.allCollapsed && spectrum)
      spectrumTarget.bottom = placement.areaTop - kSplitterHeight;
    for (size_t i = 0; i < views.size(); ++i) ApplyPlace(views[i].get(), placement.views[i]);
    RefreshAll(true);
  }
  if (spectrum && !SameRect(spectrumTarget, spectrumArea)) {
    // A resized spectrum has new, blank images: it is drawn at once even
    // in a layout without redraw (a splitter step), or it would show a
    // black strip until something else drew it.
    const bool redraw = spectrumRedraw || !SameSize(spectrumTarget, spectrumArea);
    spectrumArea = spectrumTarget;
    spectrum->UpdateDim(spectrumArea, redraw, redraw, false);
  }
  // Done on each call, after both areas have their final values, because the overview is bound to
  // the rectangle covering the two.
  if (overview) overview->SetBounds(UnionOf(waveArea, spectrumArea));
}

void NavManager::CreateSpectrumAndOverview() {
  HWND parent = DialogWindow();
  if (!spectrum)
    spectrum = std::make_unique<FFTNav>(FFTNavPlacement{parent, spectrumArea, kSpectrumCreationValue});
  if (!overview) {
    // Placed near the spectrum's top right corner. With the spectrum's right at 800 and top at 0
    // it covers 580 to 750 across and 5 to 145 down, which is 170 by 140 pixels.
    const RECT overviewRect = {spectrumArea.right - 220, spectrumArea.top + 5,
                               spectrumArea.right - 50, spectrumArea.top + 145};
    overview = std::make_unique<TrackerNav>(parent, overviewRect, UnionOf(waveArea, spectrumArea));
  }
}

void NavManager::AddView(int newCount, bool relayout, bool black) {
  tk::ModuleStateScope moduleState;
  // The existing views and the new ones are placed as a stack of newCount
  // views whose new members are expanded; a collapsed view directly before
  // the new one counts with its height as the last view.
  std::vector<vek::StackSlot> slots = Slots();
  const int existing = static_cast<int>(slots.size());
  if (existing > 0 && LastView()->IsCollapsed()) slots.back().collapsedHeight = LastView()->CollapsedHeight(true);
  while (static_cast<int>(slots.size()) < std::max(newCount, existing + 1)) slots.push_back({false, 0});
  const vek::StackPlacement placement = PlaceStack(slots, ToRect(waveArea));

  if (relayout)
    for (size_t i = 0; i < views.size(); ++i) ApplyPlace(views[i].get(), placement.views[i]);
  // Numbers go on from the last view and start at 0, which matches the index as long as removals
  // renumber the rest.
  const int number = LastView() ? LastView()->GetViewNumber() + 1 : 0;
  const vek::ViewPlace& place = placement.views[existing];
  WaveNavPlacement created{DialogWindow(), ToRECT(place.window), ToRECT(place.plot)};
  created.viewNumber = number;
  created.timeAxis = place.timeAxis;
  created.amplitudeAxis = place.amplitudeAxis;
  created.blackBackground = black;
  views.push_back(std::make_unique<WaveNav>(created));
  if (!spectrum || !overview) CreateSpectrumAndOverview();
}

bool NavManager::RemoveLastView(int remaining, bool relayout) {
  if (!LastView()) return false;
  // The views that stay are placed before the last one goes, and as a plain stack: their collapsed
  // state isn't taken into account.
  if (relayout && remaining > 0) {
    const std::vector<vek::ViewPlace> places = vek::PlacePlainStack(remaining, ToRect(waveArea));
    for (size_t i = 0; i < views.size() && i < static_cast<size_t>(remaining); ++i)
      ApplyPlace(views[i].get(), places[i]);
  }
  // Destroys the window at once, unlike RemoveChannel, which retires it. It must therefore not be
  // reached from a handler of that same view.
  views.pop_back();
  return true;
}

void NavManager::ToggleCollapse(int number) {
  WaveNav* view = ViewNumber(number);
  if (!view) return;
  // Must be read before the toggle, since the test below asks whether this view has just been
  // opened.
  const bool wasCollapsed = view->IsCollapsed();
  view->ToggleCollapsed(false, true);
  bool othersCollapsed = true;
  for (const auto& v : views)
    if (v.get() != view && !v->IsCollapsed()) othersCollapsed = false;
  // Opening the first view of a fully collapsed stack in a small wave area needs more room. The
  // message is handled before the next line runs, so an area that the dialog sets meanwhile is the
  // one the stack is placed in.
  if (wasCollapsed && othersCollapsed && waveArea.bottom - waveArea.top <= kSmallWaveArea)
    SendToDialog(vek::MGR_RESETSPLIT);
  PlaceStackViews(waveArea);
}

void NavManager::UpdateMaximizeButton() {
  // Only the first view is given the state: 0 when the whole stack is collapsed, 1 as soon as one
  // view is open.
  if (FirstView()) FirstView()->SetMaximizeState(AllCollapsed() ? 0 : 1);
}

void NavManager::ChannelAction(int value, int action) {
  if (!loaded) return;
  switch (action) {
    case vek::CHANNEL_COLLAPSE:
      ToggleCollapse(value);
      UpdateMaximizeButton();
      break;
    case vek::CHANNEL_CLOSE: {
      // A channel may only be closed if at least one other view stays and one of those is
      // expanded. The longest length is taken over the others: closing the 5000-frame channel next
      // to a 1000-frame one leaves 1000.
      int others = 0, expanded = 0, longest = 0;
      for (const auto& v : views) {
        if (v->GetViewNumber() == value) continue;
        ++others;
        if (!v->IsCollapsed()) ++expanded;
        longest = std::max(longest, v->GetLastFrame());
      }
      if (others >= 1 && expanded >= 1) RemoveChannel(others, value, longest);
      break;
    }
    case vek::CHANNEL_MAXIMIZE: {
      // Value 0 opens the collapsed views and sets the state to 1; value 1 collapses the open ones
      // and sets it to 0.
      if (FirstView()) FirstView()->SetMaximizeState(1 - value);
      // The numbers are collected first, so that the choice rests on the state before the first
      // toggle, which may already send a message and lay out the stack.
      std::vector<int> toggle;
      for (const auto& v : views)
        if (v->IsCollapsed() == (value == 0)) toggle.push_back(v->GetViewNumber());
      for (int number : toggle) ToggleCollapse(number);
      break;
    }
    default:
      break;
  }
}

// The views that stay are counted here as the stack is rebuilt; the
// overview takes the count of the records actually built, which can never
// exceed them.
void NavManager::RemoveChannel(int /*remaining*/, int removed, int totalLength) {
  // Height unit over the views that stay; a collapsed view that becomes the
  // last takes the last view's 38 pixels instead of its collapsed height.
  std::vector<vek::StackSlot> slots;
  std::vector<WaveNav*> staying;
  for (const auto& v : views) {
    if (v->GetViewNumber() == removed) continue;
    staying.push_back(v.get());
    slots.push_back({v->IsCollapsed(), v->CollapsedHeight(false)});
  }
  // (Its step to a next view never counts: it is the last.)
  if (!slots.empty() && slots.back().collapsed) slots.back().collapsedHeight = 38;
  const vek::StackPlacement placement = PlaceStack(slots, ToRect(waveArea));

  // Take out and retire the removed view; renumber and place the others.
  const auto gone = std::find_if(views.begin(), views.end(),
                                 [&](const auto& v) { return v->GetViewNumber() == removed; });
  if (gone != views.end()) {
    // Ownership is moved out before the erase, so that the erase drops an empty pointer and the
    // window lives on in the closed list.
    std::unique_ptr<WaveNav> view = std::move(*gone);
    views.erase(gone);
    RetireView(std::move(view));
  }
  int firstPlotHeight = 0;
  // Numbers become indices again: after removing 1 from 0, 1, 2, 3, the old 2 and 3 become 1 and
  // 2. The slots left out the same view, so place u fits view u.
  for (size_t u = 0; u < views.size(); ++u) {
    WaveNav* v = views[u].get();
    v->SetViewNumber(static_cast<int>(u));
    v->SetTotalLength(totalLength);
    vek::ViewPlace place = placement.views[u];
    // The later plots take their bottom from the first one's height instead of from the placement:
    // a first plot 100 pixels high puts their bottom at 103.
    if (u == 0)
      firstPlotHeight = place.plot.bottom - place.plot.top;
    else
      place.plot.bottom = firstPlotHeight + 3;
    ApplyPlace(v, place);
  }

  dataMaximum = 0.0;
  dataMinimum = 0.0;
  // The first view seeds both extremes. Starting from 0 would be wrong for channels on one side of
  // zero: minima of 0.1 and 0.3 must give 0.1.
  bool first = true;
  for (const auto& v : views) {
    dataMaximum = first ? v->GetChannelMaximum() : std::max(dataMaximum, v->GetChannelMaximum());
    dataMinimum = first ? v->GetChannelMinimum() : std::min(dataMinimum, v->GetChannelMinimum());
    first = false;
  }

  std::vector<vek::SourceFile> records = ValidRecords();
  if (spectrum) {
    // Copied before Detach, so that the spectrum is attached again with the settings it had.
    const vek::ScanSettings scan = spectrum->GetScanSettings();
    spectrum->Detach();
    spectrum->Attach(records.data(), static_cast<int>(records.size()), scan);
    ApplyButtonColours();
  }
  if (overview) {
    const std::vector<COLORREF> colours = OverviewColours();
    overview->Reset();
    overview->Build(colours.data(), records.data(), static_cast<int>(records.size()), dataMinimum,
                    dataMaximum, vek::kFramesPerPeakEntry);
  }

  // Fits the view to the new length. With 1000 frames left, a view of 2000 to 3000 becomes 0 to
  // 1000, one of 500 to 3000 becomes 500 to 1000, and one of 100 to 900 is only refreshed.
  const int viewStart = GetViewStart();
  if (totalLength < viewStart)
    SetView(0, totalLength, GetAmplitudeBottom(), GetAmplitudeTop(), true);
  else if (totalLength < GetViewEnd())
    SetView(viewStart, totalLength, GetAmplitudeBottom(), GetAmplitudeTop(), true);
  else
    RefreshAll(true);

  // Comes after the view was fitted, so the view start used for a lost cursor no longer lies
  // beyond the remaining length. If only the end is too far, the cursor stays and the selection is
  // shortened.
  if (GetCursorFrame() > totalLength)
    SetCursorPosition(GetViewStart(), true);
  else if (GetSelectionEnd() > totalLength)
    SetSelectionEnd(totalLength);

  // Sent last, when ranges, cursor and selection are final, because the dialog rewrites its fields
  // from this object's values.
  SendToDialog(vek::WV_SELECTIONDONE);
  SendToDialog(vek::WV_PANEND);
}

// ---- Spectrum and overview records ------------------------------------------------

std::vector<vek::SourceFile> NavManager::ValidRecords() const {
  // The records are copies, and views without channels or an audio stream are skipped. The list
  // can thus be shorter than the stack, and its indices are not view numbers.
  std::vector<vek::SourceFile> records;
  for (const auto& v : views) {
    const vek::SourceFile* r = v->GetSource();
    if (!r || r->channelCount == 0 || !r->audioStream) continue;
    records.push_back(*r);
  }
  return records;
}

void NavManager::ApplyButtonColours() {
  if (!spectrum) return;
  for (const auto& v : views) {
    const int n = v->GetViewNumber();
    const bool black = v->IsBlackBackground();
    v->SetButtonColours(spectrum->ChannelColour(n, 0, black), spectrum->ChannelColour(n, 1, black),
                        spectrum->ChannelColour(n, 2, black));
  }
}

// Gives one colour per view, chosen for the first view's background, or 0 when there is no
// spectrum.
std::vector<COLORREF> NavManager::OverviewColours() const {
  std::vector<COLORREF> colours;
  const bool black = FirstView() ? FirstView()->IsBlackBackground() : true;
  for (const auto& v : views)
    colours.push_back(spectrum ? spectrum->ChannelColour(v->GetViewNumber(), 0, black) : 0);
  return colours;
}

// The thumbnails are drawn from the files after an open as after an add,
// so that they look the same after every change.
void NavManager::RebuildSpectrumAndOverview(const vek::ScanSettings& scan) {
  std::vector<vek::SourceFile> records = ValidRecords();
  // Without a usable record the spectrum is left as it is, whereas the overview is still emptied
  // and built with a count of 0.
  if (!records.empty() && spectrum) {
    spectrum->Detach();
    spectrum->Attach(records.data(), static_cast<int>(records.size()), scan);
    ApplyButtonColours();
  }
  if (!overview) return;
  const std::vector<COLORREF> colours = OverviewColours();
  overview->Reset();
  overview->Build(colours.data(), records.data(), static_cast<int>(records.size()), dataMinimum,
                  dataMaximum, vek::kFramesPerPeakEntry);
}

int NavManager::CloseAll() {
  if (!loaded) return 0;
  source = vek::SourceFile();
  // Cleared before the redraws below, which paint at once: code that asks this object during such
  // a paint already finds nothing open.
  loaded = 0;
  // The play position goes with the files: what opens next plays from its
  // start.
  if (IsStreaming()) playback.RequestPosition(0);
  for (const auto& v : views) {
    // Only the data goes; the views stay in the stack as empty windows, ready for the next file.
    v->DetachSource();
    RedrawWindow(v->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  if (spectrum) {
    spectrum->Detach();
    RedrawWindow(spectrum->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  if (overview) {
    overview->Reset();
    RedrawWindow(overview->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  return 1;
}

void NavManager::RetireView(std::unique_ptr<WaveNav> view) {
  // Hidden at once, deleted later: the request to close may come from a handler of this very view,
  // which still has to return into it.
  ShowWindow(view->hwnd(), SW_HIDE);
  closedViews.push_back(std::move(view));
  // Only the first view in an empty list posts the message, as one DeleteClosedViews clears the
  // whole list. Without a dialog window the views stay until Teardown.
  if (closedViews.size() == 1) {
    if (HWND hwnd = DialogWindow()) PostMessageA(hwnd, vek::MGR_DELETECLOSEDVIEWS, 0, 0);
  }
}

void NavManager::DeleteClosedViews() {
  tk::ModuleStateScope moduleState;
  closedViews.clear();
}

void NavManager::Teardown() {
  // Clearing and resetting what is already empty has no effect, so this can run again from the
  // destructor after an earlier call.
  tk::ModuleStateScope moduleState;
  closedViews.clear();
  views.clear();
  spectrum.reset();
  overview.reset();
  channelMaxima.clear();
  channelMinima.clear();
  source = vek::SourceFile();
}
