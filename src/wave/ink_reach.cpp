#include "wave/ink_reach.h"

#include <algorithm>
#include <vector>

#include "toolkit/paint.h"

namespace vek {
namespace {

// The measuring image and where a character is drawn in it: far enough
// from every border for the small fonts of the axes and the buttons.
constexpr int kSide = 64;
constexpr int kOrigin = 16;

// GetDIBits reads a bitmap only while no DC has it selected: a 1 x 1
// stand-in takes its place in `dc` for the time of the read.
class BitmapTakenOut {
 public:
  explicit BitmapTakenOut(HDC dc) : dc_(dc), stand_(CreateCompatibleBitmap(dc, 1, 1)) {
    if (stand_) held_ = SelectObject(dc_, stand_);
  }
  ~BitmapTakenOut() {
    if (held_) SelectObject(dc_, held_);
    if (stand_) DeleteObject(stand_);
  }
  BitmapTakenOut(const BitmapTakenOut&) = delete;
  BitmapTakenOut& operator=(const BitmapTakenOut&) = delete;
  bool ok() const { return held_ != nullptr; }

 private:
  HDC dc_;
  HBITMAP stand_;
  HGDIOBJ held_ = nullptr;
};

// The bounds of the pixels that are not `background` in a 32-bit image.
bool InkOf(HDC dc, HBITMAP bitmap, int width, int height, COLORREF background, RECT* ink) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  {
    BitmapTakenOut out(dc);
    if (!out.ok() || GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) != height)
      return false;
  }
  const uint32_t plain = (uint32_t{GetRValue(background)} << 16) |
                         (uint32_t{GetGValue(background)} << 8) | GetBValue(background);
  *ink = RECT{0, 0, 0, 0};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if ((pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) == plain) continue;
      const RECT one = {x, y, x + 1, y + 1};
      UnionRect(ink, ink, &one);
    }
  return true;
}

bool Reaches(const RECT& ink, int width, int height) {
  return ink.left <= 0 || ink.top <= 0 || ink.right >= width || ink.bottom >= height;
}

}  // namespace

bool TouchedBox(HDC compatible, const RECT& around, const std::function<void(HDC)>& draw,
                RECT* box) {
  constexpr int kMargin = 16;
  const int width = around.right - around.left + 2 * kMargin;
  const int height = around.bottom - around.top + 2 * kMargin;
  tk::MemoryImage aside;
  if (!aside.Create(compatible, width, height)) return false;
  HDC dc = aside.dc();
  SetBkMode(dc, TRANSPARENT);
  RECT all = {0, 0, 0, 0};
  // A pixel a drawing touches changes on at least one of two opposite
  // backgrounds, whatever colour and smoothing it is drawn with.
  for (COLORREF background : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
    SetViewportOrgEx(dc, 0, 0, nullptr);
    tk::FillSolid(dc, RECT{0, 0, width, height}, background);
    SetViewportOrgEx(dc, kMargin - around.left, kMargin - around.top, nullptr);
    draw(dc);
    RECT ink;
    if (!InkOf(dc, aside.bitmap(), width, height, background, &ink)) return false;
    if (IsRectEmpty(&ink)) continue;  // drawn in this background's colour
    if (Reaches(ink, width, height)) return false;
    UnionRect(&all, &all, &ink);
  }
  OffsetRect(&all, around.left - kMargin, around.top - kMargin);
  *box = all;
  return true;
}

void InkReach::Reset(HFONT font, bool rotated) {
  font_ = font;
  rotated_ = rotated;
  std::fill(std::begin(state_), std::end(state_), kUnknown);
}

bool InkReach::OfText(HDC compatible, HFONT font, bool rotated, const std::string& text,
                      RECT* margins) {
  if (font != font_ || rotated != rotated_) Reset(font, rotated);
  RECT all = {0, 0, 0, 0};
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (state_[c] == kUnknown) state_[c] = Measure(compatible, c) ? kBounded : kUnbounded;
    if (state_[c] == kUnbounded) return false;
    all.left = std::max(all.left, margins_[c].left);
    all.top = std::max(all.top, margins_[c].top);
    all.right = std::max(all.right, margins_[c].right);
    all.bottom = std::max(all.bottom, margins_[c].bottom);
  }
  *margins = all;
  return true;
}

bool InkReach::Measure(HDC compatible, unsigned char c) {
  if (!scratch_ && !scratch_.Create(compatible, kSide, kSide)) return false;
  HDC dc = scratch_.dc();
  tk::SelectScope font(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  const char text = static_cast<char>(c);
  SIZE cell = {0, 0};
  GetTextExtentPoint32A(dc, &text, 1, &cell);
  // A pixel a text touches changes on at least one of two opposite
  // backgrounds, whatever colour and smoothing it is drawn with.
  RECT onWhite, onBlack;
  if (!ReadInk(RGB(255, 255, 255), RGB(0, 0, 0), c, &onWhite) ||
      !ReadInk(RGB(0, 0, 0), RGB(255, 255, 255), c, &onBlack))
    return false;
  RECT ink;
  UnionRect(&ink, &onWhite, &onBlack);
  if (IsRectEmpty(&ink)) {
    margins_[c] = RECT{0, 0, 0, 0};
    return true;
  }
  if (Reaches(ink, kSide, kSide)) return false;
  const RECT box = rotated_ ? RECT{kOrigin, kSide - kOrigin - cell.cx, kOrigin + cell.cy,
                                   kSide - kOrigin}
                            : RECT{kOrigin, kOrigin, kOrigin + cell.cx, kOrigin + cell.cy};
  margins_[c] = RECT{std::max(0L, box.left - ink.left), std::max(0L, box.top - ink.top),
                     std::max(0L, ink.right - box.right), std::max(0L, ink.bottom - box.bottom)};
  return true;
}

// The pixels that differ from the background after drawing c once.
bool InkReach::ReadInk(COLORREF background, COLORREF text, unsigned char c, RECT* ink) {
  HDC dc = scratch_.dc();
  tk::FillSolid(dc, RECT{0, 0, kSide, kSide}, background);
  SetTextColor(dc, text);
  const char ch = static_cast<char>(c);
  const int y = rotated_ ? kSide - kOrigin : kOrigin;
  TextOutA(dc, kOrigin, y, &ch, 1);
  return InkOf(dc, scratch_.bitmap(), kSide, kSide, background, ink);
}

}  // namespace vek
