// Small painting helpers shared by the views: rectangle sizes and solid
// fills or frames with a brush made for the one call.
#pragma once

#include <windows.h>

#include "toolkit/handles.h"

namespace tk {

inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }

inline void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
  FillRect(dc, &r, brush.get());
}

inline void FrameSolid(HDC dc, const RECT& r, COLORREF colour) {
  GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
  FrameRect(dc, &r, brush.get());
}

}  // namespace tk
