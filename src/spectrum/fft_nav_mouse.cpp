// FFTNav interaction: the pan drag with its auto-scroll, band drags on the
// axis strips, the wheel, the three context menus and their commands, the
// legend toggles and the value readout under the mouse.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dialog/tool_tip_wnd.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "spectrum/fft_nav.h"
#include "spectrum/freq_range.h"
#include "toolkit/module.h"
#include "toolkit/trace.h"

namespace {

// StartAutoScroll tries the ids from here up to the end mark, at most 100 of them. None is 0, so
// autoScrollTimer == 0 can stand for "no timer".
constexpr UINT_PTR kFirstAutoScrollTimer = 1700;
constexpr UINT_PTR kAutoScrollTimerEnd = 1800;  // one past the last id
constexpr int kFirstChannelItem = 5;            // after "Add All" and the separator
// Zero-based position in the plot popup. The id found there, plus one, becomes the command id of
// channel 0.
constexpr int kAddAllPosition = 3;

// PtInRect leaves out the right and bottom edges, so a point at x == r.right is outside.
bool Contains(const RECT& r, POINT p) { return PtInRect(&r, p) != 0; }

vek::PixelRect ToPixelRect(const RECT& r) { return vek::PixelRect{r.left, r.top, r.right, r.bottom}; }

RECT ToRect(const vek::PixelRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// Deleting needs the complete type, which the include of tool_tip_wnd.h gives here.
void FFTNav::ToolTipDeleter::operator()(ToolTipWnd* tip) const { delete tip; }

// Builds a fresh snapshot on each call. A map taken before a pan or zoom does not follow the new
// ranges, so take a new one for each mouse event.
vek::ViewMap FFTNav::Map() const {
  vek::ViewMap map;
  map.plot = ToPixelRect(plotRect);
  map.frequencyMin = settings.frequencyBottom;
  map.frequencyMax = settings.frequencyTop;
  map.levelMin = settings.levelBottom;
  map.levelMax = settings.levelTop;
  map.logScale = logScale != 0;
  map.fftSize = scanSettings.fftSize;
  map.sampleRate = SampleRate();
  return map;
}

void FFTNav::LoadMenus() {
  // plotMenu alone marks the loading as done, which makes the call cheap to repeat. ShowReadout
  // calls it too, because it needs crossCursor even if no menu was ever opened.
  if (plotMenu) return;
  const HINSTANCE module = tk::ModuleInstance();
  plotMenu.reset(LoadMenuA(module, MAKEINTRESOURCEA(IDR_MENU_SPECTRUM)));
  frequencyAxisMenu.reset(LoadMenuA(module, MAKEINTRESOURCEA(IDR_MENU_SPECTRUM_FREQ_AXIS)));
  levelAxisMenu.reset(LoadMenuA(module, MAKEINTRESOURCEA(IDR_MENU_SPECTRUM_DB_AXIS)));
  crossCursor = LoadCursor(nullptr, IDC_CROSS);
}

// Kinds are those of openMenuKind: 1 frequency axis, 2 level axis, 3 plot. The popup returned
// belongs to the loaded menu, so callers must not destroy it, and changes made to it last until
// the next popup.
HMENU FFTNav::GetMenu(int kind) const {
  const MenuHandle* menus[] = {nullptr, &frequencyAxisMenu, &levelAxisMenu, &plotMenu};
  // The range test must come first: it keeps the null entry at index 0 from being dereferenced.
  if (kind < 1 || kind > 3 || !*menus[kind]) return nullptr;
  return GetSubMenu(menus[kind]->get(), 0);
}

vek::Strip FFTNav::GetBandStrip() const {
  if (frequencyBand) return vek::Strip::kFrequencyAxis;
  if (levelBand) return vek::Strip::kLevelAxis;
  return vek::Strip::kNone;
}

// A channel outside the legend counts as visible.
bool FFTNav::IsChannelHidden(int channel) const {
  if (channel < 0 || channel >= static_cast<int>(legend.size())) return false;
  return legend[channel].hidden != 0;
}

void FFTNav::HideToolTip() {
  if (toolTip) toolTip->Hide();
}

// Left button: legend toggles and the pan drag

void FFTNav::OnLButtonDown(UINT, POINT p) {
  if (HasChannels()) {
    if (Contains(legendRect, p)) {
      ToggleChannelAt(p);
    } else if (Contains(plotRect, p)) {
      // The anchor is in client coordinates; PanTo and OnTimer measure from it and move it along.
      anchor = p;
      leftDragActive = 1;
      leftDragMoved = 0;
      // With the capture, moves past the window's edge still arrive here, and those are what
      // starts the auto-scroll in PanTo.
      SetCapture(hwnd_);
    }
    HideToolTip();
  }
  Default();
}

void FFTNav::ToggleChannelAt(POINT p) {
  for (LegendEntry& entry : legend) {
    if (!Contains(entry.box, p)) continue;
    ToggleChannel(entry.index);
    return;
  }
}

void FFTNav::ToggleChannel(int channel) {
  if (channel < 0 || channel >= static_cast<int>(legend.size())) return;
  legend[channel].hidden = legend[channel].hidden ? 0 : 1;
  dirty = 1;
  Redraw(0, false, true);
}

// Sets every flag before the single redraw, instead of redrawing per channel as repeated
// ToggleChannel calls would.
void FFTNav::ShowAllChannels(bool shown) {
  for (LegendEntry& entry : legend) entry.hidden = shown ? 0 : 1;
  dirty = 1;
  Redraw(0, false, true);
}

void FFTNav::OnLButtonUp(UINT, POINT) {
  if (HasChannels()) {
    if (GetFocus() != hwnd_) {
      vek::Trace("SetFocus FFTNav\n");
      SetFocus(hwnd_);
    }
    // Set only by a press inside the plot, so a legend click sends no FV_PANEND. A plot click
    // without movement does send it.
    if (leftDragActive) {
      leftDragActive = 0;
      leftDragMoved = 0;
      SendToParent(vek::FV_PANEND, 0, 0);
      ReleaseCapture();
      if (autoScrollTimer) StopAutoScroll("FFTNAV [OnUp] Distruzione del Timer per l'Auto-Scroll [%d]\n");
      autoScrollTimer = 0;
    }
  }
  Default();
}

void FFTNav::OnMouseMove(UINT, POINT p) {
  if (HasChannels()) {
    // A left drag wins over a right one when both buttons are down, and the readout runs only when
    // neither drag is active.
    if (leftDragActive) {
      PanTo(p);
    } else if (rightDragActive) {
      DragBand(p);
    } else {
      ShowReadout(p);
    }
  }
  Default();
}

void FFTNav::PanTo(POINT p) {
  leftDragMoved = 1;
  // Both bounds are exclusive. With a client area from 0 to 800, x = 1 to 799 pans directly, while
  // x = 0 or x = 800 and beyond starts the auto-scroll. Coming back inside stops the timer.
  if (p.x > clientRect.left && p.x < clientRect.right) {
    if (autoScrollTimer) StopAutoScroll("FFTNav [OnMove]: Distruzione del Timer per l'Auto-Scroll [%d]\n");
    // The curves follow the mouse vertically: the dB range moves by the
    // distance in dB, from the range shown before this move.
    const double dbShift = (p.y - anchor.y) / vek::LevelScale(Map());
    SetPanAnchor(anchor.x);  // a log pan keeps the frequency under the mouse
    // The horizontal anchor advances only when PanBy returns 1, so refused distance adds up. From
    // anchor 100, a refused move to 103 followed by one to 106 passes -6, not -3. The vertical
    // anchor follows the mouse whatever the result.
    if (PanBy(anchor.x - p.x, dbShift) == 1) anchor.x = p.x;
    if (p.y != anchor.y) anchor.y = p.y;
  } else if (!autoScrollTimer) {
    StartAutoScroll();
  }
}

void FFTNav::StartAutoScroll() {
  // The next id is tried only when SetTimer fails. If all fail, autoScrollTimer stays 0 and the
  // next move outside the window tries again.
  for (UINT_PTR id = kFirstAutoScrollTimer; id < kAutoScrollTimerEnd; ++id) {
    if (!SetTimer(hwnd_, id, 1, nullptr)) continue;
    autoScrollTimer = id;
    vek::Trace("FFTNav [OnMove] Creazione del Timer per l'Auto-Scroll [%d]\n", static_cast<int>(id));
    return;
  }
  autoScrollTimer = 0;
  vek::Trace("FFTNav [OnMove] Creazione del Timer per l'Auto-Scroll Fallita\n");
}

// The text is a format with one %d for the timer id, so it must be traced before the id is
// cleared.
void FFTNav::StopAutoScroll(const char* line) {
  vek::Trace(line, static_cast<int>(autoScrollTimer));
  KillTimer(hwnd_, autoScrollTimer);
  autoScrollTimer = 0;
}

void FFTNav::OnTimer(UINT_PTR id) {
  // No position while another desktop has the input (a locked session):
  // the tick moves nothing.
  POINT p = {0, 0};
  // Ticks of other timers go straight to Default. The cursor is asked for here because WM_TIMER
  // carries no mouse position and a mouse at rest sends no moves.
  if (active && autoScrollTimer != 0 && id == autoScrollTimer && GetCursorPos(&p)) {
    ScreenToClient(hwnd_, &p);
    const int delta = vek::AutoScrollDelta(p.x, clientRect.left, clientRect.right);
    SetPanAnchor(anchor.x);
    // The minus matches PanTo, which passes anchor.x - p.x: a positive delta pans the same way as
    // a drag to the right.
    if (PanBy(-delta, 0.0) == 1) {
      // Keeps the anchor at the mouse, so that the first PanTo after the return measures from
      // here. Leaving off at 820 and coming back at 790 pans by 30 pixels, not by the whole
      // distance scrolled.
      anchor.x = p.x;
      vek::Trace("FFTNav Evento di Auto-Scroll (WM_TIMER) [delta : %d] - Moved\n", delta);
    } else {
      vek::Trace("FFTNav Evento di Auto-Scroll (WM_TIMER) [delta : %d] - NoMoved\n", delta);
    }
  }
  Default();
}

// Right button: bands on the axis strips, or a context menu on a click

void FFTNav::OnRButtonDown(UINT, POINT p) {
  if (HasChannels()) {
    rightPress = p;
    rightDragActive = 1;
    // Stays 1 until DragBand sees a real movement; OnRButtonUp uses it to tell a click, which
    // opens a menu, from a drag.
    rightPressUnmoved = 1;
    const vek::Strip strip = vek::StripAt(p.x, p.y, clientRect.right, clientRect.bottom);
    // At most one of the two flags is set. A press in the plot sets neither, and its drag then
    // selects nothing.
    frequencyBand = strip == vek::Strip::kFrequencyAxis ? 1 : 0;
    levelBand = strip == vek::Strip::kLevelAxis ? 1 : 0;
    SetCapture(hwnd_);
    HideToolTip();
  }
  Default();
}

// The first move beyond the click tolerance only opens an empty band at the press point; the band
// starts to grow with the following move.
void FFTNav::DragBand(POINT p) {
  if (rightPressUnmoved) {
    if (vek::StillAClick(rightPress.x, rightPress.y, p.x, p.y)) return;
    band.start = band.end = vek::PixelPoint{rightPress.x, rightPress.y};
    rightPressUnmoved = 0;
  } else if (frequencyBand) {
    vek::MoveFrequencyBand(band, rightPress.x, p.x, p.y, ToPixelRect(plotRect));
  } else if (levelBand) {
    vek::MoveLevelBand(band, rightPress.y, p.x, p.y, ToPixelRect(plotRect));
  }
  if (!frequencyBand && !levelBand) return;  // a drag in the plot is not shown
  // The band may run either way, so the ends are sorted: a drag from 300 to 250 highlights 250 to
  // 300. The zeros stand for the axis not being dragged.
  if (frequencyBand)
    SetBandHighlight(std::min(band.start.x, band.end.x), std::max(band.start.x, band.end.x), 0, 0);
  else
    SetBandHighlight(0, 0, std::min(band.start.y, band.end.y), std::max(band.start.y, band.end.y));
  const int w = clientRect.right;
  const int h = clientRect.bottom;
  const RECT strip = ToRect(frequencyBand ? vek::FrequencyAxisStrip(w, h) : vek::LevelAxisStrip(w, h));
  // Only the strip is copied from the composed picture to the window, at the same position, so a
  // move costs neither a full redraw nor a wait for WM_PAINT.
  tk::ClientDC screen(hwnd_);
  BitBlt(screen.get(), strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top,
         composed.dc(), strip.left, strip.top, SRCCOPY);
}

void FFTNav::OnRButtonUp(UINT, POINT p) {
  if (HasChannels()) {
    // The capture goes before the menu opens, since TrackPopupMenu handles the mouse itself.
    ReleaseCapture();
    channelCommandBase = -1;
    openMenuKind = 0;
    if (rightDragActive) {
      // Cleared before PopUpMenuAt, because TrackPopupMenu runs a message loop and messages can
      // reach this window before it returns.
      rightDragActive = 0;
      if (rightPressUnmoved) {
        rightPressUnmoved = 0;
        PopUpMenuAt(p);
      } else {
        EndBand();
      }
    }
  }
  Default();
}

void FFTNav::EndBand() {
  const bool wasFrequency = frequencyBand != 0;
  const bool wasLevel = levelBand != 0;
  // The band is copied and its state cleared before the new range is sent, so that a redraw set
  // off by the calls below finds no band in progress.
  const vek::Band dragged = band;
  frequencyBand = levelBand = 0;
  band = vek::Band{};
  rightPressUnmoved = 0;
  ClearBandHighlight();
  if (wasFrequency) {
    // Ordered puts the lower frequency first even for a drag to the left. The message has only two
    // integer parameters, so the limits travel by address; they sit in a member, which outlives
    // this call.
    bandFrequencies = vek::Ordered(FrequencyAtX(dragged.start.x), FrequencyAtX(dragged.end.x));
    // The dialog applies it through the manager, which keeps its fields in step.
    SendToParent(vek::FV_FREQRANGE, reinterpret_cast<WPARAM>(&bandFrequencies.low),
                 reinterpret_cast<LPARAM>(&bandFrequencies.high));
  } else if (wasLevel) {
    bandLevels = vek::Ordered(LevelAtY(dragged.start.y), LevelAtY(dragged.end.y));
    // A band under 0.24 dB is refused there; its refresh removes the highlight.
    SetDbRange(bandLevels.low, bandLevels.high);
  }
}

// openMenuKind must still be set when this returns: the chosen command arrives later as
// WM_COMMAND, and OnCommand needs it to know which menu the id came from.
void FFTNav::PopUpMenuAt(POINT p) {
  LoadMenus();
  const int w = clientRect.right;
  const int h = clientRect.bottom;
  const vek::Strip strip = vek::StripAt(p.x, p.y, w, h);
  HMENU popup = nullptr;
  if (strip == vek::Strip::kLevelAxis) {
    popup = GetMenu(2);
    openMenuKind = 2;
  } else if (strip == vek::Strip::kNone && Contains(plotRect, p)) {
    popup = GetMenu(3);
    openMenuKind = 3;
    if (!PreparePlotMenu(popup)) return;
  } else if (strip == vek::Strip::kFrequencyAxis) {
    popup = GetMenu(1);
    openMenuKind = 1;
    PrepareFrequencyMenu(popup);
  }
  // Reached with no popup when the click lies outside both strips and the plot, or when a menu did
  // not load.
  if (!popup) {
    openMenuKind = 0;
    return;
  }
  POINT screen = p;
  ClientToScreen(hwnd_, &screen);
  // The choice comes back as WM_COMMAND to this window.
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd_,
                 nullptr);
}

bool FFTNav::PreparePlotMenu(HMENU popup) {
  if (!popup) return false;
  if (playing) {
    EnableMenuItem(popup, ID_REALTIME_FFT, MF_BYCOMMAND | MF_ENABLED);
    CheckMenuItem(popup, ID_REALTIME_FFT, MF_BYCOMMAND | (realTime ? MF_CHECKED : MF_UNCHECKED));
  } else {
    // Greying leaves the check mark as the last popup during playback set it.
    EnableMenuItem(popup, ID_REALTIME_FFT, MF_BYCOMMAND | MF_GRAYED);
  }
  CheckMenuItem(popup, ID_BACKGROUND_BLACK, MF_BYCOMMAND | (blackBackground ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(popup, ID_BACKGROUND_WHITE, MF_BYCOMMAND | (blackBackground ? MF_UNCHECKED : MF_CHECKED));
  // The channel items of an earlier popup go first, so they never pile up.
  while (GetMenuItemCount(popup) > kFirstChannelItem) DeleteMenu(popup, kFirstChannelItem, MF_BYPOSITION);
  const UINT addAll = GetMenuItemID(popup, kAddAllPosition);
  if (addAll == static_cast<UINT>(-1)) return false;
  // Channel ids follow directly after that of "Add All". If that were 40010, the base would be
  // 40011 and channel 2 would get 40013.
  channelCommandBase = static_cast<int>(addAll) + 1;
  for (const LegendEntry& entry : legend) {
    char text[32];
    std::snprintf(text, sizeof text, "FFT [%d]", entry.index);
    AppendMenuA(popup, MF_STRING | (entry.hidden ? MF_UNCHECKED : MF_CHECKED),
                static_cast<UINT_PTR>(channelCommandBase + entry.index), text);
  }
  return true;
}

void FFTNav::PrepareFrequencyMenu(HMENU popup) {
  if (!popup) return;
  CheckMenuItem(popup, ID_FREQ_SCALE_LOG, MF_BYCOMMAND | (logScale ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(popup, ID_SCALE_LINEAR, MF_BYCOMMAND | (logScale ? MF_UNCHECKED : MF_CHECKED));
}

void FFTNav::OnCommand(int id, int, HWND) {
  // Both tests are needed: the base is valid only after PreparePlotMenu has run, and the kind
  // tells that the plot menu was the one opened.
  if (channelCommandBase != -1 && openMenuKind == 3) {
    RunPlotMenuCommand(id);
    // The channel ids overlap the axis menus' ids: nothing below may act.
    openMenuKind = 0;
    channelCommandBase = -1;
  }
  RunAxisMenuCommand(id);
  Default();
}

bool FFTNav::RunPlotMenuCommand(int id) {
  switch (id) {
    case ID_SPECTRUM_REMOVE_ALL: ShowAllChannels(false); return true;
    case ID_SPECTRUM_ADD_ALL: ShowAllChannels(true); return true;
    case ID_REALTIME_FFT:
      // Tested again although the item is greyed when nothing plays, since playback can end while
      // the menu is open.
      if (!legend.empty() && playing) realTime = realTime ? 0 : 1;
      return true;
    case ID_BACKGROUND_BLACK: SetBackground(true); return true;
    case ID_BACKGROUND_WHITE: SetBackground(false); return true;
    default: break;
  }
  // Reverses the numbering of PreparePlotMenu: with base 40011, id 40013 gives channel 2. The
  // fixed commands were matched above, so they take precedence over a channel with the same id.
  const int channel = id - channelCommandBase;
  if (channel < 0 || channel >= static_cast<int>(legend.size())) return false;
  ToggleChannel(channel);
  return true;
}

// Frequency commands are requests to the parent, while level zooms are carried out by this window.
// With openMenuKind 0 or 3 nothing happens, which is how OnCommand blocks ids already handled.
void FFTNav::RunAxisMenuCommand(int id) {
  if (openMenuKind == 1) {
    switch (id) {
      case ID_FREQ_ZOOM_IN: SendToParent(vek::FV_FREQZOOMIN, 0, 0); break;
      case ID_FREQ_ZOOM_OUT: SendToParent(vek::FV_FREQZOOMOUT, 0, 0); break;
      case ID_FREQ_ZOOM_FULL: SendToParent(vek::FV_FREQZOOMFULL, 0, 0); break;
      case ID_SCALE_LINEAR: SendToParent(vek::FV_LOGSCALE, 0, 0); break;
      case ID_FREQ_SCALE_LOG: SendToParent(vek::FV_LOGSCALE, 1, 0); break;
      default: break;
    }
  } else if (openMenuKind == 2) {
    switch (id) {
      case ID_DB_ZOOM_IN: ZoomInY(); break;
      case ID_DB_ZOOM_OUT: ZoomOutY(); break;
      case ID_DB_ZOOM_FULL: ZoomFullY(); break;
      default: break;
    }
  }
}

// Wheel: zoom on the axis strips only

BOOL FFTNav::OnMouseWheel(UINT, short delta, POINT screen) {
  if (HasChannels()) {
    POINT p = screen;
    // The wheel position comes in screen coordinates, but the strips are laid out in client
    // coordinates.
    ScreenToClient(hwnd_, &p);
    switch (vek::StripAt(p.x, p.y, clientRect.right, clientRect.bottom)) {
      case vek::Strip::kFrequencyAxis:
        // Only the sign of delta counts: a message of 240 zooms one step, just like one of 120.
        SendToParent(delta < 0 ? vek::FV_FREQZOOMOUT : vek::FV_FREQZOOMIN, 0, 0);
        break;
      case vek::Strip::kLevelAxis:
        if (delta < 0) {
          ZoomOutY();
        } else {
          ZoomInY();
        }
        break;
      case vek::Strip::kNone: break;
    }
  }
  return static_cast<BOOL>(Default());
}

// Value readout

void FFTNav::ShowReadout(POINT p) {
  if (!active) return;
  if (!Contains(plotRect, p)) {
    HideToolTip();
    return;
  }
  const vek::ViewMap map = Map();
  if (vek::LinearBinsTooNarrow(map)) return;
  // The spectra drawn last; a scan result stands in where a channel's
  // spectrum has not been drawn.
  std::vector<const std::vector<double>*> shown(records.size(), nullptr);
  // Both vectors are indexed by channel number. Hidden channels and those without a legend entry
  // keep a null spectrum instead of being dropped, so the index of a hit still fits the legend.
  std::vector<double> fullScales(records.size(), 1.0);
  bool any = false;
  for (size_t c = 0; c < shown.size(); ++c) {
    fullScales[c] = vek::ChannelFullScale(records[c]);
    if (c >= legend.size() || legend[c].hidden) continue;
    if (c < spectra.size() && !spectra[c].empty()) {
      // Borrowed pointers into the members, good only for this call and only while spectra and
      // scanResult are not resized.
      shown[c] = &spectra[c];
    } else if (showScanResult && c < scanResult.size() && !scanResult[c].empty()) {
      shown[c] = &scanResult[c];
    }
    any = any || shown[c];
  }
  if (!any) return;
  const vek::Readout readout = vek::FindReadout(p.x, p.y, map, shown, fullScales);
  for (const vek::ReadoutHit& hit : readout.hits) {
    vek::Trace("FFTNAV: Rect [%d] Point(%d,%d): (%d,%d),(%d,%d) \n", hit.bin, static_cast<int>(p.x),
               static_cast<int>(p.y), hit.square.left, hit.square.top, hit.square.right, hit.square.bottom);
    vek::Trace("Posizione X: Cur=%d \n", hit.bin);
  }
  if (!readout.found) {
    HideToolTip();
    return;
  }
  // Created at the first hit and reused from then on.
  if (!toolTip) toolTip.reset(new ToolTipWnd(hwnd_));
  LoadMenus();
  SetCursor(crossCursor);
  // Kept in a member so that the pointer passed to Show stays valid after this function returns,
  // until the next readout replaces the text.
  readoutText = readout.text;
  toolTip->Show(p.x, p.y, plotRect, readoutText.c_str(), legend[readout.channel].curve, 0);
}
