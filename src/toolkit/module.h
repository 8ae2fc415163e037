// The module this code is linked into (the plug-in DLL, or a test program
// that links the same code), for resources and window classes. Never the
// host's executable: GetModuleHandle(NULL) would name the host.
#pragma once

#include <windows.h>

namespace tk {

HINSTANCE ModuleInstance();

// The toolkit has nothing to set up when the library loads and nothing to
// tear down when it unloads: the entry point runs under the loader lock,
// where no user32 or gdi32 call, wait or new thread belongs. Its window
// class registers on first use and goes with the last object that used it
// (Window::ReleaseDefaultClass).

// Entry points from the host switch to this library's own module state for
// their duration. Our toolkit keeps no per-module state beyond
// ModuleInstance(), so the switch is a scope that marks the places which
// need it and does nothing else.
class ModuleStateScope {
 public:
  ModuleStateScope() {}
  ~ModuleStateScope() {}
  ModuleStateScope(const ModuleStateScope&) = delete;
  ModuleStateScope& operator=(const ModuleStateScope&) = delete;
};

}  // namespace tk
