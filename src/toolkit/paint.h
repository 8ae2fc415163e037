// Small painting helpers shared by the views: rectangle sizes, solid fills
// and frames, and clipping to a union of rectangles.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

#include "toolkit/handles.h"

namespace tk {

inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }

// The views are laid out in pixels, which do not grow with the system DPI
// (their label strips, margins and buttons), so their fonts do not either:
// sized in points at 96 DPI, the text keeps to the strips laid out for it
// at any DPI. A font height in tenths of a point.
inline int ViewFontHeight(int tenthsOfPoint) { return -MulDiv(tenthsOfPoint, 96, 720); }

// Fills and frames with the DC's own stock brush in the colour: nothing is
// allocated, so a system short of GDI objects still fills the images it
// has (a fresh bitmap's pixels are undefined until filled). The DC brush
// colour is put back afterwards.
inline void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  const COLORREF previous = SetDCBrushColor(dc, colour);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  if (previous != CLR_INVALID) SetDCBrushColor(dc, previous);
}

inline void FrameSolid(HDC dc, const RECT& r, COLORREF colour) {
  const COLORREF previous = SetDCBrushColor(dc, colour);
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  if (previous != CLR_INVALID) SetDCBrushColor(dc, previous);
}

// Clips `dc` to the union of the rectangles. A region that cannot be made
// must not reach SelectClipRgn as "no region", which removes the clipping
// and lets the drawing meant for a few columns cover the whole image: the
// DC is clipped to nothing instead, and false returned.
bool ClipToUnion(HDC dc, const std::vector<RECT>& rects);

}  // namespace tk
