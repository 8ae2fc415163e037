// Work that must not run inside the handler that asks for it, in a real
// plug-in object under Wine: a view closed from its own window procedure,
// and scans that a channel close or the Return key ask for.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "wave/wave_nav.h"
#include "wine/message_trigger.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

class DeferredWorkTest : public wine_test::PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    dialog = DialogWindow();
    const auto samples = wine_test::Interleaved16(2 * 40000, [](size_t index) {
      const int i = static_cast<int>(index);
      return (i * 13) % 4000 - 2000;
    });
    HostOpen(WriteFile("take.wav", wine_test::Wave16(2, 44100, samples)));
    ASSERT_EQ(Nav()->GetChannelCount(), 2);
    host.outputs = 2;
  }
  // None of this work has anything to tell the user.
  void TearDown() override {
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text;
    PlugInTest::TearDown();
  }
  // A selection with the automatic scan off, then the automatic scan on:
  // the next selection change scans.
  void ArmAutoScan() {
    SendMessageA(dialog, vek::WV_SETSELECTION, 100, 20000);
    ASSERT_EQ(SendMessageA(dialog, vek::WV_QUERYAUTOSCAN, 0, 0), 0);
    SendMessageA(dialog, vek::WV_TOGGLEAUTOSCAN, 0, 0);
  }
  // Pumps this thread's messages, telling whether a retrieval is under way
  // (hooks run there) or a message is being handled.
  void PumpTrackingRetrieval() {
    MSG msg;
    for (int round = 0; round < 20; ++round) {
      retrieving = true;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        retrieving = false;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        retrieving = true;
      }
      retrieving = false;
      Sleep(5);
    }
  }

  HWND dialog = nullptr;
  bool retrieving = false;
};

// A view's window procedure that closes its own view, as a header button
// would, and then goes on handling the message.
struct SelfClosingView {
  WNDPROC original = nullptr;
  HWND dialog = nullptr;
  int number = 0;
  bool windowLivedOn = false;
  int viewsAfterClose = -1;
  NavManager* nav = nullptr;
};
SelfClosingView* g_selfClosing = nullptr;
constexpr UINT kCloseYourself = WM_APP + 0x300;

LRESULT CALLBACK SelfClosingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  SelfClosingView& s = *g_selfClosing;
  if (msg != kCloseYourself) return CallWindowProcA(s.original, hwnd, msg, w, l);
  SendMessageA(s.dialog, vek::WV_CHANNELACTION, s.number, vek::CHANNEL_CLOSE);
  s.viewsAfterClose = s.nav->ViewCount();
  s.windowLivedOn = IsWindow(hwnd) != FALSE;
  // The handler goes on with its view, as a button's mouse-up would.
  return CallWindowProcA(s.original, hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
}

TEST_F(DeferredWorkTest, AViewClosedFromItsOwnHandlerIsDeletedAfterItReturns) {
  WaveNav* second = Nav()->ViewNumber(1);
  ASSERT_NE(second, nullptr);
  const HWND view = second->hwnd();
  SelfClosingView s;
  s.dialog = dialog;
  s.number = 1;
  s.nav = Nav();
  g_selfClosing = &s;
  s.original = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SelfClosingProc)));
  SendMessageA(view, kCloseYourself, 0, 0);
  EXPECT_EQ(s.viewsAfterClose, 1) << "the view leaves the stack at once";
  EXPECT_TRUE(s.windowLivedOn) << "not deleted while its handler runs";
  EXPECT_EQ(host.outputs, 1) << "its pin went with it";
  EXPECT_FALSE(IsWindowVisible(view));
  wine_test::PumpMessages();
  EXPECT_FALSE(IsWindow(view)) << "deleted from the message loop";
  g_selfClosing = nullptr;
}

TEST_F(DeferredWorkTest, AScanThatAChannelCloseAsksForStartsAfterTheChange) {
  ArmAutoScan();
  bool closeRunning = false;
  bool scanInsideClose = true;
  int busyAtScan = -1;
  wine_test::MessageTrigger during(vek::DS_INITPRG, [&] {
    scanInsideClose = closeRunning;
    busyAtScan = plugIn->BusyState();
  });
  closeRunning = true;
  SendMessageA(dialog, vek::WV_CHANNELACTION, 1, vek::CHANNEL_CLOSE);
  closeRunning = false;
  EXPECT_EQ(Nav()->GetChannelCount(), 1);
  PumpTrackingRetrieval();
  ASSERT_TRUE(during.fired()) << "the close's selection change asked for a scan";
  EXPECT_FALSE(scanInsideClose);
  EXPECT_EQ(busyAtScan, kBusyPlaying) << "the view change was over";
}

TEST_F(DeferredWorkTest, AScanThatTheReturnKeyAsksForStartsOutsideTheHook) {
  ArmAutoScan();
  bool scanWhileRetrieving = true;
  wine_test::MessageTrigger during(vek::DS_INITPRG, [&] { scanWhileRetrieving = retrieving; });
  const HWND field = GetDlgItem(dialog, IDC_SELSTOP);
  SetWindowTextA(field, "30000");
  PostMessageA(field, WM_KEYDOWN, VK_RETURN, 0);
  PumpTrackingRetrieval();
  EXPECT_EQ(Nav()->GetSelectionEnd(), 30000) << "Return applied the field";
  ASSERT_TRUE(during.fired()) << "the new selection asked for a scan";
  EXPECT_FALSE(scanWhileRetrieving) << "the scan ran inside the message hook";
}

}  // namespace
