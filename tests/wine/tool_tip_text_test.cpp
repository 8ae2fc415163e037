// The tooltip's text is drawn as the plain line it was measured as: an '&'
// is a character, not the prefix of a mnemonic (which DrawText would hide,
// underlining the next character), so the drawn ink spans the box.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>

#include "dialog/tool_tip_wnd.h"
#include "wine/image_readback.h"
#include "wine/wine_support.h"

namespace {

constexpr COLORREF kBackground = RGB(0, 180, 0);
constexpr COLORREF kText = RGB(60, 0, 255);
constexpr RECT kLimit = {0, 0, 400, 300};

// The columns between the first and the last one with ink.
int InkWidth(const wine_test::Image& image, int width, int height) {
  int first = width, last = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (image.At(x, y) != kBackground) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return last >= first ? last - first + 1 : 0;
}

TEST(ToolTipText, AnAmpersandIsDrawnAsACharacter) {
  wine_test::ParentWindow parent;
  ToolTipWnd tip(parent.hwnd);
  for (const char* text : {"&&&&&&&&&&&&", "R&B&&: 0.25 &"}) {
    ASSERT_EQ(1, tip.Show(50, 50, kLimit, text, kBackground, kText));
    RECT window;
    GetWindowRect(tip.hwnd(), &window);
    const int boxWidth = window.right - window.left - 1;
    const wine_test::Image image = wine_test::ReadBitmap(tip.BufferBitmap());
    // The measured width is the whole text's: its ink covers nearly all of it.
    EXPECT_GE(InkWidth(image, boxWidth + 1, window.bottom - window.top), boxWidth * 8 / 10)
        << text << ": the ink covers part of the " << boxWidth << " pixels measured for it";
  }
}

}  // namespace
