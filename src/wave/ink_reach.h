// How far the ink of a font's characters reaches beyond their cells, so
// that a drawing can tell which pixels a text can touch without drawing it.
//
//   vek::InkReach reach;
//   RECT margins;
//   if (reach.OfText(workDc, font, /*rotated=*/false, "0:10:00.000", &margins))
//     ...  // the text's ink lies in its cell grown by these margins
//
// Each character is measured once, by drawing it into a small image on a
// white and on a black background and looking for the pixels that changed.
// A cell is the character's advance across its height; a rotated font
// (escapement 900) runs upward, its cell reaching right by the height.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/handles.h"

namespace vek {

// The pixels a drawing can touch, found by drawing it (with `draw`, in
// the coordinates of the image it is meant for) into a small image around
// `around` on a white and on a black background; false when its ink
// reached the small image's border.
bool TouchedBox(HDC compatible, const RECT& around, const std::function<void(HDC)>& draw,
                RECT* box);

class InkReach {
 public:
  // Margins (left, top, right, bottom) that hold the ink of every
  // character of the text beyond its own cell; false when a character's
  // ink could not be bounded (it reached the measuring image's border).
  bool OfText(HDC compatible, HFONT font, bool rotated, const std::string& text, RECT* margins);

 private:
  enum : uint8_t { kUnknown, kBounded, kUnbounded };
  void Reset(HFONT font, bool rotated);
  bool Measure(HDC compatible, unsigned char c);
  bool ReadInk(COLORREF background, COLORREF text, unsigned char c, RECT* ink);

  HFONT font_ = nullptr;
  bool rotated_ = false;
  tk::MemoryImage scratch_;
  uint8_t state_[256] = {};
  RECT margins_[256] = {};
};

}  // namespace vek
