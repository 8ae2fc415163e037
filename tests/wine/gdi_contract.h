// The documented rules of the GDI calls, enforced under Wine, which is
// lenient where Windows is not. GdiContract puts checking stand-ins for
// the drawing calls into this program's import table (the plug-in's code
// is linked into the test program, so its calls go through that table)
// and records each broken rule as a fault:
//   - an object deleted while it is still selected into a DC (Windows
//     refuses the deletion and keeps the object; Wine defers it, so the
//     object outlives its DeleteObject there);
//   - a DeleteObject that fails, or a DeleteDC of a DC that GetDC gave;
//   - a SelectObject that fails (an object that could not be made, or a
//     bitmap that is selected into another DC already);
//   - GetDIBits of a bitmap that is selected into a DC;
//   - a bitmap made compatible with a memory DC that still holds its
//     initial one-pixel monochrome bitmap (the result is monochrome);
//   - AlphaBlend with a negative size, a source rectangle outside its
//     surface, overlapping rectangles on one surface, or per-pixel alpha
//     over a source that is not a 32-bit bitmap of premultiplied pixels;
//   - TransparentBlt with a negative size or a source outside its surface;
//   - ReleaseDC of a DC that GetDC did not give for that window.
// It can also make SetTimer and GetCursorPos fail. It also keeps a ledger of every object and DC made through
// these calls, so a test can see what a drawing path left behind, and it can make the n-th allocation fail
// (an object, a memory DC, a window DC), as a system out of GDI resources does.
//
//   wine_test::GdiContract contract;        // checks from here on
//   ... drive the views ...
//   EXPECT_EQ(contract.Faults(), std::vector<std::string>{});
//   EXPECT_EQ(contract.Outstanding(), std::vector<std::string>{});
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace wine_test {

// Where a call came from, for addr2line on the test program.
inline std::string gdi_contract_detail_CallerText(void* address) {
  char text[32];
  std::snprintf(text, sizeof text, " (from %p)", address);
  return text;
}

class GdiContract {
 public:
  GdiContract();
  ~GdiContract();
  GdiContract(const GdiContract&) = delete;
  GdiContract& operator=(const GdiContract&) = delete;

  std::vector<std::string> Faults() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return faults_;
  }
  // What was made through the checked calls and is not released: "pen",
  // "bitmap 640x200", "window DC", ... one entry each.
  std::vector<std::string> Outstanding() const;
  // Every font made since the contract began: "font \"Arial\" -9", with
  // the height it was asked for.
  std::vector<std::string> FontsMade() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return fonts_;
  }
  // Allocations seen since the contract began, failed ones included.
  int Allocations() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return allocations_;
  }
  int FailedAllocations() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return failed_;
  }
  // Allocation number n (counted from 1 since the contract began) fails;
  // with andAfter every later one fails too. 0 fails none.
  void FailAllocation(int n, bool andAfter) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failAt_ = n;
    failAfter_ = andAfter;
  }
  // SetTimer fails (returns 0) while this is set.
  void FailTimers(bool fail) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failTimers_ = fail;
  }
  int FailedTimers() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return failedTimers_;
  }
  // GetCursorPos fails (as while another desktop has the input) while
  // this is set.
  void FailCursorPosition(bool fail) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    failCursor_ = fail;
  }
  bool AllowCursorPosition() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return !failCursor_;
  }
  // While allocations fail by request, a SelectObject of the missing
  // object is the expected consequence, not a fault of its own.
  bool Injecting() const { return failAt_ > 0; }

  static GdiContract*& Current() {
    static GdiContract* current = nullptr;
    return current;
  }

  // The real functions, for the stand-ins and for the checks themselves.
  struct Real {
    decltype(&::CreatePen) createPen = nullptr;
    decltype(&::CreateSolidBrush) createSolidBrush = nullptr;
    decltype(&::CreateFontA) createFontA = nullptr;
    decltype(&::CreateFontIndirectA) createFontIndirectA = nullptr;
    decltype(&::CreateCompatibleDC) createCompatibleDC = nullptr;
    decltype(&::CreateCompatibleBitmap) createCompatibleBitmap = nullptr;
    decltype(&::CreateBitmap) createBitmap = nullptr;
    decltype(&::CreateDIBSection) createDIBSection = nullptr;
    decltype(&::CreateRectRgn) createRectRgn = nullptr;
    decltype(&::CreateRectRgnIndirect) createRectRgnIndirect = nullptr;
    decltype(&::DeleteObject) deleteObject = nullptr;
    decltype(&::DeleteDC) deleteDC = nullptr;
    decltype(&::SelectObject) selectObject = nullptr;
    decltype(&::GetDIBits) getDIBits = nullptr;
    decltype(&::AlphaBlend) alphaBlend = nullptr;
    decltype(&::TransparentBlt) transparentBlt = nullptr;
    decltype(&::GetDC) getDC = nullptr;
    decltype(&::ReleaseDC) releaseDC = nullptr;
    decltype(&::SetTimer) setTimer = nullptr;
    decltype(&::GetCursorPos) getCursorPos = nullptr;
  };
  const Real& real() const { return real_; }

  // ---- What the stand-ins report ----------------------------------------------------
  // False when this allocation is to fail.
  bool Allow(const char* kind, void* caller) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++allocations_;
    const bool fail = failAt_ > 0 && (allocations_ == failAt_ || (failAfter_ && allocations_ > failAt_));
    if (fail && ++failed_ == 1) firstFailed_ = kind + gdi_contract_detail_CallerText(caller);
    return !fail;
  }
  // The first allocation that was made to fail: its kind and caller.
  std::string FirstFailed() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return firstFailed_;
  }
  bool AllowTimer() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (failTimers_) ++failedTimers_;
    return !failTimers_;
  }
  void Made(HGDIOBJ object, const std::string& what) {
    if (!object) return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    objects_[object] = what;
    if (what.compare(0, 5, "font ") == 0) fonts_.push_back(what);
  }
  void Gone(HGDIOBJ object) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    objects_.erase(object);
  }
  std::string KindOf(HGDIOBJ object) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = objects_.find(object);
    if (it != objects_.end()) return it->second;
    return "object of type " + std::to_string(GetObjectType(object));
  }
  void Fault(const std::string& what) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (faults_.size() < 50) faults_.push_back(what);
  }
  void GaveWindowDC(HDC dc, HWND window) {
    if (!dc) return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    windowDcs_[dc] = window;
  }
  // False when the DC did not come from GetDC for that window.
  bool TookWindowDC(HDC dc, HWND window) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = windowDcs_.find(dc);
    if (it == windowDcs_.end() || it->second != window) return false;
    windowDcs_.erase(it);
    return true;
  }
  bool IsWindowDC(HDC dc) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return windowDcs_.count(dc) != 0;
  }
  bool IsStock(HGDIOBJ object) const { return stock_.count(object) != 0; }

  // Whether a bitmap is selected into some DC: only one DC may hold it,
  // so a scratch DC cannot take it then.
  bool IsSelectedSomewhere(HBITMAP bitmap) const {
    HDC scratch = real_.createCompatibleDC(nullptr);
    HGDIOBJ held = real_.selectObject(scratch, bitmap);
    if (held) real_.selectObject(scratch, held);
    DeleteDC_(scratch);
    return held == nullptr;
  }

 private:
  void DeleteDC_(HDC dc) const { real_.deleteDC(dc); }
  void Patch(bool install);

  mutable std::recursive_mutex mutex_;
  Real real_;
  std::map<HGDIOBJ, std::string> objects_;
  std::map<HDC, HWND> windowDcs_;
  std::vector<std::string> fonts_;
  std::set<HGDIOBJ> stock_;
  std::vector<std::string> faults_;
  int allocations_ = 0;
  int failed_ = 0;
  std::string firstFailed_;
  int failAt_ = 0;
  bool failAfter_ = false;
  bool failTimers_ = false;
  bool failCursor_ = false;
  int failedTimers_ = 0;
  std::vector<std::pair<uintptr_t*, uintptr_t>> patched_;
};

namespace gdi_contract_detail {

inline GdiContract& C() { return *GdiContract::Current(); }

inline std::string SizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// The bitmap a memory DC draws into, with its size and depth; false for
// DCs without one (a window's DC).
inline bool SurfaceOf(HDC dc, BITMAP* info) {
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  return bitmap && GetObjectA(bitmap, sizeof *info, info) == sizeof *info;
}

// A rectangle in a DC's logical units, in its surface's pixels.
inline RECT DeviceRect(HDC dc, int x, int y, int w, int h) {
  POINT corners[2] = {{x, y}, {x + w, y + h}};
  LPtoDP(dc, corners, 2);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

inline bool Inside(const RECT& r, const BITMAP& surface) {
  return r.left >= 0 && r.top >= 0 && r.right <= surface.bmWidth && r.bottom <= surface.bmHeight;
}

inline std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Premultiplied 32-bit pixels: no colour exceeds the pixel's alpha.
inline bool PremultipliedPixels(HDC dc, const RECT& r) {
  HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
  BITMAP surface = {};
  GetObjectA(bitmap, sizeof surface, &surface);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = surface.bmWidth;
  info.bmiHeader.biHeight = -surface.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::vector<uint32_t> pixels(static_cast<size_t>(surface.bmWidth) * surface.bmHeight);
  C().real().getDIBits(dc, bitmap, 0, surface.bmHeight, pixels.data(), &info, DIB_RGB_COLORS);
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * surface.bmWidth + x];
      const uint32_t a = p >> 24;
      if (((p >> 16) & 0xFF) > a || ((p >> 8) & 0xFF) > a || (p & 0xFF) > a) return false;
    }
  return true;
}

// ---- Stand-ins ------------------------------------------------------------------------

inline HPEN WINAPI CheckedCreatePen(int style, int width, COLORREF colour) {
  if (!C().Allow("pen", __builtin_return_address(0))) return nullptr;
  HPEN pen = C().real().createPen(style, width, colour);
  C().Made(pen, "pen");
  return pen;
}

inline HBRUSH WINAPI CheckedCreateSolidBrush(COLORREF colour) {
  if (!C().Allow("brush", __builtin_return_address(0))) return nullptr;
  HBRUSH brush = C().real().createSolidBrush(colour);
  C().Made(brush, "brush");
  return brush;
}

inline HFONT WINAPI CheckedCreateFontA(int h, int w, int esc, int orient, int weight, DWORD italic,
                                       DWORD underline, DWORD strike, DWORD charset, DWORD precision,
                                       DWORD clip, DWORD quality, DWORD pitch, LPCSTR face) {
  if (!C().Allow("font", __builtin_return_address(0))) return nullptr;
  HFONT font = C().real().createFontA(h, w, esc, orient, weight, italic, underline, strike, charset,
                                      precision, clip, quality, pitch, face);
  C().Made(font, std::string("font \"") + (face ? face : "") + "\" " + std::to_string(h));
  return font;
}

inline HFONT WINAPI CheckedCreateFontIndirectA(const LOGFONTA* logical) {
  if (!C().Allow("font", __builtin_return_address(0))) return nullptr;
  HFONT font = C().real().createFontIndirectA(logical);
  C().Made(font, std::string("font \"") + (logical ? logical->lfFaceName : "") + "\" " +
                     std::to_string(logical ? logical->lfHeight : 0));
  return font;
}

inline HDC WINAPI CheckedCreateCompatibleDC(HDC dc) {
  if (!C().Allow("memory DC", __builtin_return_address(0))) return nullptr;
  HDC memory = C().real().createCompatibleDC(dc);
  C().Made(memory, "memory DC");
  return memory;
}

inline HBITMAP WINAPI CheckedCreateCompatibleBitmap(HDC dc, int w, int h) {
  BITMAP surface = {};
  if (GetObjectType(dc) == OBJ_MEMDC && SurfaceOf(dc, &surface) && surface.bmBitsPixel == 1 &&
      surface.bmWidth == 1 && surface.bmHeight == 1)
    C().Fault("CreateCompatibleBitmap " + SizeText(w, h) +
              " of a memory DC that holds its initial monochrome bitmap (the result is monochrome)");
  if (!C().Allow("bitmap", __builtin_return_address(0))) return nullptr;
  HBITMAP bitmap = C().real().createCompatibleBitmap(dc, w, h);
  C().Made(bitmap, "bitmap " + SizeText(w, h));
  return bitmap;
}

inline HBITMAP WINAPI CheckedCreateBitmap(int w, int h, UINT planes, UINT bits, const void* data) {
  if (!C().Allow("bitmap", __builtin_return_address(0))) return nullptr;
  HBITMAP bitmap = C().real().createBitmap(w, h, planes, bits, data);
  C().Made(bitmap, "bitmap " + SizeText(w, h) + " of " + std::to_string(bits) + " bits");
  return bitmap;
}

inline HBITMAP WINAPI CheckedCreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                              HANDLE section, DWORD offset) {
  if (!C().Allow("DIB section", __builtin_return_address(0))) {
    if (bits) *bits = nullptr;
    return nullptr;
  }
  HBITMAP bitmap = C().real().createDIBSection(dc, info, usage, bits, section, offset);
  C().Made(bitmap, "DIB section " + SizeText(info->bmiHeader.biWidth, info->bmiHeader.biHeight));
  return bitmap;
}

inline HRGN WINAPI CheckedCreateRectRgn(int l, int t, int r, int b) {
  if (!C().Allow("region", __builtin_return_address(0))) return nullptr;
  HRGN region = C().real().createRectRgn(l, t, r, b);
  C().Made(region, "region");
  return region;
}

inline HRGN WINAPI CheckedCreateRectRgnIndirect(const RECT* rect) {
  if (!C().Allow("region", __builtin_return_address(0))) return nullptr;
  HRGN region = C().real().createRectRgnIndirect(rect);
  C().Made(region, "region");
  return region;
}

inline BOOL WINAPI CheckedDeleteObject(HGDIOBJ object) {
  const std::string kind = C().KindOf(object);
  const bool stock = C().IsStock(object);
  const BOOL deleted = C().real().deleteObject(object);
  if (!deleted) {
    C().Fault("DeleteObject failed on " + kind);
  } else if (!stock && GetObjectType(object) != 0) {
    // Windows refuses to delete a selected object; Wine deletes it once
    // it is deselected, so it is still there now.
    C().Fault("deleted while selected into a DC: " + kind +
              gdi_contract_detail_CallerText(__builtin_return_address(0)));
  }
  C().Gone(object);
  return deleted;
}

inline BOOL WINAPI CheckedDeleteDC(HDC dc) {
  if (C().IsWindowDC(dc)) C().Fault("DeleteDC of a DC that GetDC gave");
  const BOOL deleted = C().real().deleteDC(dc);
  if (!deleted) C().Fault("DeleteDC failed");
  C().Gone(dc);
  return deleted;
}

inline HGDIOBJ WINAPI CheckedSelectObject(HDC dc, HGDIOBJ object) {
  HGDIOBJ previous = C().real().selectObject(dc, object);
  if (!previous && (object || !C().Injecting()))
    C().Fault("SelectObject failed: " + (object ? C().KindOf(object) : std::string("no object")) +
              (dc ? "" : " into no DC"));
  return previous;
}

inline int WINAPI CheckedGetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits,
                                   BITMAPINFO* info, UINT usage) {
  if (bitmap && C().IsSelectedSomewhere(bitmap))
    C().Fault("GetDIBits of a bitmap selected into a DC: " + C().KindOf(bitmap));
  return C().real().getDIBits(dc, bitmap, start, lines, bits, info, usage);
}

inline BOOL WINAPI CheckedAlphaBlend(HDC dst, int dx, int dy, int dw, int dh, HDC src, int sx, int sy, int sw,
                                     int sh, BLENDFUNCTION blend) {
  if (dw < 0 || dh < 0 || sw < 0 || sh < 0) C().Fault("AlphaBlend with a negative size");
  BITMAP surface = {};
  const RECT from = DeviceRect(src, sx, sy, sw, sh);
  if (SurfaceOf(src, &surface)) {
    if (!Inside(from, surface))
      C().Fault("AlphaBlend source " + RectText(from) + " outside its surface " +
                SizeText(surface.bmWidth, surface.bmHeight));
    if (blend.AlphaFormat & AC_SRC_ALPHA) {
      if (surface.bmBitsPixel != 32)
        C().Fault("AlphaBlend by per-pixel alpha from a " + std::to_string(surface.bmBitsPixel) +
                  "-bit surface");
      else if (Inside(from, surface) && !PremultipliedPixels(src, from))
        C().Fault("AlphaBlend by per-pixel alpha from pixels without premultiplied alpha");
    }
  }
  if (src && src == dst) {
    RECT to = DeviceRect(dst, dx, dy, dw, dh), both;
    if (IntersectRect(&both, &to, &from))
      C().Fault("AlphaBlend between overlapping rectangles of one surface");
  }
  return C().real().alphaBlend(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, blend);
}

inline BOOL WINAPI CheckedTransparentBlt(HDC dst, int dx, int dy, int dw, int dh, HDC src, int sx, int sy,
                                         int sw, int sh, UINT transparent) {
  if (dw < 0 || dh < 0 || sw < 0 || sh < 0) C().Fault("TransparentBlt with a negative size");
  BITMAP surface = {};
  const RECT from = DeviceRect(src, sx, sy, sw, sh);
  if (SurfaceOf(src, &surface) && !Inside(from, surface))
    C().Fault("TransparentBlt source " + RectText(from) + " outside its surface");
  return C().real().transparentBlt(dst, dx, dy, dw, dh, src, sx, sy, sw, sh, transparent);
}

inline HDC WINAPI CheckedGetDC(HWND window) {
  if (!C().Allow("window DC", __builtin_return_address(0))) return nullptr;
  HDC dc = C().real().getDC(window);
  C().GaveWindowDC(dc, window);
  return dc;
}

inline int WINAPI CheckedReleaseDC(HWND window, HDC dc) {
  if (dc && !C().TookWindowDC(dc, window))
    C().Fault("ReleaseDC of a DC that GetDC did not give for that window");
  return C().real().releaseDC(window, dc);
}

inline UINT_PTR WINAPI CheckedSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (!C().AllowTimer()) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return 0;
  }
  return C().real().setTimer(window, id, elapse, proc);
}

inline BOOL WINAPI CheckedGetCursorPos(POINT* point) {
  if (!C().AllowCursorPosition()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return C().real().getCursorPos(point);
}

}  // namespace gdi_contract_detail

inline GdiContract::GdiContract() {
  for (int i = WHITE_BRUSH; i <= DC_PEN; ++i)
    if (HGDIOBJ stock = GetStockObject(i)) stock_.insert(stock);
  stock_.insert(GetStockObject(DEFAULT_GUI_FONT));
  Current() = this;
  Patch(true);
}

inline GdiContract::~GdiContract() {
  Patch(false);
  Current() = nullptr;
}

inline std::vector<std::string> GdiContract::Outstanding() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<std::string> left;
  for (const auto& object : objects_) left.push_back(object.second);
  for (size_t i = 0; i < windowDcs_.size(); ++i) left.push_back("window DC");
  return left;
}

// Walks this program's import descriptors and swaps the entries of the
// checked functions (install) or puts the saved ones back.
inline void GdiContract::Patch(bool install) {
  if (!install) {
    for (auto it = patched_.rbegin(); it != patched_.rend(); ++it) {
      DWORD old = 0;
      VirtualProtect(it->first, sizeof(uintptr_t), PAGE_READWRITE, &old);
      *it->first = it->second;
      VirtualProtect(it->first, sizeof(uintptr_t), old, &old);
    }
    patched_.clear();
    return;
  }
  namespace d = gdi_contract_detail;
  struct Entry {
    const char* name;
    void* standIn;
    void** real;
  };
  const Entry entries[] = {
      {"CreatePen", reinterpret_cast<void*>(&d::CheckedCreatePen),
       reinterpret_cast<void**>(&real_.createPen)},
      {"CreateSolidBrush", reinterpret_cast<void*>(&d::CheckedCreateSolidBrush),
       reinterpret_cast<void**>(&real_.createSolidBrush)},
      {"CreateFontA", reinterpret_cast<void*>(&d::CheckedCreateFontA),
       reinterpret_cast<void**>(&real_.createFontA)},
      {"CreateFontIndirectA", reinterpret_cast<void*>(&d::CheckedCreateFontIndirectA),
       reinterpret_cast<void**>(&real_.createFontIndirectA)},
      {"CreateCompatibleDC", reinterpret_cast<void*>(&d::CheckedCreateCompatibleDC),
       reinterpret_cast<void**>(&real_.createCompatibleDC)},
      {"CreateCompatibleBitmap", reinterpret_cast<void*>(&d::CheckedCreateCompatibleBitmap),
       reinterpret_cast<void**>(&real_.createCompatibleBitmap)},
      {"CreateBitmap", reinterpret_cast<void*>(&d::CheckedCreateBitmap),
       reinterpret_cast<void**>(&real_.createBitmap)},
      {"CreateDIBSection", reinterpret_cast<void*>(&d::CheckedCreateDIBSection),
       reinterpret_cast<void**>(&real_.createDIBSection)},
      {"CreateRectRgn", reinterpret_cast<void*>(&d::CheckedCreateRectRgn),
       reinterpret_cast<void**>(&real_.createRectRgn)},
      {"CreateRectRgnIndirect", reinterpret_cast<void*>(&d::CheckedCreateRectRgnIndirect),
       reinterpret_cast<void**>(&real_.createRectRgnIndirect)},
      {"DeleteObject", reinterpret_cast<void*>(&d::CheckedDeleteObject),
       reinterpret_cast<void**>(&real_.deleteObject)},
      {"DeleteDC", reinterpret_cast<void*>(&d::CheckedDeleteDC), reinterpret_cast<void**>(&real_.deleteDC)},
      {"SelectObject", reinterpret_cast<void*>(&d::CheckedSelectObject),
       reinterpret_cast<void**>(&real_.selectObject)},
      {"GetDIBits", reinterpret_cast<void*>(&d::CheckedGetDIBits),
       reinterpret_cast<void**>(&real_.getDIBits)},
      {"AlphaBlend", reinterpret_cast<void*>(&d::CheckedAlphaBlend),
       reinterpret_cast<void**>(&real_.alphaBlend)},
      {"TransparentBlt", reinterpret_cast<void*>(&d::CheckedTransparentBlt),
       reinterpret_cast<void**>(&real_.transparentBlt)},
      {"GetDC", reinterpret_cast<void*>(&d::CheckedGetDC), reinterpret_cast<void**>(&real_.getDC)},
      {"ReleaseDC", reinterpret_cast<void*>(&d::CheckedReleaseDC),
       reinterpret_cast<void**>(&real_.releaseDC)},
      {"SetTimer", reinterpret_cast<void*>(&d::CheckedSetTimer), reinterpret_cast<void**>(&real_.setTimer)},
      {"GetCursorPos", reinterpret_cast<void*>(&d::CheckedGetCursorPos),
       reinterpret_cast<void**>(&real_.getCursorPos)},
  };
  // The real entries first, from the system's own modules, so that a
  // function this program does not import still has one for the checks.
  const char* modules[] = {"gdi32.dll", "msimg32.dll", "user32.dll"};
  for (const Entry& e : entries)
    for (const char* module : modules)
      if (!*e.real)
        if (HMODULE loaded = LoadLibraryA(module))
          *e.real = reinterpret_cast<void*>(GetProcAddress(loaded, e.name));

  auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
  for (; descriptor->Name; ++descriptor) {
    if (!descriptor->OriginalFirstThunk) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      const char* name = reinterpret_cast<const char*>(byName->Name);
      for (const Entry& e : entries) {
        if (std::strcmp(name, e.name) != 0) continue;
        auto* slot = reinterpret_cast<uintptr_t*>(&slots->u1.Function);
        DWORD old = 0;
        VirtualProtect(slot, sizeof(uintptr_t), PAGE_READWRITE, &old);
        patched_.emplace_back(slot, *slot);
        *slot = reinterpret_cast<uintptr_t>(e.standIn);
        VirtualProtect(slot, sizeof(uintptr_t), old, &old);
      }
    }
  }
}

}  // namespace wine_test
