// Keeps an unattended run from waiting for a person: while installed, every
// message box the thread shows is reported and answered with OK; other
// modal dialogs (the plug-in's progress dialogs end themselves) are only
// reported.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "line_log.h"

namespace host {

// A message box as it was shown: its caption and its text, line breaks kept.
struct ShownBox {
  std::string caption;
  std::string text;
};

class DialogAnswerer {
 public:
  // log may be a closed log (nothing written there then).
  explicit DialogAnswerer(LineLog& log);
  ~DialogAnswerer();
  DialogAnswerer(const DialogAnswerer&) = delete;
  DialogAnswerer& operator=(const DialogAnswerer&) = delete;

  // A window the host shows itself (the editor) is not reported.
  void IgnoreWindow(HWND window) { ignored_.insert(window); }
  int AnsweredBoxes() const { return static_cast<int>(boxes_.size()); }
  // Every message box answered so far, in the order shown.
  const std::vector<ShownBox>& Boxes() const { return boxes_; }
  // Dialogs other than message boxes reported so far with this caption.
  int DialogsSeen(const std::string& caption) const;

 private:
  static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);
  void OnActivate(HWND window);

  LineLog& log_;
  HHOOK hook_ = nullptr;
  std::set<HWND> seen_;
  std::set<HWND> ignored_;
  std::vector<ShownBox> boxes_;
  std::map<std::string, int> dialogs_;
};

}  // namespace host
