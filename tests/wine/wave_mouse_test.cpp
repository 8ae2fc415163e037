// WaveNav's mouse, wheel, auto-scroll timer and menus under Wine: real view
// windows receive the mouse messages. A recording parent shows exactly what
// a view sends; a real PropDialog shows what the sends do to every view.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dialog/prop_dialog.h"
#include "dialog/tool_tip_wnd.h"
#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "source/byte_stream.h"
#include "source/source_file.h"
#include "toolkit/trace.h"
#include "wave/view_state.h"
#include "wave/wave_mouse_map.h"
#include "wave/wave_nav.h"
#include "wine/image_readback.h"
#include "wine/source_record.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Gives each channel its own ramp, so a value tells both its frame and its channel: frame 1040
// holds 1620 in channel 0 and -1080 in channel 1. The cast wraps once the ramp leaves 16 bits, in
// channel 0 from frame 11423 on, so the 20000-frame files of the dialog tests hold jumps and are
// no plain ramps.
int16_t SampleAt(int frame, int channel) {
  return static_cast<int16_t>(channel == 0 ? frame * 3 - 1500 : 1000 - frame * 2);
}

// Builds interleaved samples: the frame is the outer loop, so a stereo file runs frame 0 left,
// frame 0 right, frame 1 left and so on. The sample count is frames times channels.
Bytes Raw16(int frames, int channels) {
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) samples.push_back(SampleAt(i, c));
  return wine_test::SampleBytes(samples);
}

using wine_test::RawRecord;

// Packs a point as mouse messages carry it, x in the low word and y in the high word. The step
// through short keeps negative positions: -40 becomes 0xFFD8, which a reader that sign-extends the
// word turns back into -40. Values must fit 16 bits, which is why the far points in the tests stop
// at 5000.
LPARAM At(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

// ---- A parent that records what the views send ----------------------------------

struct Sent {
  UINT message;
  // For the messages that pass doubles by address, w and l keep the bare addresses. After the send
  // they may be compared with null but not read; the numbers are in wValue and lValue.
  WPARAM w;
  LPARAM l;
  double wValue;  // the doubles behind the addresses, read during the send
  double lValue;
};

// The window procedure has no way to reach the test object, so the log is shared by the whole
// process. SetUp and LoadedView empty it, and a test empties it again before each step whose
// messages it counts.
std::vector<Sent>& Log() {
  static std::vector<Sent> log;
  return log;
}
// Returned by reference so that a test can set what the parent replies to WV_QUERYAUTOSCAN. SetUp
// puts it back to 0, so a reply of 1 does not leak into the next test.
LRESULT& AutoScanAnswer() {
  static LRESULT answer = 0;
  return answer;
}

// Logs each message of the WV_ range and does nothing else with it. The views therefore get no
// answer in the form of a new cursor, selection or zoom, and keep their state from one step to the
// next unless they change it themselves.
LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // Takes the message numbers from WV_PAN to WV_QUERYAUTOSCAN as one unbroken range. A new view
  // message numbered outside these two would go to DefWindowProcA and never reach the log.
  if (msg < vek::WV_PAN || msg > vek::WV_QUERYAUTOSCAN) return DefWindowProcA(hwnd, msg, w, l);
  Sent s{msg, w, l, 0.0, 0.0};
  // SendMessage is synchronous, so the sender's double is still alive here. Reading it later, from
  // the logged address, could hit a stack slot already reused.
  if (msg == vek::WV_PAN && l) s.lValue = *reinterpret_cast<const double*>(l);
  if ((msg == vek::WV_ZOOMAMPLITUDES || msg == vek::WV_AMPLITUDEBAND) && w && l) {
    s.wValue = *reinterpret_cast<const double*>(w);
    s.lValue = *reinterpret_cast<const double*>(l);
  }
  Log().push_back(s);
  return msg == vek::WV_QUERYAUTOSCAN ? AutoScanAnswer() : 0;
}

// A window class name can be registered once per process and module, while SetUp runs for each
// test, hence the static flag.
const char* RecorderClass() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &RecorderProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VekMouseRecorder";
    RegisterClassA(&wc);
    registered = true;
  }
  return "VekMouseRecorder";
}

// Copies the matching entries in the order they were sent. The result stays valid after the log is
// cleared or grows.
std::vector<Sent> SentOf(UINT message) {
  std::vector<Sent> out;
  for (const Sent& s : Log())
    if (s.message == message) out.push_back(s);
  return out;
}

// kPlot is relative to the view. At one pixel per frame the frame under a column is the view start
// + x - 35, so with a start of 1000 column 135 is frame 1100. The 35 columns on the left serve the
// amplitude axis, and the rows from 159 down serve the time labels and the marker strip.
constexpr RECT kWindow = {10, 20, 610, 220};
constexpr RECT kPlot = {35, 11, 584, 159};  // 549 px wide

class WaveMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files.ok());
    // Away from the screen's left edge: the pointer goes 40 px left of a view.
    parent = CreateWindowExA(0, RecorderClass(), "views", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                             200, 100, 700, 560, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    Log().clear();
    AutoScanAnswer() = 0;
  }
  void TearDown() override {
    // The views go first, while their parent window still exists. DestroyWindow would otherwise
    // take the child windows away under WaveNav objects that are still alive.
    views.clear();
    DestroyWindow(parent);
  }

  // A mono 16-bit file of `frames` frames in a view 600 x 200 (total length
  // frames - 1; the whole file in view).
  WaveNav* LoadedView(int frames, int number = 1) {
    // The number of views so far goes into the name, so a second view in the same test gets its
    // own file and does not overwrite one in use.
    const std::string path = files.Write("m" + std::to_string(views.size()) + ".i16", Raw16(frames, 1));
    vek::SourceFile r = RawRecord(path);
    WaveNavPlacement place{parent, kWindow, kPlot};
    place.viewNumber = number;
    views.push_back(std::make_unique<WaveNav>(place));
    EXPECT_EQ(views.back()->AttachSource(&r), 1);
    // Whatever the attach sent is dropped, so a test counts from its own first action.
    Log().clear();
    // The fixture keeps the ownership; the pointer is dead once views is cleared.
    return views.back().get();
  }

  // Goes straight to the view's window procedure, without hit testing or the input queue. Several
  // views may thus lie on the same rectangle, and a point outside the window still arrives.
  static void Send(WaveNav* v, UINT msg, int x, int y, WPARAM keys = 0) {
    SendMessageA(v->hwnd(), msg, keys, At(x, y));
  }
  static void Click(WaveNav* v, int x, int y) {
    Send(v, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Send(v, WM_LBUTTONUP, x, y);
  }
  // Takes a snapshot of the view's mapping between pixels and frames or amplitudes. It does not
  // follow later zooms or pans, so take it after the range is set and before the action under
  // test.
  static vek::ViewState StateOf(const WaveNav* v) {
    const RECT& p = v->PlotRect();
    return vek::ViewStateOf(v->Record(), vek::Rect{p.left, p.top, p.right, p.bottom});
  }
  // Moves the real pointer. WM_TIMER carries no position, unlike the mouse messages, so a test of
  // the auto-scroll has to place the pointer as well as send the move.
  static void PointerAt(WaveNav* v, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(v->hwnd(), &p);
    SetCursorPos(p.x, p.y);
  }

  wine_test::TempFolder files;
  HWND parent = nullptr;
  std::vector<std::unique_ptr<WaveNav>> views;
};

// ---- Left button: click, pan, markers, buttons ------------------------------------

TEST_F(WaveMouseTest, ClickWithoutMovementSetsTheCursorDragPansInstead) {
  WaveNav* v = LoadedView(3000);
  ASSERT_TRUE(v->SetViewRange(1000, 1549, false));  // one pixel per frame
  Click(v, 135, 80);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].message, vek::WV_SETCURSOR);
  // Column 135 is 100 px into the plot and the view starts at 1000, which gives 1100.
  EXPECT_EQ(Log()[0].w, 1100u);
  EXPECT_EQ(Log()[0].l, 0);

  Log().clear();
  Send(v, WM_LBUTTONDOWN, 135, 80, MK_LBUTTON);
  EXPECT_EQ(GetCapture(), v->hwnd());
  Send(v, WM_MOUSEMOVE, 145, 80, MK_LBUTTON);
  Send(v, WM_LBUTTONUP, 145, 80);
  EXPECT_NE(GetCapture(), v->hwnd());
  const auto pans = SentOf(vek::WV_PAN);
  ASSERT_EQ(pans.size(), 1u);
  // 145 - 135 = 10 px to the right; the 1 equals the number LoadedView gives by default.
  EXPECT_EQ(pans[0].w, vek::PanWParam(10, 1));
  EXPECT_NE(pans[0].l, 0);
  // The row did not change during the drag, so the amplitude shift is zero, yet it still travels
  // by address.
  EXPECT_EQ(pans[0].lValue, 0.0);
  EXPECT_EQ(SentOf(vek::WV_PANEND).size(), 1u);
  EXPECT_TRUE(SentOf(vek::WV_SETCURSOR).empty()) << "a drag does not move the cursor";
  // The view pans itself before any reply from the parent: 10 px at one pixel per frame takes the
  // start from 1000 to 990 and the end from 1549 to 1539.
  EXPECT_EQ(v->Record().viewStart, 990) << "the curve followed the pointer to the right";
  EXPECT_EQ(v->Record().viewEnd, 1539);
}

// Guards the round trip from frame to column and back. With whole frames at the left edge a wrong
// rounding could go unnoticed, so the view is first moved by part of a frame: 3 px at 5.49 px per
// frame is about 0.55 frame.
TEST_F(WaveMouseTest, ClickOnADrawnSampleSelectsThatSample) {
  WaveNav* v = LoadedView(3000);
  ASSERT_TRUE(v->SetViewRange(200, 300, false));  // 5.49 px per frame
  v->Pan(3, 0.0);                                   // a fractional start
  const vek::ViewState view = StateOf(v);
  // Without a fraction in the start the loop below would prove much less, so the test stops here
  // if the pan was rounded to a whole frame.
  ASSERT_NE(view.viewStartExact, std::floor(view.viewStartExact));
  // The step of 3 checks 33 samples, 200 to 296. They lie about 16.5 px apart, so the rounding
  // falls differently from one to the next. The snapshot stays valid, because the recording parent
  // does not act on the clicks.
  for (int64_t n = 200; n < 298; n += 3) {
    const int x = vek::ColumnOfFrame(view, n);
    Log().clear();
    Click(v, x, 80);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(static_cast<int64_t>(Log()[0].w), n) << "column " << x;
  }
}

TEST_F(WaveMouseTest, MarkerStripClickAndCursorDragAreLimitedToTheView) {
  WaveNav* v = LoadedView(3000);
  ASSERT_TRUE(v->SetViewRange(1000, 1549, false));
  ASSERT_TRUE(v->SetCursorPosition(1100, false, true));  // column 135
  // A click in the bottom strip away from the cursor sets it.
  Click(v, 300, 195);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].message, vek::WV_SETCURSOR);
  // 300 - 35 = 265 px into the plot, from a start of 1000. The parent just logs this, so the
  // cursor itself stays at 1100, which the drag further down depends on.
  EXPECT_EQ(Log()[0].w, 1265u);
  // Moving 8 pixels cancels the click.
  Log().clear();
  Send(v, WM_LBUTTONDOWN, 300, 195, MK_LBUTTON);
  Send(v, WM_MOUSEMOVE, 308, 195, MK_LBUTTON);
  Send(v, WM_LBUTTONUP, 308, 195);
  EXPECT_TRUE(Log().empty());
  // On the cursor it drags; released far outside it stops at the view end.
  Send(v, WM_LBUTTONDOWN, 137, 195, MK_LBUTTON);
  // Pressed at 137, two pixels beside the cursor's column 135, the press still grabs it. The frame
  // follows the pointer and not the offset of the grab: 200 - 35 = 165 gives 1165.
  Send(v, WM_MOUSEMOVE, 200, 195, MK_LBUTTON);
  Send(v, WM_MOUSEMOVE, 5000, 195, MK_LBUTTON);
  Send(v, WM_LBUTTONUP, 5000, 195);
  // The move to 5000 sends no drag message of its own. The release there sends the final position,
  // limited to the view end 1549.
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].message, vek::WV_DRAGCURSOR);
  EXPECT_EQ(Log()[0].w, 1165u);
  EXPECT_EQ(Log()[0].l, 1);
  EXPECT_EQ(Log()[1].message, vek::WV_SETCURSOR);
  EXPECT_EQ(Log()[1].w, 1549u);
}

TEST_F(WaveMouseTest, RightDragSelectsWithFramesLimitedToTheFile) {
  WaveNav* v = LoadedView(550);  // 0 .. 549 at one pixel per frame
  Send(v, WM_RBUTTONDOWN, 300, 80, MK_RBUTTON);
  Send(v, WM_MOUSEMOVE, 320, 80, MK_RBUTTON);
  Send(v, WM_MOUSEMOVE, 5000, 80, MK_RBUTTON);
  Send(v, WM_MOUSEMOVE, -5000, 80, MK_RBUTTON);
  Send(v, WM_RBUTTONUP, -5000, 80);
  // The press at column 300 fixes frame 300 - 35 = 265 as the anchor. Column 320 gives 285, and
  // far right stops at the last frame 549. Far left the pointer's frame is 0 and the anchor
  // becomes the end, so the first frame sent is the smaller one. The release adds no further drag
  // message, just WV_SELECTIONDONE with zeros.
  const UINT expected[][3] = {{vek::WV_SETCURSOR, 265, 0},      {vek::WV_DRAGSELECTION, 265, 285},
                              {vek::WV_DRAGSELECTION, 265, 549}, {vek::WV_DRAGSELECTION, 0, 265},
                              {vek::WV_SELECTIONDONE, 0, 0}};
  ASSERT_EQ(Log().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Log()[i].message, expected[i][0]) << "message " << i;
    EXPECT_EQ(Log()[i].w, expected[i][1]) << "message " << i;
    EXPECT_EQ(static_cast<UINT>(Log()[i].l), expected[i][2]) << "message " << i;
  }
}

TEST_F(WaveMouseTest, HeaderButtonsSendTheirIdOnlyWhenReleasedOverThem) {
  WaveNav* v0 = LoadedView(550, 0);
  auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  // Each row presses at the button's centre, then lets go there or over the plot. w is the
  // expected WPARAM: the view number for close and collapse, and for maximize on view 0 a value
  // that depends on what the button shows.
  struct {
    int button;
    bool releaseOver;
    WPARAM w;
  } const rows[] = {
      {vek::kCloseButton, true, 0},      // view number
      {vek::kCollapseButton, true, 0},
      {vek::kMaximizeButton, true, 1},   // shows '0'
      {vek::kCloseButton, false, 0},
  };
  for (const auto& row : rows) {
    Log().clear();
    const POINT c = centre(v0->Button(row.button).rect);
    Send(v0, WM_LBUTTONDOWN, c.x, c.y, MK_LBUTTON);
    // The state is a set of bits, so the pressed bit is masked out and not compared as a whole.
    EXPECT_TRUE(v0->Button(row.button).state & WaveNav::kButtonPressed);
    // The pointer leaves the button here and, in the first three rows, comes back for the release.
    // That still counts as a press of the button, and the single log entry expected below shows
    // that the way over the plot sent no WV_PAN.
    Send(v0, WM_MOUSEMOVE, 300, 80, MK_LBUTTON);  // no pan while a button is held
    const POINT up = row.releaseOver ? c : POINT{300, 80};
    Send(v0, WM_LBUTTONUP, up.x, up.y);
    EXPECT_FALSE(v0->Button(row.button).state & WaveNav::kButtonPressed);
    if (!row.releaseOver) {
      EXPECT_TRUE(Log().empty()) << "button " << row.button;
      continue;
    }
    ASSERT_EQ(Log().size(), 1u) << "button " << row.button;
    EXPECT_EQ(Log()[0].message, vek::WV_CHANNELACTION);
    EXPECT_EQ(Log()[0].w, row.w) << "button " << row.button;
    EXPECT_EQ(Log()[0].l, row.button);
  }
  // Showing '1' the maximize button sends 0; another view sends its number.
  v0->SetMaximizeState(0);
  Log().clear();
  const POINT m = centre(v0->Button(vek::kMaximizeButton).rect);
  Click(v0, m.x, m.y);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].w, 0u);
  // LoadedView also clears the log, so the next count starts at zero without a separate clear.
  WaveNav* v3 = LoadedView(550, 3);
  const POINT close = centre(v3->Button(vek::kCloseButton).rect);
  Click(v3, close.x, close.y);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].w, 3u);
  EXPECT_EQ(Log()[0].l, vek::CHANNEL_CLOSE);
}

TEST_F(WaveMouseTest, DoubleClickSelectsTheVisibleStretch) {
  WaveNav* v = LoadedView(3000);
  ASSERT_TRUE(v->SetViewRange(1000, 1549, false));
  // Sent alone, without the press and release that Windows puts before a real double click. Those
  // would add a WV_SETCURSOR and spoil the count of one.
  Send(v, WM_LBUTTONDBLCLK, 300, 80, MK_LBUTTON);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].message, vek::WV_SETSELECTION);
  EXPECT_EQ(Log()[0].w, 1000u);
  EXPECT_EQ(Log()[0].l, 1549);
}

// ---- Auto-scroll --------------------------------------------------------------------

TEST_F(WaveMouseTest, AutoScrollMovesTwentyPixelsPerTickUntilTheFileEnds) {
  // The view moves against the pointer, as when dragging a sheet of paper: on the right the start
  // falls by 20 frames a tick and reaches 0 after 50 ticks, on the left it rises by 20. There 2450
  // is 1450 frames away, so the 73rd tick has just 10 frames left to go and must stop at the
  // limit.
  struct {
    int pointerX;   // 40 px outside the client, right or left
    int delta;      // the pan each tick reports
    int lastStart;  // where the view stops
  } const rows[] = {{640, 20, 0}, {-40, -20, 2999 - 549}};
  for (const auto& row : rows) {
    WaveNav* v = LoadedView(3000);
    ASSERT_TRUE(v->SetViewRange(1000, 1549, false));
    Send(v, WM_LBUTTONDOWN, 300, 80, MK_LBUTTON);
    PointerAt(v, row.pointerX, 80);
    Send(v, WM_MOUSEMOVE, row.pointerX, 80, MK_LBUTTON);
    const UINT_PTR timer = v->AutoScrollTimer();
    // The id is one of a reserved range and not a fixed number, so the tests ask the view for it
    // and send WM_TIMER with that id. Zero means that no timer runs.
    ASSERT_GE(timer, vek::TIMER_WAVE_AUTOSCROLL_FIRST);
    ASSERT_LE(timer, vek::TIMER_WAVE_AUTOSCROLL_LAST);
    EXPECT_TRUE(SentOf(vek::WV_PAN).empty()) << "outside, only the timer pans";
    SendMessageA(v->hwnd(), WM_TIMER, timer, 0);
    // A copy taken after the first tick; the 200 ticks below do not change it.
    auto pans = SentOf(vek::WV_PAN);
    ASSERT_EQ(pans.size(), 1u);
    EXPECT_EQ(pans[0].w, vek::PanWParam(row.delta, 1));
    EXPECT_NE(pans[0].l, 0) << "the amplitude shift travels by address";
    EXPECT_EQ(pans[0].lValue, 0.0);
    EXPECT_EQ(v->Record().viewStart, 1000 - row.delta);
    // Far more than the 50 or 73 ticks the way needs, so the rest of them press against the end of
    // the file and must change nothing.
    for (int tick = 0; tick < 200; ++tick) SendMessageA(v->hwnd(), WM_TIMER, timer, 0);
    EXPECT_EQ(v->Record().viewStart, row.lastStart);
    EXPECT_EQ(v->Record().viewEnd, row.lastStart + 549) << "the span is kept";
    Send(v, WM_LBUTTONUP, row.pointerX, 80);
    EXPECT_EQ(v->AutoScrollTimer(), 0u) << "released: the timer stops";
    EXPECT_EQ(SentOf(vek::WV_PANEND).size(), 1u);
    Log().clear();
  }
}

TEST_F(WaveMouseTest, AutoScrollStopsWhenThePointerComesBack) {
  WaveNav* v = LoadedView(3000);
  ASSERT_TRUE(v->SetViewRange(1000, 1549, false));
  // Has to exist before the press, or the line about the timer's creation would be missed.
  vek::TraceCapture trace;
  Send(v, WM_LBUTTONDOWN, 300, 80, MK_LBUTTON);
  Send(v, WM_MOUSEMOVE, 700, 80, MK_LBUTTON);
  // Kept in a local because the view reports 0 once the timer is stopped, and both trace lines
  // name the id.
  const UINT_PTR timer = v->AutoScrollTimer();
  ASSERT_NE(timer, 0u);
  // Column 500 is back inside the 600 px wide view with the button still down, so the scroll must
  // end without a release.
  Send(v, WM_MOUSEMOVE, 500, 80, MK_LBUTTON);
  EXPECT_EQ(v->AutoScrollTimer(), 0u);
  // The texts are compared exactly. Note that the second has a colon after the bracket and the
  // first has none.
  EXPECT_TRUE(trace.Contains("[OnMove] Creazione del Timer per l'Auto-Scroll [" +
                             std::to_string(timer) + "]\n"));
  EXPECT_TRUE(trace.Contains("[OnMove]: Distruzione del Timer per l'Auto-Scroll [" +
                             std::to_string(timer) + "]\n"));
  Send(v, WM_LBUTTONUP, 500, 80);
}

// ---- Wheel and axis bands -----------------------------------------------------------

TEST_F(WaveMouseTest, WheelZoomsOverTheAxes) {
  WaveNav* v = LoadedView(3000);
  // Row 170 is below the plot, on the time labels; column 10 is left of it, on the amplitude axis;
  // (300, 80) is in the plot. A message of 0 marks the row where no zoom is expected.
  struct {
    int x, y;
    short delta;
    UINT message;
  } const rows[] = {{300, 170, 120, vek::WV_ZOOMINX},  {300, 170, -120, vek::WV_ZOOMOUTX},
                    {10, 80, 120, vek::WV_ZOOMINY},    {10, 80, -120, vek::WV_ZOOMOUTY},
                    {300, 80, 120, 0}};
  for (const auto& row : rows) {
    Log().clear();
    POINT screen = {row.x, row.y};
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages here. With client
    // coordinates the view would look for the axis in the wrong place.
    ClientToScreen(v->hwnd(), &screen);
    SendMessageA(v->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, row.delta), At(screen.x, screen.y));
    if (row.message == 0) {
      EXPECT_TRUE(SentOf(vek::WV_ZOOMINX).empty() && SentOf(vek::WV_ZOOMINY).empty());
      continue;
    }
    ASSERT_FALSE(Log().empty()) << row.x << "," << row.y;
    EXPECT_EQ(Log()[0].message, row.message) << row.x << "," << row.y;
  }
}

TEST_F(WaveMouseTest, AxisBandsZoomTimeAndAmplitude) {
  WaveNav* v = LoadedView(550);
  // One snapshot serves the whole test: the parent logs the zoom requests without carrying them
  // out, so the mapping does not change between the bands.
  const vek::ViewState view = StateOf(v);
  // Time band on the labels: 300 .. 400.
  Send(v, WM_RBUTTONDOWN, 300, 170, MK_RBUTTON);
  Send(v, WM_MOUSEMOVE, 302, 170, MK_RBUTTON);  // 2 px: still a press
  int left = 0, right = 0;
  EXPECT_FALSE(v->TimeBandCorners(&left, &right));
  Send(v, WM_MOUSEMOVE, 350, 170, MK_RBUTTON);
  Send(v, WM_MOUSEMOVE, 400, 170, MK_RBUTTON);
  ASSERT_TRUE(v->TimeBandCorners(&left, &right));
  EXPECT_EQ(left, 300);
  EXPECT_EQ(right, 400);
  Send(v, WM_RBUTTONUP, 400, 170);
  auto zooms = SentOf(vek::WV_ZOOMFRAMES);
  ASSERT_EQ(zooms.size(), 1u);
  // One pixel per frame from frame 0, so the band 300 .. 400 asks for frames 265 and 365.
  EXPECT_EQ(zooms[0].w, static_cast<WPARAM>(vek::FrameAtX(view, 300)));
  EXPECT_EQ(zooms[0].l, static_cast<LPARAM>(vek::FrameAtX(view, 400)));

  // Amplitude band 50 .. 70 on the axis: shown while dragging, then zoomed.
  Log().clear();
  Send(v, WM_RBUTTONDOWN, 10, 50, MK_RBUTTON);
  Send(v, WM_MOUSEMOVE, 10, 70, MK_RBUTTON);
  Send(v, WM_RBUTTONUP, 10, 70);
  const auto bands = SentOf(vek::WV_AMPLITUDEBAND);
  ASSERT_EQ(bands.size(), 1u);
  // Rows count downwards while amplitudes count upwards, so the lower edge, row 70, gives the
  // smaller value. It goes in WPARAM, the larger one in LPARAM.
  EXPECT_DOUBLE_EQ(bands[0].wValue, vek::AmplitudeAtY(view, 70));
  EXPECT_DOUBLE_EQ(bands[0].lValue, vek::AmplitudeAtY(view, 50));
  const auto amplitudeZooms = SentOf(vek::WV_ZOOMAMPLITUDES);
  ASSERT_EQ(amplitudeZooms.size(), 1u);
  EXPECT_DOUBLE_EQ(amplitudeZooms[0].wValue, vek::AmplitudeAtY(view, 70));
  EXPECT_DOUBLE_EQ(amplitudeZooms[0].lValue, vek::AmplitudeAtY(view, 50));

  // Under 5 px: no zoom, and an empty band for every view.
  Log().clear();
  Send(v, WM_RBUTTONDOWN, 10, 50, MK_RBUTTON);
  // 54 - 50 = 4 px, one less than a zoom needs.
  Send(v, WM_MOUSEMOVE, 10, 54, MK_RBUTTON);
  Send(v, WM_RBUTTONUP, 10, 54);
  EXPECT_TRUE(SentOf(vek::WV_ZOOMAMPLITUDES).empty());
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().back().message, vek::WV_AMPLITUDEBAND);
  // Equal ends mean an empty band. It must be the last message, since a later band with different
  // ends would stay on display.
  EXPECT_EQ(Log().back().wValue, Log().back().lValue);
}

// ---- Menus ---------------------------------------------------------------------------

struct MenuProbe {
  HMENU menu = nullptr;
  // The ids to ask for; ReadOpenMenu adds one state for each, in the same order, so states[i]
  // belongs to commands[i].
  std::vector<int> commands;
  std::vector<UINT> states;  // GetMenuState while the menu was open
  bool seenOpen = false;
};
// A timer callback gets no user pointer, so the running probe is handed over here. It points into
// OpenAndRead's stack frame and is null outside that call.
MenuProbe* g_probe = nullptr;

// An open menu runs its own message loop inside the right click, and the test cannot go on until
// it closes. That loop still dispatches timers, so this callback reads the items from within and
// then ends the menu.
void CALLBACK ReadOpenMenu(HWND, UINT, UINT_PTR id, DWORD) {
  // Makes the timer fire once. The id is the one Windows chose, because a timer without a window
  // ignores the id asked for.
  KillTimer(nullptr, id);
  if (!g_probe) return;
  // #32768 is the system's window class for menus, so finding one shows that a popup is really on
  // the screen.
  g_probe->seenOpen = FindWindowA("#32768", nullptr) != nullptr;
  for (int c : g_probe->commands) g_probe->states.push_back(GetMenuState(g_probe->menu, c, MF_BYCOMMAND));
  EndMenu();
}

// Opens a view's menu with a real right click and reads its items while it
// is open.
MenuProbe OpenAndRead(WaveNav* v, HMENU menu, POINT at, std::vector<int> commands) {
  MenuProbe probe;
  probe.menu = menu;
  probe.commands = std::move(commands);
  // Order matters: the probe must be set before the timer can fire, and the timer must run before
  // the click, because the click does not return while the menu is open.
  g_probe = &probe;
  SetTimer(nullptr, 0, 50, &ReadOpenMenu);
  SendMessageA(v->hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, At(at.x, at.y));
  SendMessageA(v->hwnd(), WM_RBUTTONUP, 0, At(at.x, at.y));
  wine_test::PumpMessages();
  // If no menu came up, the timer may still fire later. The null pointer keeps the callback from
  // writing into the probe, which is gone by then.
  g_probe = nullptr;
  return probe;
}

// GetMenuState gives -1, all bits set, for an id that is not in the menu. Both Grey and Ticked
// then read true, so a wrong id shows as grey and ticked at once.
bool Grey(UINT state) { return (state & MF_GRAYED) != 0; }
bool Ticked(UINT state) { return (state & MF_CHECKED) != 0; }

TEST_F(WaveMouseTest, WorkAreaMenuStatesWhilePlayingAndNot) {
  WaveNav* v = LoadedView(550);
  ASSERT_TRUE(v->SetSelection(100, 300, false));  // columns 135 .. 335
  // The checks below use positions in this list: 0 to 5 are the commands that playing disables, 6
  // is real-time scroll, 7 and 8 are the backgrounds. Inserting an item shifts them all.
  const std::vector<int> items = {ID_SELECT_ALL_FILE, ID_SELECT_ALL_VIEW, ID_DESELECT,
                                  ID_FFT_SCAN,        ID_ZOOM_SELECTION,  ID_AUTO_FFT_SCAN,
                                  ID_REALTIME_SCROLL, ID_BACKGROUND_BLACK, ID_BACKGROUND_WHITE};
  // The view does not hold this state itself; it asks its parent when the menu opens, and the
  // reply of 1 is what ticks item 5.
  AutoScanAnswer() = 1;
  // Outside the selection, not playing.
  MenuProbe outside = OpenAndRead(v, v->WorkAreaPopup(), {450, 80}, items);
  ASSERT_TRUE(outside.seenOpen);
  ASSERT_EQ(outside.states.size(), items.size());
  EXPECT_EQ(v->WhichMenu(), vek::kWorkAreaMenu);
  EXPECT_FALSE(SentOf(vek::WV_QUERYAUTOSCAN).empty());
  EXPECT_FALSE(Grey(outside.states[0]));
  EXPECT_FALSE(Grey(outside.states[1]));
  EXPECT_FALSE(Grey(outside.states[2]));
  EXPECT_TRUE(Grey(outside.states[3])) << "FFT Scan outside the selection";
  EXPECT_TRUE(Grey(outside.states[4])) << "Zoom Selection outside the selection";
  EXPECT_FALSE(Grey(outside.states[5]));
  EXPECT_TRUE(Ticked(outside.states[5])) << "auto scan is on";
  EXPECT_TRUE(Grey(outside.states[6])) << "Real-Time Scroll only while playing";
  EXPECT_TRUE(Ticked(outside.states[7])) << "black background";
  EXPECT_FALSE(Ticked(outside.states[8]));
  // Inside the selection the scan and the zoom are offered.
  MenuProbe inside = OpenAndRead(v, v->WorkAreaPopup(), {200, 80}, items);
  ASSERT_EQ(inside.states.size(), items.size());
  EXPECT_FALSE(Grey(inside.states[3]));
  EXPECT_FALSE(Grey(inside.states[4]));
  // While playing only real-time scroll can change; afterwards all is back.
  v->StartStreaming();
  v->SetRealTimeScroll(true);
  MenuProbe playing = OpenAndRead(v, v->WorkAreaPopup(), {200, 80}, items);
  ASSERT_EQ(playing.states.size(), items.size());
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Grey(playing.states[i])) << "item " << items[i];
  EXPECT_FALSE(Grey(playing.states[6]));
  EXPECT_TRUE(Ticked(playing.states[6]));
  v->StopStreaming();
  // Opened at column 200, inside the selection 135 .. 335, because items 3 and 4 would be grey
  // elsewhere for a different reason.
  MenuProbe after = OpenAndRead(v, v->WorkAreaPopup(), {200, 80}, items);
  ASSERT_EQ(after.states.size(), items.size());
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(Grey(after.states[i])) << "item " << items[i];
  EXPECT_TRUE(Grey(after.states[6]));
}

TEST_F(WaveMouseTest, AxisMenusTickTheirScaleAndCommandsFollowTheMenuOpened) {
  WaveNav* v = LoadedView(550);
  const std::vector<int> timeItems = {ID_TIME_SCALE_SAMPLES, ID_TIME_SCALE_HMS, ID_TIME_SCALE_MS};
  MenuProbe time = OpenAndRead(v, v->TimeAxisPopup(), {300, 170}, timeItems);
  ASSERT_TRUE(time.seenOpen);
  ASSERT_EQ(time.states.size(), 3u);
  EXPECT_TRUE(Ticked(time.states[0]));
  EXPECT_FALSE(Ticked(time.states[1]));
  EXPECT_EQ(v->WhichMenu(), vek::kTimeAxisMenu);
  // A time command is honoured, a work-area one is not.
  Log().clear();
  // The menu was closed without a choice, so the command is sent by hand. The view still judges it
  // by the menu it opened last: ID_TIME_SCALE_MS belongs to the time menu and arrives as 2,
  // ID_DESELECT does not and sends nothing.
  SendMessageA(v->hwnd(), WM_COMMAND, ID_TIME_SCALE_MS, 0);
  SendMessageA(v->hwnd(), WM_COMMAND, ID_DESELECT, 0);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].message, vek::WV_TIMESCALE);
  EXPECT_EQ(Log()[0].w, 2u);

  // Set directly on the view, as the recording parent would not carry out a request. It puts the
  // tick on the fourth item, ID_DBREF_16BIT.
  ASSERT_TRUE(v->SetAmplitudeScale(vek::AMPSCALE_DB_16BIT, false));
  const std::vector<int> ampItems = {ID_SCALE_LINEAR, ID_DBREF_NONE, ID_DBREF_8BIT, ID_DBREF_16BIT,
                                     ID_DBREF_32BIT};
  MenuProbe amp = OpenAndRead(v, v->AmplitudeAxisPopup(), {10, 80}, ampItems);
  ASSERT_EQ(amp.states.size(), 5u);
  const bool ticks[] = {false, false, false, true, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Ticked(amp.states[i]), ticks[i]) << "item " << ampItems[i];
  EXPECT_EQ(v->WhichMenu(), vek::kAmplitudeAxisMenu);
  Log().clear();
  SendMessageA(v->hwnd(), WM_COMMAND, ID_DBREF_8BIT, 0);
  SendMessageA(v->hwnd(), WM_COMMAND, ID_TIME_ZOOM_IN, 0);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].message, vek::WV_AMPLITUDESCALE);
  // The value is not the place in the menu: ID_DBREF_8BIT is third in ampItems but is sent as 1.
  // ID_TIME_ZOOM_IN belongs to another menu and is dropped.
  EXPECT_EQ(Log()[0].w, 1u);
}

// ---- Readout ---------------------------------------------------------------------------

TEST_F(WaveMouseTest, ReadoutShowsTheSampleUnderThePointer) {
  WaveNav* v = LoadedView(3000);
  ASSERT_TRUE(v->SetViewRange(1000, 1100, true));  // 5.49 px per frame
  const vek::ViewState view = StateOf(v);
  const double ppu = vek::ViewPixelsPerUnit(view);
  const int64_t n = 1040;
  const int x = vek::ColumnOfFrame(view, n);
  // Works out where the marker is drawn with the same mapping as the view. The sample is 1040 * 3
  // - 1500 = 1620.
  const int y = vek::ValueToY(SampleAt(1040, 0), view.amplitudeBottom, view.plot.top,
                              view.plot.bottom, ppu);
  EXPECT_EQ(v->Readout(), nullptr) << "created on first use";
  // One pixel off in each direction, since the readout must not demand an exact hit.
  Send(v, WM_MOUSEMOVE, x + 1, y - 1);
  ASSERT_NE(v->Readout(), nullptr);
  EXPECT_TRUE(v->ReadoutShown());
  EXPECT_EQ(v->ReadoutText(), "x:1040 - y:" + std::to_string(SampleAt(1040, 0)));
  EXPECT_EQ(v->ShownCursor(), LoadCursor(nullptr, IDC_CROSS));
  // Away from every marker it hides.
  Send(v, WM_MOUSEMOVE, x, y + 40);
  EXPECT_FALSE(v->ReadoutShown());
  EXPECT_NE(v->ShownCursor(), LoadCursor(nullptr, IDC_CROSS));
  // At fewer than 3 pixels per frame there is none.
  ASSERT_TRUE(v->SetViewRange(1000, 1300, true));  // 1.83 px per frame
  const vek::ViewState wide = StateOf(v);
  const int wx = vek::ColumnOfFrame(wide, 1040);
  const int wy = vek::ValueToY(SampleAt(1040, 0), wide.amplitudeBottom, wide.plot.top,
                               wide.plot.bottom, vek::ViewPixelsPerUnit(wide));
  // Exactly on the curve, so the distance cannot be the reason that the readout stays hidden; the
  // scale is.
  Send(v, WM_MOUSEMOVE, wx, wy);
  EXPECT_FALSE(v->ReadoutShown());
  // The readout window goes with its view.
  const HWND tip = v->Readout()->hwnd();
  ASSERT_TRUE(IsWindow(tip));
  EXPECT_EQ(GetParent(tip), v->hwnd());
  views.clear();
  EXPECT_FALSE(IsWindow(tip));
}

TEST_F(WaveMouseTest, WithoutASourceTheMouseOnlyTakesTheFocus) {
  views.push_back(std::make_unique<WaveNav>(WaveNavPlacement{parent, kWindow, kPlot}));
  WaveNav* v = views.back().get();
  vek::TraceCapture trace;
  Click(v, 300, 80);
  Send(v, WM_LBUTTONDBLCLK, 300, 80, MK_LBUTTON);
  // No timer is set to close a menu here. A right click that opened one would keep the test
  // waiting, so the test also shows that no menu comes up, either over the plot or over the axis.
  Send(v, WM_RBUTTONDOWN, 300, 80, MK_RBUTTON);
  Send(v, WM_MOUSEMOVE, 350, 80, MK_RBUTTON);
  Send(v, WM_RBUTTONUP, 350, 80);
  Send(v, WM_RBUTTONDOWN, 10, 80, MK_RBUTTON);
  Send(v, WM_RBUTTONUP, 10, 80);
  EXPECT_TRUE(Log().empty());
  EXPECT_NE(GetCapture(), v->hwnd());
  EXPECT_TRUE(trace.Contains("SetFocus WaveNav [0]\n"));
  // Compared letter by letter, including the capital A in WaveNAv.
  EXPECT_TRUE(trace.Contains("MouseDown WaveNAv [0]\n"));
}

// ---- Real-time scroll --------------------------------------------------------------------

TEST_F(WaveMouseTest, RealTimeScrollPagesForwardInsideTheFile) {
  // The view spans 549 frames. From 1600 a full page ends at 2149. From 2800 it would end at 3349,
  // past the last position 2999, so the end is set to 2999 and the start to 2999 - 549 = 2450.
  struct {
    int position;
    int start, end;  // the view after the page
  } const rows[] = {
      {1600, 1600, 2149},  // room for a whole page: starts at the play position
      {2800, 2450, 2999},  // near the end: ends there, span kept
      {2999, 2450, 2999},
  };
  for (const auto& row : rows) {
    WaveNav* v = LoadedView(3000);
    ASSERT_TRUE(v->SetViewRange(1000, 1549, false));
    v->StartStreaming();
    v->SetRealTimeScroll(true);
    EXPECT_TRUE(v->ShowPlayPosition(row.position, false)) << row.position;
    EXPECT_EQ(v->Record().viewStart, row.start) << row.position;
    EXPECT_EQ(v->Record().viewEnd, row.end) << row.position;
    // A zoom afterwards works on a sound view.
    EXPECT_TRUE(v->ZoomInX(false)) << row.position;
    EXPECT_LT(v->Record().viewStart, v->Record().viewEnd);
    EXPECT_LE(v->Record().viewEnd, v->Record().totalLength);
    v->StopStreaming();
  }
}

// ---- Through the real dialog: every view follows ---------------------------------------------

class WaveMouseDialogTest : public wine_test::ShownDialogTest {
 protected:
  // A stereo 16-bit raw file: two views.
  void OpenStereo(int frames) {
    const std::string path = dir.Write("take.i16", Raw16(frames, 2));
    // The 2 must match the channel count written to the file, as raw samples have no header to
    // read it from.
    const int raw[2] = {2, 44100};
    ASSERT_TRUE(dialog->OpenFileBracketed(path.c_str(), raw, wine_test::kDefaultScan));
    dialog->RefreshAfterOpen();
    ASSERT_EQ(Nav()->Views().size(), 2u);
  }
  WaveNav* View(int i) { return Nav()->Views()[static_cast<size_t>(i)].get(); }
  static void Send(WaveNav* v, UINT msg, int x, int y, WPARAM keys = 0) {
    SendMessageA(v->hwnd(), msg, keys, At(x, y));
  }
  // The dialog lays out its own views, so positions are taken from the plot rectangle and not from
  // kPlot.
  static int PlotX(WaveNav* v, int offset) { return v->PlotRect().left + offset; }
  static int PlotY(WaveNav* v) { return (v->PlotRect().top + v->PlotRect().bottom) / 2; }
};

TEST_F(WaveMouseDialogTest, VerticalDragShiftsEveryViewsAmplitudeByTheSameAmount) {
  OpenStereo(20000);
  WaveNav* a = View(0);
  WaveNav* b = View(1);
  const double topA = a->Record().amplitudeTop, bottomA = a->Record().amplitudeBottom;
  const double topB = b->Record().amplitudeTop, bottomB = b->Record().amplitudeBottom;
  // The amplitude range spreads over the gaps between rows, one fewer than the rows. A plot 101
  // rows high showing 1000 units moves 10 units per row, so 12 rows shift it by 120.
  const int rows = a->PlotRect().bottom - a->PlotRect().top - 1;
  const double shift = (topA - bottomA) / rows * 12;
  const int x = PlotX(a, 200), y = PlotY(a);
  Send(a, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  Send(a, WM_MOUSEMOVE, x, y + 12, MK_LBUTTON);
  Send(a, WM_LBUTTONUP, x, y + 12);
  // Dragging down brings higher amplitudes into view, so top and bottom both rise. The second view
  // must take the amount worked out from the first view's height.
  EXPECT_DOUBLE_EQ(a->Record().amplitudeTop - topA, shift);
  EXPECT_DOUBLE_EQ(a->Record().amplitudeBottom - bottomA, shift);
  EXPECT_DOUBLE_EQ(b->Record().amplitudeTop - topB, shift);
  EXPECT_DOUBLE_EQ(b->Record().amplitudeBottom - bottomB, shift);
  EXPECT_EQ(a->Record().cursor, 0) << "a drag is no click";
}

TEST_F(WaveMouseDialogTest, ClickSetsTheCursorInEveryView) {
  OpenStereo(20000);
  WaveNav* a = View(0);
  // Taken before the click, so the expected frame comes from the mapping that the click itself
  // uses.
  const vek::ViewState view =
      vek::ViewStateOf(a->Record(), vek::Rect{a->PlotRect().left, a->PlotRect().top,
                                              a->PlotRect().right, a->PlotRect().bottom});
  const int x = PlotX(a, 123);
  Send(a, WM_LBUTTONDOWN, x, PlotY(a), MK_LBUTTON);
  Send(a, WM_LBUTTONUP, x, PlotY(a));
  const int64_t frame = vek::FrameAtX(view, x);
  // The cursor starts at 0, so a frame of 0 would let the test pass even if the click did nothing.
  EXPECT_GT(frame, 0);
  EXPECT_EQ(a->Record().cursor, frame);
  EXPECT_EQ(View(1)->Record().cursor, frame);
}

TEST_F(WaveMouseDialogTest, AutoScrollCarriesEveryViewToTheFileEnd) {
  OpenStereo(20000);
  WaveNav* a = View(0);
  ASSERT_TRUE(Nav()->ZoomToFrames(1000, 3000, true));
  // Measured after the zoom, and not assumed to be 2000, because the scroll must keep whatever
  // span the zoom gave.
  const int span = a->Record().viewEnd - a->Record().viewStart;
  const int x = PlotX(a, 200), y = PlotY(a);
  Send(a, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  POINT outside = {-40, y};
  ClientToScreen(a->hwnd(), &outside);
  SetCursorPos(outside.x, outside.y);
  Send(a, WM_MOUSEMOVE, -40, y, MK_LBUTTON);
  const UINT_PTR timer = a->AutoScrollTimer();
  ASSERT_NE(timer, 0u);
  const int before = a->Record().viewStart;
  SendMessageA(a->hwnd(), WM_TIMER, timer, 0);
  EXPECT_GT(a->Record().viewStart, before) << "the pointer left of the view: later frames";
  EXPECT_EQ(View(1)->Record().viewStart, a->Record().viewStart);
  // The limit of 2000 ticks keeps the test from running forever if the view stops moving before
  // the end.
  for (int tick = 0; tick < 2000 && a->Record().viewEnd < a->Record().totalLength; ++tick)
    SendMessageA(a->hwnd(), WM_TIMER, timer, 0);
  // Further ticks at the end of the file must neither run past it nor shrink the span.
  for (int tick = 0; tick < 5; ++tick) SendMessageA(a->hwnd(), WM_TIMER, timer, 0);
  EXPECT_EQ(a->Record().viewEnd, a->Record().totalLength);
  EXPECT_EQ(View(1)->Record().viewEnd, a->Record().totalLength);
  EXPECT_EQ(a->Record().viewEnd - a->Record().viewStart, span);
  Send(a, WM_LBUTTONUP, -40, y);
  EXPECT_EQ(a->AutoScrollTimer(), 0u);
}

TEST_F(WaveMouseDialogTest, EdgeResizeSwapsTheEdgesWhenTheyCross) {
  OpenStereo(550 * 4);
  WaveNav* a = View(0);
  // As many frames as the plot has columns gives one pixel per frame, so distances in pixels below
  // can be read as frames.
  ASSERT_TRUE(Nav()->ZoomToFrames(0, a->PlotRect().right - a->PlotRect().left, true));
  Nav()->SetSelection(100, 200);
  const vek::Rect plot = {a->PlotRect().left, a->PlotRect().top, a->PlotRect().right,
                          a->PlotRect().bottom};
  const vek::ViewState view = vek::ViewStateOf(a->Record(), plot);
  const int endX = vek::ColumnOfFrame(view, 200);
  const int y = PlotY(a);
  // Grab the end edge and drag it left across the start.
  Send(a, WM_RBUTTONDOWN, endX + 2, y, MK_RBUTTON);
  Send(a, WM_MOUSEMOVE, endX - 20, y, MK_RBUTTON);
  // The cursor serves as the start of the selection, so it stays at 100 while the end moves to
  // about 180.
  EXPECT_EQ(a->Record().cursor, 100);
  EXPECT_EQ(a->Record().selectionEnd, vek::FrameAtX(view, endX - 20));
  // 30 px left of the start, near frame 70. The dragged edge is now the smaller one, so the two
  // swap roles and the start stays below the end.
  const int past = vek::ColumnOfFrame(view, 100) - 30;
  Send(a, WM_MOUSEMOVE, past, y, MK_RBUTTON);
  EXPECT_EQ(a->Record().cursor, vek::FrameAtX(view, past));
  EXPECT_EQ(a->Record().selectionEnd, 100) << "the old start became the end";
  // Now it is the start edge: moving right again, left of the end, moves the start.
  Send(a, WM_MOUSEMOVE, past + 10, y, MK_RBUTTON);
  EXPECT_EQ(a->Record().cursor, vek::FrameAtX(view, past + 10));
  EXPECT_EQ(a->Record().selectionEnd, 100);
  Send(a, WM_RBUTTONUP, past + 10, y);
  EXPECT_EQ(View(1)->Record().cursor, a->Record().cursor);
  EXPECT_EQ(View(1)->Record().selectionEnd, 100);
  EXPECT_NE(GetCapture(), a->hwnd());
}

// Counts the pixels of the band's colour in one column of the view's working image. The bitmap is
// read afresh on each call, so two calls can compare the state before and after a step.
int BandPixelsInColumn(WaveNav* v, int x) {
  const wine_test::Image image = wine_test::ReadBitmap(v->WorkingImageBitmap());
  int count = 0;
  for (int y = 0; y < image.height; ++y)
    if (image.At(x, y) == RGB(160, 180, 120)) ++count;
  return count;
}

TEST_F(WaveMouseDialogTest, ATinyAmplitudeBandIsClearedInEveryView) {
  OpenStereo(20000);
  WaveNav* a = View(0);
  WaveNav* b = View(1);
  const int y = PlotY(a);
  Send(a, WM_RBUTTONDOWN, 10, y, MK_RBUTTON);
  Send(a, WM_MOUSEMOVE, 10, y + 20, MK_RBUTTON);
  // Column 5 lies in the amplitude axis, left of the plot, where the band is drawn.
  EXPECT_GT(BandPixelsInColumn(a, 5), 0) << "the band shows while dragging";
  EXPECT_GT(BandPixelsInColumn(b, 5), 0) << "in the other view too";
  const double top = a->Record().amplitudeTop;
  Send(a, WM_RBUTTONUP, 10, y + 20);
  ASSERT_NE(a->Record().amplitudeTop, top) << "a band of 20 px zooms";
  EXPECT_EQ(b->Record().amplitudeTop, a->Record().amplitudeTop);
  // The new reference value: the second, tiny band must leave the zoomed range exactly as it is.
  const double zoomedTop = a->Record().amplitudeTop;
  Send(a, WM_RBUTTONDOWN, 10, y, MK_RBUTTON);
  Send(a, WM_MOUSEMOVE, 10, y + 4, MK_RBUTTON);
  // Four pixels are too few to zoom but enough to draw, so there is something to clear. Without
  // this check the zero counts below would prove nothing.
  EXPECT_GT(BandPixelsInColumn(b, 5), 0);
  Send(a, WM_RBUTTONUP, 10, y + 4);
  EXPECT_EQ(a->Record().amplitudeTop, zoomedTop) << "under 5 px nothing zooms";
  EXPECT_EQ(BandPixelsInColumn(a, 5), 0);
  EXPECT_EQ(BandPixelsInColumn(b, 5), 0) << "the band is gone from every view";
}

TEST_F(WaveMouseDialogTest, WheelZoomsEveryView) {
  OpenStereo(20000);
  // The time axis is looked for on the second view, so the wheel has to turn there and the first
  // view must follow.
  WaveNav* last = View(1);
  ASSERT_TRUE(last->HasTimeAxis());
  const RECT labels = last->TimeAxisLabelArea();
  POINT p = {(labels.left + labels.right) / 2, (labels.top + labels.bottom) / 2};
  ClientToScreen(last->hwnd(), &p);
  const int span = last->Record().viewEnd - last->Record().viewStart;
  SendMessageA(last->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), At(p.x, p.y));
  const int zoomed = last->Record().viewEnd - last->Record().viewStart;
  EXPECT_LT(zoomed, span);
  EXPECT_EQ(View(0)->Record().viewEnd - View(0)->Record().viewStart, zoomed);
  const RECT axis = View(0)->AmplitudeAxisArea();
  POINT q = {(axis.left + axis.right) / 2, (axis.top + axis.bottom) / 2};
  ClientToScreen(View(0)->hwnd(), &q);
  const double range = View(0)->Record().amplitudeTop - View(0)->Record().amplitudeBottom;
  // The wheel turned back is negative; as a WORD, -120 is 0xFF88, which the view must read as
  // signed. A range of 1000 units would grow to 1250.
  SendMessageA(View(0)->hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), At(q.x, q.y));
  EXPECT_NEAR(View(0)->Record().amplitudeTop - View(0)->Record().amplitudeBottom, range * 1.25, 1e-6);
  // Compared with the first view's range, which holds because both views start with the same
  // amplitude range.
  EXPECT_NEAR(last->Record().amplitudeTop - last->Record().amplitudeBottom, range * 1.25, 1e-6);
}

}  // namespace
