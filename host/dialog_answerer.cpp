#include "dialog_answerer.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace host {
namespace {

DialogAnswerer* g_answerer = nullptr;

// A message box is a #32770 dialog whose text is the static with id 0xFFFF.
constexpr int kMessageBoxTextId = 0xFFFF;

std::string WindowText(HWND window) {
  char text[4096] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Wine may report the activation of another process's window to this
// thread's hook (one desktop for all): answer only our own.
bool IsOurs(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

bool IsDialogClass(HWND window) {
  char name[32] = "";
  GetClassNameA(window, name, sizeof name);
  return lstrcmpA(name, "#32770") == 0;
}

}  // namespace

DialogAnswerer::DialogAnswerer(LineLog& log) : log_(log) {
  g_answerer = this;
  hook_ = SetWindowsHookExA(WH_CBT, &DialogAnswerer::OnCbt, nullptr, GetCurrentThreadId());
}

DialogAnswerer::~DialogAnswerer() {
  if (hook_) UnhookWindowsHookEx(hook_);
  g_answerer = nullptr;
}

LRESULT CALLBACK DialogAnswerer::OnCbt(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE && g_answerer) g_answerer->OnActivate(reinterpret_cast<HWND>(wParam));
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void DialogAnswerer::OnActivate(HWND window) {
  // Window handles are reused: forget the dialogs that are gone.
  for (auto it = seen_.begin(); it != seen_.end();) it = IsWindow(*it) ? std::next(it) : seen_.erase(it);
  // A box is activated again when focus comes back to it: answer it once.
  if (!IsOurs(window) || !IsDialogClass(window) || ignored_.count(window) || !seen_.insert(window).second) return;
  const std::string caption = OneLine(WindowText(window));
  HWND textItem = GetDlgItem(window, kMessageBoxTextId);
  if (textItem) {
    boxes_.push_back({WindowText(window), WindowText(textItem)});
    const std::string text = OneLine(boxes_.back().text);
    std::fprintf(stderr, "vekhost: message box \"%s\": \"%s\" (answered OK)\n", caption.c_str(),
                 text.c_str());
    std::fflush(stderr);
    log_.Line("messagebox caption=\"%s\" text=\"%s\" answer=OK", caption.c_str(), text.c_str());
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  } else {
    log_.Line("dialog caption=\"%s\"", caption.c_str());
    ++dialogs_[caption];
  }
}

int DialogAnswerer::DialogsSeen(const std::string& caption) const {
  const auto found = dialogs_.find(caption);
  return found == dialogs_.end() ? 0 : found->second;
}

}  // namespace host
