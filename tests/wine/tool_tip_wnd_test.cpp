// The tooltip window under Wine: its creation, where Show puts the box for
// pointers near the limits, the memory image that only grows, the copies
// to the screen (read back with GetDIBits), Hide and the refusals.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog/tool_tip_wnd.h"
#include "resources/messages.h"
#include "toolkit/handles.h"
#include "toolkit/window.h"
#include "wine/wine_support.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 180, 0);
constexpr COLORREF kBlue = RGB(60, 0, 255);
constexpr COLORREF kRed = RGB(200, 30, 30);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Pixels of a bitmap as COLORREF values, row by row from the top.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> values;
  COLORREF At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

Pixels ReadBitmap(HBITMAP bitmap, int width, int height) {
  Pixels p;
  p.width = width;
  p.height = height;
  std::vector<RGBQUAD> raw(static_cast<size_t>(width) * height);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  tk::ClientDC screen(nullptr);
  const int rows = GetDIBits(screen.get(), bitmap, 0, height, raw.data(), &info, DIB_RGB_COLORS);
  EXPECT_EQ(rows, height);
  for (const RGBQUAD& q : raw) p.values.push_back(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
  return p;
}

// What the window shows: its client area copied into a memory image.
Pixels ReadWindow(HWND window, int width, int height) {
  tk::ClientDC dc(window);
  tk::MemoryImage copy;
  copy.Create(dc.get(), width, height);
  BitBlt(copy.dc(), 0, 0, width, height, dc.get(), 0, 0, SRCCOPY);
  return ReadBitmap(copy.bitmap(), width, height);
}

class ParentWindow : public tk::Window {};

class ToolTipWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateChild(nullptr, 0, WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}));
    tip = std::make_unique<ToolTipWnd>(parent.hwnd());
    wine_test::PumpMessages();
  }
  RECT TipRect() const { return WindowRectIn(tip->hwnd()); }
  static RECT WindowRectIn(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  SIZE TextExtent(const char* text) const {
    // The window is sized to the text plus one pixel each way.
    EXPECT_EQ(tip->Show(50, 50, kLimit, text, kGreen, kBlue), 1);
    const RECT r = TipRect();
    return SIZE{r.right - r.left - 1, r.bottom - r.top - 1};
  }
  Pixels Buffer() const {
    const RECT& b = tip->BufferRect();
    return ReadBitmap(tip->BufferBitmap(), b.right, b.bottom);
  }

  static constexpr RECT kLimit = {0, 0, 400, 300};
  ParentWindow parent;
  std::unique_ptr<ToolTipWnd> tip;
};

constexpr RECT ToolTipWndTest::kLimit;

TEST_F(ToolTipWndTest, CreatedHiddenAsChild12349WithAGreenBufferOfItsClientSize) {
  EXPECT_EQ(GetParent(tip->hwnd()), parent.hwnd());
  EXPECT_EQ(GetDlgCtrlID(tip->hwnd()), vek::CHILD_ID_TOOLTIP);
  const LONG style = GetWindowLongA(tip->hwnd(), GWL_STYLE);
  EXPECT_EQ(style & (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
            WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  EXPECT_EQ(style & (WS_CAPTION | WS_BORDER | WS_VISIBLE), 0);
  EXPECT_FALSE(tip->IsShown());
  const RECT r = TipRect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 30);
  const RECT& b = tip->BufferRect();
  EXPECT_EQ(b.right, 100);
  EXPECT_EQ(b.bottom, 30);
  const Pixels pixels = Buffer();
  for (COLORREF c : pixels.values) ASSERT_EQ(c, kGreen);
}

TEST_F(ToolTipWndTest, BoxStaysNextToThePointerInsideTheLimit) {
  const char* text = "1234: 0.25";
  const SIZE s = TextExtent(text);
  ASSERT_GT(s.cx, 10);
  ASSERT_GT(s.cy, 9);  // the last rows need a limit taller than 9
  const int w = s.cx;
  const int h = s.cy;
  struct Case {
    const char* what;
    int x, y;
    RECT limit;
    int left, top;
  };
  // what, pointer, limit, expected top-left of the box
  const Case cases[] = {
      {"free: right of and above the pointer", 100, 100, {0, 0, 400, 300}, 110, 90},
      {"right edge just fits", 100, 100, {0, 0, 110 + w + 1, 300}, 110, 90},
      {"right limit: left of the pointer", 100, 100, {0, 0, 110 + w, 300}, 100 - w - 11, 90},
      {"bottom edge just fits", 100, 100, {0, 0, 400, 90 + h + 1}, 110, 90},
      {"bottom limit: above the pointer", 100, 100, {0, 0, 400, 90 + h}, 110, 100 - h - 6},
      {"above the top: clamped to the top", 100, 100, {0, 95, 400, 300}, 110, 95},
      {"bottom and top: the top wins", 100, 100, {0, 99, 400, 90 + h}, 110, 99},
      {"the left limit is not used", 100, 100, {250, 0, 400, 300}, 110, 90},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tip->Show(c.x, c.y, c.limit, text, kGreen, kBlue), 1) << c.what;
    const RECT r = TipRect();
    EXPECT_EQ(r.left, c.left) << c.what;
    EXPECT_EQ(r.top, c.top) << c.what;
    EXPECT_EQ(r.right - r.left, w + 1) << c.what;
    EXPECT_EQ(r.bottom - r.top, h + 1) << c.what;
    EXPECT_TRUE(IsWindowVisible(tip->hwnd())) << c.what;
  }
}

// Pixels of the buffer outside the text rectangle are all background; some
// inside it are text.
void ExpectTextOnBackground(const Pixels& p, int w, int h, COLORREF background,
                            const std::string& what) {
  int textPixels = 0;
  int strays = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const bool inText = x >= 1 && x < w + 1 && y >= 1 && y < h;
      if (p.At(x, y) == background) continue;
      if (inText)
        ++textPixels;
      else
        ++strays;
    }
  }
  EXPECT_GT(textPixels, 0) << what;
  EXPECT_EQ(strays, 0) << what;
}

TEST_F(ToolTipWndTest, BufferGrowsForALongerTextAndIsReusedWhollyRepaintedForAShorterOne) {
  // A short text fits the first buffer: it is kept and filled whole.
  const SIZE shortSize = TextExtent("12");
  ASSERT_LT(shortSize.cx, 100);
  ASSERT_EQ(tip->Show(50, 50, kLimit, "12", kRed, kWhite), 1);
  EXPECT_EQ(tip->BufferRect().right, 100);
  EXPECT_EQ(tip->BufferRect().bottom, 30);
  ExpectTextOnBackground(Buffer(), shortSize.cx, shortSize.cy, kRed, "short text, first buffer");

  // A text wider than 100 pixels grows it to the text plus two.
  const char* longText = "Frequency 12345.67 Hz  Level -23.45 dB";
  const SIZE longSize = TextExtent(longText);
  ASSERT_GT(longSize.cx, 100);
  ASSERT_EQ(tip->Show(50, 50, kLimit, longText, kGreen, kBlue), 1);
  EXPECT_EQ(tip->BufferRect().right, longSize.cx + 2);
  EXPECT_EQ(tip->BufferRect().bottom, longSize.cy + 2);
  ExpectTextOnBackground(Buffer(), longSize.cx, longSize.cy, kGreen, "long text, grown buffer");

  // A shorter one afterwards keeps the grown buffer, and the new
  // background covers all of it: no trace of the long text is left.
  ASSERT_EQ(tip->Show(50, 50, kLimit, "12", kRed, kWhite), 1);
  EXPECT_EQ(tip->BufferRect().right, longSize.cx + 2);
  EXPECT_EQ(tip->BufferRect().bottom, longSize.cy + 2);
  const Pixels reused = Buffer();
  ExpectTextOnBackground(reused, shortSize.cx, shortSize.cy, kRed, "short text, reused buffer");
  for (COLORREF c : reused.values) ASSERT_NE(c, kGreen);
}

TEST_F(ToolTipWndTest, ShowCopiesTheBufferAtOnceAndPaintingCopiesItAgain) {
  const SIZE s = TextExtent("-0.5 dB");
  ASSERT_EQ(tip->Show(120, 80, kLimit, "-0.5 dB", kRed, kWhite), 1);
  // Nothing left to paint: the copy was made and the area validated.
  RECT dirty = {};
  EXPECT_FALSE(GetUpdateRect(tip->hwnd(), &dirty, FALSE));
  const Pixels buffer = Buffer();
  auto expectWindowShowsBuffer = [&](const char* what) {
    const Pixels shown = ReadWindow(tip->hwnd(), s.cx + 1, s.cy + 1);
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x)
        ASSERT_EQ(shown.At(x, y), buffer.At(x, y)) << what << " at " << x << "," << y;
  };
  expectWindowShowsBuffer("after Show");

  // Scribble over the window, then let it paint.
  {
    tk::ClientDC dc(tip->hwnd());
    tk::GdiObject<HBRUSH> black(CreateSolidBrush(RGB(0, 0, 0)));
    RECT all = {0, 0, s.cx + 1, s.cy + 1};
    FillRect(dc.get(), &all, black.get());
  }
  EXPECT_EQ(ReadWindow(tip->hwnd(), 1, 1).At(0, 0), RGB(0, 0, 0));
  InvalidateRect(tip->hwnd(), nullptr, TRUE);
  UpdateWindow(tip->hwnd());
  expectWindowShowsBuffer("after painting");
}

TEST_F(ToolTipWndTest, HideAnswersOneOnlyOnceAfterAShow) {
  EXPECT_EQ(tip->Hide(), 0);
  ASSERT_EQ(tip->Show(10, 10, kLimit, "x", kGreen, kBlue), 1);
  EXPECT_TRUE(tip->IsShown());
  EXPECT_EQ(tip->Hide(), 1);
  EXPECT_FALSE(IsWindowVisible(tip->hwnd()));
  EXPECT_FALSE(tip->IsShown());
  EXPECT_EQ(tip->Hide(), 0);
}

TEST_F(ToolTipWndTest, EmptyTextOrEmptyLimitIsRefusedAndNothingMoves) {
  struct Case {
    const char* what;
    const char* text;
    RECT limit;
  };
  const Case cases[] = {
      {"no text", nullptr, {0, 0, 400, 300}},
      {"empty text", "", {0, 0, 400, 300}},
      {"limit without width", "x", {10, 10, 10, 300}},
      {"limit without height", "x", {0, 50, 400, 50}},
      {"inverted limit", "x", {300, 0, 100, 300}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tip->Show(200, 200, c.limit, c.text, kRed, kWhite), 0) << c.what;
    EXPECT_FALSE(IsWindowVisible(tip->hwnd())) << c.what;
    EXPECT_FALSE(tip->IsShown()) << c.what;
    const RECT r = TipRect();
    EXPECT_EQ(r.left, 0) << c.what;
    EXPECT_EQ(r.right, 100) << c.what;
  }
  const Pixels pixels = Buffer();
  for (COLORREF c : pixels.values) ASSERT_EQ(c, kGreen);
}

}  // namespace
