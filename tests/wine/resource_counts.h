// The process's GDI objects, USER objects and kernel handles, counted two
// ways: what the system reports (GetGuiResources, GetProcessHandleCount)
// and a probe of the handle values. Wine 8 answers 0 to both reports. Wine
// accepts a GUI handle's 16-bit index in place of the full handle, so
// probing the index range finds every live GDI object, window and menu;
// kernel handles are small multiples of 4, probed with
// GetHandleInformation. ListHandles names each kernel handle's object type
// and object name (NtQueryObject, which Wine 8 answers for both), and
// ListGdiObjects each GDI object's type and what sets it apart (a font's
// face, a bitmap's size, a DC's window), so a difference in a count can
// say what it is.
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

// Makes what the system creates once per process on first use and keeps
// until the process ends: the brush of every system colour and the
// standard cursors. Their first use is not always the process's to choose.
// The sizing cursors come when the desktop's shared pointer, which other
// programs move, rests on a window's frame; the active frame's brush comes
// when a framed window is first activated while the process has the
// foreground, which another program may hold. A count taken before them
// would see them appear in whichever cycle that happens.
inline void SettleSystemObjects() {
  for (int colour = 0; colour <= COLOR_MENUBAR; ++colour) GetSysColorBrush(colour);
  static const LPCSTR kCursors[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,        IDC_CROSS,  IDC_UPARROW,
                                    IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,      IDC_SIZENS, IDC_SIZEALL,
                                    IDC_NO,       IDC_HAND,     IDC_APPSTARTING, IDC_HELP};
  for (LPCSTR cursor : kCursors) LoadCursorA(nullptr, cursor);
}

// One live GDI object of the process: the 16-bit index that finds it, its
// type ("font", "brush", "memory DC", ...) and what tells it apart from
// others of its type (a font's face and height, a bitmap's size, a brush's
// colour).
struct GdiEntry {
  uintptr_t index = 0;
  std::string type;
  std::string detail;
};

namespace gdi_detail {

inline const char* TypeName(DWORD type) {
  switch (type) {
    case OBJ_PEN: return "pen";
    case OBJ_EXTPEN: return "pen";
    case OBJ_BRUSH: return "brush";
    case OBJ_DC: return "DC";
    case OBJ_MEMDC: return "memory DC";
    case OBJ_METADC: return "metafile DC";
    case OBJ_ENHMETADC: return "metafile DC";
    case OBJ_PAL: return "palette";
    case OBJ_FONT: return "font";
    case OBJ_BITMAP: return "bitmap";
    case OBJ_REGION: return "region";
    case OBJ_METAFILE: return "metafile";
    case OBJ_ENHMETAFILE: return "metafile";
    case OBJ_COLORSPACE: return "colour space";
    default: return "object";
  }
}

inline std::string Detail(HGDIOBJ object, DWORD type) {
  std::ostringstream out;
  if (type == OBJ_FONT) {
    LOGFONTA font = {};
    if (GetObjectA(object, sizeof font, &font)) out << font.lfFaceName << ", height " << font.lfHeight;
  } else if (type == OBJ_BITMAP) {
    BITMAP bitmap = {};
    if (GetObjectA(object, sizeof bitmap, &bitmap))
      out << bitmap.bmWidth << "x" << bitmap.bmHeight << ", " << bitmap.bmBitsPixel << " bits";
  } else if (type == OBJ_BRUSH) {
    LOGBRUSH brush = {};
    if (GetObjectA(object, sizeof brush, &brush))
      out << "style " << brush.lbStyle << " colour " << std::hex << brush.lbColor;
  } else if (type == OBJ_REGION) {
    RECT box = {};
    if (GetRgnBox(static_cast<HRGN>(object), &box))
      out << "box " << box.left << "," << box.top << "," << box.right << "," << box.bottom;
  } else if (type == OBJ_DC) {
    char name[64] = "none";
    if (HWND window = WindowFromDC(static_cast<HDC>(object))) GetClassNameA(window, name, sizeof name);
    out << "window " << name;
  } else if (type == OBJ_MEMDC) {
    BITMAP bitmap = {};
    if (GetObjectA(GetCurrentObject(static_cast<HDC>(object), OBJ_BITMAP), sizeof bitmap, &bitmap))
      out << "holding " << bitmap.bmWidth << "x" << bitmap.bmHeight;
  } else if (type == OBJ_PEN) {
    LOGPEN pen = {};
    if (GetObjectA(object, sizeof pen, &pen))
      out << "width " << pen.lopnWidth.x << " colour " << std::hex << pen.lopnColor;
  }
  return out.str();
}

}  // namespace gdi_detail

// The GDI objects the probe of CountResources counts, in index order.
inline std::vector<GdiEntry> ListGdiObjects() {
  std::vector<GdiEntry> objects;
  for (uintptr_t index = 1; index <= 0xFFFF; ++index) {
    const HGDIOBJ object = reinterpret_cast<HGDIOBJ>(index);
    const DWORD type = GetObjectType(object);
    if (type == 0) continue;
    objects.push_back({index, gdi_detail::TypeName(type), gdi_detail::Detail(object, type)});
  }
  return objects;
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

// The values of each object (type and name) in a listing.
using ValuesByObject = std::map<std::pair<std::string, std::string>, std::vector<uintptr_t>>;

inline ValuesByObject HandlesByObject(const std::vector<HandleEntry>& handles) {
  ValuesByObject byObject;
  for (const HandleEntry& entry : handles) byObject[{entry.type, entry.name}].push_back(entry.value);
  return byObject;
}

inline ValuesByObject GdiByObject(const std::vector<GdiEntry>& objects) {
  ValuesByObject byObject;
  for (const GdiEntry& entry : objects) byObject[{entry.type, entry.detail}].push_back(entry.index);
  return byObject;
}

// What came and what went between two listings, compared by object type
// and name, since an object made again gets another value:
// "+1 Event [0x1c4]; -2 File "\??\C:\x" [0x60 0x64]", with the values the
// later listing holds for what came and the earlier one for what went;
// "" when the two hold the same objects. Past kValuesListed values of one
// object, "..." stands for the rest.
constexpr int kValuesListed = 16;

inline std::string DescribeChange(ValuesByObject earlier, ValuesByObject later) {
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
    int listed = 0;
    for (uintptr_t value : more) {
      if (std::find(fewer.begin(), fewer.end(), value) != fewer.end()) continue;
      if (++listed > kValuesListed) {
        text << " ...";
        break;
      }
      text << gap << "0x" << value;
      gap = " ";
    }
    text << std::dec << "]";
  }
  return text.str();
}

inline std::string DescribeHandleChange(const std::vector<HandleEntry>& before,
                                        const std::vector<HandleEntry>& after) {
  return DescribeChange(HandlesByObject(before), HandlesByObject(after));
}

// The same for GDI objects: "+1 font "Arial, height -11" [0x2a]".
inline std::string DescribeGdiChange(const std::vector<GdiEntry>& before,
                                     const std::vector<GdiEntry>& after) {
  return DescribeChange(GdiByObject(before), GdiByObject(after));
}

}  // namespace wine_test
