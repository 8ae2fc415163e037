// A dropped file list as the shell hands it over (WM_DROPFILES's wParam):
//
//   SendMessageA(dialog, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({path})), 0);
//
// The receiver releases it (DragFinish).
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace wine_test {

inline HDROP MakeDrop(const std::vector<std::string>& paths) {
  size_t chars = 1;
  for (const auto& p : paths) chars += p.size() + 1;
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = FALSE;
  char* text = reinterpret_cast<char*>(drop + 1);
  for (const auto& p : paths) {
    std::memcpy(text, p.c_str(), p.size() + 1);
    text += p.size() + 1;
  }
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

}  // namespace wine_test
