/*
 * Manages the lifetime of an off-screen bitmap with its DC, and limits drawing to a set of
 * rectangles.
 */
#include "toolkit/handles.h"

#include "toolkit/paint.h"

namespace tk {

bool MemoryImage::Create(HDC compatible, int width, int height) {
  Release();
  dc_ = CreateCompatibleDC(compatible);
  if (!dc_) return false;
  // An empty size still gets a 1-pixel bitmap, while width() and height() report the size asked
  // for.
  bitmap_ = CreateCompatibleBitmap(compatible, width > 0 ? width : 1, height > 0 ? height : 1);
  if (!bitmap_) {
    Release();
    return false;
  }
  previous_ = SelectObject(dc_, bitmap_);
  width_ = width;
  height_ = height;
  return true;
}

void MemoryImage::Release() {
  // The bitmap must leave the DC before it can be deleted.
  if (dc_ && previous_) SelectObject(dc_, previous_);
  if (bitmap_) DeleteObject(bitmap_);
  if (dc_) DeleteDC(dc_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  previous_ = nullptr;
  width_ = height_ = 0;
}

bool ClipToUnion(HDC dc, const std::vector<RECT>& rects) {
  GdiObject<HRGN> all(CreateRectRgn(0, 0, 0, 0));
  bool made = static_cast<bool>(all);
  for (size_t i = 0; made && i < rects.size(); ++i) {
    GdiObject<HRGN> one(CreateRectRgnIndirect(&rects[i]));
    made = one && CombineRgn(all.get(), all.get(), one.get(), RGN_OR) != ERROR;
  }
  if (made && SelectClipRgn(dc, all.get()) != ERROR) return true;
  // On failure nothing may be drawn, rather than everything: the clip becomes empty. An empty list
  // also clips everything out, but returns true.
  SelectClipRgn(dc, nullptr);
  IntersectClipRect(dc, 0, 0, 0, 0);
  return false;
}

}  // namespace tk
