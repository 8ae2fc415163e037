// Drives the platform's Open dialog headlessly: a thread timer inside the
// dialog's modal loop finds the dialog and plays a script of steps on it
// (typing names, choosing the file type, selecting files in the list,
// pressing Return), reading back what the preview template shows.
//
//   wine_test::OpenDialogDriver driver({[](wine_test::OpenDialogDriver& d) { return
//   d.SelectListedFile("a.wav"); }}); SendMessageA(mainDialog, WM_COMMAND, MAKEWPARAM(IDC_OPENFILE,
//   BN_CLICKED), 0);  // runs the dialog EXPECT_TRUE(driver.Finished()) << driver.Failure();
#pragma once

#include <commctrl.h>
#include <commdlg.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialog/file_chooser.h"
#include "resources/resource.h"

namespace wine_test {

inline constexpr int kFileTypeCombo = 1136;  // cmb1 of the Open dialog
inline constexpr int kNameCombo = 1148;      // cmb13, the explorer dialog's file-name box
inline constexpr int kNameEdit = 1152;       // edt1, the older dialogs' box
inline constexpr DWORD kStepTimeoutMs = 15000;

inline std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Plays steps on the Open dialog from a thread timer. A step returns true
// when it is done (the next one runs on a later tick) and false to be
// polled again. The whole script gives up after a timeout and cancels the
// dialog, so no test can hang on it.
class OpenDialogDriver {
 public:
  using Step = std::function<bool(OpenDialogDriver&)>;

  explicit OpenDialogDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
    current() = this;
    started_ = GetTickCount();
    timer_ = SetTimer(nullptr, 0, 40, &OpenDialogDriver::OnTick);
  }
  ~OpenDialogDriver() {
    KillTimer(nullptr, timer_);
    current() = nullptr;
  }
  OpenDialogDriver(const OpenDialogDriver&) = delete;
  OpenDialogDriver& operator=(const OpenDialogDriver&) = delete;

  bool Finished() const { return next_ == steps_.size(); }
  bool TimedOut() const { return timedOut_; }
  bool SawDialog() const { return dialog_ != nullptr; }
  const std::string& Failure() const { return failure_; }
  size_t StepReached() const { return next_; }

  // ---- What a step may do ------------------------------------------------------
  HWND Dialog() const { return dialog_; }
  HWND Template() const { return template_; }
  HWND Item(int id) const { return GetDlgItem(template_, id); }
  std::string Text(int id) const {
    char text[1024] = {};
    GetWindowTextA(Item(id), text, sizeof text);
    return text;
  }
  std::string Preview() const { return Text(IDC_OPEN_PREVIEW); }
  bool Shown(int id) const { return (GetWindowLongA(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != 0; }
  int NameBoxId() const { return GetDlgItem(dialog_, kNameCombo) ? kNameCombo : kNameEdit; }
  void SetName(const char* name) const {
    SendMessageA(dialog_, CDM_SETCONTROLTEXT, NameBoxId(), reinterpret_cast<LPARAM>(name));
  }
  std::string Name() const {
    char text[MAX_PATH + 2] = {};
    SendMessageA(dialog_, CDM_GETSPEC, MAX_PATH, reinterpret_cast<LPARAM>(text));
    return text;
  }
  std::string Folder() const {
    char text[MAX_PATH + 2] = {};
    SendMessageA(dialog_, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(text));
    return text;
  }
  int FileType() const {
    return static_cast<int>(SendDlgItemMessageA(dialog_, kFileTypeCombo, CB_GETCURSEL, 0, 0)) + 1;
  }
  // As the user choosing a file type: the combo's selection and its
  // notifications to the dialog.
  void ChooseFileType(int filterIndex) const {
    HWND combo = GetDlgItem(dialog_, kFileTypeCombo);
    SendMessageA(combo, CB_SETCURSEL, filterIndex - 1, 0);
    // A click in the list sends both; the dialog acts on the second.
    for (WORD code : {CBN_SELCHANGE, CBN_SELENDOK})
      SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(kFileTypeCombo, code), reinterpret_cast<LPARAM>(combo));
  }
  // Channel list of the template, by item text, with its notification.
  void ChooseChannels(const char* text) const {
    HWND list = Item(IDC_OPEN_CHANNELS);
    const LRESULT index = SendMessageA(list, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(text));
    SendMessageA(list, CB_SETCURSEL, index, 0);
    SendMessageA(template_, WM_COMMAND, MAKEWPARAM(IDC_OPEN_CHANNELS, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
  }
  // Selects one file in the dialog's file list, as a click does. False
  // while the list does not show it yet.
  bool SelectListedFile(const char* name) const {
    HWND list = FindListView(dialog_);
    if (!list) return false;
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = name;
    const int index = static_cast<int>(
        SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
    if (index < 0) return false;
    LVITEMA clear = {};
    clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
    return true;
  }
  void PressReturnIn(HWND control) const {
    SetFocus(control);
    PostMessageA(control, WM_KEYDOWN, VK_RETURN, 0);
  }
  void Command(int id) const { PostMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  // Records a failed check; the script then cancels the dialog.
  bool Fail(const std::string& why) {
    failure_ = why;
    return true;
  }

  // ---- Ready-made steps ----------------------------------------------------------
  // Browses into a folder by typing it and pressing OK, then waits there.
  static std::vector<Step> GoTo(const std::string& folder) {
    return {[folder](OpenDialogDriver& d) {
              d.SetName(folder.c_str());
              d.Command(IDOK);
              return true;
            },
            [folder](OpenDialogDriver& d) {
              const std::string leaf = Lower(folder.substr(folder.find_last_of('\\') + 1));
              const std::string now = Lower(d.Folder());
              return now.size() >= leaf.size() &&
                     now.compare(now.size() - leaf.size(), leaf.size(), leaf) == 0;
            }};
  }

 private:
  static OpenDialogDriver*& current() {
    static OpenDialogDriver* driver = nullptr;
    return driver;
  }
  static BOOL CALLBACK FindOpenDialog(HWND window, LPARAM l) {
    char cls[32] = {}, title[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    GetWindowTextA(window, title, sizeof title);
    if (std::strcmp(cls, "#32770") == 0 && std::strcmp(title, kOpenDialogTitle) == 0) {
      *reinterpret_cast<HWND*>(l) = window;
      return FALSE;
    }
    return TRUE;
  }
  static BOOL CALLBACK FindByClass(HWND window, LPARAM l) {
    auto* search = reinterpret_cast<std::pair<const char*, HWND>*>(l);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (std::strcmp(cls, search->first) == 0) {
      search->second = window;
      return FALSE;
    }
    return TRUE;
  }
  static HWND FindListView(HWND dialog) {
    std::pair<const char*, HWND> search{"SysListView32", nullptr};
    EnumChildWindows(dialog, &OpenDialogDriver::FindByClass, reinterpret_cast<LPARAM>(&search));
    return search.second;
  }
  static BOOL CALLBACK FindPreview(HWND window, LPARAM l) {
    if (GetDlgCtrlID(window) == IDC_OPEN_PREVIEW && GetDlgItem(GetParent(window), IDC_OPEN_CHANNELS)) {
      *reinterpret_cast<HWND*>(l) = GetParent(window);
      return FALSE;
    }
    return TRUE;
  }
  static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    OpenDialogDriver* d = current();
    if (d && !d->busy_) d->Tick();
  }
  void Tick() {
    busy_ = true;
    if (!dialog_) {
      EnumThreadWindows(GetCurrentThreadId(), &OpenDialogDriver::FindOpenDialog,
                        reinterpret_cast<LPARAM>(&dialog_));
      if (dialog_)
        EnumChildWindows(dialog_, &OpenDialogDriver::FindPreview, reinterpret_cast<LPARAM>(&template_));
    }
    if (dialog_ && template_ && IsWindow(dialog_) && !Finished() && failure_.empty()) {
      if (steps_[next_](*this)) ++next_;
      if (!failure_.empty()) Command(IDCANCEL);
    }
    if (!Finished() && failure_.empty() && GetTickCount() - started_ > kStepTimeoutMs) {
      timedOut_ = true;
      failure_ = "timed out at step " + std::to_string(next_);
      if (dialog_ && IsWindow(dialog_)) Command(IDCANCEL);
    }
    busy_ = false;
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  HWND dialog_ = nullptr;
  HWND template_ = nullptr;
  UINT_PTR timer_ = 0;
  DWORD started_ = 0;
  bool busy_ = false;
  bool timedOut_ = false;
  std::string failure_;
};

using Steps = std::vector<OpenDialogDriver::Step>;

inline Steps Concat(std::initializer_list<Steps> parts) {
  Steps all;
  for (const Steps& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace wine_test
