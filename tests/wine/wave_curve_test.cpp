// WaveNav's curve under Wine: the image a view draws holds exactly the
// polygon that the portable curve building makes of the view's state, filled
// and outlined inside the plot, whatever the zoom, the pan or the repaint.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "source/byte_stream.h"
#include "source/source_file.h"
#include "toolkit/handles.h"
#include "wave/curve_build.h"
#include "wave/view_state.h"
#include "wave/wave_nav.h"
#include "wine/image_readback.h"
#include "wine/source_record.h"
#include "wine/wine_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Noise of +-12000 with a full-scale spike every 997 frames.
int16_t Sample(int frame) {
  uint32_t s = static_cast<uint32_t>(frame) * 2654435761u + 12345u;
  s ^= s >> 13;
  if (frame % 997 == 0) return frame % 2 ? 32767 : -32768;
  return static_cast<int16_t>(static_cast<int>(s % 24001) - 12000);
}

Bytes Audio(int frames) {
  Bytes b;
  for (int i = 0; i < frames; ++i) wine_test::Append<uint16_t>(b, static_cast<uint16_t>(Sample(i)));
  return b;
}

// The cache of a raw mono file: (maximum, minimum) per 128 frames.
Bytes Cache(int frames) {
  return wine_test::MonoPeakCache(frames, [](int64_t i) { return Sample(static_cast<int>(i)); });
}

using wine_test::Image;
using wine_test::ReadBitmap;

struct CurveColours {
  COLORREF fill;
  COLORREF outline;
};
constexpr CurveColours kBlack = {RGB(80, 120, 250), RGB(20, 180, 250)};
constexpr CurveColours kWhite = {RGB(40, 80, 210), RGB(10, 60, 110)};

// The polygon the portable functions make of the view's record, drawn into
// a fresh image of the same size with the curve's brush and pen, clipped to
// the plot.
Image ReferenceCurve(const WaveNav& view, const CurveColours& colours, int* polygonPoints) {
  const vek::SourceFile& record = view.Record();
  const RECT& p = view.PlotRect();
  const vek::ViewState state =
      vek::ViewStateOf(record, vek::Rect{p.left, p.top, p.right, p.bottom});
  const vek::CurveSource data = vek::CurveSourceOf(record);
  const double ppf = vek::ViewPixelsPerFrame(state);
  const double ppu = vek::ViewPixelsPerUnit(state);
  vek::CurveBuffers buffers;
  buffers.SizeFor(p.right - p.left);
  const vek::CurveRead read = vek::ReadFullView(
      data, state, vek::ChooseCurveMode(ppf, state.framesPerPeakEntry), buffers.bytes);
  vek::CurveColumns columns(buffers.columns.data(), buffers.ColumnCapacity());
  vek::AddCurveColumns(data, read, buffers.bytes.data(), state, ppf, ppu, columns, nullptr);
  *polygonPoints =
      vek::ClosePolygon(buffers.columns.data(), columns.count(), buffers.polygon.data());

  const RECT client = view.FullClientRect();
  tk::ClientDC screen(nullptr);
  tk::MemoryImage image;
  image.Create(screen.get(), client.right, client.bottom);
  tk::GdiObject<HBRUSH> ground(CreateSolidBrush(RGB(0, 0, 0)));
  FillRect(image.dc(), &client, ground.get());
  tk::GdiObject<HBRUSH> fill(CreateSolidBrush(colours.fill));
  tk::GdiObject<HPEN> outline(CreatePen(PS_SOLID, 1, colours.outline));
  tk::GdiObject<HRGN> clip(CreateRectRgnIndirect(&p));
  SelectClipRgn(image.dc(), clip.get());
  {
    tk::SelectScope brush(image.dc(), fill.get());
    tk::SelectScope pen(image.dc(), outline.get());
    Polygon(image.dc(), reinterpret_cast<const POINT*>(buffers.polygon.data()), *polygonPoints);
  }
  SelectClipRgn(image.dc(), nullptr);
  return ReadBitmap(image.bitmap());
}

enum class Paint { kOther, kFill, kOutline };

Paint Classify(COLORREF c, const CurveColours& colours) {
  if (c == colours.fill) return Paint::kFill;
  if (c == colours.outline) return Paint::kOutline;
  return Paint::kOther;
}

// Compares the curve's pixels of the plot; the cursor and the sample
// markers, drawn over the curve, are left out. Returns the first
// difference, or "" when none.
std::string CompareCurves(const WaveNav& view, const CurveColours& colours, int* curvePixels) {
  int points = 0;
  const Image want = ReferenceCurve(view, colours, &points);
  const Image got = ReadBitmap(view.WorkingImageBitmap());
  if (got.width != want.width || got.height != want.height) return "image sizes differ";
  const RECT& p = view.PlotRect();
  *curvePixels = 0;
  for (int y = p.top; y < p.bottom; ++y) {
    for (int x = p.left; x < p.right; ++x) {
      const COLORREF shown = got.At(x, y);
      if (shown == RGB(180, 180, 0) || shown == RGB(250, 250, 0)) continue;
      const COLORREF marker = colours.fill == kBlack.fill ? RGB(255, 255, 255) : RGB(0, 0, 0);
      if (shown == marker) {
        if (Classify(want.At(x, y), colours) != Paint::kOther) ++*curvePixels;
        continue;
      }
      const Paint a = Classify(shown, colours);
      const Paint b = Classify(want.At(x, y), colours);
      if (a != Paint::kOther) ++*curvePixels;
      if (a != b)
        return "pixel (" + std::to_string(x) + "," + std::to_string(y) + "): got class " +
               std::to_string(static_cast<int>(a)) + ", expected " +
               std::to_string(static_cast<int>(b)) + " (polygon of " + std::to_string(points) +
               " points)";
    }
  }
  return "";
}

class WaveCurveTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(files.ok()); }

  // A mono 16-bit raw file with its cache, attached to a fresh view 600 x 200.
  std::unique_ptr<WaveNav> View(int frames, int totalLength, bool black) {
    const std::string name = "c" + std::to_string(counter++);
    const std::string audio = files.Write(name + ".i16", Audio(frames));
    const std::string peaks = files.Write(name + ".vpk", Cache(frames));
    vek::SourceFile r = wine_test::RawRecord(audio);
    r.peakStream = vek::OpenFileStream(peaks.c_str());
    r.totalLength = totalLength;
    r.viewEnd = totalLength;
    r.viewEndExact = totalLength;
    WaveNavPlacement place{parent.hwnd, {10, 20, 610, 220}, {35, 11, 584, 159}};
    place.blackBackground = black;
    auto view = std::make_unique<WaveNav>(place);
    EXPECT_EQ(view->AttachSource(&r), 1);
    return view;
  }

  wine_test::TempFolder files;
  wine_test::ParentWindow parent;
  int counter = 0;
};

TEST_F(WaveCurveTest, TheImageHoldsThePolygonOfTheViewState) {
  struct Row {
    const char* what;
    int start, end;           // the view, before the pan
    double bottom, top;       // amplitude range
    int pan;                  // pixels of a pan afterwards (0: none)
    double shift;             // amplitude shift of that pan
  };
  const Row rows[] = {
      {"whole file from the cache", 0, 299999, -32768, 32768, 0, 0},
      {"128 frames per pixel: the cache", 1000, 1000 + 549 * 128, -32768, 32768, 0, 0},
      {"127 frames per pixel: the audio", 1000, 1000 + 549 * 127, -32768, 32768, 0, 0},
      {"two frames per pixel", 5000, 6098, -32768, 32768, 0, 0},
      {"5.49 pixels per frame", 7000, 7100, -32768, 32768, 0, 0},
      {"samples far outside the range, clipped", 9000, 9300, -3000, 3000, 0, 0},
      {"after a pan toward later frames", 20000, 21098, -32768, 32768, -10, 0},
      {"after a pan with an amplitude shift", 20000, 21098, -32768, 32768, 7, 2500},
      {"past the file's end (a longer file is open)", 250000, 400000, -32768, 32768, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto view = View(300000, 400000, true);
    ASSERT_TRUE(view->SetView(row.start, row.end, row.bottom, row.top, false));
    if (row.pan != 0) view->Pan(row.pan, row.shift);
    int curvePixels = 0;
    EXPECT_EQ(CompareCurves(*view, kBlack, &curvePixels), "");
    EXPECT_GT(curvePixels, 549) << "a curve was drawn";
  }
}

TEST_F(WaveCurveTest, RepaintsReuseTheSamePolygon) {
  auto view = View(50000, 49999, false);
  ASSERT_TRUE(view->SetViewRange(100, 1200, false));
  int curvePixels = 0;
  ASSERT_EQ(CompareCurves(*view, kWhite, &curvePixels), "");
  // Cursor, selection and band repaint from the cached polygon.
  ASSERT_TRUE(view->SetCursorPosition(20000, false, true));
  EXPECT_EQ(CompareCurves(*view, kWhite, &curvePixels), "") << "after a cursor move";
  view->SetYBand(-100.0, 100.0, false);
  EXPECT_EQ(CompareCurves(*view, kWhite, &curvePixels), "") << "after a band";
  // A new background recolours the same polygon.
  view->SetBackground(RGB(0, 0, 0), true);
  EXPECT_EQ(CompareCurves(*view, kBlack, &curvePixels), "") << "after a new background";
  EXPECT_GT(curvePixels, 549);
}

TEST_F(WaveCurveTest, ACollapsedViewDrawsNoCurve) {
  auto view = View(50000, 49999, true);
  ASSERT_TRUE(view->SetViewRange(100, 1200, false));
  view->ToggleCollapsed(true, false);
  const Image got = ReadBitmap(view->WorkingImageBitmap());
  int curvePixels = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x)
      if (Classify(got.At(x, y), kBlack) != Paint::kOther) ++curvePixels;
  EXPECT_EQ(curvePixels, 0);
  // Expanded again, the same state draws its polygon.
  view->ToggleCollapsed(true, false);
  EXPECT_EQ(CompareCurves(*view, kBlack, &curvePixels), "");
  EXPECT_GT(curvePixels, 549);
}

}  // namespace
