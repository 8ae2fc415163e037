// The real VekReader.dll's entry point and window class, as a host loads
// and frees it: the class exists while plug-in objects do and is gone with
// the last one (a library's classes outlive it otherwise), and unloading
// the library calls no function of the window or drawing libraries, which
// do not belong under the loader lock. Every user32, gdi32, comctl32,
// comdlg32, shell32 and msimg32 import of the loaded library is routed
// through a counting thunk for the time of FreeLibrary.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/zel_abi.h"

namespace {

constexpr char kClassName[] = "VekWnd";

int __stdcall QuietHost(void*, int opcode, int a, intptr_t) {
  // The pin counts the plug-in asks about; everything else is 0.
  if (opcode == 130) return 2;
  (void)a;
  return 0;
}

std::string LibraryPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path);
  return folder.substr(0, folder.find_last_of("\\/") + 1) + "VekReader.dll";
}

struct Library {
  HMODULE module = LoadLibraryA(LibraryPath().c_str());
  zel::LoadEffectFn load =
      module ? zel::FunctionCast<zel::LoadEffectFn>(GetProcAddress(module, "LoadEffect")) : nullptr;
  bool HasClass() const {
    WNDCLASSA wc = {};
    return GetClassInfoA(module, kClassName, &wc) != FALSE;
  }
  zel::Object* Create() const { return load(&QuietHost, 0, 0); }
  static void Destroy(zel::Object* object) { object->table->destroy(object, zel::kDestroyFree); }
};

TEST(DllEntry, TheWindowClassLivesAsLongAsPlugInObjects) {
  Library library;
  ASSERT_TRUE(library.module) << LibraryPath();
  ASSERT_TRUE(library.load);
  EXPECT_FALSE(library.HasClass()) << "registered before any object";
  zel::Object* first = library.Create();
  zel::Object* second = library.Create();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(library.HasClass());
  Library::Destroy(first);
  EXPECT_TRUE(library.HasClass()) << "gone while the second object lives";
  Library::Destroy(second);
  EXPECT_FALSE(library.HasClass()) << "left behind by the last object";
  // A new object registers it again.
  zel::Object* third = library.Create();
  ASSERT_TRUE(third);
  EXPECT_TRUE(library.HasClass());
  Library::Destroy(third);
  EXPECT_FALSE(library.HasClass());
  FreeLibrary(library.module);
}

// ---- Counting the library's calls -------------------------------------------------

// Each thunk adds one to `calls` and jumps on to the real function, so it
// fits functions of any signature and calling convention.
struct CountingThunks {
  LONG calls = 0;
  std::vector<std::string> names;  // the functions seen, in thunk order
  uint8_t* code = nullptr;
  uintptr_t* targets = nullptr;

  explicit CountingThunks(size_t capacity) {
    code = static_cast<uint8_t*>(VirtualAlloc(nullptr, capacity * 16 + capacity * sizeof(uintptr_t),
                                              MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    targets = reinterpret_cast<uintptr_t*>(code + capacity * 16);
  }
  ~CountingThunks() { VirtualFree(code, 0, MEM_RELEASE); }

  // lock inc dword [calls]; jmp dword [target]
  uintptr_t Make(size_t index, uintptr_t target) {
    targets[index] = target;
    uint8_t* at = code + index * 16;
    const uint32_t counter = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&calls));
    const uint32_t slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&targets[index]));
    const uint8_t bytes[] = {0xF0, 0xFF, 0x05, 0, 0, 0, 0, 0xFF, 0x25, 0, 0, 0, 0};
    std::memcpy(at, bytes, sizeof bytes);
    std::memcpy(at + 3, &counter, 4);
    std::memcpy(at + 9, &slot, 4);
    return reinterpret_cast<uintptr_t>(at);
  }
};

bool WindowingLibrary(const char* dll) {
  for (const char* name :
       {"user32.dll", "gdi32.dll", "comctl32.dll", "comdlg32.dll", "shell32.dll", "msimg32.dll"})
    if (lstrcmpiA(dll, name) == 0) return true;
  return false;
}

// Routes every import of the windowing libraries through a counting thunk.
void CountWindowingCalls(HMODULE module, CountingThunks* thunks) {
  auto* base = reinterpret_cast<uint8_t*>(module);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  size_t index = 0;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); d->Name; ++d) {
    if (!WindowingLibrary(reinterpret_cast<const char*>(base + d->Name))) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots, ++index) {
      const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      thunks->names.push_back(reinterpret_cast<const char*>(byName->Name));
      auto* slot = reinterpret_cast<uintptr_t*>(&slots->u1.Function);
      DWORD old = 0;
      VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
      *slot = thunks->Make(index, *slot);
      VirtualProtect(slot, sizeof *slot, old, &old);
    }
  }
}

TEST(DllEntry, UnloadingCallsNoWindowOrDrawingFunction) {
  for (bool withObject : {false, true}) {
    CountingThunks thunks(400);
    Library library;
    ASSERT_TRUE(library.module);
    if (withObject) Library::Destroy(library.Create());
    CountWindowingCalls(library.module, &thunks);
    ASSERT_GT(thunks.names.size(), 50u) << "the library's windowing imports were not found";
    // A call through the library's own entry for GetClassInfoA is counted.
    size_t index = 0;
    while (index < thunks.names.size() && thunks.names[index] != "GetClassInfoA") ++index;
    ASSERT_LT(index, thunks.names.size());
    auto* entry =
        reinterpret_cast<decltype(&GetClassInfoA)>(reinterpret_cast<void*>(thunks.code + index * 16));
    WNDCLASSA wc = {};
    entry(library.module, kClassName, &wc);
    EXPECT_EQ(1, thunks.calls) << "the thunks do not count";
    thunks.calls = 0;
    FreeLibrary(library.module);
    EXPECT_EQ(0, thunks.calls) << (withObject ? "after an object" : "without an object")
                               << ": the entry point called the windowing libraries on unload";
  }
}

}  // namespace
