// Reading a GDI bitmap back into memory, so that tests check drawn pixels
// instead of screenshots.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace wine_test {

// 32-bit pixels of a bitmap, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  COLORREF At(int x, int y) const {
    const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

// Empty (0 x 0) when the handle is not a bitmap.
inline Image ReadBitmap(HBITMAP bitmap) {
  Image image;
  BITMAP info = {};
  if (!GetObjectA(bitmap, sizeof info, &info)) return image;
  image.width = info.bmWidth;
  image.height = info.bmHeight;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = image.width;
  bi.bmiHeader.biHeight = -image.height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, image.height, image.pixels.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return image;
}

// What a window's client area shows on the screen now.
inline Image ReadClientArea(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  HDC dc = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right, r.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  Image image = ReadBitmap(bitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(hwnd, dc);
  return image;
}

// The first pixel where two images differ, or "" when they are equal.
inline std::string FirstDifference(const Image& got, const Image& want) {
  if (got.width != want.width || got.height != want.height) return "image sizes differ";
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (got.At(x, y) != want.At(x, y)) {
        char text[128];
        std::snprintf(text, sizeof text, "pixel (%d,%d): got %06lx, expected %06lx", x, y,
                      static_cast<unsigned long>(got.At(x, y)), static_cast<unsigned long>(want.At(x, y)));
        return text;
      }
  return "";
}

}  // namespace wine_test
