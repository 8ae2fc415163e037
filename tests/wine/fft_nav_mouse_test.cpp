// The spectrum view's mouse under Wine: real mouse messages sent to the
// real child window, popup menus answered from a thread timer inside the
// menu's own loop (read back with GetMenuItemCount/GetMenuItemID/
// GetMenuState, then closed), the requests the parent receives, the band
// drags, the wheel, the legend toggles, the pan with its auto-scroll timer
// and the readout over a scanned tone.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dialog/tool_tip_wnd.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "source/byte_stream.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "spectrum/fft_nav.h"
#include "toolkit/trace.h"
#include "wine/wine_support.h"

namespace {

// Drives a real FFTNav child window with sent mouse and command messages and checks its state, its
// popup menus and what it asks of its parent. The fixture owns a recording parent, the view and
// the tone records. A test attaches channels, sends input through the helpers and then reads the
// view's getters or the shared request list. A right click that opens a popup does not return
// until the menu is closed, so a MenuAnswerer must exist before it. The answerer picks nothing;
// the test sends the menu command itself afterwards, while the view still remembers which menu was
// open.
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// A parent that records the view's requests (32828 .. 32833), with the two
// frequencies of a band read while the send lasts.

struct Request {
  UINT msg;
  // The raw wParam. For FV_FREQRANGE it is the address of a double that is read only during the
  // send, so later checks use low and high and never follow this value.
  WPARAM w;
  double low;
  double high;
};

// A window procedure gets no pointer to the test, so the list is a function-level static. It
// outlives each test and has to be cleared before requests are counted.
std::vector<Request>& Requests() {
  static std::vector<Request> requests;
  return requests;
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // The test relies on the request numbers being contiguous from FV_PANEND to FV_FREQRANGE. A
  // request outside that span would fall through to DefWindowProcA and go unrecorded.
  if (msg >= vek::FV_PANEND && msg <= vek::FV_FREQRANGE) {
    Request r{msg, w, 0.0, 0.0};
    if (msg == vek::FV_FREQRANGE) {
      // Both ends of the band arrive as addresses of doubles, the low end in wParam and the high
      // end in lParam. They are copied here, before the sender gets control back.
      r.low = *reinterpret_cast<const double*>(w);
      r.high = *reinterpret_cast<const double*>(l);
    }
    Requests().push_back(r);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, w, l);
}

// Top-level window that stands in for the dialog. It only records requests and changes nothing in
// the view, so a test that needs the dialog's reaction has to call the setter itself.
struct RecordingParent {
  RecordingParent() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &RecordingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VekMouseTestParent";
    // The class is never unregistered, so from the second test of a process on this call fails and
    // the result is ignored. The first registration still serves, because name and procedure are
    // the same.
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, wc.lpszClassName, "parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                           900, 700, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    // Drops requests left by an earlier test as well as any that arrived during creation.
    Requests().clear();
  }
  ~RecordingParent() { DestroyWindow(hwnd); }
  RecordingParent(const RecordingParent&) = delete;
  RecordingParent& operator=(const RecordingParent&) = delete;
  HWND hwnd = nullptr;
};

int CountRequests(UINT msg) {
  int n = 0;
  for (const Request& r : Requests()) n += r.msg == msg ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------------------
// Popup menus: the open popup window (#32768) of this thread is found from a
// thread timer, its menu read item by item and the menu closed.

struct MenuItem {
  UINT id;  // (UINT)-1 for a popup
  std::string text;
  // Flags as GetMenuState returns them. For an item that opens a submenu the high byte holds that
  // submenu's item count, so tests mask single flags instead of comparing the whole value.
  UINT state;
};

struct MenuSnapshot {
  bool seen = false;
  std::vector<MenuItem> items;
};

// Copies ids, texts and flags while the popup is still open, so that the checks can run after the
// menu has closed and its items may have changed.
MenuSnapshot Snapshot(HMENU menu) {
  MenuSnapshot shot;
  shot.seen = true;
  const int count = GetMenuItemCount(menu);
  // GetMenuItemCount answers -1 on failure; the loop then runs zero times and the snapshot stays
  // empty.
  for (int i = 0; i < count; ++i) {
    char text[64] = "";
    // Reads at most 63 characters plus the terminator. A separator has no string, so its text
    // stays empty.
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    shot.items.push_back(MenuItem{GetMenuItemID(menu, i), text, GetMenuState(menu, i, MF_BYPOSITION)});
  }
  return shot;
}

// Callback for EnumThreadWindows: TRUE goes on to the next window, FALSE stops at the first
// visible menu window and leaves its handle in the caller's variable. If none is found, that
// variable keeps its null.
BOOL CALLBACK FindPopupMenu(HWND window, LPARAM context) {
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  if (lstrcmpA(name, "#32768") != 0 || !IsWindowVisible(window)) return TRUE;
  *reinterpret_cast<HWND*>(context) = window;
  return FALSE;
}

// Closes popups that would otherwise block the test. The menu's modal loop dispatches timer
// messages, so OnTick runs inside the right click that opened the menu, takes a snapshot and ends
// the menu. Only one answerer may live at a time, since they share the static pointer; a test that
// needs separate counts puts each one in its own block.
class MenuAnswerer {
 public:
  MenuAnswerer() {
    // Set before the timer starts, because a timer callback carries no user pointer and OnTick
    // finds its object only through this one.
    current() = this;
    // With a null window the timer belongs to the thread and the passed id is ignored; the
    // returned id is the one that KillTimer needs.
    timer_ = SetTimer(nullptr, 0, 10, &MenuAnswerer::OnTick);
  }
  ~MenuAnswerer() {
    KillTimer(nullptr, timer_);
    current() = nullptr;
  }
  MenuAnswerer(const MenuAnswerer&) = delete;
  MenuAnswerer& operator=(const MenuAnswerer&) = delete;
  const std::vector<MenuSnapshot>& menus() const { return menus_; }

 private:
  static MenuAnswerer*& current() {
    static MenuAnswerer* answerer = nullptr;
    return answerer;
  }
  static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    MenuAnswerer* self = current();
    if (!self) return;
    HWND popup = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindPopupMenu, reinterpret_cast<LPARAM>(&popup));
    // Ticks also arrive when no popup is on screen; they do nothing and the timer tries again
    // about 10 ms later.
    if (!popup) return;
    const HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    if (!menu) return;
    self->menus_.push_back(Snapshot(menu));
    // Ends the menu without a selection, which lets the blocked right click return. No command
    // results from it, so tests send WM_COMMAND on their own.
    EndMenu();
  }
  UINT_PTR timer_ = 0;
  std::vector<MenuSnapshot> menus_;
};

// ---------------------------------------------------------------------------
// Records and the view

// A 16-bit RIFF WAVE in memory: a full-scale sine per channel.
std::unique_ptr<vek::WaveFormat>& Format() {
  // Static so that the header given to SetWaveLayout outlives ToneRecords. The next call replaces
  // it, so records from an earlier call should not be used beyond that point.
  static std::unique_ptr<vek::WaveFormat> format;
  return format;
}

// Writes one sine into every channel, wraps it as a WAVE stream and runs it through the parser,
// then returns one record per channel. If the header or the layout is refused the list comes back
// empty, which the size check in AttachChannels reports.
std::vector<vek::SourceFile> ToneRecords(int channels, int rate, double hz, int frames) {
  std::vector<int16_t> samples;
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      samples.push_back(static_cast<int16_t>(std::lround(32767.0 * std::sin(2 * kPi * hz * f / rate))));
  auto stream = vek::MakeMemoryStream(
      wine_test::WaveFile(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16,
                          wine_test::SampleBytes(samples)));
  Format() = std::make_unique<vek::WaveFormat>();
  vek::StreamReader in(*stream);
  std::vector<vek::SourceFile> records;
  if (vek::ParseWaveHeader(in, Format().get()) != 1) return records;
  vek::SourceFile r;
  r.type = vek::kTypeWave;
  r.audioStream = stream;
  if (!vek::SetWaveLayout(r, Format().get())) return records;
  for (int c = 0; c < r.channelCount; ++c) {
    // Each channel gets a copy of the same record and differs only in channelIndex; the copies
    // share the one stream.
    records.push_back(r);
    records.back().channelIndex = c;
  }
  return records;
}

// The client is 600 x 200: plot (35, 20, 588, 170), frequency strip
// (35, 170, 588, 200), dB strip (0, 20, 35, 170).
class FFTNavMouseTest : public ::testing::Test {
 protected:
  // Must stay declared before view: the view is created with this window's handle, and members are
  // destroyed in reverse order, so the child goes first.
  RecordingParent parent;
  FFTNav view{FFTNavPlacement{parent.hwnd, {10, 20, 610, 220}}};
  std::vector<vek::SourceFile> records;

  // Attaches a tone of 32768 frames per channel, longer than the 16384 that the readout tests
  // scan. A failed ASSERT leaves only this helper, not the test that called it.
  void AttachChannels(int channels, int rate = 44100, double hz = 1000.0) {
    records = ToneRecords(channels, rate, hz, 32768);
    ASSERT_EQ(static_cast<int>(records.size()), channels);
    view.Attach(records.data(), channels, vek::ScanSettingsFromLists(4096, 0, 0.5));
    ASSERT_TRUE(view.IsActive());
    // Cleared last, so that a test counts only the requests caused by its own input.
    Requests().clear();
  }

  // Takes client coordinates and returns after the view has handled the message, so state can be
  // checked on the next line. The casts through short keep negative positions: -40 travels as
  // 0xFFD8 and reads back as -40.
  LRESULT Send(UINT msg, WPARAM w, int x, int y) {
    return SendMessageA(view.hwnd(), msg, w, MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                                                        static_cast<WORD>(static_cast<short>(y))));
  }
  // Presses at the first point, moves through the others and releases at the last, so the path
  // must not be empty. A path of one point sends no move at all, which is how RightClick makes a
  // pure click.
  void RightDrag(const std::vector<POINT>& path) {
    Send(WM_RBUTTONDOWN, MK_RBUTTON, path.front().x, path.front().y);
    for (size_t i = 1; i < path.size(); ++i) Send(WM_MOUSEMOVE, MK_RBUTTON, path[i].x, path[i].y);
    Send(WM_RBUTTONUP, 0, path.back().x, path.back().y);
  }
  void RightClick(int x, int y) { RightDrag({{x, y}}); }
  // WM_MOUSEWHEEL carries screen coordinates, unlike the button and move messages, hence the
  // conversion. The rotation sits in the high word of wParam; 120 is one notch forward and -120
  // one notch back.
  void Wheel(int x, int y, short delta) {
    POINT screen = {x, y};
    ClientToScreen(view.hwnd(), &screen);
    SendMessageA(view.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                 MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
  }
  void Command(int id) { SendMessageA(view.hwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
};

// ---------------------------------------------------------------------------
// Menus

TEST_F(FFTNavMouseTest, PlotMenuOfTwoChannels) {
  AttachChannels(2);
  MenuAnswerer answerer;
  RightClick(300, 100);
  RightClick(300, 100);  // a second popup must not add its channel items again
  ASSERT_EQ(answerer.menus().size(), 2u) << "one popup per click";
  // The kind outlives the popup itself. It tells the view which menu a following command belongs
  // to, which matters because ids overlap between menus.
  EXPECT_EQ(view.GetOpenMenuKind(), 3);
  // Channel i has the id base + i, so 32774 is channel 1.
  EXPECT_EQ(view.GetChannelCommandBase(), 32773);
  struct Row {
    UINT id;
    const char* text;
    bool checked;
  };
  // position: id, text, checked (a popup reads id (UINT)-1, the separator 0)
  const Row rows[] = {
      {ID_REALTIME_FFT, "Real-Time FFT", false},
      {static_cast<UINT>(-1), "Background Color", false},
      {ID_SPECTRUM_REMOVE_ALL, "Remove All", false},
      {ID_SPECTRUM_ADD_ALL, "Add All", false},
      {0, "", false},
      {32773, "FFT [0]", true},
      {32774, "FFT [1]", true},
  };
  // Both snapshots must match the same seven rows. Had the second click appended the channels
  // again, its menu would hold nine items and fail the size check.
  for (const MenuSnapshot& menu : answerer.menus()) {
    ASSERT_EQ(menu.items.size(), sizeof rows / sizeof rows[0]);
    for (size_t i = 0; i < menu.items.size(); ++i) {
      EXPECT_EQ(menu.items[i].id, rows[i].id) << "position " << i;
      EXPECT_EQ(menu.items[i].text, rows[i].text) << "position " << i;
      EXPECT_EQ((menu.items[i].state & MF_CHECKED) != 0, rows[i].checked) << "position " << i;
    }
    EXPECT_NE(menu.items[4].state & MF_SEPARATOR, 0u);
    EXPECT_NE(menu.items[0].state & MF_GRAYED, 0u) << "\"Real-Time FFT\" while stopped";
  }
  // "Black" is ticked on the black background.
  const HMENU colours = GetSubMenu(view.GetMenu(3), 1);
  EXPECT_NE(GetMenuState(colours, ID_BACKGROUND_BLACK, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(colours, ID_BACKGROUND_WHITE, MF_BYCOMMAND) & MF_CHECKED, 0u);

  // "FFT [0]" shares its id with the frequency axis' "Zoom In": it toggles
  // channel 0 and asks the parent for nothing.
  const double low = view.GetFrequencyMin(), high = view.GetFrequencyMax();
  Command(32773);
  EXPECT_TRUE(view.IsChannelHidden(0));
  EXPECT_FALSE(view.IsChannelHidden(1));
  EXPECT_EQ(CountRequests(vek::FV_FREQZOOMIN), 0);
  EXPECT_DOUBLE_EQ(view.GetFrequencyMin(), low);
  EXPECT_DOUBLE_EQ(view.GetFrequencyMax(), high);
  // Handling a command forgets the open menu, so a test has to right-click again before each
  // further menu command.
  EXPECT_EQ(view.GetOpenMenuKind(), 0);
  EXPECT_EQ(view.GetChannelCommandBase(), -1);
  // Without an open plot menu the same id toggles nothing.
  Command(32773);
  EXPECT_TRUE(view.IsChannelHidden(0));
}

TEST_F(FFTNavMouseTest, PlotMenuShowsHiddenChannelsUncheckedAndRunsItsCommands) {
  AttachChannels(2);
  // "Real-Time FFT" can be chosen only during playback; the test above sees it grayed while
  // stopped.
  view.SetPlaying(1);
  MenuAnswerer answerer;
  RightClick(300, 100);
  ASSERT_EQ(answerer.menus().size(), 1u);
  EXPECT_EQ(answerer.menus()[0].items[0].state & (MF_GRAYED | MF_DISABLED), 0u)
      << "enabled while playing";
  Command(ID_REALTIME_FFT);
  EXPECT_TRUE(view.IsRealTime());

  RightClick(300, 100);
  Command(ID_SPECTRUM_REMOVE_ALL);
  EXPECT_TRUE(view.IsChannelHidden(0));
  EXPECT_TRUE(view.IsChannelHidden(1));
  RightClick(300, 100);
  ASSERT_EQ(answerer.menus().size(), 3u);
  EXPECT_NE(answerer.menus()[2].items[0].state & MF_CHECKED, 0u) << "real-time on";
  // Position 5 is "FFT [0]", after four commands and the separator.
  EXPECT_EQ(answerer.menus()[2].items[5].state & MF_CHECKED, 0u) << "hidden channel unchecked";
  Command(ID_SPECTRUM_ADD_ALL);
  EXPECT_FALSE(view.IsChannelHidden(0));
  EXPECT_FALSE(view.IsChannelHidden(1));
  RightClick(300, 100);
  Command(ID_BACKGROUND_WHITE);
  EXPECT_FALSE(view.IsBlackBackground());
  RightClick(300, 100);
  Command(32774);  // FFT [1]
  EXPECT_TRUE(view.IsChannelHidden(1));
  // Playback stopped: the toggle no longer changes the flag.
  view.SetPlaying(0);
  RightClick(300, 100);
  Command(ID_REALTIME_FFT);
  EXPECT_TRUE(view.IsRealTime());
}

TEST_F(FFTNavMouseTest, FrequencyAxisMenuAsksTheParent) {
  AttachChannels(2);
  MenuAnswerer answerer;
  RightClick(300, 185);
  ASSERT_EQ(answerer.menus().size(), 1u);
  EXPECT_EQ(view.GetOpenMenuKind(), 1);
  // Refers into the answerer's own list, which can reallocate when another popup is recorded. It
  // is therefore read completely before the next right click.
  const std::vector<MenuItem>& items = answerer.menus()[0].items;
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].id, static_cast<UINT>(ID_FREQ_ZOOM_IN));
  EXPECT_EQ(items[1].id, static_cast<UINT>(ID_FREQ_ZOOM_OUT));
  EXPECT_EQ(items[2].id, static_cast<UINT>(ID_FREQ_ZOOM_FULL));
  EXPECT_EQ(items[4].text, "Scale");
  // The handle is fetched once and read again at the end of the test, so the view has to update
  // the ticks in this same menu and not build a new one.
  const HMENU scale = GetSubMenu(view.GetMenu(1), 4);
  EXPECT_NE(GetMenuState(scale, ID_SCALE_LINEAR, MF_BYCOMMAND) & MF_CHECKED, 0u) << "linear now";
  EXPECT_EQ(GetMenuState(scale, ID_FREQ_SCALE_LOG, MF_BYCOMMAND) & MF_CHECKED, 0u);

  struct Row {
    int command;
    UINT request;
    WPARAM w;
  };
  // menu command -> request to the parent, wParam
  const Row rows[] = {
      {ID_FREQ_ZOOM_IN, vek::FV_FREQZOOMIN, 0},   {ID_FREQ_ZOOM_OUT, vek::FV_FREQZOOMOUT, 0},
      {ID_FREQ_ZOOM_FULL, vek::FV_FREQZOOMFULL, 0}, {ID_SCALE_LINEAR, vek::FV_LOGSCALE, 0},
      {ID_FREQ_SCALE_LOG, vek::FV_LOGSCALE, 1},
  };
  for (const Row& row : rows) {
    RightClick(300, 185);
    // Cleared between click and command, so the single request found below can only come from the
    // command.
    Requests().clear();
    Command(row.command);
    ASSERT_EQ(Requests().size(), 1u) << "command " << row.command;
    EXPECT_EQ(Requests()[0].msg, row.request) << "command " << row.command;
    EXPECT_EQ(Requests()[0].w, row.w) << "command " << row.command;
  }
  // In log mode the menu ticks "Log".
  view.SetLogScale(1);
  RightClick(300, 185);
  EXPECT_NE(GetMenuState(scale, ID_FREQ_SCALE_LOG, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(scale, ID_SCALE_LINEAR, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(FFTNavMouseTest, DbAxisMenuZoomsDirectly) {
  AttachChannels(1);
  MenuAnswerer answerer;
  RightClick(20, 100);
  ASSERT_EQ(answerer.menus().size(), 1u);
  EXPECT_EQ(view.GetOpenMenuKind(), 2);
  ASSERT_EQ(answerer.menus()[0].items.size(), 3u);
  EXPECT_EQ(answerer.menus()[0].items[0].id, static_cast<UINT>(ID_DB_ZOOM_IN));
  const double span = view.GetLevelMax() - view.GetLevelMin();
  Command(ID_DB_ZOOM_IN);
  // One step keeps 0.8 of the span, here 156 dB to 124.8 dB. Zooming out multiplies by 1.25, which
  // gives 156 dB again.
  EXPECT_NEAR(view.GetLevelMax() - view.GetLevelMin(), span * 0.8, 1e-9);
  RightClick(20, 100);
  Command(ID_DB_ZOOM_OUT);
  EXPECT_NEAR(view.GetLevelMax() - view.GetLevelMin(), span, 1e-9);
  EXPECT_TRUE(Requests().empty());
  // Outside the dB menu its ids do nothing.
  RightClick(300, 185);
  // The open menu is now the frequency one, kind 1, so this dB id must be ignored.
  Command(ID_DB_ZOOM_IN);
  EXPECT_NEAR(view.GetLevelMax() - view.GetLevelMin(), span, 1e-9);
}

TEST_F(FFTNavMouseTest, NothingWithoutChannels) {
  // No popup is expected. The answerer is here so that an unexpected one gets recorded and closed
  // instead of blocking the test.
  MenuAnswerer answerer;
  RightClick(300, 100);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 300, 100);
  Send(WM_LBUTTONUP, 0, 300, 100);
  Wheel(300, 185, 120);
  EXPECT_TRUE(answerer.menus().empty());
  EXPECT_EQ(view.GetOpenMenuKind(), 0);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(GetCapture(), nullptr);
}

// ---------------------------------------------------------------------------
// Right drags: click threshold and bands

TEST_F(FFTNavMouseTest, ThreePixelsIsAClickFourVerticallyABand) {
  AttachChannels(1);
  const double bottom = view.GetLevelMin(), top = view.GetLevelMax();
  {
    MenuAnswerer answerer;
    // Three pixels on both axes still count as a click, so the dB menu opens and the range stays.
    RightDrag({{20, 100}, {23, 103}});
    EXPECT_EQ(answerer.menus().size(), 1u) << "moved 3 px each way: a click";
    EXPECT_DOUBLE_EQ(view.GetLevelMin(), bottom);
    EXPECT_DOUBLE_EQ(view.GetLevelMax(), top);
  }
  {
    MenuAnswerer answerer;
    // Sent step by step instead of through RightDrag, because the band can be inspected only while
    // the button is down.
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 20, 60);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 20, 64);
    EXPECT_EQ(view.GetBandStrip(), vek::Strip::kLevelAxis);
    // The band starts where the button went down, not at y 64 where the movement became large
    // enough to count.
    EXPECT_EQ(view.GetBand().start.y, 60);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 20, 120);
    EXPECT_EQ(view.GetBand().end.y, 120);
    Send(WM_RBUTTONUP, 0, 20, 120);
    EXPECT_TRUE(answerer.menus().empty()) << "a band shows no menu";
  }
  EXPECT_EQ(view.GetBandStrip(), vek::Strip::kNone);
  // The levels of the last band remain readable after the release, although no band is active any
  // more.
  const vek::ValuePair levels = view.GetBandLevels();
  EXPECT_LT(levels.low, levels.high);
  EXPECT_DOUBLE_EQ(view.GetLevelMin(), levels.low);
  EXPECT_DOUBLE_EQ(view.GetLevelMax(), levels.high);
  // y 60 and 120 of -150 .. 6 dB over pb = 170, sy = 149 / 156.
  const double sy = 149.0 / 156.0;
  // Larger y means a lower level. One pixel is 156 / 149, about 1.047 dB, so y 60 gives about
  // -34.8 dB and y 120 about -97.7 dB.
  EXPECT_NEAR(levels.high, -150.0 + (170 - 60) / sy, 1e-9);
  EXPECT_NEAR(levels.low, -150.0 + (170 - 120) / sy, 1e-9);
}

TEST_F(FFTNavMouseTest, FrequencyBandSameRangeBothWays) {
  AttachChannels(1);
  // The first move goes 5 px down to get past the click threshold; only x matters for the
  // resulting range.
  RightDrag({{100, 185}, {100, 190}, {200, 185}, {300, 185}});
  RightDrag({{300, 185}, {300, 190}, {200, 185}, {100, 185}});
  ASSERT_EQ(CountRequests(vek::FV_FREQRANGE), 2);
  // Both references are taken after the second drag, since recording another request could
  // reallocate the list under them.
  const Request& right = Requests()[0];
  const Request& left = Requests()[1];
  EXPECT_LT(right.low, right.high);
  EXPECT_DOUBLE_EQ(left.low, right.low);
  EXPECT_DOUBLE_EQ(left.high, right.high);
  // x 100 and 300 of 0 .. 22050 Hz over 553 px from 35.
  EXPECT_NEAR(right.low, 65 * 22050.0 / 553, 1e-9);
  EXPECT_NEAR(right.high, 265 * 22050.0 / 553, 1e-9);
  // The frequency axis is the dialog's to change: the view kept its range.
  EXPECT_DOUBLE_EQ(view.GetFrequencyMax(), 22050.0);
}

TEST_F(FFTNavMouseTest, NarrowDbBandIsRefusedAndItsHighlightGoes) {
  AttachChannels(1);
  view.SetDbRange(-10.0, -9.0);  // 1 dB over 149 px
  ASSERT_DOUBLE_EQ(view.GetLevelMin(), -10.0);
  RightDrag({{20, 60}, {20, 70}, {20, 90}});  // 30 px: about 0.2 dB
  // The refused band can still be read: 30 of 149 px in a 1 dB range is about 0.201 dB, below the
  // minimum of 0.24 dB.
  const vek::ValuePair levels = view.GetBandLevels();
  EXPECT_LT(levels.high - levels.low, 0.24);
  EXPECT_GT(levels.high - levels.low, 0.0);
  EXPECT_DOUBLE_EQ(view.GetLevelMin(), -10.0);
  EXPECT_DOUBLE_EQ(view.GetLevelMax(), -9.0);
  EXPECT_EQ(view.GetBandStrip(), vek::Strip::kNone) << "no band left to highlight";
  // A wide enough band of the same range is applied.
  RightDrag({{20, 30}, {20, 40}, {20, 150}});
  // From y 30 to y 150 is 120 px, about 0.81 dB, and the new top is -10 + 140 / 149, about -9.06
  // dB.
  EXPECT_GT(view.GetLevelMax() - view.GetLevelMin(), 0.24);
  EXPECT_LT(view.GetLevelMax(), -9.0);
}

TEST_F(FFTNavMouseTest, RightDragInThePlotDoesNothing) {
  AttachChannels(1);
  MenuAnswerer answerer;
  const double bottom = view.GetLevelMin();
  RightDrag({{200, 100}, {200, 110}, {300, 150}});
  EXPECT_TRUE(answerer.menus().empty());
  EXPECT_TRUE(Requests().empty());
  EXPECT_DOUBLE_EQ(view.GetLevelMin(), bottom);
  EXPECT_EQ(GetCapture(), nullptr);
}

// ---------------------------------------------------------------------------
// Wheel and legend

TEST_F(FFTNavMouseTest, WheelZoomsOnTheStripsOnly) {
  AttachChannels(1);
  const double span = view.GetLevelMax() - view.GetLevelMin();
  Wheel(300, 100, 120);  // the plot
  Wheel(300, 100, -120);
  EXPECT_TRUE(Requests().empty());
  EXPECT_DOUBLE_EQ(view.GetLevelMax() - view.GetLevelMin(), span);
  // Over the frequency strip the view only asks its parent, while over the dB strip further down
  // it changes its own range.
  Wheel(300, 185, 120);
  Wheel(300, 185, -120);
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Requests()[0].msg, vek::FV_FREQZOOMIN);
  EXPECT_EQ(Requests()[1].msg, vek::FV_FREQZOOMOUT);
  Wheel(20, 100, 120);
  EXPECT_NEAR(view.GetLevelMax() - view.GetLevelMin(), span * 0.8, 1e-9);
  Wheel(20, 100, -120);
  EXPECT_NEAR(view.GetLevelMax() - view.GetLevelMin(), span, 1e-9);
}

TEST_F(FFTNavMouseTest, LegendBoxesToggleTheirChannel) {
  AttachChannels(2);
  const RECT box = view.GetLegendBox(1);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, box.left + 2, box.top + 2);
  Send(WM_LBUTTONUP, 0, box.left + 2, box.top + 2);
  EXPECT_FALSE(view.IsChannelHidden(0));
  EXPECT_TRUE(view.IsChannelHidden(1));
  EXPECT_EQ(GetCapture(), nullptr) << "a legend click starts no pan";
  // The press alone toggles, so the channel is visible again before any release is sent.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, box.left + 2, box.top + 2);
  EXPECT_FALSE(view.IsChannelHidden(1));
  // Between the boxes, inside the legend rectangle: nothing toggles.
  const RECT first = view.GetLegendBox(0);
  // The boxes are 13 px wide and start 16 px apart. With the first ending at 572 and the second
  // starting at 575, x 573 falls into the gap.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, first.right + 1, first.top + 2);
  EXPECT_FALSE(view.IsChannelHidden(0));
  EXPECT_FALSE(view.IsChannelHidden(1));
}

// ---------------------------------------------------------------------------
// Pan drag and auto-scroll

TEST_F(FFTNavMouseTest, PanDragShiftsTheDbRangeAndTellsTheParentAtTheEnd) {
  AttachChannels(1);
  const double bottom = view.GetLevelMin(), top = view.GetLevelMax();
  // Pixels per dB. A drag of 10 px down therefore raises both ends by about 10.5 dB, and the
  // picture follows the mouse.
  const double sy = 149.0 / (top - bottom);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 300, 100);
  EXPECT_EQ(GetCapture(), view.hwnd());
  Send(WM_MOUSEMOVE, MK_LBUTTON, 300, 110);
  EXPECT_NEAR(view.GetLevelMin(), bottom + 10 / sy, 1e-9);
  EXPECT_NEAR(view.GetLevelMax(), top + 10 / sy, 1e-9);
  // The parent hears nothing during the drag; the one FV_PANEND comes with the release.
  EXPECT_EQ(CountRequests(vek::FV_PANEND), 0);
  vek::TraceCapture trace;
  Send(WM_LBUTTONUP, 0, 300, 110);
  EXPECT_EQ(CountRequests(vek::FV_PANEND), 1);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), view.hwnd());
  // Moves after the drag are no pan.
  Send(WM_MOUSEMOVE, 0, 300, 150);
  EXPECT_NEAR(view.GetLevelMin(), bottom + 10 / sy, 1e-9);
}

TEST_F(FFTNavMouseTest, PanDragLeftMovesTowardsHigherFrequencies) {
  AttachChannels(1);
  // Starts away from 0 Hz, so that the range has room to move in both directions.
  view.SetFreqRange(2000.0, 6000.0);
  const double low = view.GetFrequencyMin();
  ASSERT_GT(low, 1900.0);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 300, 100);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 250, 100);
  EXPECT_GT(view.GetFrequencyMin(), low);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 350, 100);
  // x 350 is 50 px right of the press, so the range must have come back past its starting point.
  // The extra 1 Hz is only slack.
  EXPECT_LT(view.GetFrequencyMin(), low + 1.0);
  Send(WM_LBUTTONUP, 0, 350, 100);
}

TEST_F(FFTNavMouseTest, AutoScrollTimerWhileThePanLeavesTheWindow) {
  AttachChannels(1);
  vek::TraceCapture trace;
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 300, 100);
  // The client is 600 px wide, so x 650 lies beyond its right edge, and the captured mouse still
  // reports there.
  Send(WM_MOUSEMOVE, MK_LBUTTON, 650, 100);
  EXPECT_EQ(view.GetAutoScrollTimer(), 1700u);
  EXPECT_TRUE(trace.Contains("FFTNav [OnMove] Creazione del Timer per l'Auto-Scroll [1700]\n"));
  Send(WM_MOUSEMOVE, MK_LBUTTON, 700, 100);  // already running: no second timer
  EXPECT_EQ(view.GetAutoScrollTimer(), 1700u);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 300, 100);
  EXPECT_EQ(view.GetAutoScrollTimer(), 0u);
  EXPECT_TRUE(trace.Contains("FFTNav [OnMove]: Distruzione del Timer per l'Auto-Scroll [1700]\n"));
  Send(WM_MOUSEMOVE, MK_LBUTTON, -40, 100);
  EXPECT_EQ(view.GetAutoScrollTimer(), 1700u);
  // A tick of the timer pans by half the distance past the edge.
  SendMessageA(view.hwnd(), WM_TIMER, 1700, 0);
  bool ticked = false;
  for (const std::string& line : trace.lines())
    ticked = ticked || line.find("FFTNav Evento di Auto-Scroll (WM_TIMER) [delta : ") == 0;
  // Only the start of the line is compared, because the delta depends on the real cursor position,
  // which this test does not set.
  EXPECT_TRUE(ticked);
  Send(WM_LBUTTONUP, 0, -40, 100);
  EXPECT_EQ(view.GetAutoScrollTimer(), 0u);
  EXPECT_TRUE(trace.Contains("FFTNAV [OnUp] Distruzione del Timer per l'Auto-Scroll [1700]\n"));
}

TEST_F(FFTNavMouseTest, AutoScrollTickPansTowardsLowerFrequenciesRightOfTheWindow) {
  AttachChannels(1);
  // Leaves 8000 Hz below the range, so two ticks can scroll down without reaching 0 Hz.
  view.SetFreqRange(8000.0, 12000.0);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 300, 100);
  Send(WM_MOUSEMOVE, MK_LBUTTON, 640, 100);
  ASSERT_EQ(view.GetAutoScrollTimer(), 1700u);
  // The tick reads where the mouse is now: 40 px right of the client.
  POINT screen = {640, 100};
  ClientToScreen(view.hwnd(), &screen);
  ASSERT_TRUE(SetCursorPos(screen.x, screen.y));
  POINT back = {0, 0};
  GetCursorPos(&back);
  // The tick depends on the real cursor, so without cursor movement its distance cannot be
  // predicted and the test is skipped.
  if (back.x != screen.x) GTEST_SKIP() << "this display driver does not move the cursor";
  const double low = view.GetFrequencyMin();
  vek::TraceCapture trace;
  SendMessageA(view.hwnd(), WM_TIMER, 1700, 0);
  EXPECT_TRUE(trace.Contains("FFTNav Evento di Auto-Scroll (WM_TIMER) [delta : 20] - Moved\n"));
  // 20 px of 553 over about 4000 Hz: some 144 Hz lower, in whole bins.
  const double moved = low - view.GetFrequencyMin();
  EXPECT_GT(moved, 100.0);
  EXPECT_LT(moved, 160.0);
  SendMessageA(view.hwnd(), WM_TIMER, 1700, 0);
  EXPECT_GT(low - view.GetFrequencyMin(), moved + 100.0) << "every tick scrolls again";
  Send(WM_LBUTTONUP, 0, 640, 100);
}

// ---------------------------------------------------------------------------
// Readout

// 1000 Hz is bin 100 at N = 4096 and R = 40960: a full-scale sine centred
// on a bin, scanned without a window, peaks at about -6.02 dB.
TEST_F(FFTNavMouseTest, ReadoutOverTheScannedPeak) {
  AttachChannels(1, 40960, 1000.0);
  ASSERT_EQ(view.StartScan(0, 16384, false), 1);
  ASSERT_TRUE(view.HasScanResult());
  view.SetFreqRange(900.0, 1100.0);  // 20 bins: about 27 px per bin
  view.SetDbRange(-40.0, 0.0);
  const vek::SourceFile* record = view.GetRecord(0);
  ASSERT_NE(record, nullptr);
  // Read back instead of assuming 900 Hz, since the setter snaps the range to whole bins.
  const double fmin = view.GetFrequencyMin();
  const double sx = 553.0 / (view.GetFrequencyMax() - fmin);
  // Client position of the peak. With 900 to 1100 Hz and 2.765 px per Hz, x is 311; y comes to 43.
  const int x = static_cast<int>((1000.0 - fmin) * sx + 35);
  const int y = static_cast<int>(170 - (-6.0206 - -40.0) * (149.0 / 40.0));

  vek::TraceCapture trace;
  Send(WM_MOUSEMOVE, 0, x, y);
  ASSERT_NE(view.GetToolTip(), nullptr) << "created on first use";
  EXPECT_TRUE(view.GetToolTip()->IsShown());
  EXPECT_EQ(GetParent(view.GetToolTip()->hwnd()), view.hwnd());
  double hz = 0.0, db = 0.0;
  ASSERT_EQ(std::sscanf(view.GetReadoutText().c_str(), "%lf Hz   %lf dB", &hz, &db), 2)
      << view.GetReadoutText();
  EXPECT_DOUBLE_EQ(hz, 1000.0);
  EXPECT_NEAR(db, -6.02, 0.01);
  // Formats the two parsed numbers again, which also pins the spacing and the number format of the
  // text.
  char expected[64];
  std::snprintf(expected, sizeof expected, "%g Hz   %g dB", hz, db);
  EXPECT_EQ(view.GetReadoutText(), expected);
  EXPECT_TRUE(trace.Contains("Posizione X: Cur=100 \n"));

  // Away from every point the tooltip goes; a button press hides it too.
  Send(WM_MOUSEMOVE, 0, x, 150);
  EXPECT_FALSE(view.GetToolTip()->IsShown());
  Send(WM_MOUSEMOVE, 0, x, y);
  EXPECT_TRUE(view.GetToolTip()->IsShown());
  Send(WM_RBUTTONDOWN, MK_RBUTTON, x, y);
  EXPECT_FALSE(view.GetToolTip()->IsShown());
  ReleaseCapture();
  // A hidden channel reads nothing.
  Send(WM_RBUTTONUP, 0, 2000, 2000);
  const RECT box = view.GetLegendBox(0);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, box.left + 2, box.top + 2);
  // No release precedes this move, yet it counts as plain hovering because a legend click starts
  // no pan.
  Send(WM_MOUSEMOVE, 0, x, y);
  EXPECT_FALSE(view.GetToolTip()->IsShown());
}

TEST_F(FFTNavMouseTest, ReadoutOnTheFirstAndLastColumnsStaysInsideTheSpectrum) {
  AttachChannels(1, 40960, 1000.0);
  ASSERT_EQ(view.StartScan(0, 16384, false), 1);
  view.SetFreqRange(0.0, 200.0);  // 20 bins from bin 0
  view.SetDbRange(-3000.0, 0.0);
  vek::TraceCapture first;
  // The level of bin 0 is not known here, so the loop tries the plot's rows 20 to 169 until the
  // mouse comes near the point. x 35 is the leftmost plot column.
  for (int y = 20; y < 170; ++y) Send(WM_MOUSEMOVE, 0, 35, y);
  EXPECT_TRUE(first.Contains("Posizione X: Cur=0 \n")) << "the first column reads bin 0";
  for (const std::string& line : first.lines()) EXPECT_EQ(line.find("Cur=-1 "), std::string::npos);
  view.SetFreqRange(20480.0 - 200.0, 20480.0);
  vek::TraceCapture last;
  // The plot's right edge, 588, is exclusive, which makes 587 the last column. Bin 2048 is 20480
  // Hz at 10 Hz per bin.
  for (int y = 20; y < 170; ++y) Send(WM_MOUSEMOVE, 0, 587, y);
  EXPECT_TRUE(last.Contains("Posizione X: Cur=2048 \n")) << "the last column reads bin N/2";
  for (const std::string& line : last.lines()) EXPECT_EQ(line.find("Cur=2049 "), std::string::npos);
}

}  // namespace
