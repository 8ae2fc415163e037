// Every drawing path of the plug-in held to the documented GDI rules that
// Wine does not enforce (see gdi_contract.h): a session that opens, adds,
// draws, points, drags, zooms, scans, plays, resizes and closes breaks no
// rule and leaves no object or DC behind; and the same session with any
// one allocation failing, or with every allocation failing from some point
// on, neither crashes nor leaks, and a view without its images draws
// nothing.
#include "wine/gdi_contract.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialog/tool_tip_wnd.h"
#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/messages.h"
#include "spectrum/fft_nav.h"
#include "toolkit/paint.h"
#include "tracker/tracker_nav.h"
#include "wave/wave_nav.h"
#include "wine/image_readback.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

using Strings = std::vector<std::string>;

std::string Joined(const Strings& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

bool HasFault(const Strings& faults, const std::string& part) {
  for (const std::string& fault : faults)
    if (fault.find(part) != std::string::npos) return true;
  return false;
}

// ---- The checker itself -----------------------------------------------------------

struct Scratch {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ original = SelectObject(dc, bitmap);
  ~Scratch() {
    SelectObject(dc, original);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
};

struct BrokenRule {
  const char* name;
  const char* fault;  // part of the fault it must record; "" for none
  void (*run)();
};

const BrokenRule kRules[] = {
    {"pen deleted while selected", "deleted while selected into a DC: pen",
     [] {
       Scratch s;
       HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
       HGDIOBJ previous = SelectObject(s.dc, pen);
       DeleteObject(pen);
       SelectObject(s.dc, previous);
     }},
    {"pen deleted after it went out", "",
     [] {
       Scratch s;
       HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
       HGDIOBJ previous = SelectObject(s.dc, pen);
       SelectObject(s.dc, previous);
       DeleteObject(pen);
     }},
    {"bitmap read while selected", "GetDIBits of a bitmap selected into a DC",
     [] {
       Scratch s;
       BITMAPINFO info = {};
       info.bmiHeader = {sizeof info.bmiHeader, 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
       uint32_t pixels[64];
       GetDIBits(s.screen, s.bitmap, 0, 8, pixels, &info, DIB_RGB_COLORS);
     }},
    {"bitmap selected into a second DC", "SelectObject failed: bitmap 8x8",
     [] {
       Scratch s;
       HDC other = CreateCompatibleDC(s.screen);
       HGDIOBJ previous = SelectObject(other, s.bitmap);
       if (previous) SelectObject(other, previous);
       DeleteDC(other);
     }},
    {"per-pixel alpha from pixels without alpha", "without premultiplied alpha",
     [] {
       Scratch s, target;
       RECT all = {0, 0, 8, 8};
       FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
       const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 180, AC_SRC_ALPHA};
       AlphaBlend(target.dc, 0, 0, 8, 8, s.dc, 0, 0, 8, 8, blend);
     }},
    {"constant alpha from pixels without alpha", "",
     [] {
       Scratch s, target;
       const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 180, 0};
       AlphaBlend(target.dc, 0, 0, 8, 8, s.dc, 0, 0, 8, 8, blend);
     }},
    {"blend from outside the source", "AlphaBlend source (4,4)-(12,12) outside its surface 8x8",
     [] {
       Scratch s, target;
       const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 180, 0};
       AlphaBlend(target.dc, 0, 0, 8, 8, s.dc, 4, 4, 8, 8, blend);
     }},
    {"transparent copy with a negative size", "TransparentBlt with a negative size",
     [] {
       Scratch s, target;
       TransparentBlt(target.dc, 8, 0, -8, 8, s.dc, 0, 0, 8, 8, RGB(0, 0, 0));
     }},
    {"bitmap compatible with a fresh memory DC", "the result is monochrome",
     [] {
       HDC fresh = CreateCompatibleDC(nullptr);
       DeleteObject(CreateCompatibleBitmap(fresh, 4, 4));
       DeleteDC(fresh);
     }},
    {"window DC released for another window", "ReleaseDC of a DC that GetDC did not give",
     [] {
       wine_test::ParentWindow parent;
       HDC dc = GetDC(nullptr);
       ReleaseDC(parent.hwnd, dc);
       ReleaseDC(nullptr, dc);
     }},
    {"window DC deleted", "DeleteDC of a DC that GetDC gave",
     [] {
       HDC dc = GetDC(nullptr);
       DeleteDC(dc);
     }},
};

TEST(GdiContract, RecordsEachBrokenRuleAndNothingElse) {
  for (const BrokenRule& rule : kRules) {
    wine_test::GdiContract contract;
    rule.run();
    const Strings faults = contract.Faults();
    if (*rule.fault)
      EXPECT_TRUE(HasFault(faults, rule.fault))
          << rule.name << ": got" << Joined(faults) << "\nexpected " << rule.fault;
    else
      EXPECT_TRUE(faults.empty()) << rule.name << ": got" << Joined(faults);
  }
}

TEST(GdiContract, KeepsALedgerAndFailsAllocationsOnRequest) {
  wine_test::GdiContract contract;
  HBRUSH kept = CreateSolidBrush(RGB(1, 1, 1));
  DeleteObject(CreatePen(PS_SOLID, 1, 0));
  EXPECT_EQ(Strings{"brush"}, contract.Outstanding());
  DeleteObject(kept);
  EXPECT_TRUE(contract.Outstanding().empty());

  // Allocation 3 fails alone; from 5 on, all of them do.
  contract.FailAllocation(3, false);
  EXPECT_EQ(nullptr, CreateSolidBrush(RGB(1, 1, 1)));
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  EXPECT_NE(nullptr, pen);
  DeleteObject(pen);
  contract.FailAllocation(5, true);
  EXPECT_EQ(nullptr, CreateCompatibleDC(nullptr));
  EXPECT_EQ(nullptr, GetDC(nullptr));
  EXPECT_EQ(6, contract.Allocations());
  EXPECT_EQ(3, contract.FailedAllocations());
  contract.FailTimers(true);
  EXPECT_EQ(0u, SetTimer(nullptr, 0, 10, nullptr));
  EXPECT_EQ(1, contract.FailedTimers());
  EXPECT_TRUE(contract.Faults().empty()) << Joined(contract.Faults());
}

// ---- The plug-in's drawing paths -------------------------------------------------

// What a drawing session uses: a stereo WAVE file and a mono raw file.
class Files {
 public:
  Files() {
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100; ++i) {
      samples.push_back(static_cast<int16_t>(9000 * std::sin(i * 0.03)));
      samples.push_back(static_cast<int16_t>((i * 13) % 24000 - 12000));
    }
    wave = dir.Write("session.wav", wine_test::WaveFile(2, 44100, 16, wine_test::SampleBytes(samples)));
    raw = dir.Write("session.i16", wine_test::SampleBytes(std::vector<int16_t>(40000, -2000)));
  }
  wine_test::TempFolder dir;
  std::string wave, raw;
};

void Send(HWND window, UINT msg, WPARAM w, int x, int y) {
  if (window) SendMessageA(window, msg, w, MAKELPARAM(x, y));
}

// Points, drags and double-clicks over a view's client area.
void HandleWithTheMouse(HWND view) {
  if (!view) return;
  RECT client;
  GetClientRect(view, &client);
  const int midY = (client.top + client.bottom) / 2;
  for (int x = 20; x < client.right; x += client.right / 7 + 1) Send(view, WM_MOUSEMOVE, 0, x, midY);
  Send(view, WM_LBUTTONDOWN, MK_LBUTTON, 60, midY);
  Send(view, WM_MOUSEMOVE, MK_LBUTTON, 160, midY);
  Send(view, WM_LBUTTONUP, 0, 160, midY);
  Send(view, WM_MOUSEMOVE, 0, 100, midY);
  Send(view, WM_LBUTTONDBLCLK, MK_LBUTTON, 100, midY);
  Send(view, WM_LBUTTONUP, 0, 100, midY);
}

void Paint(HWND window) {
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  wine_test::PumpMessages();
}

// One session through every view: creation, open and add, painting, the
// mouse over each view, zooms and scales, a scan, playback ticks, resizing,
// the splitter, collapsing and closing views, and destruction.
void RunSession(const Files& files) {
  wine_test::TestHost host;
  wine_test::PlugInObject plugIn;
  wine_test::CurrentHostScope current(host);
  PropDialog& dialog = plugIn->Dialog();
  HWND editor = dialog.hwnd();
  if (!editor) return;
  ShowWindow(editor, SW_SHOW);
  plugIn->table->setDisplayState(plugIn.get(), 1);
  wine_test::PumpMessages();
  const int stereo[2] = {2, 44100};
  const int mono[2] = {1, 44100};
  const vek::ScanSettings scan = vek::ScanSettingsFromLists(1024, vek::WindowHamming, 0.5);
  if (!dialog.OpenFileBracketed(files.wave.c_str(), stereo, scan)) return;
  dialog.RefreshAfterOpen();
  NavManager* nav = dialog.GetNavManager();
  nav->AddFile(files.raw.c_str(), mono, scan);
  Paint(editor);

  for (int i = 0; i < nav->ViewCount(); ++i)
    if (WaveNav* view = nav->ViewNumber(i)) HandleWithTheMouse(view->hwnd());
  if (nav->Spectrum()) HandleWithTheMouse(nav->Spectrum()->hwnd());
  if (nav->Overview()) HandleWithTheMouse(nav->Overview()->hwnd());

  nav->ZoomInX(true);
  nav->ZoomInY(true);
  nav->SetViewStart(500, true);
  nav->PanOthers(0, 25, 0.0);
  for (int scale : {1, 2, 0}) nav->SetTimeScale(scale);
  nav->SetAmplitudeScale(1);
  nav->SetSelection(1000, 9000);
  nav->SetBackground(false);
  nav->RequestScan(1000, 9000, true);
  wine_test::PumpMessages();
  nav->SetLogScale(1);
  nav->FreqZoomIn();
  nav->SetBackground(true);
  nav->ZoomFullX(true);

  nav->SetStreaming(true, 256);
  for (int i = 0; i < 4; ++i) nav->StreamingTick(1);
  nav->SetStreaming(false, 0);

  RECT window;
  GetWindowRect(editor, &window);
  SetWindowPos(editor, nullptr, 0, 0, window.right - window.left + 120, window.bottom - window.top + 90,
               SWP_NOMOVE | SWP_NOZORDER);
  wine_test::PumpMessages();
  const RECT wave = dialog.WaveArea();
  Send(editor, WM_LBUTTONDOWN, MK_LBUTTON, (wave.left + wave.right) / 2, wave.top - 2);
  Send(editor, WM_MOUSEMOVE, MK_LBUTTON, (wave.left + wave.right) / 2, wave.top + 30);
  Send(editor, WM_LBUTTONUP, 0, (wave.left + wave.right) / 2, wave.top + 30);
  SendMessageA(editor, vek::WV_CHANNELACTION, 1, vek::CHANNEL_COLLAPSE);
  SendMessageA(editor, vek::WV_CHANNELACTION, 1, vek::CHANNEL_COLLAPSE);
  SendMessageA(editor, vek::WV_CHANNELACTION, 2, vek::CHANNEL_CLOSE);
  Paint(editor);
  nav->CloseAll();
  wine_test::PumpMessages();
}

class DrawingPaths : public ::testing::Test {
 protected:
  // A session before the contract makes what lives as long as the
  // process: window classes, the system's own brushes and fonts.
  static void SetUpTestSuite() {
    wine_test::MessageBoxRecorder boxes;
    RunSession(*files);
  }
  static Files* files;
  wine_test::MessageBoxRecorder boxes;
};
Files* DrawingPaths::files = new Files;

TEST_F(DrawingPaths, BreakNoRuleAndLeaveNothingBehind) {
  wine_test::GdiContract contract;
  RunSession(*files);
  EXPECT_TRUE(contract.Faults().empty()) << Joined(contract.Faults());
  EXPECT_TRUE(contract.Outstanding().empty()) << Joined(contract.Outstanding());
  EXPECT_GT(contract.Allocations(), 100);
  std::printf("a session allocates %d GDI objects and DCs\n", contract.Allocations());
}

// ---- A view without its images ------------------------------------------------------

constexpr COLORREF kMarker = RGB(201, 7, 99);

// Each kind of view, made as a child of the parent window.
struct ViewKind {
  const char* name;
  std::unique_ptr<tk::Window> (*make)(HWND parent);
};

const ViewKind kViews[] = {
    {"WaveNav",
     [](HWND parent) -> std::unique_ptr<tk::Window> {
       return std::make_unique<WaveNav>(WaveNavPlacement{parent, RECT{10, 20, 610, 220}, RECT{35, 11, 584, 159}});
     }},
    {"FFTNav",
     [](HWND parent) -> std::unique_ptr<tk::Window> {
       return std::make_unique<FFTNav>(FFTNavPlacement{parent, RECT{10, 20, 610, 220}});
     }},
    {"TrackerNav",
     [](HWND parent) -> std::unique_ptr<tk::Window> {
       return std::make_unique<TrackerNav>(parent, RECT{10, 20, 190, 160}, RECT{0, 0, 800, 600});
     }},
};

// The view's client area after it has painted over the marker colour:
// how many of its pixels still show the marker.
int MarkerPixelsAfterPaint(HWND view) {
  RECT client;
  GetClientRect(view, &client);
  HDC dc = GetDC(view);
  tk::FillSolid(dc, client, kMarker);
  ReleaseDC(view, dc);
  InvalidateRect(view, nullptr, FALSE);
  UpdateWindow(view);
  const wine_test::Image shown = wine_test::ReadClientArea(view);
  int marked = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) marked += shown.At(x, y) == kMarker ? 1 : 0;
  return marked;
}

// A view whose images could not be made paints nothing over what its
// window shows; with its images it paints all of its client area.
TEST(ViewsWithoutImages, PaintNothing) {
  for (const ViewKind& kind : kViews) {
    wine_test::ParentWindow parent;
    std::unique_ptr<tk::Window> drawn = kind.make(parent.hwnd);
    ASSERT_TRUE(drawn->hwnd()) << kind.name;
    EXPECT_EQ(0, MarkerPixelsAfterPaint(drawn->hwnd())) << kind.name << " with its images";
    drawn.reset();

    std::unique_ptr<tk::Window> bare;
    {
      wine_test::GdiContract contract;
      contract.FailAllocation(1, true);
      bare = kind.make(parent.hwnd);
      EXPECT_GT(contract.FailedAllocations(), 0) << kind.name;
    }
    ASSERT_TRUE(bare->hwnd()) << kind.name;
    RECT client;
    GetClientRect(bare->hwnd(), &client);
    EXPECT_EQ(client.right * client.bottom, MarkerPixelsAfterPaint(bare->hwnd())) << kind.name << " without";
  }
}

// The allocations of one whole session, counted on a session of its own.
int SessionAllocations(const Files& files) {
  wine_test::GdiContract contract;
  RunSession(files);
  return contract.Allocations();
}

// Every allocation up to `each` fails alone, then a spread of later ones;
// for the rest every allocation from some point on fails.
TEST_F(DrawingPaths, SurviveAnyFailedAllocationWithoutLeaks) {
  const int total = SessionAllocations(*files);
  std::vector<std::pair<int, bool>> runs;
  constexpr int kEach = 100;
  for (int n = 1; n <= kEach && n <= total; ++n) runs.emplace_back(n, false);
  for (int n = kEach + 1; n <= total; n += (total - kEach) / 30 + 1) runs.emplace_back(n, false);
  for (int n = 1; n <= total; n += total / 25 + 1) runs.emplace_back(n, true);
  for (const auto& run : runs) {
    wine_test::GdiContract contract;
    contract.FailAllocation(run.first, run.second);
    RunSession(*files);
    const std::string which = "allocation " + std::to_string(run.first) +
                              (run.second ? " and all after it" : " alone") + ", first a " +
                              contract.FirstFailed();
    EXPECT_GT(contract.FailedAllocations(), 0) << which;
    EXPECT_TRUE(contract.Outstanding().empty()) << which << " left" << Joined(contract.Outstanding());
    for (const std::string& fault : contract.Faults())
      EXPECT_TRUE(fault.find("SelectObject failed") == 0 && fault.find(" into no DC") != std::string::npos)
          << which << ": " << fault;
  }
  std::printf("%zu sessions with failing allocations, of %d allocations each\n", runs.size(), total);
}

}  // namespace
