// WaveNav axes under Wine: the selection tint on both backgrounds, the
// bands, the cursor with its triangles in every kind of view, and the
// labels of both axes, all read back from the working image.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "source/byte_stream.h"
#include "source/source_file.h"
#include "toolkit/trace.h"
#include "toolkit/window.h"
#include "wave/wave_nav.h"
#include "wine/image_readback.h"
#include "wine/source_record.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Image;
using wine_test::ReadBitmap;

constexpr COLORREF kTint = RGB(20, 100, 80);
constexpr COLORREF kBand = RGB(160, 180, 120);
constexpr COLORREF kCursor = RGB(180, 180, 0);
constexpr COLORREF kTriangleFill = RGB(250, 250, 0);
constexpr COLORREF kButtonFace = RGB(225, 111, 11);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The layout of a single view 600 x 200 (rows of the grid: 11, 25, 40, 55,
// 69, 84, 99, 113, 128, 143, 158).
constexpr RECT kWindow = {10, 20, 610, 220};
constexpr RECT kPlot = {35, 11, 584, 159};

std::string Show(COLORREF c) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

std::string Show(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "(%ld,%ld,%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return text;
}

bool Near(COLORREF a, COLORREF b, int tolerance = 2) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Source-over with constant alpha 180 of the tint onto a background.
COLORREF Blended(COLORREF background) {
  auto mix = [](int tint, int under) { return (tint * 180 + under * 75) / 255; };
  return RGB(mix(GetRValue(kTint), GetRValue(background)),
             mix(GetGValue(kTint), GetGValue(background)),
             mix(GetBValue(kTint), GetBValue(background)));
}

// Pixels of a colour in a rectangle of the image.
int CountIn(const Image& image, const RECT& r, COLORREF colour) {
  int count = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (x >= 0 && y >= 0 && x < image.width && y < image.height && image.At(x, y) == colour)
        ++count;
  return count;
}

// The smallest rectangle holding every pixel in `area` that is not the
// background: where a text was inked. Empty when there is none.
RECT InkBox(const Image& image, const RECT& area, COLORREF background) {
  RECT box = {area.right, area.bottom, area.left, area.top};
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      if (image.At(x, y) == background) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  return box;
}

struct Parent {
  HWND hwnd = CreateWindowExA(0, tk::Window::DefaultClassName(), "axes",
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 700, 560, nullptr,
                              nullptr, nullptr, nullptr);
  Parent() { ShowWindow(hwnd, SW_SHOWNOACTIVATE); }
  ~Parent() { DestroyWindow(hwnd); }
};

class WaveAxesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(files.ok()); }

  // A view of a silent mono 16-bit raw file of `frames` frames at 8000 Hz:
  // the curve is a flat line on the zero row (85) and leaves the rest of
  // the plot to the axes.
  std::unique_ptr<WaveNav> SilentView(int frames, int number = 0, bool timeAxis = true,
                                      bool black = true) {
    const std::string path = files.Write("s" + std::to_string(counter++) + ".i16",
                                         std::vector<uint8_t>(2 * static_cast<size_t>(frames)));
    vek::SourceFile r = wine_test::RawRecord(path);
    WaveNavPlacement place{parent.hwnd, kWindow, kPlot};
    place.viewNumber = number;
    place.timeAxis = timeAxis;
    place.blackBackground = black;
    auto view = std::make_unique<WaveNav>(place);
    EXPECT_EQ(view->AttachSource(&r), 1);
    return view;
  }

  static Image Picture(const WaveNav& view) { return ReadBitmap(view.WorkingImageBitmap()); }

  wine_test::TempFolder files;
  Parent parent;
  int counter = 0;
};

// ---- Selection tint ----------------------------------------------------------------

TEST_F(WaveAxesTest, SelectionTintShowsOnBothBackgrounds) {
  for (bool black : {true, false}) {
    const COLORREF background = black ? kBlack : kWhite;
    auto view = SilentView(1000, 0, true, black);
    // Frames 100 .. 400 of 0 .. 999: columns 89 .. 254 (grid at 89, 144, 199, 254).
    ASSERT_TRUE(view->SetSelection(100, 400, false));
    const Image image = Picture(*view);
    const COLORREF tinted = Blended(background);
    const char* name = black ? "black" : "white";
    for (int y = 15; y <= 22; ++y) {
      for (int x : {95, 120, 143, 145, 198, 253}) {
        EXPECT_TRUE(Near(image.At(x, y), tinted))
            << name << " (" << x << "," << y << "): got " << Show(image.At(x, y))
            << ", expected " << Show(tinted);
      }
      for (int x : {85, 88, 255, 300}) {
        EXPECT_EQ(image.At(x, y), background) << name << " (" << x << "," << y << ")";
      }
    }
    // On white the tint darkens; it never adds up to white.
    EXPECT_LT(GetRValue(image.At(120, 18)), 120) << name;
  }
}

TEST_F(WaveAxesTest, SelectionTintCoversThePlotRowsOnly) {
  auto view = SilentView(1000);
  ASSERT_TRUE(view->SetSelection(100, 400, false));
  const Image image = Picture(*view);
  const COLORREF tinted = Blended(kBlack);
  EXPECT_TRUE(Near(image.At(120, 11), tinted)) << Show(image.At(120, 11));
  EXPECT_TRUE(Near(image.At(120, 158), tinted)) << Show(image.At(120, 158));
  EXPECT_FALSE(Near(image.At(120, 10), tinted)) << "above the plot";
  EXPECT_FALSE(Near(image.At(120, 160), tinted)) << "below the plot";
}

TEST_F(WaveAxesTest, SelectionIsTracedAndCollapsedViewWithTimeAxisHasNoTint) {
  auto view = SilentView(1000);
  {
    vek::TraceCapture trace;
    ASSERT_TRUE(view->SetSelection(100, 400, false));
    EXPECT_TRUE(trace.Contains("Selection 100 -> 400\n"));
  }
  view->ToggleCollapsed(true, false);
  Image image = Picture(*view);
  EXPECT_EQ(CountIn(image, RECT{89, 11, 254, 40}, Blended(kBlack)), 0)
      << "a collapsed view with the time axis shows no tint";
  // Without the time axis a collapsed view keeps its tint.
  auto other = SilentView(1000, 1, false);
  ASSERT_TRUE(other->SetSelection(100, 400, false));
  other->ToggleCollapsed(true, false);
  image = Picture(*other);
  EXPECT_TRUE(Near(image.At(120, 18), Blended(kBlack))) << Show(image.At(120, 18));
}

// ---- Bands -------------------------------------------------------------------------

TEST_F(WaveAxesTest, AmplitudeBandAndTimeBand) {
  auto view = SilentView(1000);
  // 16384 .. -16384: rows 159 - 49152 x 147 / 65536 = 48.75 and 122.25.
  view->SetYBand(-16384.0, 16384.0, false);
  Image image = Picture(*view);
  for (int y : {48, 80, 121}) {
    EXPECT_EQ(image.At(2, y), kBand) << "amplitude band row " << y;
    EXPECT_EQ(image.At(3, y), kBand) << "amplitude band row " << y;
  }
  for (int y : {46, 47, 122, 123}) EXPECT_EQ(image.At(2, y), kBlack) << "row " << y;
  EXPECT_EQ(CountIn(image, RECT{36, 160, 580, 164}, kBand), 0) << "no time band yet";

  // Dragging on the time axis: its band over the label strip (159 .. 189),
  // and no amplitude band meanwhile.
  view->SetTimeBand(true, 100, 200);
  view->Refresh(false);
  ASSERT_TRUE(view->SetCursorPosition(10, false, false));
  image = Picture(*view);
  for (int y : {159, 162, 188}) {
    EXPECT_EQ(image.At(100, y), kBand) << "time band row " << y;
    EXPECT_EQ(image.At(199, y), kBand) << "time band row " << y;
    EXPECT_EQ(image.At(99, y), kBlack) << "left of the band, row " << y;
    EXPECT_EQ(image.At(200, y), kBlack) << "right of the band, row " << y;
  }
  EXPECT_EQ(image.At(150, 158), kBlack) << "the band stays below the plot";
  EXPECT_EQ(image.At(150, 189), kBlack) << "and above the bottom strip";
  EXPECT_EQ(image.At(2, 80), kBlack) << "amplitude band hidden while the time band drags";

  // An empty or inverted time band draws nothing.
  view->SetTimeBand(true, 200, 200);
  ASSERT_TRUE(view->SetCursorPosition(20, false, false));
  image = Picture(*view);
  EXPECT_EQ(CountIn(image, RECT{0, 0, 600, 200}, kBand), 0);

  view->SetTimeBand(false, 0, 0);
  ASSERT_TRUE(view->SetCursorPosition(30, false, false));
  image = Picture(*view);
  EXPECT_EQ(image.At(2, 80), kBand) << "the amplitude band is back";
  EXPECT_EQ(image.At(150, 162), kBlack);
}

// ---- Cursor ------------------------------------------------------------------------

// Rows of column x that hold the cursor's line or triangle colours.
std::vector<int> CursorRows(const Image& image, int x) {
  std::vector<int> rows;
  for (int y = 0; y < image.height; ++y) {
    const COLORREF c = image.At(x, y);
    if (c == kCursor || c == kTriangleFill) rows.push_back(y);
  }
  return rows;
}

TEST_F(WaveAxesTest, CursorAndTrianglesByKindOfView) {
  struct {
    int number;
    bool timeAxis;
    bool collapsed;
    int first, last;      // rows of the column the cursor reaches
    int fillRow;          // a row of the bottom triangle's column (-1: none)
    int wideRow;          // a row where it is 5 pixels wide
    int topFill;          // a row of the top triangle (-1: none)
  } const rows[] = {
      {1, false, false, 0, 199, -1, -1, -1},  // the whole height, no triangles
      {1, true, false, 0, 198, 195, 197, -1},  // up to the bottom triangle at 191 .. 198
      {0, true, false, 1, 198, 195, 197, 4},   // both triangles
      {0, false, false, 1, 199, -1, -1, 4},    // the top one only
      {1, true, true, 0, 39, 37, 38, -1},      // collapsed: triangle 32 .. 39
      {0, true, true, 1, 47, 45, 46, 4},       // collapsed: triangle 40 .. 47
  };
  for (const auto& row : rows) {
    auto view = SilentView(1000, row.number, row.timeAxis);
    if (row.collapsed) view->ToggleCollapsed(true, false);
    // Frame 300: column 35 + 164.9, between the grid columns 144 and 199.
    ASSERT_TRUE(view->SetCursorPosition(300, false, true));
    const Image image = Picture(*view);
    const int column = 35 + static_cast<int>(300 * 549.0 / 999.0);
    const std::string name = "view " + std::to_string(row.number) +
                             (row.timeAxis ? " with" : " without") + " time axis" +
                             (row.collapsed ? ", collapsed" : "");
    const std::vector<int> found = CursorRows(image, column);
    // The line is dotted, 3 pixels on and 3 off: its ends may fall in a gap.
    ASSERT_FALSE(found.empty()) << name;
    EXPECT_LE(found.front(), row.first + 5) << name;
    EXPECT_GE(found.front(), row.first) << name;
    EXPECT_LE(found.back(), row.last) << name;
    EXPECT_GE(found.back(), row.last - 5) << name;
    if (row.fillRow >= 0) {
      EXPECT_EQ(image.At(column, row.fillRow), kTriangleFill) << name;
      EXPECT_EQ(image.At(column - 2, row.wideRow), kTriangleFill) << name << ": it is wide";
      EXPECT_EQ(image.At(column + 2, row.wideRow), kTriangleFill) << name << ": it is wide";
    }
    if (row.topFill >= 0) {
      EXPECT_EQ(image.At(column, row.topFill), kTriangleFill) << name;
    } else {
      EXPECT_NE(image.At(column, 4), kTriangleFill) << name << ": no top triangle";
    }
    if (row.fillRow < 0) {
      EXPECT_EQ(CountIn(image, RECT{column - 4, 150, column + 5, 200}, kTriangleFill), 0)
          << name << ": no bottom triangle";
    }
    // Nothing of the cursor beside its column and triangles.
    EXPECT_EQ(CountIn(image, RECT{column + 5, 0, column + 40, 200}, kCursor), 0) << name;
  }
}

TEST_F(WaveAxesTest, CursorOutsideTheViewIsNotDrawnButTheButtonsAre) {
  auto view = SilentView(1000);
  ASSERT_TRUE(view->SetView(400, 900, -32768.0, 32768.0, false));
  ASSERT_TRUE(view->SetCursorPosition(100, false, true));
  const Image image = Picture(*view);
  EXPECT_EQ(CountIn(image, RECT{0, 0, 600, 200}, kTriangleFill), 0);
  EXPECT_EQ(CountIn(image, RECT{0, 0, 600, 200}, kCursor), 0);
  const RECT button = view->Button(0).rect;
  EXPECT_EQ(image.At((button.left + button.right) / 2, button.top + 1), kButtonFace)
      << Show(button);
}

// ---- Labels ------------------------------------------------------------------------

TEST_F(WaveAxesTest, DbLabelsWithMinusInfinityAtTheCrossing) {
  struct {
    int scale;
    const char* top;  // the label of the top row, +32768
  } const rows[] = {
      {2, "0.0000"},  // dB re 16-bit
      {4, "90.31"},   // no reference: 20 log10(32768)
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("scale " + std::to_string(row.scale));
    auto view = SilentView(1000);
    ASSERT_TRUE(view->SetAmplitudeScale(row.scale, false));
    const auto& labels = view->DrawnAmplitudeLabels();
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front().text, row.top);
    const Image image = Picture(*view);
    int infinities = 0;
    for (const WaveNav::DrawnLabel& l : labels) {
      // Every label lies in the amplitude axis strip and was inked there.
      EXPECT_GE(l.rect.left, 0) << l.text;
      EXPECT_LE(l.rect.right, kPlot.left) << l.text;
      const RECT ink = InkBox(image, l.rect, kBlack);
      EXPECT_LT(ink.left, ink.right) << l.text << " in " << Show(l.rect) << " has no ink";
      if (!l.minusInfinity) continue;
      ++infinities;
      EXPECT_EQ(l.text, "-Inf.");
      // Row 5 (84) is the crossing; the label is centred on it.
      EXPECT_LT(l.rect.top, 84);
      EXPECT_GT(l.rect.bottom, 84);
      // Drawn in its own colour, with its tick from x 23 to 20 in the curve pen.
      int reddish = 0;
      for (int y = l.rect.top; y < l.rect.bottom; ++y)
        for (int x = l.rect.left; x < l.rect.right; ++x) {
          const COLORREF c = image.At(x, y);
          if (GetRValue(c) > 150 && GetGValue(c) < GetRValue(c) - 60) ++reddish;
        }
      EXPECT_GT(reddish, 5) << "\"-Inf.\" in (240,120,120)";
      EXPECT_EQ(image.At(21, 84), RGB(20, 180, 250)) << Show(image.At(21, 84));
    }
    EXPECT_EQ(infinities, 1);
    // Rotated labels run upward: taller than wide.
    EXPECT_GT(labels.front().rect.bottom - labels.front().rect.top,
              labels.front().rect.right - labels.front().rect.left);
  }
}

TEST_F(WaveAxesTest, AmplitudeLabelsOfEachSideKeepThreePixelsApart) {
  for (int scale = 0; scale <= 4; ++scale) {
    auto view = SilentView(1000);
    if (scale != 0) {
      ASSERT_TRUE(view->SetAmplitudeScale(scale, false));
    }
    const auto& labels = view->DrawnAmplitudeLabels();
    ASSERT_FALSE(labels.empty()) << "scale " << scale;
    // "-Inf." too: its neighbours yield to it.
    for (size_t i = 0; i < labels.size(); ++i)
      for (size_t j = i + 1; j < labels.size(); ++j) {
        const RECT& a = labels[i].rect;
        const RECT& b = labels[j].rect;
        if (a.left != b.left) continue;  // the other side of the axis
        EXPECT_TRUE(a.bottom + 3 <= b.top || b.bottom + 3 <= a.top)
            << "scale " << scale << ": " << labels[i].text << " " << Show(a) << " and "
            << labels[j].text << " " << Show(b);
      }
  }
}

TEST_F(WaveAxesTest, TenMinutesInClockTimeEndRightAlignedOnTheLastTick) {
  auto view = SilentView(1000);
  // The total length of a ten-minute recording at 8000 Hz, all in view.
  view->SetTotalLength(10 * 60 * 8000);
  ASSERT_TRUE(view->ZoomFullX(false));
  ASSERT_TRUE(view->SetTimeScale(1, false));
  const auto& labels = view->DrawnTimeLabels();
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(labels.front().text, "0:00:00.000");
  EXPECT_EQ(labels[5].text, "0:05:00.000");
  const WaveNav::DrawnLabel& last = labels.back();
  EXPECT_EQ(last.text, "0:10:00.000");
  EXPECT_EQ(last.rect.right, kPlot.right) << Show(last.rect);
  EXPECT_EQ(last.rect.top, 178) << "one below the axis at 200 - 23";
  // The text's ink ends at the last tick.
  const Image image = Picture(*view);
  const RECT search = {last.rect.left - 4, last.rect.top, last.rect.right + 4, last.rect.bottom};
  const RECT ink = InkBox(image, search, kBlack);
  ASSERT_LT(ink.left, ink.right) << "no ink in " << Show(search);
  EXPECT_LE(ink.right, kPlot.right + 1) << Show(ink);
  EXPECT_GE(ink.right, kPlot.right - 3) << Show(ink);
  EXPECT_GE(ink.left, last.rect.left) << Show(ink);
}

TEST_F(WaveAxesTest, TimeAxisLineTicksAndLabelsInEachScale) {
  auto view = SilentView(8001);  // frames 0 .. 8000: one second at 8000 Hz
  const Image image = Picture(*view);
  const COLORREF axis = RGB(110, 110, 110);
  EXPECT_EQ(image.At(300, 177), axis) << "the axis line at 200 - 23";
  // Ticks run 5 pixels from the axis row, their last pixel left out as
  // every GDI line leaves it: grid column 2 (144) up, column 1 (89) down.
  EXPECT_EQ(image.At(144, 173), axis) << "an even tick points up";
  EXPECT_NE(image.At(144, 172), axis);
  EXPECT_EQ(image.At(89, 181), axis) << "an odd tick points down";
  EXPECT_NE(image.At(89, 182), axis);
  struct {
    int scale;
    const char* first;
    const char* middle;
    const char* last;
  } const rows[] = {
      {0, "0", "4000", "8000"},
      {1, "0:00:00.000", "0:00:00.500", "0:00:01.000"},
      {2, "0.000", "500.000", "1000.000"},
  };
  for (const auto& row : rows) {
    if (row.scale != 0) {
      ASSERT_TRUE(view->SetTimeScale(row.scale, false));
    }
    const auto& labels = view->DrawnTimeLabels();
    ASSERT_EQ(labels.size(), 11u) << "scale " << row.scale;
    EXPECT_EQ(labels[0].text, row.first);
    EXPECT_EQ(labels[5].text, row.middle);
    EXPECT_EQ(labels[10].text, row.last);
    EXPECT_EQ(labels[0].rect.left, kPlot.left + 1) << "the first starts at its tick";
    EXPECT_EQ(labels[10].rect.right, kPlot.right) << "the last ends at its tick";
    EXPECT_LT(labels[5].rect.bottom, 177) << "odd columns label above the axis";
    EXPECT_GT(labels[4].rect.top, 177) << "even ones below";
  }
}

TEST_F(WaveAxesTest, ViewWithoutTimeAxisHasNoTimeLabels) {
  auto view = SilentView(1000, 1, false);
  EXPECT_TRUE(view->DrawnTimeLabels().empty());
  EXPECT_FALSE(view->DrawnAmplitudeLabels().empty());
  const Image image = Picture(*view);
  EXPECT_EQ(CountIn(image, RECT{36, 170, 584, 190}, RGB(110, 110, 110)), 0)
      << "no time axis line";
}

// ---- Buttons and debug lines -------------------------------------------------------

// The black glyph pixels of each row of a button, top row first.
std::vector<int> GlyphRows(const Image& image, const RECT& r) {
  std::vector<int> rows;
  for (int y = r.top + 1; y < r.bottom - 1; ++y)
    rows.push_back(CountIn(image, RECT{r.left + 1, y, r.right - 1, y + 1}, kBlack));
  return rows;
}

int Sum(const std::vector<int>& v) {
  int total = 0;
  for (int n : v) total += n;
  return total;
}

// Whether the glyph's widest row lies below its narrowest inked row (an
// up-pointing triangle).
bool WidensDownward(const std::vector<int>& rows) {
  int widest = -1;
  int narrowest = -1;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (rows[i] == 0) continue;
    if (widest < 0 || rows[i] > rows[widest]) widest = i;
    if (narrowest < 0 || rows[i] < rows[narrowest]) narrowest = i;
  }
  return widest > narrowest;
}

TEST_F(WaveAxesTest, ButtonsWithRaisedFramesAndTheirGlyphs) {
  auto view = SilentView(1000, 0, true, false);  // white: black glyphs stand out
  Image image = Picture(*view);
  struct {
    int id;
    COLORREF face, light, dark;
  } const rows[] = {
      {0, kButtonFace, RGB(248, 178, 177), RGB(141, 29, 29)},
      {1, kButtonFace, RGB(248, 178, 177), RGB(141, 29, 29)},
      {2, RGB(212, 208, 200), RGB(250, 248, 244), RGB(150, 148, 144)},
  };
  for (const auto& row : rows) {
    const RECT r = view->Button(row.id).rect;
    const std::string name = "button " + std::to_string(row.id) + " " + Show(r);
    EXPECT_EQ(image.At(r.left, r.top + 3), row.light) << name << ": left edge";
    EXPECT_EQ(image.At(r.left + 3, r.top), row.light) << name << ": top edge";
    EXPECT_EQ(image.At(r.right - 1, r.top + 3), row.dark) << name << ": right edge";
    EXPECT_EQ(image.At(r.left + 1, r.bottom - 1), row.dark) << name << ": bottom edge";
    EXPECT_EQ(image.At(r.left + 1, r.top + 1), row.face) << name << ": face";
    if (row.id != 2) {
      EXPECT_GT(Sum(GlyphRows(image, r)), 3) << name << ": a glyph was drawn";
    }
  }
  // The collapse button's glyph points up while expanded and down while
  // collapsed.
  const std::vector<int> expanded = GlyphRows(image, view->Button(0).rect);
  view->ToggleCollapsed(true, false);
  image = Picture(*view);
  const std::vector<int> collapsed = GlyphRows(image, view->Button(0).rect);
  ASSERT_GT(Sum(expanded), 0);
  ASSERT_GT(Sum(collapsed), 0);
  EXPECT_TRUE(WidensDownward(expanded)) << "expanded: an up triangle";
  EXPECT_FALSE(WidensDownward(collapsed)) << "collapsed: a down triangle";
  // Other views have no maximize button.
  auto other = SilentView(1000, 1, false, false);
  image = Picture(*other);
  EXPECT_EQ(image.At(5, 5), kWhite) << "no button 2 in view 1";
}

TEST_F(WaveAxesTest, DrawingStepsAreTracedWithTheirTimes) {
  auto view = SilentView(1000);
  vek::TraceCapture trace;
  ASSERT_TRUE(view->SetCursorPosition(300, false, true));
  for (const char* step : {"DrawLabelX", "DrawLabelY", "DrawCursor", "DrawButton"}) {
    const std::string prefix = std::string("\t\t\tWave [0] ") + step + ": ";
    bool found = false;
    for (const std::string& line : trace.lines()) {
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      found = true;
      char* end = nullptr;
      const double us = std::strtod(line.c_str() + prefix.size(), &end);
      EXPECT_GE(us, 0.0) << line;
      EXPECT_STREQ(end, "\n") << line;
    }
    EXPECT_TRUE(found) << "no line " << prefix;
  }
}

TEST_F(WaveAxesTest, CollapsedViewKeepsItsTimeAxisInTheMiddleOfTheLabelStrip) {
  auto view = SilentView(8001);
  view->ToggleCollapsed(true, false);
  // Collapsed to 49 rows: the label strip is 8 .. 38, its middle row 23.
  const RECT strip = view->TimeAxisLabelArea();
  ASSERT_EQ(strip.top, 8);
  ASSERT_EQ(strip.bottom, 38);
  const Image image = Picture(*view);
  EXPECT_EQ(image.At(300, 23), RGB(110, 110, 110)) << Show(image.At(300, 23));
  const auto& labels = view->DrawnTimeLabels();
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(labels[0].rect.top, 24);
  EXPECT_EQ(labels[1].rect.bottom, 22);
  // No grid, zero line or amplitude axis while collapsed.
  EXPECT_EQ(CountIn(image, RECT{36, 11, 584, 159}, RGB(60, 60, 60)), 0) << "grid";
  EXPECT_EQ(CountIn(image, RECT{19, 40, 22, 159}, RGB(110, 110, 110)), 0) << "amplitude axis";
  EXPECT_TRUE(view->DrawnAmplitudeLabels().empty());
}

}  // namespace
