// The process's GDI objects, USER objects and kernel handles, counted two
// ways: what the system reports (GetGuiResources, GetProcessHandleCount)
// and a probe of the handle values. Wine 8 answers 0 to both reports. Wine
// accepts a GUI handle's 16-bit index in place of the full handle, so
// probing the index range finds every live GDI object, window and menu;
// kernel handles are small multiples of 4, probed with
// GetHandleInformation. ListHandles names each kernel handle's object type
// and object name (NtQueryObject, which Wine 8 answers for both), so a
// difference in the count can say what it is.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// One kernel handle of the process: its value, its object's type ("Event",
// "File", "Thread", ...) and the object's name ("" when it has none).
struct HandleEntry {
  uintptr_t value = 0;
  std::string type;
  std::string name;

  std::string Describe() const {
    std::ostringstream out;
    out << "0x" << std::hex << value << std::dec << " " << type;
    if (!name.empty()) out << " \"" << name << "\"";
    return out.str();
  }
};

namespace handle_detail {

using QueryObject = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);

inline QueryObject NtQueryObjectEntry() {
  // Through void*: the cast from FARPROC's empty parameter list warns.
  static const QueryObject entry = reinterpret_cast<QueryObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
  return entry;
}

inline std::string Narrow(const UNICODE_STRING& text) {
  const int length = text.Length / static_cast<int>(sizeof(WCHAR));
  if (text.Buffer == nullptr || length == 0) return "";
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.Buffer, length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.Buffer, length, &narrow[0], bytes, nullptr, nullptr);
  return narrow;
}

// Both answers start with a UNICODE_STRING pointing into the buffer.
inline std::string QueryText(HANDLE handle, OBJECT_INFORMATION_CLASS what) {
  const QueryObject query = NtQueryObjectEntry();
  if (query == nullptr) return "?";
  alignas(8) unsigned char buffer[4096];
  ULONG returned = 0;
  if (query(handle, what, buffer, sizeof buffer, &returned) < 0) return "?";
  return Narrow(*reinterpret_cast<const UNICODE_STRING*>(buffer));
}

}  // namespace handle_detail

// The kernel handles the probe of CountResources counts, in value order.
inline std::vector<HandleEntry> ListHandles() {
  std::vector<HandleEntry> handles;
  for (uintptr_t value = 4; value <= kHandleProbeEnd; value += 4) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value);
    DWORD flags = 0;
    if (!GetHandleInformation(handle, &flags)) continue;
    HandleEntry entry;
    entry.value = value;
    entry.type = handle_detail::QueryText(handle, ObjectTypeInformation);
    entry.name = handle_detail::QueryText(handle, ObjectNameInformation);
    handles.push_back(entry);
  }
  return handles;
}

// The handle values of each object (type and name) in a listing.
inline std::map<std::pair<std::string, std::string>, std::vector<uintptr_t>> HandlesByObject(
    const std::vector<HandleEntry>& handles) {
  std::map<std::pair<std::string, std::string>, std::vector<uintptr_t>> byObject;
  for (const HandleEntry& entry : handles) byObject[{entry.type, entry.name}].push_back(entry.value);
  return byObject;
}

// What came and what went between two listings, compared by object type
// and name, since a file opened again gets another value:
// "+1 Event [0x1c4]; -2 File "\??\C:\x" [0x60 0x64]", with the values the
// later listing holds for what came and the earlier one for what went;
// "" when the two hold the same objects.
inline std::string DescribeHandleChange(const std::vector<HandleEntry>& before,
                                        const std::vector<HandleEntry>& after) {
  auto earlier = HandlesByObject(before);
  auto later = HandlesByObject(after);
  std::set<std::pair<std::string, std::string>> objects;
  for (const auto& item : earlier) objects.insert(item.first);
  for (const auto& item : later) objects.insert(item.first);
  std::ostringstream text;
  for (const auto& object : objects) {
    const std::vector<uintptr_t>& was = earlier[object];
    const std::vector<uintptr_t>& is = later[object];
    if (was.size() == is.size()) continue;
    const bool came = is.size() > was.size();
    const std::vector<uintptr_t>& more = came ? is : was;
    const std::vector<uintptr_t>& fewer = came ? was : is;
    if (text.tellp() > 0) text << "; ";
    text << (came ? "+" : "-") << more.size() - fewer.size() << " " << object.first;
    if (!object.second.empty()) text << " \"" << object.second << "\"";
    text << " [" << std::hex;
    const char* gap = "";
    for (uintptr_t value : more)
      if (std::find(fewer.begin(), fewer.end(), value) == fewer.end()) {
        text << gap << "0x" << value;
        gap = " ";
      }
    text << std::dec << "]";
  }
  return text.str();
}

}  // namespace wine_test
