// WaveNav under Wine: real view windows in a real parent, their images read
// back pixel by pixel, the range, zoom, cursor and collapse rules on a view
// with a source, and the play position while streaming.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "resources/messages.h"
#include "source/byte_stream.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "toolkit/window.h"
#include "wave/wave_nav.h"
#include "wine/image_readback.h"
#include "wine/wine_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- Files ---------------------------------------------------------------------

using wine_test::TempFolder;

// Appends the lowest `bytes` bytes of v, least significant first, and drops the higher ones: 8000
// (0x1F40) written with 4 bytes gives 40 1F 00 00. The cut is what lets callers pass wider values
// without masking them.
void PutLe(Bytes& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Sample of channel c in frame i of the generated 16-bit files.
int16_t Sample16(int frame, int channel) {
  // Channel 0 rises by 3 per frame from -1500 and crosses zero at frame 500; channel 1 falls by 7
  // from 20, so a view on the wrong channel would see other values. Channel 0 fits 16 bits up to
  // frame 11422, which covers the longest generated mono file of 10000 frames.
  return static_cast<int16_t>(channel == 0 ? frame * 3 - 1500 : -frame * 7 + 20);
}

// Samples are interleaved: the inner loop writes all channels of one frame before the next frame
// begins, as raw and RIFF WAVE data expect. Two channels and 300 frames give 1200 bytes.
Bytes Raw16(int frames, int channels) {
  Bytes b;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) PutLe(b, static_cast<uint16_t>(Sample16(i, c)), 2);
  return b;
}

// A canonical RIFF WAVE file around the sample bytes.
Bytes Wave(int channels, int bits, const Bytes& data) {
  Bytes b = {'R', 'I', 'F', 'F'};
  // The RIFF size counts what follows the size field itself: 36 more header bytes plus the data.
  // With the 8 bytes before them the header is 44 bytes long, the data start the attach tests rely
  // on.
  PutLe(b, 36 + data.size(), 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(b, 16, 4);
  // In the fmt chunk tag 1 means integer PCM and 3 means IEEE float, so 32-bit files are declared
  // as float.
  PutLe(b, bits == 32 ? 3 : 1, 2);
  PutLe(b, channels, 2);
  PutLe(b, 8000, 4);
  // Bytes per second, then bytes per frame: mono 16 bit gives 16000 and 2, stereo 16 bit 32000 and
  // 4. Multiplying before dividing by 8 keeps the integer arithmetic exact.
  PutLe(b, 8000 * channels * bits / 8, 4);
  PutLe(b, channels * bits / 8, 2);
  PutLe(b, bits, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  // No pad byte is added after the data, so callers should pass an even number of bytes, as RIFF
  // chunks are word aligned; 16-bit samples meet this by themselves.
  PutLe(b, data.size(), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Records as the NavManager fills them: whole file in view, 16-bit range.
void SetViewDefaults(vek::SourceFile& r, int channelIndex) {
  // Needs a record whose data layout is already set, since the length is taken from it.
  // totalLength is the index of the last frame, not a count: a file of 1000 frames gets 999, and
  // the view then runs 0 .. 999.
  r.channelIndex = channelIndex;
  r.totalLength = static_cast<int>(vek::LastFrame(r));
  r.viewStart = 0;
  r.viewEnd = r.totalLength;
  r.viewEndExact = r.totalLength;
  r.amplitudeTop = 32768.0;
  r.amplitudeBottom = -32768.0;
}

// The type comes from the file name, so the extension given to files.Write matters. The layout
// must be set before SetViewDefaults reads the last frame. A failed expectation here is reported,
// but the record is still returned and the test goes on.
vek::SourceFile RawRecord(const std::string& path, int channels, int channelIndex = 0) {
  vek::SourceFile r;
  r.type = vek::TypeFromExtension(path.c_str());
  r.audioStream = vek::OpenFileStream(path.c_str());
  vek::SetPathField(r.audioPath, path.c_str());
  EXPECT_TRUE(vek::SetRawLayout(r, vek::GetFileLength(path.c_str()), channels, 8000));
  SetViewDefaults(r, channelIndex);
  return r;
}

// Fills the caller's format block from the file header and then derives the layout from it, so
// parsing has to come first. If the file can't be opened both steps are skipped, and the record
// comes back without a stream.
vek::SourceFile WaveRecord(const std::string& path, vek::WaveFormat* format, int channelIndex) {
  vek::SourceFile r;
  r.type = vek::kTypeWave;
  r.audioStream = vek::OpenFileStream(path.c_str());
  vek::SetPathField(r.audioPath, path.c_str());
  if (r.audioStream) {
    vek::StreamReader in(*r.audioStream);
    EXPECT_EQ(vek::ParseWaveHeader(in, format), 1);
    EXPECT_TRUE(vek::SetWaveLayout(r, format));
  }
  SetViewDefaults(r, channelIndex);
  return r;
}

// ---- Windows and images ---------------------------------------------------------

struct Parent {
  // WS_CLIPCHILDREN keeps the parent's own painting off the views, whose screen pixels are read
  // back. The window is created by the member initialiser, so hwnd is set before the constructor
  // body shows it.
  HWND hwnd = CreateWindowExA(0, tk::Window::DefaultClassName(), "views",
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 700, 560, nullptr,
                              nullptr, nullptr, nullptr);
  // Shown because children of a hidden parent aren't visible and their client areas could not be
  // compared, but without activation, so a test run doesn't take the focus.
  Parent() { ShowWindow(hwnd, SW_SHOWNOACTIVATE); }
  // Destroying the parent also destroys child windows still in it. The tests hold their views in
  // local variables, which go before the fixture's parent does.
  ~Parent() { DestroyWindow(hwnd); }
};

using wine_test::Image;
using wine_test::ReadBitmap;

// Formats a colour for failure messages as decimal (red,green,blue). The longest text,
// (255,255,255), has 13 characters and fits the buffer with its terminator.
std::string Hex(COLORREF c) {
  char text[16];
  std::snprintf(text, sizeof text, "(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// The layout the NavManager gives a single view 600 x 200: plot
// (35, 11, W - 16, H - 41).
constexpr RECT kWindow = {10, 20, 610, 220};
// In the view's client coordinates, with right and bottom exclusive: columns 35 .. 583 and rows 11
// .. 158, so 549 x 148 pixels. The pixel and zoom numbers in the tests below are derived from this
// size.
constexpr RECT kPlot = {35, 11, 584, 159};

// The window rectangle is in the parent's client coordinates, the plot rectangle in the view's
// own. A test that changes one must keep the other in step, because the header buttons are placed
// in the margin between plot and window edge.
std::unique_ptr<WaveNav> MakeView(HWND parent, int number = 0, bool timeAxis = true,
                                  bool black = true, RECT window = kWindow, RECT plot = kPlot) {
  WaveNavPlacement place{parent, window, plot};
  place.viewNumber = number;
  place.timeAxis = timeAxis;
  place.blackBackground = black;
  return std::make_unique<WaveNav>(place);
}

// Members are destroyed in reverse order, after the test's local views: first the parent window,
// then the folder. Declaring the folder first is what keeps the files in place until the views
// have let go of their streams.
class WaveNavTest : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, so no test works on a folder that
  // could not be made.
  void SetUp() override { ASSERT_TRUE(files.ok()); }

  // A mono 16-bit raw file of `frames` frames, attached to a fresh view.
  std::unique_ptr<WaveNav> LoadedView(int frames, int number = 0, bool timeAxis = true) {
    // The counter gives each view its own file; a second view in the same test would otherwise
    // write over the file the first one still has open.
    const std::string path = files.Write("v" + std::to_string(counter++) + ".i16", Raw16(frames, 1));
    vek::SourceFile r = RawRecord(path, 1);
    auto view = MakeView(parent.hwnd, number, timeAxis);
    // The record is a local that is gone when this function returns, so the view has to work from
    // its own copy. Several tests depend on that by reading view->Record() later.
    EXPECT_EQ(view->AttachSource(&r), 1);
    return view;
  }

  TempFolder files;  // outlives every stream of the test
  Parent parent;
  int counter = 0;
};

// ---- Window, images, geometry -------------------------------------------------------

TEST_F(WaveNavTest, CreatesAVisibleChildOfTheDefaultClass) {
  auto view = MakeView(parent.hwnd, 3, false, true);
  ASSERT_TRUE(IsWindow(view->hwnd()));
  EXPECT_EQ(GetDlgCtrlID(view->hwnd()), vek::CHILD_ID_WAVE_BASE + 3);
  EXPECT_EQ(GetParent(view->hwnd()), parent.hwnd);
  const LONG style = GetWindowLongA(view->hwnd(), GWL_STYLE);
  // The style is masked before the comparison, so further style bits are allowed. The caption
  // check that follows also rules out a plain border, because WS_CAPTION contains WS_BORDER.
  const LONG wanted = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_EQ(style & WS_CAPTION, 0);
  char cls[64];
  GetClassNameA(view->hwnd(), cls, sizeof cls);
  EXPECT_STREQ(cls, tk::Window::DefaultClassName());
  const RECT placed = view->WindowRectInParent();
  EXPECT_EQ(placed.left, 10);
  EXPECT_EQ(placed.top, 20);
  EXPECT_EQ(placed.right, 610);
  EXPECT_EQ(placed.bottom, 220);
  // Without a source the last frame is reported as 0, the same number a file of one frame would
  // give; IsLoaded tells the two apart.
  EXPECT_FALSE(view->IsLoaded());
  EXPECT_EQ(view->GetLastFrame(), 0);
}

TEST_F(WaveNavTest, FreshImagesHoldBackgroundFrameAndTint) {
  struct {
    bool black;
    COLORREF background;
  } const rows[] = {{true, RGB(0, 0, 0)}, {false, RGB(255, 255, 255)}};
  for (const auto& row : rows) {
    // View number 1 is used because button 2 starts at pixel (1, 1) and is visible in view 0 but
    // not in view 1, where the pixel just inside the frame can be checked for the background.
    auto view = MakeView(parent.hwnd, 1, false, row.black);
    EXPECT_EQ(view->BackgroundColour(), row.background);
    const Image work = ReadBitmap(view->WorkingImageBitmap());
    ASSERT_EQ(work.width, 600);
    ASSERT_EQ(work.height, 200);
    EXPECT_EQ(work.At(0, 0), RGB(120, 120, 120)) << "frame";
    // The last pixel of a 600 x 200 image; together with (0, 0) it shows that the frame reaches
    // both ends and is not drawn one pixel outside.
    EXPECT_EQ(work.At(599, 199), RGB(120, 120, 120)) << "frame";
    EXPECT_EQ(work.At(300, 0), RGB(120, 120, 120)) << "frame";
    EXPECT_EQ(work.At(300, 100), row.background) << "got " << Hex(work.At(300, 100));
    EXPECT_EQ(work.At(1, 1), row.background);
    const Image tint = ReadBitmap(view->TintImageBitmap());
    ASSERT_EQ(tint.width, 600);
    EXPECT_EQ(tint.At(0, 0), RGB(20, 100, 80));
    EXPECT_EQ(tint.At(599, 199), RGB(20, 100, 80));
    // The size is what counts here: the saved image has to match the working image so that one can
    // be copied onto the other.
    const Image saved = ReadBitmap(view->SavedImageBitmap());
    EXPECT_EQ(saved.width, 600);
    EXPECT_EQ(saved.height, 200);
  }
}

TEST_F(WaveNavTest, HeaderButtonsAndDerivedAreas) {
  // d is the right margin less 2 and sets the button size. Button 0 starts one pixel right of the
  // plot, at 585, and spans d: 585 + 14 = 599 and 2 + 14 = 16. Button 1 sits one row below it and
  // is two rows lower, 17 .. 29.
  auto first = MakeView(parent.hwnd, 0, true);
  // d = 600 - 584 - 2 = 14
  struct {
    int id;
    RECT rect;
    int state;
    bool visibleInView0;
  } const rows[] = {
      {0, {585, 2, 599, 16}, WaveNav::kButtonExpanded, true},
      {1, {585, 17, 599, 29}, 0, true},
      {2, {1, 1, 15, 15}, WaveNav::kButtonMinimize, true},
  };
  // A second view with another number shows which buttons depend on the number: 0 and 1 are
  // visible in both views, 2 only in view 0.
  auto other = MakeView(parent.hwnd, 1, false, true, RECT{10, 230, 610, 330}, RECT{35, 3, 584, 97});
  for (const auto& row : rows) {
    const WaveNav::HeaderButton& b = first->Button(row.id);
    EXPECT_EQ(b.id, row.id);
    EXPECT_TRUE(EqualRect(&b.rect, &row.rect))
        << "button " << row.id << " got (" << b.rect.left << "," << b.rect.top << ","
        << b.rect.right << "," << b.rect.bottom << ")";
    EXPECT_EQ(b.state, row.state) << "button " << row.id;
    EXPECT_EQ(b.visible, 1) << "button " << row.id;
    EXPECT_EQ(other->Button(row.id).visible, row.id == 2 ? 0 : 1) << "button " << row.id;
  }
  const RECT time = first->TimeAxisLabelArea();
  // The label strip has the plot's columns and runs from the plot's bottom to 11 rows above the
  // window's bottom: 200 - 11 = 189.
  const RECT wantTime = {35, 159, 584, 189};
  EXPECT_TRUE(EqualRect(&time, &wantTime));
  const RECT amp0 = first->AmplitudeAxisArea();
  // The amplitude strip fills the left margin, from column 0 to the plot's left edge, and covers
  // just the plot's rows.
  const RECT wantAmp0 = {0, 11, 35, 159};
  EXPECT_TRUE(EqualRect(&amp0, &wantAmp0));
  const RECT amp1 = other->AmplitudeAxisArea();
  const RECT wantAmp1 = {0, 3, 35, 97};
  EXPECT_TRUE(EqualRect(&amp1, &wantAmp1));
}

TEST_F(WaveNavTest, CollapseResizesTheWindowAndFlipsTheButton) {
  struct {
    int number;
    bool timeAxis;
    RECT window;
    RECT plot;
    // With a time axis the rows below the plot remain: 200 - 159 = 41, and view 0 adds 8 for its
    // marker strip, giving 49. Without one the header strip remains: button 0 ends at 16, plus 1
    // is 17. In the narrow case d = 600 - 595 - 2 = 3, so the header would need 2 + 3 + 1 = 6 rows
    // and is raised to 8.
    int collapsedHeight;
  } const rows[] = {
      {0, true, {0, 0, 600, 200}, {35, 11, 584, 159}, 49},
      {1, true, {0, 0, 600, 200}, {35, 3, 584, 159}, 41},
      {1, false, {0, 0, 600, 100}, {35, 3, 584, 97}, 17},
      {0, false, {0, 0, 600, 100}, {35, 11, 584, 97}, 17},
      // A narrow margin makes the header strip small; view 0 keeps its
      // cursor marker strip of 8 rows.
      {0, false, {0, 0, 600, 100}, {35, 11, 595, 97}, 8},
  };
  for (const auto& row : rows) {
    auto view = MakeView(parent.hwnd, row.number, row.timeAxis, true, row.window, row.plot);
    EXPECT_EQ(view->CollapsedHeight(false), row.collapsedHeight) << "view " << row.number;
    // Passing true gives the plain header height whatever the axis or view number: 17 for the wide
    // margins and 6 for the narrow one, without the minimum of 8.
    EXPECT_EQ(view->CollapsedHeight(true), view->Button(0).rect.bottom + 1);
    // Each call flips the state; the arguments don't select it. Here (true, true) collapses and
    // (false, false) expands, while the geometry test below collapses an expanded view with
    // (false, false).
    view->ToggleCollapsed(true, true);
    EXPECT_TRUE(view->IsCollapsed());
    EXPECT_EQ(view->Button(0).state, WaveNav::kButtonCollapsed);
    RECT client = view->ClientRect();
    EXPECT_EQ(client.bottom, row.collapsedHeight) << "view " << row.number;
    EXPECT_EQ(client.right, 600);
    if (row.timeAxis) {
      // The label strip of a collapsed view is measured on its live size.
      const RECT time = view->TimeAxisLabelArea();
      // The same 11 rows are kept free at the bottom as in the full view, but counted from the
      // collapsed height: 49 - 11 = 38 in view 0 and 41 - 11 = 30 in view 1.
      EXPECT_EQ(time.bottom, row.collapsedHeight - 11);
    }
    view->ToggleCollapsed(false, false);
    EXPECT_FALSE(view->IsCollapsed());
    EXPECT_EQ(view->Button(0).state, WaveNav::kButtonExpanded);
    client = view->ClientRect();
    EXPECT_EQ(client.bottom, row.window.bottom - row.window.top);
  }
}

TEST_F(WaveNavTest, SetGeometryMovesTheWindowAndRebuildsItsImages) {
  auto view = LoadedView(2000);
  // A range other than the whole file is set first, so that a layout change which reset the view
  // to its defaults would show.
  ASSERT_TRUE(view->SetViewRange(100, 1100, false));
  view->SetGeometry(RECT{5, 40, 405, 190}, RECT{35, 11, 384, 109}, true, false, true);
  const RECT placed = view->WindowRectInParent();
  EXPECT_EQ(placed.left, 5);
  EXPECT_EQ(placed.top, 40);
  EXPECT_EQ(placed.right, 405);
  EXPECT_EQ(placed.bottom, 190);
  const Image work = ReadBitmap(view->WorkingImageBitmap());
  EXPECT_EQ(work.width, 400);
  EXPECT_EQ(work.height, 150);
  EXPECT_EQ(work.At(399, 149), RGB(120, 120, 120)) << "frame of the new size";
  // The right margin is again 400 - 384 = 16, so d stays 14 and the button only moves with the
  // plot's edge, to 385.
  const RECT wantButton0 = {385, 2, 399, 16};
  EXPECT_TRUE(EqualRect(&view->Button(0).rect, &wantButton0));
  // One buffer entry per plot column: 384 - 35 = 349.
  EXPECT_EQ(view->BufferWidth(), 349) << "redrawn for the new plot width";
  EXPECT_EQ(view->Record().viewStartExact, 100.0);
  EXPECT_EQ(view->Record().viewEndExact, 1100.0);
  // A collapsed view keeps its collapsed height through a new layout.
  view->ToggleCollapsed(false, false);
  view->SetGeometry(RECT{5, 40, 405, 240}, RECT{35, 11, 384, 159}, false, false, false);
  // 200 - 159 = 41 rows below the plot plus the 8 of view 0. The window is 49 high, while the
  // images are built for the full 200, ready for the view to be expanded again.
  EXPECT_EQ(view->ClientRect().bottom, 49);
  EXPECT_EQ(ReadBitmap(view->WorkingImageBitmap()).height, 200) << "images keep the full size";
}

TEST_F(WaveNavTest, ViewsGiveBackTheirGdiObjects) {
  auto view = LoadedView(3000);
  auto current = [&](UINT type) { return GetCurrentObject(view->WorkingImageDC(), type); };
  // The curve's brush and pen are replaced by a new background.
  const HGDIOBJ oldBrush = current(OBJ_BRUSH);
  const HGDIOBJ oldPen = current(OBJ_PEN);
  const HGDIOBJ oldBitmap = view->WorkingImageBitmap();
  view->SetBackground(RGB(255, 255, 255), false);
  EXPECT_EQ(GetObjectType(oldBrush), 0u) << "old curve brush deleted";
  EXPECT_EQ(GetObjectType(oldPen), 0u) << "old curve pen deleted";
  // New images for a new size; the old ones are gone.
  view->SetGeometry(RECT{0, 0, 500, 180}, RECT{35, 11, 484, 139}, true, true, true);
  EXPECT_EQ(GetObjectType(oldBitmap), 0u) << "old working image deleted";

  const HDC dc = view->WorkingImageDC();
  const HGDIOBJ owned[] = {current(OBJ_BRUSH), current(OBJ_PEN), current(OBJ_FONT),
                           view->WorkingImageBitmap(), view->TintImageBitmap(),
                           view->SavedImageBitmap()};
  // Checked while the view still lives, so a 0 after the reset can only come from the deletion. A
  // stock object left selected in the DC would survive the reset and fail the test too.
  for (HGDIOBJ object : owned) ASSERT_NE(GetObjectType(object), 0u);
  view.reset();
  for (HGDIOBJ object : owned) EXPECT_EQ(GetObjectType(object), 0u) << "object " << object;
  EXPECT_EQ(GetObjectType(dc), 0u) << "working image DC deleted";
}

TEST_F(WaveNavTest, SetAxesReportsOnlyAChange) {
  auto view = MakeView(parent.hwnd, 1, false);
  // The first two arguments are the time and amplitude axes. The view was made without a time axis
  // and has an amplitude axis from the start, so this request matches its state and reports no
  // change.
  EXPECT_FALSE(view->SetAxes(false, true, true, false));
  EXPECT_TRUE(view->SetAxes(true, true, false, false));
  EXPECT_TRUE(view->HasTimeAxis());
  EXPECT_TRUE(view->SetAxes(true, false, false, false));
  EXPECT_FALSE(view->HasAmplitudeAxis());
}

TEST_F(WaveNavTest, ViewWithoutSourcePaintsEmptyAxesFor16Bits) {
  auto view = MakeView(parent.hwnd, 0, true, false);
  // RDW_UPDATENOW has the window painted before the call returns, so the working image and the
  // screen can be read straight afterwards.
  RedrawWindow(view->hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const Image work = ReadBitmap(view->WorkingImageBitmap());
  // Range -32768 .. 32768 over a plot of 148 rows: the zero line at
  // 11 + 148 - 32768 x 147 / 65536 = 85.5.
  const int y0 = static_cast<int>(11 + 148 - 32768.0 * (147 / 65536.0));
  EXPECT_EQ(work.At(300, y0), RGB(110, 110, 110)) << "zero line, got " << Hex(work.At(300, y0));
  // Three rows off the zero line, to show that the line is thin and the white background goes on
  // beside it.
  EXPECT_EQ(work.At(300, y0 - 3), RGB(255, 255, 255));
  EXPECT_EQ(work.At(35 - 15, 50), RGB(110, 110, 110)) << "amplitude axis";
  // Grid columns of 10 frames: one every 54.9 pixels.
  const int x5 = static_cast<int>(54.9 * 5 + 35);
  // Five columns of 54.9 pixels plus the left edge give 309.5, cut to 309. Row 30 is well away
  // from the zero line at row 85, so the colour can only be the grid's.
  EXPECT_EQ(work.At(x5, 30), RGB(220, 220, 220)) << "grid, got " << Hex(work.At(x5, 30));
  EXPECT_EQ(work.At(0, 100), RGB(120, 120, 120)) << "frame";
  // The cursor of the dummy source sits on frame 0 at the plot's left edge.
  EXPECT_EQ(work.At(35, 3), RGB(250, 250, 0)) << "top cursor triangle, got " << Hex(work.At(35, 3));
  // The view paints its empty axes from a dummy source; the record has to be cleared afterwards,
  // or the view would pass for one with a file.
  EXPECT_EQ(view->Record().totalLength, 0) << "the record is empty again";
  EXPECT_EQ(view->Record().type, 0);
  EXPECT_FALSE(view->IsLoaded());
  const Image screen = wine_test::ReadClientArea(view->hwnd());
  ASSERT_EQ(screen.width, 600);
  EXPECT_EQ(screen.At(300, y0), RGB(110, 110, 110)) << "painted to the window";
  EXPECT_EQ(screen.At(300, 45), RGB(255, 255, 255));
}

// ---- Source ----------------------------------------------------------------------

TEST_F(WaveNavTest, AttachSourceRefusesUnusableRecords) {
  const std::string raw = files.Write("refuse.i16", Raw16(100, 1));
  const std::string wav = files.Write("refuse.wav", Wave(1, 16, Raw16(100, 1)));
  vek::WaveFormat format;
  const vek::SourceFile goodRaw = RawRecord(raw, 1);
  const vek::SourceFile goodWave = WaveRecord(wav, &format, 0);
  ASSERT_EQ(goodWave.dataStart, 44);

  struct Row {
    const char* what;
    vek::SourceFile record;
    int result;
  };
  std::vector<Row> rows;
  // Takes the record by value, so each row edits a copy of its own and the good records stay
  // intact for the next rows.
  auto change = [](vek::SourceFile r, auto edit) {
    edit(r);
    return r;
  };
  rows.push_back({"raw file", goodRaw, 1});
  rows.push_back({"RIFF WAVE file", goodWave, 1});
  rows.push_back({"no audio stream", change(goodRaw, [](auto& r) { r.audioStream.reset(); }), 0});
  rows.push_back({"no channel", change(goodRaw, [](auto& r) { r.channelCount = 0; }), 0});
  rows.push_back({"negative channels", change(goodRaw, [](auto& r) { r.channelCount = -2; }), 0});
  rows.push_back({"raw data before 0", change(goodRaw, [](auto& r) { r.dataStart = -1; }), 0});
  // Raw data may start at 0, where a RIFF WAVE file has its header, so the two types have
  // different lower limits. The next row places the WAVE limit exactly: 0 is refused and 1
  // accepted.
  rows.push_back({"RIFF WAVE data at 0", change(goodWave, [](auto& r) { r.dataStart = 0; }), 0});
  rows.push_back({"RIFF WAVE data at 1", change(goodWave, [](auto& r) { r.dataStart = 1; }), 1});
  rows.push_back({"data end on start", change(goodRaw, [](auto& r) { r.dataEnd = r.dataStart; }), 0});
  rows.push_back({"data end before start", change(goodRaw, [](auto& r) { r.dataEnd = -5; }), 0});
  auto view = MakeView(parent.hwnd);
  // One view takes all the records in turn, so the order of rows matters: a refused record that
  // follows an accepted one must also unload the earlier source.
  for (const Row& row : rows) {
    EXPECT_EQ(view->AttachSource(&row.record), row.result) << row.what;
    EXPECT_EQ(view->IsLoaded(), row.result == 1) << row.what;
  }
  EXPECT_EQ(view->AttachSource(nullptr), 0);
  EXPECT_FALSE(view->IsLoaded()) << "a refused attach leaves the view detached";
}

TEST_F(WaveNavTest, AttachKeepsItsOwnCopiesAndDetachClearsThem) {
  const std::string wav = files.Write("copy.wav", Wave(2, 16, Raw16(300, 2)));
  vek::WaveFormat format;
  vek::SourceFile r = WaveRecord(wav, &format, 1);
  auto view = MakeView(parent.hwnd);
  ASSERT_EQ(view->AttachSource(&r), 1);
  EXPECT_EQ(view->Record().format, format);
  // Changed only after the attach, so a view that kept a pointer to this block would now report 8
  // bits.
  format.bitsPerSample = 8;  // the manager's block changes for the next file
  EXPECT_EQ(view->Record().format.bitsPerSample, 16) << "the view holds its own format block";
  EXPECT_EQ(view->GetLastFrame(), 299);
  EXPECT_EQ(view->Record().channelIndex, 1);
  EXPECT_EQ(view->BufferWidth(), 549) << "attaching draws at once";

  EXPECT_EQ(view->GetSource(), nullptr) << "no peak stream yet";
  // The audio stream serves as the peak stream too, as the test asks only whether one is present.
  // GetSource returns null until it is.
  r.peakStream = r.audioStream;
  ASSERT_EQ(view->AttachSource(&r), 1);
  ASSERT_NE(view->GetSource(), nullptr);
  EXPECT_EQ(view->GetSource()->dataStart, 44);
  EXPECT_TRUE(view->SetChannelMaximum(100.0));
  // Setting the value already held returns false, so a caller can tell whether anything changed.
  EXPECT_FALSE(view->SetChannelMaximum(100.0));
  EXPECT_TRUE(view->SetChannelMinimum(-7.0));

  view->DetachSource();
  // Detaching clears the copies as well as the loaded state: stream, format and channel extremes
  // return to their empty values, and setters, zoom and cursor refuse until the next attach.
  EXPECT_FALSE(view->IsLoaded());
  EXPECT_EQ(view->GetSource(), nullptr);
  EXPECT_EQ(view->Record().format, vek::WaveFormat{});
  EXPECT_EQ(view->Record().audioStream, nullptr);
  EXPECT_EQ(view->GetChannelMaximum(), 0.0);
  EXPECT_EQ(view->GetChannelMinimum(), 0.0);
  EXPECT_FALSE(view->SetChannelMaximum(5.0)) << "only while loaded";
  EXPECT_FALSE(view->ZoomInX(false));
  EXPECT_FALSE(view->SetCursorPosition(5, false, true));
}

// ---- Curve -----------------------------------------------------------------------

// Alternating +a / -a, one frame each.
Bytes Alternating16(int frames, int16_t a) {
  // Any two neighbouring frames hold both extremes, so a pixel column covering two or more frames
  // spans -a .. +a and the curve becomes a solid band with known edges.
  Bytes b;
  for (int i = 0; i < frames; ++i) PutLe(b, static_cast<uint16_t>(i % 2 ? -a : a), 2);
  return b;
}

// A cache for a raw mono 16-bit file: (maximum, minimum) per 128 frames.
Bytes PeakEntries(int frames, int16_t a) {
  Bytes b;
  // Rounds up, so a last block of fewer than 128 frames gets an entry as well: 80000 frames give
  // exactly 625 entries, 80001 would give 626. Each entry takes 4 bytes, the maximum first.
  for (int e = 0; e < (frames + 127) / 128; ++e) {
    PutLe(b, static_cast<uint16_t>(a), 2);
    PutLe(b, static_cast<uint16_t>(-a), 2);
  }
  return b;
}

// Plot row of a sample value, for kPlot and the default range -32768 .. 32768 only. The 148 rows
// have 147 steps between them, counted up from 159: 10000 gives 159 - 95.9, cut to 63, and -10000
// gives 107.
int RowOf(double value) { return static_cast<int>(159 - (value + 32768.0) * (147 / 65536.0)); }

TEST_F(WaveNavTest, CurveComesFromTheAudioOrThePeakCache) {
  // The audio swings +-10000, its cache claims +-20000: the drawn extremes
  // tell which one the view read.
  const int frames = 80000;
  const std::string audio = files.Write("curve.i16", Alternating16(frames, 10000));
  const std::string peaks = files.Write("curve.vpk", PeakEntries(frames, 20000));
  vek::SourceFile r = RawRecord(audio, 1);
  r.peakStream = vek::OpenFileStream(peaks.c_str());
  ASSERT_NE(r.peakStream, nullptr);
  auto view = MakeView(parent.hwnd, 0, true, true);
  ASSERT_EQ(view->AttachSource(&r), 1);

  struct {
    // Frames per pixel are viewEnd / 549. The view changes over to the cache when a pixel covers
    // one whole entry of 128 frames: a view end of 69723 still reads the audio, 70272 the cache.
    // The file has 80000 frames so that both fit.
    int viewEnd;  // the view starts at 0; 549 plot pixels
    double drawnMaximum;
  } const rows[] = {
      {5490, 10000.0},        // 10 frames per pixel
      {127 * 549, 10000.0},   // 127: still the audio
      {128 * 549, 20000.0},   // 128: the cache
      {frames - 1, 20000.0},  // the whole file
  };
  for (const auto& row : rows) {
    ASSERT_TRUE(view->SetViewRange(0, row.viewEnd, false));
    EXPECT_EQ(view->GetDrawnMaximum(), row.drawnMaximum) << "view 0.." << row.viewEnd;
    EXPECT_EQ(view->GetDrawnMinimum(), -row.drawnMaximum) << "view 0.." << row.viewEnd;
    const Image work = ReadBitmap(view->WorkingImageBitmap());
    const int top = RowOf(row.drawnMaximum);
    const int bottom = RowOf(-row.drawnMaximum);
    // The middle row is 85 for both amplitudes, (63 + 107) / 2 and (40 + 130) / 2. The zero line
    // lies there too, so the test also shows that the fill covers it.
    EXPECT_EQ(work.At(300, (top + bottom) / 2), RGB(80, 120, 250))
        << "filled, view 0.." << row.viewEnd << " got " << Hex(work.At(300, (top + bottom) / 2));
    EXPECT_EQ(work.At(300, top), RGB(20, 180, 250)) << "outline, view 0.." << row.viewEnd;
    EXPECT_EQ(work.At(300, top - 3), RGB(0, 0, 0)) << "above the curve, view 0.." << row.viewEnd;
    EXPECT_EQ(work.At(300, bottom + 3), RGB(0, 0, 0)) << "below the curve";
  }
}

TEST_F(WaveNavTest, CurveEndsWithAFileShorterThanTheView) {
  // 1000 frames of +-10000 in a view of 0 .. 1999 (another file is longer).
  const std::string audio = files.Write("short.i16", Alternating16(1000, 10000));
  vek::SourceFile r = RawRecord(audio, 1);
  // The record's length is raised above the file's own 999 after RawRecord has set it, while the
  // data layout still describes 1000 frames. Drawing has to stop at the data, not at totalLength.
  r.totalLength = 1999;
  r.viewEnd = 1999;
  r.viewEndExact = 1999.0;
  auto view = MakeView(parent.hwnd, 0, true, true);
  ASSERT_EQ(view->AttachSource(&r), 1);
  const Image work = ReadBitmap(view->WorkingImageBitmap());
  const int middle = (RowOf(10000) + RowOf(-10000)) / 2;
  // Frame 999 falls on 999 x 549 / 1999 = 274 pixels from the plot's left edge, column 309. The
  // test looks 20 columns to either side, clear of rounding at the edge.
  const int fileEndX = 35 + static_cast<int>(999 * (549.0 / 1999.0));
  EXPECT_EQ(work.At(fileEndX - 20, middle), RGB(80, 120, 250)) << "inside the file";
  EXPECT_NE(work.At(fileEndX + 20, middle), RGB(80, 120, 250)) << "past the file's end";
  EXPECT_NE(work.At(500, middle), RGB(80, 120, 250));
  // Collapsed, the view reads but draws no curve.
  view->ToggleCollapsed(true, false);
  EXPECT_NE(ReadBitmap(view->WorkingImageBitmap()).At(fileEndX - 20, middle), RGB(80, 120, 250));
}

// ---- Ranges ----------------------------------------------------------------------

TEST_F(WaveNavTest, TimeZoomRules) {
  auto view = LoadedView(5000);
  // A reference to the view's live record, so each read below sees the state after the latest
  // call.
  const vek::SourceFile& s = view->Record();
  ASSERT_EQ(s.totalLength, 4999);

  // 27 frames zoom in to 2 .. 25, below 24 frames: refused, nothing moves.
  ASSERT_TRUE(view->SetViewRange(0, 27, false));
  // The numbers fit a factor of 0.8, a tenth off each side with one frame added back at the end:
  // 27 - 2.7 + 1 = 25.3, cut to 25. From 2 to 25 is 23 frames, one short of the minimum; 30 frames
  // give 3 .. 28, which is 25.
  EXPECT_FALSE(view->ZoomInX(true));
  EXPECT_EQ(s.viewStart, 0);
  EXPECT_EQ(s.viewEnd, 27);
  // A view of 30 frames still zooms in, to 3 .. 28.
  ASSERT_TRUE(view->SetViewRange(0, 30, false));
  EXPECT_TRUE(view->ZoomInX(false));
  EXPECT_EQ(s.viewStart, 3);
  EXPECT_EQ(s.viewEnd, 28);

  // Zoom out near the end is cut at the total length, near the start raised to 0.
  ASSERT_TRUE(view->SetViewRange(4000, 4999, false));
  // Zooming out undoes the factor 0.8 by adding an eighth on each side: 4000 - 999 / 8 = 3875.1,
  // cut to 3875. At the other end 1000 + 125 + 1 = 1126; near the file's end that sum would pass
  // 4999 and is cut there.
  EXPECT_TRUE(view->ZoomOutX(false));
  EXPECT_EQ(s.viewStart, 3875);
  EXPECT_EQ(s.viewEnd, 4999);
  ASSERT_TRUE(view->SetViewRange(0, 1000, false));
  EXPECT_TRUE(view->ZoomOutX(false));
  EXPECT_EQ(s.viewStart, 0);
  EXPECT_EQ(s.viewEnd, 1126);
  EXPECT_EQ(s.viewStartExact, 0.0);
  EXPECT_EQ(s.viewEndExact, 1126.0);

  EXPECT_TRUE(view->ZoomFullX(false));
  EXPECT_EQ(s.viewStart, 0);
  EXPECT_EQ(s.viewEnd, 4999);
  EXPECT_FALSE(view->ZoomFullX(false)) << "already the whole file";
}

TEST_F(WaveNavTest, EdgeAndRangeRules) {
  auto view = LoadedView(1000);
  const vek::SourceFile& s = view->Record();
  ASSERT_TRUE(view->SetViewRange(100, 600, false));

  // The start must stay at least 26 frames before the end, so 575 is refused and 574 accepted.
  // SetViewEnd and SetViewRange ask for only 24 frames, so the limits are not interchangeable.
  EXPECT_FALSE(view->SetViewStart(600 - 25, false));
  EXPECT_EQ(s.viewStart, 100);
  EXPECT_TRUE(view->SetViewStart(600 - 26, false));
  EXPECT_EQ(s.viewStart, 574);
  EXPECT_EQ(s.viewStartExact, 574.0);

  ASSERT_TRUE(view->SetViewRange(100, 600, false));
  EXPECT_FALSE(view->SetViewEnd(100 + 23, false));
  EXPECT_TRUE(view->SetViewEnd(100 + 24, false));
  EXPECT_EQ(s.viewEnd, 124);
  EXPECT_FALSE(view->SetViewEnd(1000, false)) << "beyond the total length 999";
  EXPECT_TRUE(view->SetViewEnd(999, false));

  struct {
    int start, end;
    bool accepted;
  } const ranges[] = {{0, 24, true}, {0, 23, false}, {-1, 100, false}, {900, 1000, false}, {975, 999, true}};
  for (const auto& row : ranges) {
    // Puts the view back to a known range, so a refused row must show 200 .. 400 untouched. After
    // a refused row the range already has these values and the call must still return true:
    // SetViewRange accepts an unchanged range, SetView doesn't.
    ASSERT_TRUE(view->SetViewRange(200, 400, false));
    EXPECT_EQ(view->SetViewRange(row.start, row.end, false), row.accepted) << row.start << ".." << row.end;
    EXPECT_EQ(s.viewStart, row.accepted ? row.start : 200);
    EXPECT_EQ(s.viewEnd, row.accepted ? row.end : 400);
  }

  // SetView sets both ranges, refuses an unchanged request and an empty amplitude range.
  EXPECT_TRUE(view->SetView(10, 500, -100.0, 100.0, false));
  EXPECT_EQ(s.amplitudeBottom, -100.0);
  EXPECT_EQ(s.amplitudeTop, 100.0);
  EXPECT_FALSE(view->SetView(10, 500, -100.0, 100.0, false));
  EXPECT_FALSE(view->SetView(10, 500, 100.0, 100.0, false));
  // Ten frames are below the minimum of 24. A refusal applies to the whole request, so the
  // amplitude range is not taken over on its own either.
  EXPECT_FALSE(view->SetView(10, 20, -1.0, 1.0, false));
  EXPECT_EQ(s.viewStart, 10);
  EXPECT_EQ(s.viewEnd, 500);
}

TEST_F(WaveNavTest, AmplitudeRules) {
  auto view = LoadedView(1000);
  const vek::SourceFile& s = view->Record();
  EXPECT_TRUE(view->ZoomInY(false));
  // Both edges shrink by the factor 0.8 around the middle, and zooming out divides by it again.
  // The comparison is DOUBLE_EQ because the product and quotient may differ in the last bits.
  EXPECT_DOUBLE_EQ(s.amplitudeTop, 32768.0 * 0.8);
  EXPECT_DOUBLE_EQ(s.amplitudeBottom, -32768.0 * 0.8);
  EXPECT_TRUE(view->ZoomOutY(false));
  EXPECT_DOUBLE_EQ(s.amplitudeTop, 32768.0);

  EXPECT_FALSE(view->SetAmplitudeRange(5.0, 5.0, false));
  EXPECT_TRUE(view->SetAmplitudeRange(-10.0, 10.0, false));
  EXPECT_EQ(s.amplitudeTop, 10.0);
  EXPECT_FALSE(view->SetAmplitudeRange(3.0, 1.0, false, vek::AmplitudeRule::kTolerant));
  EXPECT_EQ(s.amplitudeBottom, -10.0);

  // A band on the amplitude axis is drawn in the axis strip and cleared by
  // the tolerant setter.
  view->SetYBand(-5.0, 5.0, false);
  Image work = ReadBitmap(view->WorkingImageBitmap());
  const int bandY = 85;  // the middle of the plot
  EXPECT_EQ(work.At(5, bandY), RGB(160, 180, 120)) << "got " << Hex(work.At(5, bandY));
  EXPECT_TRUE(view->SetAmplitudeRange(-5.0, 5.0, false, vek::AmplitudeRule::kTolerant));
  work = ReadBitmap(view->WorkingImageBitmap());
  EXPECT_EQ(work.At(5, bandY), RGB(0, 0, 0)) << "band cleared, got " << Hex(work.At(5, bandY));
}

TEST_F(WaveNavTest, PanMovesTimeAndAmplitude) {
  auto view = LoadedView(10000);
  const vek::SourceFile& s = view->Record();
  // 549 plot pixels over 1098 frames: half a pixel per frame.
  ASSERT_TRUE(view->SetView(1000, 2098, -1000.0, 1000.0, false));
  // At half a pixel per frame 10 pixels are 20 frames, and the sign turns round: moving the
  // picture left raises both ends, 1000 to 1020 and 2098 to 2118. The amplitude shift of the later
  // call is in sample units, not pixels.
  EXPECT_EQ(view->Pan(-10, 0.0), 1);  // dragged left: later frames
  EXPECT_EQ(s.viewStart, 1020);
  EXPECT_EQ(s.viewEnd, 2118);
  EXPECT_EQ(view->Pan(5, 50.0), 1);
  EXPECT_EQ(s.viewStart, 1010);
  EXPECT_DOUBLE_EQ(s.amplitudeTop, 1050.0);
  EXPECT_DOUBLE_EQ(s.amplitudeBottom, -950.0);
  // Panning past the start keeps the length from frame 0.
  EXPECT_EQ(view->Pan(100000, 0.0), 1);
  EXPECT_EQ(s.viewStart, 0);
  EXPECT_EQ(s.viewEnd, 1098);
}

TEST_F(WaveNavTest, ScalesAndFlags) {
  auto empty = MakeView(parent.hwnd);
  EXPECT_FALSE(empty->SetTimeScale(1, false)) << "not loaded";
  auto view = LoadedView(1000);
  // A new view has time scale 0, so this is refused as unchanged; the call on the empty view above
  // is refused for want of a source. The return value doesn't tell the two apart.
  EXPECT_FALSE(view->SetTimeScale(0, false)) << "unchanged";
  EXPECT_TRUE(view->SetTimeScale(2, false));
  EXPECT_EQ(view->GetTimeScale(), 2);
  EXPECT_FALSE(view->SetAmplitudeScale(0, false));
  EXPECT_TRUE(view->SetAmplitudeScale(3, false));
  EXPECT_EQ(view->GetAmplitudeScale(), 3);
  view->SetRealTimeScroll(true);
  EXPECT_TRUE(view->GetRealTimeScroll());
  empty->SetRealTimeScroll(true);
  EXPECT_FALSE(empty->GetRealTimeScroll()) << "only while loaded";
  view->SetMaximizeState(0);
  EXPECT_EQ(view->Button(2).state, WaveNav::kButtonMaximize);
  view->SetMaximizeState(1);
  EXPECT_EQ(view->Button(2).state, WaveNav::kButtonMinimize);
  // The length may exceed the file's own last frame, 999, as when another file shown beside it is
  // longer.
  view->SetTotalLength(5000);
  EXPECT_EQ(view->Record().totalLength, 5000);
  empty->SetTotalLength(5000);
  EXPECT_EQ(empty->Record().totalLength, 0);
}

TEST_F(WaveNavTest, BackgroundAndButtonColoursRepaint) {
  auto view = LoadedView(1000);
  view->SetBackground(RGB(255, 255, 255), false);
  Image work = ReadBitmap(view->WorkingImageBitmap());
  // Row 45 is far from the curve, which stays within about four rows of the middle at row 85, and
  // column 300 lies between two grid columns. Column 309 is where frame 500 falls: 35 + 500 x 549
  // / 999.
  EXPECT_EQ(work.At(300, 45), RGB(255, 255, 255)) << "got " << Hex(work.At(300, 45));
  EXPECT_EQ(work.At(309, 45), RGB(220, 220, 220)) << "white-background grid";
  EXPECT_FALSE(view->IsBlackBackground());
  EXPECT_EQ(wine_test::ReadClientArea(view->hwnd()).At(300, 45), RGB(255, 255, 255)) << "shown at once";
  // The collapse button's face, inside its frame.
  EXPECT_EQ(work.At(586, 3), RGB(225, 111, 11)) << "got " << Hex(work.At(586, 3));
  // The first colour is the face of the button. The images must be redrawn and copied to the
  // window by this call itself, as nothing here asks for a refresh.
  view->SetButtonColours(RGB(10, 200, 30), RGB(200, 255, 200), RGB(0, 50, 0));
  work = ReadBitmap(view->WorkingImageBitmap());
  EXPECT_EQ(work.At(586, 3), RGB(10, 200, 30)) << "got " << Hex(work.At(586, 3));
  const Image screen = wine_test::ReadClientArea(view->hwnd());
  EXPECT_EQ(screen.At(586, 3), RGB(10, 200, 30)) << "buttons copied to the screen";

  // A view without a source shows its empty axes on the new background.
  auto empty = MakeView(parent.hwnd, 1, false, true, RECT{10, 230, 610, 330}, RECT{35, 3, 584, 97});
  empty->SetBackground(RGB(255, 255, 255), false);
  const Image emptyScreen = wine_test::ReadClientArea(empty->hwnd());
  EXPECT_EQ(emptyScreen.At(300, 35), RGB(255, 255, 255));
  EXPECT_EQ(emptyScreen.At(309, 35), RGB(220, 220, 220)) << "white-background grid";
  EXPECT_EQ(empty->Record().totalLength, 0);
}

// ---- Cursor and selection --------------------------------------------------------

TEST_F(WaveNavTest, CursorAndSelection) {
  auto view = LoadedView(1000);
  const vek::SourceFile& s = view->Record();
  // The cursor doubles as the start of the selection, so a selection is the pair cursor and
  // selectionEnd, kept in ascending order.
  EXPECT_TRUE(view->SetSelection(100, 200, false));
  EXPECT_EQ(s.cursor, 100);
  EXPECT_EQ(s.selectionEnd, 200);
  // Beyond the selection end: the old end becomes the new start.
  EXPECT_TRUE(view->SetCursorPosition(300, true, false));
  EXPECT_EQ(s.cursor, 200);
  EXPECT_EQ(s.selectionEnd, 300);
  // The cursor already stands on 200, so the call is refused. With true as the last argument the
  // same position is accepted and the selection collapses onto the cursor.
  EXPECT_FALSE(view->SetCursorPosition(200, false, false));
  EXPECT_TRUE(view->SetCursorPosition(200, false, true));
  EXPECT_EQ(s.selectionEnd, 200);
  // An end before the cursor swaps the two: 50 becomes the start and the old cursor 200 the end.
  EXPECT_TRUE(view->SetSelectionEnd(50, false));
  EXPECT_EQ(s.cursor, 50);
  EXPECT_EQ(s.selectionEnd, 200);
  EXPECT_TRUE(view->SetCursorPosition(5000, false, true));
  EXPECT_EQ(s.cursor, 999) << "limited to the total length";
  // The cursor is drawn at its column, the blit shows it on the screen.
  ASSERT_TRUE(view->SetCursorPosition(500, true, true));
  // Frame 500 of 0 .. 999 lies 274 pixels into the plot, at column 309. Rows 2 and 197 are outside
  // the plot's rows 11 .. 158, so the triangles can't be confused with the curve or the grid.
  const int x = 35 + static_cast<int>(500 * (549.0 / 999.0));
  const Image work = ReadBitmap(view->WorkingImageBitmap());
  EXPECT_EQ(work.At(x, 2), RGB(250, 250, 0)) << "top triangle, got " << Hex(work.At(x, 2));
  EXPECT_EQ(work.At(x, 197), RGB(250, 250, 0)) << "bottom triangle";
  EXPECT_EQ(wine_test::ReadClientArea(view->hwnd()).At(x, 2), RGB(250, 250, 0));
}

TEST_F(WaveNavTest, PlayPositionUpdates) {
  auto view = LoadedView(10000);
  ASSERT_TRUE(view->SetViewRange(0, 1098, false));  // half a pixel per frame
  // A quiet cursor move reports a cursor beyond the view end only while playing.
  EXPECT_FALSE(view->MoveCursorQuietly(2000, true));
  EXPECT_EQ(view->Record().cursor, 2000);
  view->StartStreaming();
  // The same kind of move that returned false before streaming now returns true, as 2001 lies
  // beyond the view end 1098; frame 10 is inside the view and is not reported.
  EXPECT_TRUE(view->MoveCursorQuietly(2001, true));
  EXPECT_FALSE(view->MoveCursorQuietly(10, true));

  // The drawn play cursor moves once it is a pixel away.
  EXPECT_FALSE(view->ShowPlayPosition(100, false));
  EXPECT_EQ(view->GetLastDrawnPlayPosition(), 100);
  // Frame 101 is half a pixel from the one drawn last and is skipped without updating the stored
  // position. The distance is thus measured from the last drawing, and frame 102, a full pixel
  // away, is drawn.
  view->ShowPlayPosition(101, false);
  EXPECT_EQ(view->GetLastDrawnPlayPosition(), 100) << "half a pixel is not enough";
  view->ShowPlayPosition(102, false);
  EXPECT_EQ(view->GetLastDrawnPlayPosition(), 102);
  // Without real-time scroll the view stays; with it the view pages forward.
  EXPECT_FALSE(view->ShowPlayPosition(1500, false));
  EXPECT_EQ(view->Record().viewStart, 0);
  view->SetRealTimeScroll(true);
  // Paging puts the play position at the left edge and keeps the length: 1600 + 1098 = 2698.
  EXPECT_TRUE(view->ShowPlayPosition(1600, false));
  EXPECT_EQ(view->Record().viewStart, 1600);
  EXPECT_EQ(view->Record().viewEnd, 2698);
  // Stopping sets the last drawn position back to -1, so the next run starts with no old play
  // cursor to measure from.
  view->StopStreaming();
  EXPECT_EQ(view->GetLastDrawnPlayPosition(), -1);
}

// ---- Play position ----------------------------------------------------------------

TEST_F(WaveNavTest, StreamingStartsOnlyWithASourceAndStopsInAnyCase) {
  auto empty = MakeView(parent.hwnd);
  empty->StartStreaming();
  EXPECT_FALSE(empty->IsPlaying());

  auto view = LoadedView(1000);
  view->StartStreaming();
  EXPECT_TRUE(view->IsPlaying());
  EXPECT_EQ(view->GetLastDrawnPlayPosition(), -1);
  EXPECT_NE(view->PlaybackRecord(), nullptr);
  // The files were closed while the host still streamed.
  view->DetachSource();
  view->StopStreaming();
  EXPECT_FALSE(view->IsPlaying()) << "no view stays playing after the host stopped";
  EXPECT_EQ(view->PlaybackRecord(), nullptr) << "a detached view gives nothing to play";
}

TEST_F(WaveNavTest, RefreshCopiesTheImageUnlessLivePaintIsOff) {
  auto view = LoadedView(1000);
  view->Refresh(true);
  const Image shown = wine_test::ReadClientArea(view->hwnd());
  const Image work = ReadBitmap(view->WorkingImageBitmap());
  // Checked first and fatally, so that a window of another size is reported as such and not as a
  // long list of differing pixels.
  ASSERT_EQ(shown.width, work.width);
  EXPECT_EQ(shown.pixels, work.pixels) << "the screen shows the working image";

  // While playing with live paint off the screen keeps the old picture.
  view->StartStreaming();
  view->SetRefreshWhilePlaying(false);
  ASSERT_TRUE(view->SetCursorPosition(500, false, true));  // drawn, not shown
  const int x = 35 + static_cast<int>(500 * (549.0 / 999.0));
  // Makes sure the cursor is in the working image. Without this the check on the screen would also
  // pass if nothing had been drawn at all.
  ASSERT_EQ(ReadBitmap(view->WorkingImageBitmap()).At(x, 2), RGB(250, 250, 0));
  view->Refresh(false);
  EXPECT_NE(wine_test::ReadClientArea(view->hwnd()).At(x, 2), RGB(250, 250, 0));
  view->SetRefreshWhilePlaying(true);
  // The same call as before now copies the image, although the view is still playing, so the flag
  // alone held the picture back.
  view->Refresh(false);
  EXPECT_EQ(wine_test::ReadClientArea(view->hwnd()).At(x, 2), RGB(250, 250, 0));
}

}  // namespace
