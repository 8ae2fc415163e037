// RAII owners for the platform's handles: GDI objects, device contexts,
// memory images, kernel handles (threads, events, files).
//
//   tk::GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(0, 255, 0)));
//   tk::MemoryImage image;  image.Create(screenDc, 640, 200);
//   { tk::SelectScope keep(image.dc(), pen.get()); LineTo(image.dc(), 10, 10); }
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace tk {

// A loaded menu, destroyed with its submenus when the owner goes.
struct MenuDeleter {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using MenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

template <typename T>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(T object) : object_(object) {}
  ~GdiObject() { Reset(); }
  GdiObject(GdiObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  T get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void Reset(T object = nullptr) {
    if (object_) DeleteObject(object_);
    object_ = object;
  }
  // Hands the object over to the caller, who deletes it.
  T Release() { return std::exchange(object_, nullptr); }

 private:
  T object_ = nullptr;
};

// Gives `owner` a new object in place of the one it has selected into `dc`
// (none: `dc` is null): the new one goes into the DC first, so the old one
// is no longer selected when `owner` deletes it. A replacement that could
// not be made or selected leaves the old object where it is, in use.
template <typename T>
bool SelectReplacing(HDC dc, GdiObject<T>& owner, GdiObject<T> replacement) {
  if (!replacement || (dc && !SelectObject(dc, replacement.get()))) return false;
  owner = std::move(replacement);
  return true;
}

// Selects an object into a DC and puts the previous one back on scope exit.
class SelectScope {
 public:
  SelectScope(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~SelectScope() { SelectObject(dc_, previous_); }
  SelectScope(const SelectScope&) = delete;
  SelectScope& operator=(const SelectScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A window's client DC for the scope.
class ClientDC {
 public:
  explicit ClientDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
  ~ClientDC() { if (dc_) ReleaseDC(hwnd_, dc_); }
  ClientDC(const ClientDC&) = delete;
  ClientDC& operator=(const ClientDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// BeginPaint/EndPaint for the scope.
class PaintDC {
 public:
  explicit PaintDC(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &paint_)) {}
  ~PaintDC() { EndPaint(hwnd_, &paint_); }
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  HDC get() const { return dc_; }
  const RECT& dirty() const { return paint_.rcPaint; }

 private:
  HWND hwnd_;
  PAINTSTRUCT paint_ = {};
  HDC dc_;
};

// A memory DC with a compatible bitmap selected into it: the working
// images that views draw into and copy to the screen.
class MemoryImage {
 public:
  MemoryImage() = default;
  ~MemoryImage() { Release(); }
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

  bool Create(HDC compatible, int width, int height);
  void Release();
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// A kernel handle (thread, event, file); INVALID_HANDLE_VALUE counts as none.
class KernelHandle {
 public:
  KernelHandle() = default;
  explicit KernelHandle(HANDLE handle) : handle_(Normal(handle)) {}
  ~KernelHandle() { Reset(); }
  KernelHandle(KernelHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  KernelHandle& operator=(KernelHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  KernelHandle(const KernelHandle&) = delete;
  KernelHandle& operator=(const KernelHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Reset(HANDLE handle = nullptr) {
    if (handle_) CloseHandle(handle_);
    handle_ = Normal(handle);
  }

 private:
  static HANDLE Normal(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }
  HANDLE handle_ = nullptr;
};

}  // namespace tk
