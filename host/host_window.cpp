/*
 * Shows the plug-in's editor inside a top-level window under a bar with buttons and a status line,
 * and runs the message loop until that window is destroyed. Button clicks and closes go through
 * Request, which queues them and lets Perform carry out one at a time. Starting and stopping drive
 * the plug-in and the Processor together, with streaming_ recording whether they run. The editor
 * is borrowed: Create embeds it and Close must detach it before the window is destroyed.
 */
#include "host_window.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <deque>
#include <string>

#include "commands.h"
#include "preset_file.h"

namespace host {
namespace {

constexpr int kBarHeight = 34;
constexpr UINT_PTR kStatusTimer = 1;
// A close asked for by the window's frame, queued like the buttons; no
// WM_COMMAND carries this id.
constexpr int kIdClose = -1;
// SetDisplayState codes: the editor is seen (the views draw live while
// playing) or not.
constexpr int kDisplayShown = 1;
constexpr int kDisplayHidden = 0;

class HostWindow {
 public:
  HostWindow(HostSession& session, PluginInstance& plugin, Processor& processor,
             bool followDisplay)
      : session_(session), plugin_(plugin), processor_(processor), followDisplay_(followDisplay) {}

  int Run();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  bool Create();
  void CreateButtons();
  void EmbedEditor();
  void DetachEditor();
  void OnSize(int width, int height);
  void Request(int id);
  void Perform(int id);
  void Close();
  void StartStreaming();
  void StopStreaming();
  void ChoosePreset(bool save);
  void ShowStatus();
  void TellDisplay(int code);

  HostSession& session_;
  PluginInstance& plugin_;
  Processor& processor_;
  const bool followDisplay_;
  int displayCode_ = -1;  // the code last given; none before the window shows
  HWND window_ = nullptr;
  HWND editor_ = nullptr;
  HWND status_ = nullptr;
  // The editor's style before embedding, kept so that DetachEditor can put it back.
  LONG editorStyle_ = 0;
  bool streaming_ = false;
  // Stopping pumps messages while the processing thread ends, and a preset
  // dialog runs its own loop: clicks and closes that arrive meanwhile wait
  // here and run after the current one, in order, never inside it.
  std::deque<int> pending_;
  bool performing_ = false;
  // Set by Close; it ends the loop in Request, so that requests still queued are dropped rather
  // than run on a destroyed window.
  bool closed_ = false;
};

int HostWindow::Run() {
  if (!Create()) return Fail(kExitFailure, "cannot create the host window");
  MSG message;
  // GetMessageA returns 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // Gives the editor dialog-style keyboard handling such as Tab. A message handled here must not
    // be dispatched a second time. After DetachEditor the pointer is null and this step is
    // skipped.
    if (editor_ && IsDialogMessageA(editor_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return kExitOk;
}

bool HostWindow::Create() {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &HostWindow::WindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kHostWindowClass;
  RegisterClassExA(&windowClass);  // fails harmlessly when already registered

  editor_ = EditorWindow(plugin_);
  RECT editorBounds = {0, 0, 640, 480};
  if (editor_) GetWindowRect(editor_, &editorBounds);
  // The client area is the editor's size plus the bar, at least 480 wide: without an editor, 640
  // by 480 becomes 640 by 514.
  RECT bounds = {0, 0, editorBounds.right - editorBounds.left,
                 editorBounds.bottom - editorBounds.top + kBarHeight};
  if (bounds.right < 480) bounds.right = 480;
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  // Grows the client rectangle by the frame. Left and top can become negative, so the window size
  // below is taken as differences.
  AdjustWindowRectEx(&bounds, style, FALSE, WS_EX_CONTROLPARENT);
  window_ = CreateWindowExA(WS_EX_CONTROLPARENT, kHostWindowClass, "vekhost", style, CW_USEDEFAULT,
                            CW_USEDEFAULT, bounds.right - bounds.left, bounds.bottom - bounds.top,
                            nullptr, nullptr, GetModuleHandleA(nullptr), this);
  if (!window_) return false;
  CreateButtons();
  EmbedEditor();
  RECT client;
  GetClientRect(window_, &client);
  OnSize(client.right, client.bottom);
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  // The first code is given once the window is visible. Until then displayCode_ is -1, and the
  // WM_SIZE messages of creation and showing tell the plug-in nothing.
  TellDisplay(kDisplayShown);
  SetTimer(window_, kStatusTimer, 250, nullptr);
  ShowStatus();
  return true;
}

void HostWindow::CreateButtons() {
  struct Button {
    int id;
    const char* text;
    int x, width;
  };
  static const Button kButtons[] = {{kIdStart, "Start", 6, 70},
                                    {kIdStop, "Stop", 82, 70},
                                    {kIdLoadPreset, "Load Preset...", 158, 100},
                                    {kIdSavePreset, "Save Preset...", 264, 100}};
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (const Button& button : kButtons) {
    // The id travels in the menu argument, as is usual for child windows, and comes back in the
    // low word of WM_COMMAND.
    HWND control = CreateWindowExA(0, "BUTTON", button.text,
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, button.x, 5,
                                   button.width, 24, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.id)),
                                   GetModuleHandleA(nullptr), nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  status_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 372, 10, 300, 18,
                            window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdStatus)),
                            GetModuleHandleA(nullptr), nullptr);
  SendMessageA(status_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

// The editor becomes a child of the host window while the window lives.
void HostWindow::EmbedEditor() {
  if (!editor_) return;
  editorStyle_ = GetWindowLongA(editor_, GWL_STYLE);
  const LONG popupBits = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX |
                         WS_MAXIMIZEBOX;
  // The style changes from popup to child before SetParent, which does not adjust these bits
  // itself. SWP_FRAMECHANGED below makes the window drop its old frame.
  SetWindowLongA(editor_, GWL_STYLE, (editorStyle_ & ~popupBits) | WS_CHILD);
  SetParent(editor_, window_);
  SetWindowPos(editor_, nullptr, 0, kBarHeight, 0, 0,
               SWP_NOZORDER | SWP_NOSIZE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// Hands the editor back as the plug-in created it, before the host window
// (and with it every child) is destroyed.
void HostWindow::DetachEditor() {
  if (!editor_ || !IsWindow(editor_)) return;
  ShowWindow(editor_, SW_HIDE);
  // The reverse order of EmbedEditor: the parent is removed first, then the saved style returns.
  // The editor is hidden before this, so it does not flash up as a window of its own.
  SetParent(editor_, nullptr);
  SetWindowLongA(editor_, GWL_STYLE, editorStyle_);
  SetWindowPos(editor_, nullptr, 0, 0, 0, 0,
               SWP_NOZORDER | SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_HIDEWINDOW);
  editor_ = nullptr;
}

LRESULT CALLBACK HostWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // CreateWindowExA sends messages before it returns, so window_ is set here for HandleMessage to
  // use. Messages that come before WM_NCCREATE find no object and get default handling.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<HostWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  return self ? self->HandleMessage(message, wParam, lParam)
              : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT HostWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // A host tells the plug-in whether its editor can be seen: a
      // minimized window shows nothing, so the views need not draw live.
      if (displayCode_ >= 0) TellDisplay(wParam == SIZE_MINIMIZED ? kDisplayHidden : kDisplayShown);
      OnSize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) Request(LOWORD(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kStatusTimer) ShowStatus();
      return 0;
    case WM_CLOSE:
      // Not passed on to DefWindowProcA, which would destroy the window at once, with the editor
      // still embedded and perhaps streaming.
      Request(kIdClose);
      return 0;
    case WM_DESTROY:
      KillTimer(window_, kStatusTimer);
      // Messages that follow, such as WM_NCDESTROY, no longer reach this object.
      SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window_, message, wParam, lParam);
  }
}

void HostWindow::OnSize(int width, int height) {
  if (editor_) MoveWindow(editor_, 0, kBarHeight, width, height - kBarHeight, TRUE);
}

// Runs the request now, or leaves it to the call already running. If Start is clicked while Stop
// is still pumping messages, the nested call just queues it, and the outer loop performs it once
// Stop is done.
void HostWindow::Request(int id) {
  pending_.push_back(id);
  if (performing_) return;  // the Request further up the stack runs it next
  performing_ = true;
  while (!pending_.empty() && !closed_) {
    const int next = pending_.front();
    pending_.pop_front();
    Perform(next);
  }
  pending_.clear();
  performing_ = false;
}

void HostWindow::Perform(int id) {
  switch (id) {
    case kIdClose:
      Close();
      // Returns without ShowStatus, since the status control went with the window.
      return;
    case kIdStart:
      StartStreaming();
      break;
    case kIdStop:
      StopStreaming();
      break;
    case kIdLoadPreset:
      ChoosePreset(false);
      break;
    case kIdSavePreset:
      ChoosePreset(true);
      break;
  }
  ShowStatus();
}

// The order matters: processing ends first, the plug-in then hears that its editor is hidden, and
// the editor is taken out before DestroyWindow would destroy it as a child. WM_DESTROY then posts
// the quit message that ends Run.
void HostWindow::Close() {
  StopStreaming();
  TellDisplay(kDisplayHidden);
  DetachEditor();
  closed_ = true;
  DestroyWindow(window_);
}

void HostWindow::StartStreaming() {
  if (streaming_) return;
  session_.Log().Line("call Start");
  plugin_.ops().start(plugin_.get());
  streaming_ = processor_.Begin(-1, true, nullptr);
  // If processing did not begin, the start call is still paired with a stop, and a later click can
  // try again.
  if (!streaming_) {
    session_.Log().Line("call Stop");
    plugin_.ops().stop(plugin_.get());
  }
}

void HostWindow::StopStreaming() {
  if (!streaming_) return;
  processor_.RequestStop();
  // Waits for processing to end before the plug-in is stopped. Messages are handled meanwhile, so
  // streaming_ stays true until the stop call has returned, and the status timer goes on reporting
  // frames.
  processor_.WaitPumping();
  session_.Log().Line("call Stop");
  plugin_.ops().stop(plugin_.get());
  streaming_ = false;
}

void HostWindow::ChoosePreset(bool save) {
  char path[MAX_PATH * 4] = "";
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  // Pairs of label and pattern, each ended by a null; the literal's own terminator adds the second
  // null that closes the list.
  dialog.lpstrFilter = "Presets (*.vpreset)\0*.vpreset\0All files (*.*)\0*.*\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrDefExt = "vpreset";
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY |
                 (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  // False when the user cancels, and also when the dialog fails; either way nothing is loaded or
  // saved.
  if (!(save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog))) return;
  size_t bytes = 0;
  std::string error;
  const bool done = save ? SavePresetFile(session_, plugin_, path, bytes, error)
                         : LoadPresetFile(session_, plugin_, path, bytes, error);
  if (!done) MessageBoxA(window_, error.c_str(), "vekhost", MB_OK | MB_ICONWARNING);
}

// Called after each request except a close, and by the timer every 250 ms, which keeps the frame
// count moving while streaming.
void HostWindow::ShowStatus() {
  char text[160];
  if (streaming_) {
    std::snprintf(text, sizeof text, "streaming: %lld frames, %d pins",
                  static_cast<long long>(processor_.FramesDone()), session_.OutputPins());
  } else {
    std::snprintf(text, sizeof text, "stopped, %d pins", session_.OutputPins());
  }
  SetWindowTextA(status_, text);
}

// Passes on changes only: resizing a visible window gives code 1 again and is dropped, while
// minimizing it gives 0 and is sent. Without followDisplay_ the plug-in is never told. The code is
// stored before the call, so a repeat arriving during it is dropped too.
void HostWindow::TellDisplay(int code) {
  if (!followDisplay_ || code == displayCode_) return;
  displayCode_ = code;
  session_.Log().Line("call SetDisplayState code=%d", code);
  plugin_.ops().setDisplayState(plugin_.get(), code);
}

}  // namespace

// Blocks until the window is closed. The session, plug-in and processor are held by reference and
// must outlive the call.
int RunHostWindow(HostSession& session, PluginInstance& plugin, Processor& processor,
                  bool followDisplay) {
  HostWindow window(session, plugin, processor, followDisplay);
  return window.Run();
}

}  // namespace host
