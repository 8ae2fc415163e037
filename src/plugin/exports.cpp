// The library's two exports and its entry point.
#include <windows.h>

#include <cstring>
#include <new>

#include "plugin/plug_in.h"
#include "plugin/vek_reader_app.h"

namespace {
constexpr int32_t kEffectKind = 95;
}

extern "C" {

// Each pointer may be null and is then skipped. A name field needs 12 bytes, all of which
// CopyEffectName clears; bytes 8 to 15 of info stay untouched.
void __stdcall GetInfoEffect(char* name, int32_t* kind, void* info) {
  if (name) CopyEffectName(name);
  if (kind) *kind = kEffectKind;
  if (info) {
    auto* words = static_cast<unsigned char*>(info);
    const int32_t zero = 0, one = 1;
    std::memcpy(words + 0, &zero, 4);
    std::memcpy(words + 4, &zero, 4);
    std::memcpy(words + 16, &one, 4);
  }
}

void* __stdcall LoadEffect(HostCallback callback, int32_t hostValueA,
                                                 int32_t hostValueB) {
  // Failed allocation returns null. The object is later freed through PlugIn::DeletingDestructor,
  // whose operator delete must match this new.
  return new (std::nothrow) PlugIn(callback, hostValueA, hostValueB);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // FALSE makes the load of the library fail, and the system then calls in again with
      // DLL_PROCESS_DETACH, so Detach also runs after a failed Attach.
      return CVekReaderApp::Instance().Attach() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      CVekReaderApp::Instance().Detach();
      return TRUE;
    default:
      return TRUE;
  }
}

}  // extern "C"
