#include "toolkit/module.h"

// The linker's symbol for the start of the current image.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace tk {

HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

}  // namespace tk
