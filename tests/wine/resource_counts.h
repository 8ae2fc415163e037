// The process's GDI objects, USER objects and kernel handles, counted two
// ways: what the system reports (GetGuiResources, GetProcessHandleCount)
// and a probe of the handle values. Wine 8 answers 0 to both reports. Wine
// accepts a GUI handle's 16-bit index in place of the full handle, so
// probing the index range finds every live GDI object, window and menu;
// kernel handles are small multiples of 4, probed with
// GetHandleInformation.
#pragma once

#include <windows.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace wine_test {

struct ResourceCounts {
  DWORD reportedGdi = 0;
  DWORD reportedUser = 0;
  DWORD handles = 0;
  int probedGdi = 0;
  int probedWindows = 0;
  int probedMenus = 0;
  int probedHandles = 0;

  std::string Describe() const {
    std::ostringstream out;
    out << "GetGuiResources GDI " << reportedGdi << " USER " << reportedUser << ", handles " << handles
        << ", probed GDI " << probedGdi << " windows " << probedWindows << " menus " << probedMenus
        << " handles " << probedHandles;
    return out.str();
  }
};

// Far beyond the handles a test process holds.
constexpr uintptr_t kHandleProbeEnd = 0x10000;

inline ResourceCounts CountResources() {
  ResourceCounts c;
  c.reportedGdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  c.reportedUser = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  GetProcessHandleCount(GetCurrentProcess(), &c.handles);
  const DWORD self = GetCurrentProcessId();
  for (uintptr_t index = 1; index <= 0xFFFF; ++index)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++c.probedGdi;
  // A window or menu answers to an even index and the odd one above it:
  // the even ones alone count each once.
  for (uintptr_t index = 2; index <= 0xFFFF; index += 2) {
    HWND window = reinterpret_cast<HWND>(index);
    DWORD owner = 0;
    if (IsWindow(window) && GetWindowThreadProcessId(window, &owner) && owner == self) ++c.probedWindows;
    if (IsMenu(reinterpret_cast<HMENU>(index))) ++c.probedMenus;
  }
  for (uintptr_t value = 4; value <= kHandleProbeEnd; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++c.probedHandles;
  }
  return c;
}

}  // namespace wine_test
