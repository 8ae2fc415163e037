// The window layer under Wine: message dispatch to typed handlers, default
// processing, dialogs from the real resource templates, the trace routine.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "toolkit/dialog.h"
#include "toolkit/module.h"
#include "toolkit/trace.h"
#include "toolkit/window.h"
#include "wine_support.h"

namespace {

// Keeps what the typed handlers receive, so a test can send a raw message and then check the
// decoded arguments. Only create, button and timer handlers append to events; the wheel, the final
// message and the WM_USER + 7 reply leave no entry there, which matters wherever a test compares
// the whole list.
class RecordingWindow : public tk::Window {
 public:
  std::vector<std::string> events;
  POINT lastPoint{-1, -1};
  short lastDelta = 0;
  bool finalSeen = false;

 protected:
  // Passes creation on to the base after recording it and returns the base's answer, since
  // WM_CREATE's result decides whether the window comes into being.
  int OnCreate(CREATESTRUCTA* create) override {
    events.push_back("create");
    return Window::OnCreate(create);
  }
  void OnLButtonDown(UINT, POINT p) override {
    events.push_back("ldown");
    lastPoint = p;
  }
  void OnLButtonDblClk(UINT, POINT p) override {
    events.push_back("dblclk");
    lastPoint = p;
  }
  BOOL OnMouseWheel(UINT, short delta, POINT) override {
    lastDelta = delta;
    return TRUE;
  }
  void OnTimer(UINT_PTR id) override { events.push_back("timer " + std::to_string(id)); }
  void OnFinalMessage() override { finalSeen = true; }
  // Sees each message before the typed dispatch in the base. WM_USER + 7 is answered here with a
  // value computed from both parameters, 20 * 2 + 2 = 42, so a lost parameter or result shows up;
  // everything else must go on to the base, or no typed handler would run.
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_USER + 7) return static_cast<LRESULT>(w * 2 + l);
    return Window::HandleMessage(msg, w, l);
  }
};

// Owns a plain STATIC window as the parent. Tests declare it before the child object, so C++
// destroys the child object first and this window last.
struct ParentWindow {
  HWND hwnd = CreateWindowExA(0, "STATIC", "parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                              nullptr, nullptr, nullptr, nullptr);
  ~ParentWindow() { DestroyWindow(hwnd); }
};

TEST(Window, ChildOfDefaultClassDispatchesTypedHandlers) {
  ParentWindow parent;
  RecordingWindow view;
  ASSERT_TRUE(view.CreateChild(parent.hwnd, 456123, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                               RECT{5, 6, 105, 56}));
  EXPECT_EQ(GetDlgCtrlID(view.hwnd()), 456123);
  EXPECT_EQ(GetParent(view.hwnd()), parent.hwnd);
  EXPECT_NE(GetClassLongA(view.hwnd(), GCL_STYLE) & CS_DBLCLKS, 0u) << "double clicks delivered";
  // The rectangle passed at creation is in parent coordinates: left stays 5, while the borderless
  // client area starts at 0 and is 105 - 5 = 100 wide.
  EXPECT_EQ(view.WindowRectInParent().left, 5);
  EXPECT_EQ(view.ClientRect().right, 100);

  SendMessageA(view.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 34));
  EXPECT_EQ(view.lastPoint.x, 12);
  EXPECT_EQ(view.lastPoint.y, 34);
  // Negative client coordinates (a drag past the left edge) keep their sign.
  SendMessageA(view.hwnd(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(-3, 7));
  // The x coordinate travels as the 16-bit word 0xFFFD; read as unsigned it would arrive as 65533.
  EXPECT_EQ(view.lastPoint.x, -3);
  // The wheel distance sits in the high word of wParam and must also be read as signed: -120
  // travels as 0xFF88.
  SendMessageA(view.hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(view.lastDelta, -120);
  EXPECT_EQ(SendMessageA(view.hwnd(), WM_USER + 7, 20, 2), 42) << "HandleMessage override result";
  // The wheel and WM_USER + 7 messages were handled too but add no entry, and "create" was
  // recorded during CreateChild.
  const std::vector<std::string> expected = {"create", "ldown", "dblclk"};
  EXPECT_EQ(view.events, expected);
}

TEST(Window, TimerMessagesReachTheHandler) {
  ParentWindow parent;
  RecordingWindow view;
  ASSERT_TRUE(view.CreateChild(parent.hwnd, 1, WS_CHILD, RECT{0, 0, 10, 10}));
  SetTimer(view.hwnd(), 1564, 1, nullptr);
  MSG msg;
  const DWORD until = GetTickCount() + 2000;
  // "create" is already in the list, so the first timer message brings the size to 2 and ends the
  // loop. The two-second deadline turns a timer that never arrives into a failed check instead of
  // a hang.
  while (view.events.size() < 2 && GetTickCount() < until) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    else Sleep(1);
  }
  KillTimer(view.hwnd(), 1564);
  ASSERT_EQ(view.events.size(), 2u);
  EXPECT_EQ(view.events[1], "timer 1564");
}

TEST(Window, DestroyUnbindsTheObject) {
  ParentWindow parent;
  RecordingWindow view;
  ASSERT_TRUE(view.CreateChild(parent.hwnd, 1, WS_CHILD, RECT{0, 0, 10, 10}));
  // The handle is saved because the object clears its own copy during DestroyWindow; IsWindow
  // needs the old value afterwards.
  HWND hwnd = view.hwnd();
  DestroyWindow(hwnd);
  EXPECT_TRUE(view.finalSeen);
  EXPECT_EQ(view.hwnd(), nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Window, StandardControlIsSubclassedWithItsOwnDefault) {
  ParentWindow parent;
  RecordingWindow edit;
  ASSERT_TRUE(edit.CreateWithClass("EDIT", parent.hwnd, 1001, WS_CHILD, RECT{0, 0, 80, 20}, "abc"));
  // Unhandled messages still reach the edit control's own procedure.
  char text[8] = {};
  GetWindowTextA(edit.hwnd(), text, sizeof text);
  EXPECT_STREQ(text, "abc");
  // The subclass handler gets the click before the edit control does, with the same decoding as in
  // a window of the default class.
  SendMessageA(edit.hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(1, 2));
  EXPECT_EQ(edit.lastPoint.x, 1);
}

// Counts the calls of the dialog's virtual handlers. IDOK arrives in OnOK, and the test's other
// button command in OnCommandId.
class TestDialog : public tk::Dialog {
 public:
  int initCount = 0;
  int okCount = 0;
  int otherCommand = 0;
  bool endOnOk = true;

 protected:
  BOOL OnInitDialog(HWND, LPARAM) override {
    ++initCount;
    return TRUE;
  }
  void OnOK() override {
    ++okCount;
    // The result given here is what DoModal returns; for a modeless dialog the same call only
    // hides the window.
    if (endOnOk) EndDialog(IDOK);
  }
  void OnCommandId(int id, int, HWND) override { otherCommand = id; }
};

TEST(Dialog, ModelessFromTemplateStaysHiddenAndHides) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.CreateModeless(IDD_PROPDIALOG, nullptr));
  EXPECT_EQ(dialog.initCount, 1);
  EXPECT_FALSE(IsWindowVisible(dialog.hwnd()));
  ShowWindow(dialog.hwnd(), SW_SHOW);
  SendMessageA(dialog.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(dialog.okCount, 1);
  EXPECT_FALSE(IsWindowVisible(dialog.hwnd())) << "modeless EndDialog hides";
  EXPECT_TRUE(IsWindow(dialog.hwnd())) << "and does not destroy";
  // The dialog must still route commands after being hidden. The control's handle goes in lParam,
  // as in a real button notification.
  SendMessageA(dialog.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_LOGSCALE, BN_CLICKED),
               reinterpret_cast<LPARAM>(dialog.ItemHandle(IDC_LOGSCALE)));
  EXPECT_EQ(dialog.otherCommand, IDC_LOGSCALE);
  dialog.Destroy();
  EXPECT_EQ(dialog.hwnd(), nullptr);
}

TEST(Dialog, DataExchangeWithControls) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.CreateModeless(IDD_PROPDIALOG, nullptr));
  dialog.SetItemInt(IDC_VIEWSTART, -42);
  EXPECT_EQ(dialog.ItemText(IDC_VIEWSTART), "-42");
  dialog.SetItemText(IDC_FREQSTART, std::string(600, '7').c_str());
  EXPECT_EQ(dialog.ItemText(IDC_FREQSTART, 500).size(), 500u) << "reads at most 500 characters";

  // Lists carry values; selection by value falls back to the first item.
  SendDlgItemMessageA(dialog.hwnd(), IDC_OVERLAPLIST, CB_RESETCONTENT, 0, 0);
  dialog.AddListItem(IDC_OVERLAPLIST, "25%", 25);
  dialog.AddListItem(IDC_OVERLAPLIST, "50%", 50);
  dialog.AddListItem(IDC_OVERLAPLIST, "75%", 75);
  dialog.SelectListValue(IDC_OVERLAPLIST, 75);
  EXPECT_EQ(dialog.SelectedListValue(IDC_OVERLAPLIST), 75);
  // No item carries 33. With 75 selected beforehand, the answer 25 shows that a failed lookup
  // moves the selection to the first item and does not leave the old one.
  dialog.SelectListValue(IDC_OVERLAPLIST, 33);
  EXPECT_EQ(dialog.SelectedListValue(IDC_OVERLAPLIST), 25);

  dialog.CheckItem(IDC_LOGSCALE, true);
  EXPECT_TRUE(dialog.IsItemChecked(IDC_LOGSCALE));
  dialog.EnableItem(IDC_ADDFILE, true);
  EXPECT_TRUE(IsWindowEnabled(dialog.ItemHandle(IDC_ADDFILE)));
}

// Runs from the modal dialog's message loop. A timer without a window gets its id from the system,
// so the id passed in is the one to kill, and doing so first makes it fire once. The command is
// posted, so the loop handles it after this callback has returned.
VOID CALLBACK PostOkToModal(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND dialog = wine_test::FindThreadDialog("Loading File ...");
  if (dialog) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST(Dialog, ModalRunsUntilEndDialog) {
  TestDialog dialog;
  // Must be set before DoModal, which does not return until the dialog ends.
  SetTimer(nullptr, 0, 100, &PostOkToModal);
  const INT_PTR code = dialog.DoModal(IDD_LOAD, nullptr);
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(dialog.initCount, 1);
  EXPECT_EQ(dialog.okCount, 1);
  EXPECT_FALSE(dialog.IsModal());
}

TEST(Trace, LinesOf1023CharactersOrMoreAreDropped) {
  vek::TraceCapture capture;
  const std::string kept(1022, 'k');
  const std::string dropped(1023, 'd');
  vek::Trace("%s", kept.c_str());
  vek::Trace("%s", dropped.c_str());
  // A short line after the dropped one shows that tracing goes on. The newline comes from the
  // format: the first line is captured without one.
  vek::Trace("Lost Focus %s\n", "StartX");
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0], kept);
  EXPECT_EQ(capture.lines()[1], "Lost Focus StartX\n");
}

TEST(Clock, MicrosecondsAdvance) {
  const double start = vek::MicrosecondsNow();
  Sleep(20);
  const double elapsed = vek::MicrosecondsNow() - start;
  // The lower bound is half the sleep, leaving room for coarse timer ticks; the upper one, five
  // seconds, allows for a busy machine.
  EXPECT_GT(elapsed, 10000.0);
  EXPECT_LT(elapsed, 5e6);
}

TEST(Module, InstanceIsThisImage) {
  EXPECT_EQ(tk::ModuleInstance(), GetModuleHandleA(nullptr)) << "linked into the test exe";
  // Loading a menu through the handle shows that the resources are in the same module.
  EXPECT_NE(LoadMenuA(tk::ModuleInstance(), MAKEINTRESOURCEA(IDR_MENU_WAVE_AREA)), nullptr);
}

}  // namespace
