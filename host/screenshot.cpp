/*
 * Copies a window, frame included, into a 24-bit memory image and repacks it as tight RGB triples.
 * Small owner classes hold the GDI handles, so an early return frees whatever was already made. A
 * caller that needs fresh contents runs the message loop first, since the copy takes whatever the
 * window DC shows at that moment.
 */
#include "screenshot.h"

namespace host {
namespace {

class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

class MemoryDc {
 public:
  explicit MemoryDc(HDC like) : dc_(CreateCompatibleDC(like)) {}
  ~MemoryDc() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

class Bitmap {
 public:
  explicit Bitmap(HBITMAP bitmap) : bitmap_(bitmap) {}
  ~Bitmap() {
    if (bitmap_) DeleteObject(bitmap_);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  HBITMAP get() const { return bitmap_; }

 private:
  HBITMAP bitmap_;
};

}  // namespace

void PumpMessagesFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  MSG message;
  // The time is checked only once the queue is drained, so even 0 milliseconds makes one pass.
  // Unsigned subtraction stays right when the tick count wraps.
  do {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount() - start < milliseconds);
}

bool CaptureWindow(HWND window, Picture& picture) {
  RECT bounds;
  if (!IsWindow(window) || !GetWindowRect(window, &bounds)) return false;
  const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0) return false;

  WindowDc source(window);
  MemoryDc memory(source.get());
  if (!source.get() || !memory.get()) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  Bitmap image(CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!image.get() || !bits) return false;
  HGDIOBJ previous = SelectObject(memory.get(), image.get());
  const bool copied = BitBlt(memory.get(), 0, 0, width, height, source.get(), 0, 0, SRCCOPY);
  // GDI may batch the copy; flushing completes it before the pixels are read through the pointer.
  GdiFlush();
  // A bitmap still selected into a DC cannot be deleted, and the image is destroyed before the
  // memory DC, so the old bitmap goes back first.
  SelectObject(memory.get(), previous);
  if (!copied) return false;

  // DIB rows are padded to 4 bytes and hold BGR.
  const int stride = (width * 3 + 3) & ~3;
  // A row 5 pixels wide holds 15 bytes but takes 16 here: (15 + 3) & ~3.
  const auto* pixels = static_cast<const uint8_t*>(bits);
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* in = pixels + y * stride + x * 3;
      uint8_t* out = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return true;
}

}  // namespace host
