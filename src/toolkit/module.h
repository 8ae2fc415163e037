// The module this code is linked into (the plug-in DLL, or a test program
// that links the same code), for resources and window classes. Never the
// host's executable: GetModuleHandle(NULL) would name the host.
#pragma once

#include <windows.h>

namespace tk {

HINSTANCE ModuleInstance();

// Set-up on library load and teardown on unload: the window classes this
// module registers are removed again, so a host that unloads and reloads
// the library gets fresh ones.
void InitModule();
void TeardownModule();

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
