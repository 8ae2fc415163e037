// The overview bar as a real child window: creation where the NavManager
// puts it, raising above its siblings, thumbnails installed by SetData and
// Build, the stored cursor, selection and view with their refusals, bounds
// and folding.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "resources/messages.h"
#include "source/byte_stream.h"
#include "source/source_file.h"
#include "spectrum/fft_nav.h"
#include "toolkit/handles.h"
#include "toolkit/trace.h"
#include "tracker/tracker_layout.h"
#include "tracker/tracker_nav.h"
#include "wine/image_readback.h"
#include "wine/wine_support.h"

namespace {

// All rectangles here are in the parent's client coordinates. The waveform area is used only to
// place a sibling window in the raising test.
constexpr RECT kWaveArea = {10, 215, 800, 600};
constexpr RECT kSpectrumArea = {10, 10, 800, 210};
// The right edge 800 and bottom edge 600 are the limits that the moving, folding and dragging
// tests below compute their expected positions from.
constexpr RECT kBounds = {10, 10, 800, 600};  // the union of both areas

// Where the NavManager creates the bar: near the spectrum's top right.
RECT BarRectFor(const RECT& spectrum) {
  // For kSpectrumArea this gives {580, 15, 750, 155}, a bar of 170 x 140 pixels. Those numbers
  // recur as literals in the tests, so changing the offsets means reworking them.
  return RECT{spectrum.right - 220, spectrum.top + 5, spectrum.right - 50, spectrum.top + 145};
}

using wine_test::ParentWindow;

// The totalLength of 1000 is not backed by the 64 bytes of audio, so this record suits tests that
// check stored state. Tests that look at waveform pixels use FileRecords instead.
vek::SourceFile MakeRecord(int channels) {
  vek::SourceFile r;
  r.type = vek::kTypeI16;
  r.audioStream = vek::MakeMemoryStream(std::vector<uint8_t>(64, 0));
  // Both streams are set so that a test can tell that the bar's own copy has dropped them.
  r.peakStream = r.audioStream;
  r.channelCount = channels;
  r.sampleRate = 44100;
  r.totalLength = 1000;
  // The view, cursor and selection values all differ from one another and from zero, so a field
  // that was mixed up or left at its default shows in the checks.
  r.viewStart = 100;
  r.viewEnd = 900;
  r.cursor = 50;
  r.selectionEnd = 200;
  r.amplitudeTop = 1000.0;
  r.amplitudeBottom = -1000.0;
  return r;
}

// Thumbnails as the waveform views hand them over after opening: their
// working images with the plot rectangle as the source.
struct Thumbnails {
  std::vector<tk::MemoryImage> images;
  std::vector<HDC> dcs;
  std::vector<RECT> rects;
  std::vector<COLORREF> colours;
  explicit Thumbnails(int count) : images(count) {
    HDC screen = GetDC(nullptr);
    for (int i = 0; i < count; ++i) {
      images[i].Create(screen, 300, 100);
      dcs.push_back(images[i].dc());
      rects.push_back(RECT{35, 11, 284, 97});
      // The colours differ in green by 40 per channel, which stays within a byte up to index 6 and
      // wraps for the eighth channel; no test compares these colours.
      colours.push_back(RGB(200, 40 * i, 0));
    }
    ReleaseDC(nullptr, screen);
  }
};

// GetWindowRect reports screen coordinates, while the bar's bounds and the expected values are
// relative to the parent. Passing 2 points maps both corners of the RECT in one call.
RECT RectInParent(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The label is repeated on each of the four checks, so a failure names the rectangle as well as
// the edge that is off.
void ExpectRect(const RECT& got, int left, int top, int right, int bottom, const char* what) {
  EXPECT_EQ(got.left, left) << what;
  EXPECT_EQ(got.top, top) << what;
  EXPECT_EQ(got.right, right) << what;
  EXPECT_EQ(got.bottom, bottom) << what;
}

// Colours the bar is expected to paint with. The first two are what lies beneath the blended
// thumbnails, and the third is the unblended curve as found in the envelope image.
constexpr COLORREF kBackground = RGB(50, 50, 50);
constexpr COLORREF kBand = RGB(20, 80, 100);
constexpr COLORREF kThumbnailCurve = RGB(80, 120, 250);

// AlphaBlend of src over dst by the constant alpha 180 alone, as the
// platform documents it for a source without per-pixel alpha: each channel
// src x 180/255 + dst x (1 - 180/255), rounded to the nearest.
COLORREF ConstantAlphaBlend(COLORREF src, COLORREF dst) {
  const auto channel = [](int s, int d) {
    return static_cast<int>(std::lround(s * (180 / 255.0) + d * (1.0 - 180 / 255.0)));
  };
  return RGB(channel(GetRValue(src), GetRValue(dst)), channel(GetGValue(src), GetGValue(dst)),
             channel(GetBValue(src), GetBValue(dst)));
}

// Equal but for a rounding step in each channel.
bool WithinOne(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 1 && std::abs(GetGValue(a) - GetGValue(b)) <= 1 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 1;
}

std::string ColourText(COLORREF c) {
  return "(" + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " +
         std::to_string(GetBValue(c)) + ")";
}

// Members are built in the order declared and destroyed in reverse, so the parent window exists
// before both children and outlives them. Keep the spectrum view before the bar: the creation test
// relies on the bar having an older sibling to rise above.
class TrackerNavTest : public ::testing::Test {
 protected:
  ParentWindow parent;
  // The spectrum view exists before the bar, as in the NavManager.
  FFTNav spectrum{FFTNavPlacement{parent.hwnd, kSpectrumArea}};
  TrackerNav bar{parent.hwnd, BarRectFor(kSpectrumArea), kBounds};

  // The thumbnails and the record are destroyed when this returns, yet tests go on to read the
  // composite and fold the bar. SetData must therefore take over all it needs during the call.
  // Equal amplitudes of 0.0 and 0.0 select the record's own range of -1000 to 1000.
  void InstallOneChannel() {
    Thumbnails thumbs(1);
    const vek::SourceFile record = MakeRecord(1);
    // A failed ASSERT leaves only this helper and not the test that called it, so the test's later
    // checks still run.
    ASSERT_EQ(bar.SetData(thumbs.dcs.data(), thumbs.rects.data(), thumbs.colours.data(), 1,
                          &record, 0.0, 0.0),
              1);
  }
};

TEST_F(TrackerNavTest, CreatedAtTheSpectrumsTopRightAboveItsSiblings) {
  ASSERT_NE(bar.hwnd(), nullptr);
  EXPECT_EQ(GetDlgCtrlID(bar.hwnd()), 12356);
  EXPECT_EQ(GetParent(bar.hwnd()), parent.hwnd);
  // The caption is part of the client area and painted by the bar itself, so the window must have
  // the child and clipping styles but no system caption.
  const LONG style = GetWindowLongA(bar.hwnd(), GWL_STYLE);
  const LONG wanted = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // Comparing the masked value with the whole mask requires every one of the bits; a plain
  // non-zero test would pass with just one of them.
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_EQ(style & WS_CAPTION, 0);
  EXPECT_NE(GetClassLongA(bar.hwnd(), GCL_STYLE) & CS_DBLCLKS, 0u) << "double clicks delivered";
  ExpectRect(RectInParent(bar.hwnd()), 580, 15, 750, 155, "window");
  // GW_CHILD returns the child at the top of the z-order, and the spectrum view is the other child
  // here.
  EXPECT_EQ(GetWindow(parent.hwnd, GW_CHILD), bar.hwnd()) << "on top of its siblings";

  // These are in the bar's own client coordinates. Before data arrives the height is that of the
  // creation rectangle, 155 - 15 = 140, and it becomes 144 once one channel is installed.
  ExpectRect(bar.GetFullRect(), 0, 0, 170, 140, "full rectangle at creation");
  ExpectRect(bar.GetCaptionRect(), 2, 2, 168, 22, "caption");
  ExpectRect(bar.GetButtonRect(), 148, 4, 165, 20, "button");
  ExpectRect(bar.GetCollapsedRect(), 0, 0, 170, 24, "folded size");
  ExpectRect(bar.GetBounds(), 10, 10, 800, 600, "bounds");
  EXPECT_FALSE(bar.HasData());
  EXPECT_FALSE(bar.IsCollapsed());
}

// Each of the three parts first puts the other view on top, then moves or resizes the bar and
// expects it back in front.
TEST_F(TrackerNavTest, RaisedWheneverItMovesOrResizes) {
  // A waveform view placed by the layout comes to the top.
  tk::Window view;
  ASSERT_TRUE(view.CreateChild(parent.hwnd, vek::CHILD_ID_WAVE_BASE,
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, kWaveArea));
  SetWindowPos(view.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Confirms that the bar really is covered; without this, the check after the move could pass
  // with no raising at all.
  ASSERT_EQ(GetWindow(parent.hwnd, GW_CHILD), view.hwnd());
  // Moved by someone else, without a z-order of its own.
  SetWindowPos(bar.hwnd(), nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(parent.hwnd, GW_CHILD), bar.hwnd()) << "raised after a move";

  SetWindowPos(view.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_EQ(GetWindow(parent.hwnd, GW_CHILD), view.hwnd());
  SetWindowPos(bar.hwnd(), nullptr, 0, 0, 100, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(parent.hwnd, GW_CHILD), bar.hwnd()) << "raised after a resize";

  SetWindowPos(view.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  InstallOneChannel();  // resizes the bar to its strips
  EXPECT_EQ(GetWindow(parent.hwnd, GW_CHILD), bar.hwnd()) << "raised after SetData";
}

// Every setter returns 0 until data is installed, even for values that would be valid later, and
// the stored record keeps its defaults.
TEST_F(TrackerNavTest, SettersRefuseWithoutData) {
  EXPECT_EQ(bar.SetCursorPosition(10, 1), 0);
  EXPECT_EQ(bar.SetSelectionEnd(10, true), 0);
  EXPECT_EQ(bar.SetViewStart(0, true), 0);
  EXPECT_EQ(bar.SetViewEnd(10, true), 0);
  EXPECT_EQ(bar.SetView(0, 10, -1.0, 1.0, true), 0);
  EXPECT_EQ(bar.GetSource().cursor, 0);
}

// The same bar takes 1, 3, 5 and 8 channels in turn, so each SetData also replaces the layout left
// by the previous one.
TEST_F(TrackerNavTest, SetDataSizesTheStripsAndKeepsTheViewState) {
  struct Row {
    int channels;
    float stripHeight;
    int stripTotal;
    int barHeight;
  };
  // channels -> strip height, strip total, bar height
  const Row rows[] = {{1, 120.0f, 140, 144}, {3, 40.0f, 140, 144}, {5, 30.0f, 170, 174},
                      {8, 30.0f, 260, 264}};
  for (const Row& row : rows) {
    Thumbnails thumbs(row.channels);
    const vek::SourceFile record = MakeRecord(row.channels);
    ASSERT_EQ(bar.SetData(thumbs.dcs.data(), thumbs.rects.data(), thumbs.colours.data(),
                          row.channels, &record, -500.0, 500.0),
              1)
        << row.channels;
    EXPECT_TRUE(bar.HasData());
    EXPECT_FLOAT_EQ(bar.GetStripHeight(), row.stripHeight) << row.channels;
    EXPECT_EQ(bar.GetStripTotal(), row.stripTotal) << row.channels;
    ExpectRect(bar.GetFullRect(), 0, 0, 170, row.barHeight, "full rectangle");
    const RECT r = RectInParent(bar.hwnd());
    EXPECT_EQ(r.right - r.left, 170) << row.channels;
    EXPECT_EQ(r.bottom - r.top, row.barHeight) << row.channels;
    // Even the tallest bar ends at 15 + 264 = 279, well above the bounds' bottom of 600, so its
    // top has no reason to change.
    EXPECT_EQ(r.top, 15) << "room below: not moved";
  }
  // The state checked from here on is that of the last row, with eight channels.
  const vek::SourceFile& kept = bar.GetSource();
  EXPECT_EQ(kept.cursor, 50);
  EXPECT_EQ(kept.viewEnd, 900);
  EXPECT_EQ(kept.totalLength, 1000);
  EXPECT_EQ(kept.audioStream, nullptr) << "the bar keeps no file open";
  EXPECT_EQ(kept.peakStream, nullptr);
  // The explicit band of -500 to 500 takes precedence over the record's -1000 to 1000.
  EXPECT_DOUBLE_EQ(bar.GetOverviewTop(), 500.0);
  EXPECT_DOUBLE_EQ(bar.GetOverviewBottom(), -500.0);
}

// When the bottom and top passed to SetData are equal there is no usable band, and the overview
// takes the amplitudes stored in the record.
TEST_F(TrackerNavTest, OverviewRangeFromTheRecordWithoutABand) {
  InstallOneChannel();  // bottom = top = 0
  EXPECT_DOUBLE_EQ(bar.GetOverviewTop(), 1000.0);
  EXPECT_DOUBLE_EQ(bar.GetOverviewBottom(), -1000.0);
}

// SetData discards the installed data even when it refuses its arguments. Build behaves
// differently: a later test shows it keeping the old data after a null record pointer or a zero
// count.
TEST_F(TrackerNavTest, SetDataRefusals) {
  InstallOneChannel();
  Thumbnails thumbs(2);
  vek::SourceFile record = MakeRecord(2);
  struct Row {
    const char* what;
    bool noThumbs, noRects, noColours, noRecord;
    int count;
    int channelCount;
  };
  const Row rows[] = {
      {"no thumbnails", true, false, false, false, 2, 2},
      {"no rectangles", false, true, false, false, 2, 2},
      {"no colours", false, false, true, false, 2, 2},
      {"no record", false, false, false, true, 2, 2},
      {"no thumbnail count", false, false, false, false, 0, 2},
      {"record without channels", false, false, false, false, 2, 0},
  };
  for (const Row& row : rows) {
    // The record is shared by all rows, so its channel count is set again on each pass; only the
    // last row makes it zero.
    record.channelCount = row.channelCount;
    EXPECT_EQ(bar.SetData(row.noThumbs ? nullptr : thumbs.dcs.data(),
                          row.noRects ? nullptr : thumbs.rects.data(),
                          row.noColours ? nullptr : thumbs.colours.data(), row.count,
                          row.noRecord ? nullptr : &record, 0.0, 0.0),
              0)
        << row.what;
    EXPECT_FALSE(bar.HasData()) << row.what << ": the old data is gone too";
  }
}

TEST_F(TrackerNavTest, OneStripPerThumbnail) {
  // After adding a stereo file to a mono one the first record still says
  // one channel, but three thumbnails are given.
  Thumbnails thumbs(3);
  const vek::SourceFile record = MakeRecord(1);
  ASSERT_EQ(bar.SetData(thumbs.dcs.data(), thumbs.rects.data(), thumbs.colours.data(), 3, &record,
                        0.0, 0.0),
            1);
  EXPECT_FLOAT_EQ(bar.GetStripHeight(), 40.0f);
  // The thumbnail count overwrites the record's channel count in the bar's copy, so strips and
  // count agree: 120 / 3 = 40 pixels each.
  EXPECT_EQ(bar.GetSource().channelCount, 3);
}

// The setters return 1 when they store something and 0 when the value is unchanged or refused. A
// view must satisfy 0 <= start < end <= total length, and a refused call leaves all fields as they
// were.
TEST_F(TrackerNavTest, StoredCursorSelectionAndView) {
  InstallOneChannel();  // total 1000, view 100..900, cursor 50, selection end 200
  struct Row {
    const char* what;
    int op;  // 0 cursor, 1 selection end, 2 view start, 3 view end, 4 view
    // The meaning depends on op: for the cursor, b is the collapse flag; for the whole view, a and
    // b are start and end; the other setters ignore b. The amplitudes are used only by op 4.
    int a, b;
    double bottom, top;
    int result;
    int cursor, selectionEnd, viewStart, viewEnd;
  };
  // The rows run in order on one bar, and each expected state builds on the row before, so
  // inserting or moving a row changes what follows. Only the low byte of the collapse flag counts:
  // 0x101 pulls the selection end to the cursor at 80, while 0x100 leaves it at 80 as the cursor
  // goes on to 90.
  const Row rows[] = {
      {"cursor unchanged", 0, 50, 0, 0, 0, 0, 50, 200, 100, 900},
      {"cursor, no collapse", 0, 60, 0, 0, 0, 1, 60, 200, 100, 900},
      {"cursor collapsing", 0, 70, 1, 0, 0, 1, 70, 70, 100, 900},
      {"low byte set", 0, 80, 0x101, 0, 0, 1, 80, 80, 100, 900},
      {"low byte clear", 0, 90, 0x100, 0, 0, 1, 90, 80, 100, 900},
      {"selection end", 1, 300, 0, 0, 0, 1, 90, 300, 100, 900},
      {"selection end unchanged", 1, 300, 0, 0, 0, 0, 90, 300, 100, 900},
      {"view start negative", 2, -1, 0, 0, 0, 0, 90, 300, 100, 900},
      {"view start at the end", 2, 900, 0, 0, 0, 0, 90, 300, 100, 900},
      {"view start unchanged", 2, 100, 0, 0, 0, 0, 90, 300, 100, 900},
      {"view start", 2, 150, 0, 0, 0, 1, 90, 300, 150, 900},
      {"view end beyond the length", 3, 1001, 0, 0, 0, 0, 90, 300, 150, 900},
      {"view end at the start", 3, 150, 0, 0, 0, 0, 90, 300, 150, 900},
      {"view end at the length", 3, 1000, 0, 0, 0, 1, 90, 300, 150, 1000},
      {"view unchanged", 4, 150, 1000, -1000.0, 1000.0, 0, 90, 300, 150, 1000},
      {"view empty", 4, 400, 400, -1.0, 1.0, 0, 90, 300, 150, 1000},
      {"view reversed", 4, 500, 400, -1.0, 1.0, 0, 90, 300, 150, 1000},
      {"view beyond the length", 4, 0, 1001, -1.0, 1.0, 0, 90, 300, 150, 1000},
      {"view before 0", 4, -5, 500, -1.0, 1.0, 0, 90, 300, 150, 1000},
      {"view", 4, 0, 500, -1.0, 1.0, 1, 90, 300, 0, 500},
      {"view amplitudes only", 4, 0, 500, -2.0, 3.0, 1, 90, 300, 0, 500},
  };
  for (const Row& row : rows) {
    // No setter is expected to return -1, so a row with an op that the switch does not handle
    // fails its result check.
    int got = -1;
    switch (row.op) {
      case 0: got = bar.SetCursorPosition(row.a, row.b); break;
      case 1: got = bar.SetSelectionEnd(row.a, true); break;
      case 2: got = bar.SetViewStart(row.a, false); break;
      case 3: got = bar.SetViewEnd(row.a, true); break;
      case 4: got = bar.SetView(row.a, row.b, row.bottom, row.top, true); break;
    }
    const vek::SourceFile& s = bar.GetSource();
    EXPECT_EQ(got, row.result) << row.what;
    EXPECT_EQ(s.cursor, row.cursor) << row.what;
    EXPECT_EQ(s.selectionEnd, row.selectionEnd) << row.what;
    EXPECT_EQ(s.viewStart, row.viewStart) << row.what;
    EXPECT_EQ(s.viewEnd, row.viewEnd) << row.what;
  }
  // The loop does not compare amplitudes. These values come from the last row, where only the
  // amplitudes changed and the call still had to count as a change.
  EXPECT_DOUBLE_EQ(bar.GetSource().amplitudeBottom, -2.0);
  EXPECT_DOUBLE_EQ(bar.GetSource().amplitudeTop, 3.0);
}

// After Reset the bar is back in its state without data: the stored record is cleared and the
// setters refuse again.
TEST_F(TrackerNavTest, ResetDropsTheData) {
  InstallOneChannel();
  bar.Reset();
  EXPECT_FALSE(bar.HasData());
  EXPECT_EQ(bar.GetSource().totalLength, 0);
  EXPECT_EQ(bar.GetSource().channelCount, 0);
  EXPECT_EQ(bar.SetCursorPosition(10, 0), 0);
}

// Build makes the thumbnails itself from the records, in contrast to SetData, which is handed
// finished images. The band passed in sets the overview range, while the view state comes from the
// first record.
TEST_F(TrackerNavTest, BuildInstallsOneThumbnailPerRecord) {
  std::vector<vek::SourceFile> records = {MakeRecord(2), MakeRecord(2)};
  records[1].channelIndex = 1;
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0)};
  EXPECT_EQ(bar.Build(colours, records.data(), 2, -300.0, 300.0, 128), 1);
  EXPECT_TRUE(bar.HasData());
  // Two records share the 120 pixels, so each strip gets 60.
  EXPECT_FLOAT_EQ(bar.GetStripHeight(), 60.0f);
  EXPECT_DOUBLE_EQ(bar.GetOverviewTop(), 300.0);
  EXPECT_DOUBLE_EQ(bar.GetOverviewBottom(), -300.0);
  // The bar keeps the first record's view state, not the thumbnails' whole range.
  EXPECT_EQ(bar.GetSource().viewStart, 100);
  EXPECT_EQ(bar.GetSource().viewEnd, 900);
  EXPECT_DOUBLE_EQ(bar.GetSource().amplitudeTop, 1000.0);
  EXPECT_EQ(records[0].viewStart, 100) << "the caller's records are not changed";

  // A null record pointer and a count of zero are both turned down before the installed data is
  // touched.
  EXPECT_EQ(bar.Build(colours, nullptr, 2, -1.0, 1.0, 128), 0);
  EXPECT_EQ(bar.Build(colours, records.data(), 0, -1.0, 1.0, 128), 0);
  EXPECT_TRUE(bar.HasData()) << "refused before anything changed";
}

// At its old top of 400 the 174-pixel bar would reach 574, which is 14 past the bounds' bottom of
// 560. The top therefore moves to 386, and the left and right edges stay.
TEST_F(TrackerNavTest, SetDataNearTheBottomMovesUp) {
  const RECT low = {300, 400, 470, 540};
  TrackerNav lowBar(parent.hwnd, low, RECT{10, 10, 800, 560});
  Thumbnails thumbs(5);
  const vek::SourceFile record = MakeRecord(5);
  ASSERT_EQ(lowBar.SetData(thumbs.dcs.data(), thumbs.rects.data(), thumbs.colours.data(), 5,
                           &record, 0.0, 0.0),
            1);
  // bottom 540 - 24 + 174 lies beyond 560: the bar ends at the bounds' bottom.
  ExpectRect(RectInParent(lowBar.hwnd()), 300, 560 - 174, 470, 560, "moved up");
}

// SetBounds returns whether the rectangle changed, and it moves the bar without resizing it. The
// steps build on one another: a right edge of 700 shifts the bar left by 50, then a bottom of 100
// shifts it up by 55, from 15 to -40.
TEST_F(TrackerNavTest, SetBoundsPullsTheBarInside) {
  EXPECT_FALSE(bar.SetBounds(kBounds)) << "unchanged";
  EXPECT_TRUE(bar.SetBounds(RECT{10, 10, 700, 600}));
  ExpectRect(RectInParent(bar.hwnd()), 530, 15, 700, 155, "beyond the right edge");
  EXPECT_TRUE(bar.SetBounds(RECT{10, 10, 700, 100}));
  ExpectRect(RectInParent(bar.hwnd()), 530, -40, 700, 100, "beyond the bottom");
  // The bar now lies left of and above the new bounds and stays there, since only the right and
  // bottom edges pull it. The bounds are still stored as given.
  EXPECT_TRUE(bar.SetBounds(RECT{600, 50, 900, 700}));
  ExpectRect(RectInParent(bar.hwnd()), 530, -40, 700, 100, "left and top are not enforced");
  ExpectRect(bar.GetBounds(), 600, 50, 900, 700, "stored");
}

// Folding shrinks the window to the 24-pixel caption, so the bottom goes from 159 to 15 + 24 = 39.
// New data arriving meanwhile must neither unfold the bar nor lose the full height it will unfold
// to.
TEST_F(TrackerNavTest, FoldingKeepsItsStateAcrossData) {
  InstallOneChannel();
  bar.ToggleFold();
  EXPECT_TRUE(bar.IsCollapsed());
  ExpectRect(RectInParent(bar.hwnd()), 580, 15, 750, 39, "folded in place");
  InstallOneChannel();
  EXPECT_TRUE(bar.IsCollapsed());
  ExpectRect(RectInParent(bar.hwnd()), 580, 15, 750, 39, "new data keeps the folded size");
  bar.ToggleFold();
  EXPECT_FALSE(bar.IsCollapsed());
  ExpectRect(RectInParent(bar.hwnd()), 580, 15, 750, 159, "unfolded in place");

  // Unfolding near the bottom of the bounds moves the bar up to end there.
  bar.ToggleFold();
  // Folded, the bar ends at 570 + 24 = 594 and still fits. Unfolded at that top it would end at
  // 714, so it has to move up to 600 - 144 = 456.
  SetWindowPos(bar.hwnd(), nullptr, 580, 570, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  bar.ToggleFold();
  ExpectRect(RectInParent(bar.hwnd()), 580, 600 - 144, 750, 600, "moved up");
}

// The composite is read directly from the bar's memory DC, so the result does not depend on the
// window being painted on screen.
TEST_F(TrackerNavTest, CompositeHoldsBackgroundAndCaption) {
  InstallOneChannel();
  HDC dc = bar.GetCompositeDC();
  // The envelope layer is blended over the whole bar, its background too:
  // by constant alpha, the background over itself stays as it was.
  EXPECT_EQ(GetPixel(dc, 100, 142), kBackground) << "background below the strips";
  EXPECT_EQ(GetPixel(dc, 120, 12), RGB(160, 220, 180)) << "caption strip";
  EXPECT_EQ(GetPixel(dc, 1, 1), kBackground) << "outside the caption";
  EXPECT_TRUE(WithinOne(GetPixel(dc, 100, 80), ConstantAlphaBlend(RGB(0, 0, 0), kBackground)))
      << "a black thumbnail over the background: " << ColourText(GetPixel(dc, 100, 80));
  // The title is drawn in its own colour (smoothed edges may blend it).
  bool text = false;
  for (int x = 4; x < 80 && !text; ++x)
    for (int y = 3; y < 21 && !text; ++y) text = GetPixel(dc, x, y) == RGB(30, 100, 200);
  // Counts pixels that differ from the caption colour. It guards against a stray match in the
  // search above by requiring that a fair amount was drawn.
  int touched = 0;
  for (int x = 4; x < 80; ++x)
    for (int y = 3; y < 21; ++y) touched += GetPixel(dc, x, y) != RGB(160, 220, 180);
  EXPECT_GT(touched, 20) << "title pixels in the caption";
  EXPECT_TRUE(text) << "\"Navigator\" in the caption";
}

// ---- Images ---------------------------------------------------------------------

wine_test::Image Composite(const TrackerNav& bar) {
  return wine_test::ReadBitmap(
      static_cast<HBITMAP>(GetCurrentObject(bar.GetCompositeDC(), OBJ_BITMAP)));
}
// The thumbnails before blending, in the same pixel coordinates as the composite, so a position
// can be compared directly between the two images.
wine_test::Image Envelopes(const TrackerNav& bar) {
  return wine_test::ReadBitmap(
      static_cast<HBITMAP>(GetCurrentObject(bar.GetEnvelopeDC(), OBJ_BITMAP)));
}

// A thumbnail curve pixel: the curve colour, or it blended over the bar.
bool IsCurve(COLORREF c) { return GetBValue(c) > GetRValue(c) + 60; }

using SampleOf = std::function<int16_t(int channel, int frame)>;

// A raw 16-bit file in memory, with a cache whose entry e spans
// -peak(e) .. peak(e) in every channel. Its thumbnails cover -1000 .. 1000.
std::vector<vek::SourceFile> FileRecords(int channels, int frames, const SampleOf& sample,
                                         const std::function<int16_t(int entry)>& peak) {
  // Samples are interleaved, two bytes each, so channel c of frame f starts at byte (f x channels
  // + c) x 2.
  std::vector<uint8_t> audio(static_cast<size_t>(frames) * channels * 2);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      const int16_t v = sample(c, f);
      std::memcpy(&audio[(static_cast<size_t>(f) * channels + c) * 2], &v, 2);
    }
  // Rounded up so that a partial last block gets an entry too: 1000 frames need 8 entries and a
  // single frame needs 1. Each entry holds four bytes per channel.
  const int entries = (frames + 127) / 128;
  std::vector<uint8_t> cache(static_cast<size_t>(entries) * channels * 4);
  for (int e = 0; e < entries; ++e)
    for (int c = 0; c < channels; ++c) {
      const int16_t values[2] = {peak(e), static_cast<int16_t>(-peak(e))};  // raw: maximum first
      std::memcpy(&cache[(static_cast<size_t>(e) * channels + c) * 4], values, 4);
    }
  vek::SourceFile r;
  r.type = vek::kTypeI16;
  r.audioStream = vek::MakeMemoryStream(std::move(audio));
  r.peakStream = vek::MakeMemoryStream(std::move(cache));
  r.channelCount = channels;
  r.sampleRate = 44100;
  // The position of the last data byte, not one past it: 1000 mono frames take 2000 bytes and give
  // 1999.
  r.dataEnd = static_cast<int64_t>(frames) * channels * 2 - 1;
  // The length is one less than the number of frames, which is why tests wanting a round length of
  // 1000 ask for 1001 frames, and why a single frame gives a length of zero.
  r.totalLength = frames - 1;
  r.viewStart = 0;
  r.viewEnd = r.totalLength;
  r.cursor = -1;  // no marks unless a test sets them
  r.selectionEnd = -1;
  r.amplitudeTop = 1000.0;
  r.amplitudeBottom = -1000.0;
  std::vector<vek::SourceFile> records(channels, r);
  for (int c = 0; c < channels; ++c) records[c].channelIndex = c;
  return records;
}

// Neighbouring frames lie at opposite extremes, so a thumbnail column that covers several frames
// shows a line over the full range.
int16_t FullSwing(int, int f) { return static_cast<int16_t>(f % 2 ? 1000 : -1000); }
int16_t Silence(int, int) { return 0; }
int16_t NoPeak(int) { return 0; }

// Callers pass data() of the temporary, which lives only until the end of the Build call's full
// expression. The bar needs its own copy of the colours to redraw later.
std::vector<COLORREF> RedPens(int n) { return std::vector<COLORREF>(n, RGB(255, 0, 0)); }

// Checks the strip layout by its pixels. Strip i starts at row 22 + i x height, so with five
// channels the strips start at 22, 52, 82, 112 and 142.
TEST_F(TrackerNavTest, StripsOfOneAndFiveChannelsInTheImage) {
  struct Row {
    int channels;
    int stripHeight;
    int barHeight;
  };
  // channels -> strip height, bar height
  const Row rows[] = {{1, 120, 144}, {5, 30, 174}};
  for (const Row& row : rows) {
    auto records = FileRecords(row.channels, 1000, FullSwing, NoPeak);
    for (vek::SourceFile& r : records) {
      // Frame 200 of 999 falls on x = 1 + 168 x 200/999 = 34, well away from the probe at column
      // 150, where the pen would otherwise cover the curve or the separator.
      r.viewStart = 100;  // the rectangle stays left of x 35
      r.viewEnd = 200;
    }
    ASSERT_EQ(bar.Build(RedPens(row.channels).data(), records.data(), row.channels, -1000.0,
                        1000.0, 128),
              1);
    const RECT window = RectInParent(bar.hwnd());
    EXPECT_EQ(window.bottom - window.top, row.barHeight) << row.channels;
    const wine_test::Image image = Composite(bar);
    // The image must have the full height before any row is read from it.
    ASSERT_EQ(image.height, row.barHeight) << row.channels;
    for (int i = 0; i < row.channels; ++i) {
      const int top = 22 + i * row.stripHeight;
      // The full swing fills the strip with the curve, inside its first
      // and last rows.
      for (int y = top + 2; y < top + row.stripHeight - 2; ++y)
        ASSERT_TRUE(IsCurve(image.At(150, y))) << row.channels << " channels, strip " << i
                                               << ", row " << y;
      if (i > 0) {
        EXPECT_EQ(image.At(150, top), RGB(90, 90, 90)) << "separator above strip " << i;
      }
    }
    const int stripsEnd = 22 + row.channels * row.stripHeight;
    EXPECT_FALSE(IsCurve(image.At(150, stripsEnd + 1))) << "below the strips";
    EXPECT_FALSE(IsCurve(image.At(169, 80))) << "right of the strips";
  }
}

// The switch depends on the total length, not the frame count: 64000 frames have a length of 63999
// and are read from the audio, while 64001 frames reach 64000 and use the cache.
TEST_F(TrackerNavTest, ThumbnailsFromTheCacheFrom64000FramesOn) {
  // The audio swings in the first half only, the cache in the second half
  // only: which half shows the curve tells which file was read.
  struct Row {
    int frames;  // the total length is one less
    bool fromCache;
  };
  const Row rows[] = {{64000, false}, {64001, true}, {30000, false}, {100000, true}};
  for (const Row& row : rows) {
    const int half = row.frames / 2;
    const auto records = FileRecords(
        1, row.frames, [half](int c, int f) { return f < half ? FullSwing(c, f) : int16_t{0}; },
        [half](int e) { return static_cast<int16_t>(e * 128 >= half ? 1000 : 0); });
    ASSERT_EQ(bar.Build(RedPens(1).data(), records.data(), 1, -1000.0, 1000.0, 128), 1);
    const wine_test::Image thumbs = Envelopes(bar);
    // The plot's middle is near column 85, so 40 and 130 each lie clearly within one half. Row 40
    // is far from the middle of the strip, where silence draws its line.
    const bool left = IsCurve(thumbs.At(40, 40)), right = IsCurve(thumbs.At(130, 40));
    EXPECT_EQ(left, !row.fromCache) << row.frames << " frames: first half";
    EXPECT_EQ(right, row.fromCache) << row.frames << " frames: second half";
  }
}

// Frame f lies at x = 1 + 168 x f / 1000, so 100 gives 17; 900 gives 152, and the right side is
// drawn one column before it. Amplitude 500 lies a quarter down the strip, at 22 + 30 = 52, and
// -500 gives 112 with its edge one row before.
TEST_F(TrackerNavTest, ViewRectangleShapes) {
  // One 120-pixel strip, overview -1000 .. 1000, view 100 .. 900 of 1000:
  // sides at x 17 and 151; edges at rows 52 (amplitude 500) and 111 (-500).
  struct Row {
    const char* what;
    double bottom, top;
    int topEdge, bottomEdge;  // -1: not drawn
    int sidesFrom, sidesTo;   // -1: no sides
  };
  // An edge outside the overview is not drawn, and the sides then run to the strip's first row 22
  // or last row 141. A view wholly outside draws nothing. Neighbouring rows must differ in
  // amplitude, since SetView returns 0 for an unchanged view.
  const Row rows[] = {
      {"inside", -500, 500, 52, 111, 52, 111},
      {"below the overview", -2000, 500, 52, -1, 52, 141},
      {"above the overview", -500, 2000, -1, 111, 22, 111},
      {"both sides", -2000, 2000, -1, -1, 22, 141},
      {"all above", 1500, 2000, -1, -1, -1, -1},
  };
  auto records = FileRecords(1, 1001, Silence, NoPeak);
  records[0].viewStart = 100;
  records[0].viewEnd = 900;
  ASSERT_EQ(bar.Build(RedPens(1).data(), records.data(), 1, -1000.0, 1000.0, 128), 1);
  const COLORREF pen = RGB(255, 0, 0);
  for (const Row& row : rows) {
    ASSERT_EQ(bar.SetView(100, 900, row.bottom, row.top, false), 1) << row.what;
    const wine_test::Image image = Composite(bar);
    // These are the two possible edge rows and the strip's first and last rows, so a clipped edge
    // drawn along the strip's border by mistake would be caught. Column 80 lies between the sides.
    for (int y : {22, 52, 111, 141}) {
      const bool edge = y == row.topEdge || y == row.bottomEdge;
      EXPECT_EQ(image.At(80, y) == pen, edge) << row.what << ": row " << y;
    }
    // These rows avoid the edge rows, so only the vertical sides can put the pen colour in columns
    // 17 and 151.
    for (int y : {30, 60, 100, 130}) {
      const bool side = row.sidesFrom >= 0 && y >= row.sidesFrom && y <= row.sidesTo;
      EXPECT_EQ(image.At(17, y) == pen, side) << row.what << ": left side, row " << y;
      EXPECT_EQ(image.At(151, y) == pen, side) << row.what << ": right side, row " << y;
    }
  }
}

// The three pens differ, so a rectangle drawn in the wrong strip's colour fails. The amplitudes
// are scaled to 40 pixels: 500 lies at 22 + 10 = 32 and -500 at 22 + 30 - 1 = 51.
TEST_F(TrackerNavTest, ViewRectangleInEveryStripInItsPen) {
  auto records = FileRecords(3, 1001, Silence, NoPeak);
  const COLORREF pens[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 0, 255)};
  ASSERT_EQ(bar.Build(pens, records.data(), 3, -1000.0, 1000.0, 128), 1);
  ASSERT_EQ(bar.SetView(100, 900, -500, 500, false), 1);
  // 40-pixel strips: the edges at 32 and 51 (+ 40 per strip).
  const wine_test::Image image = Composite(bar);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(image.At(80, 32 + 40 * i), pens[i]) << "upper edge, strip " << i;
    EXPECT_EQ(image.At(80, 51 + 40 * i), pens[i]) << "lower edge, strip " << i;
    EXPECT_EQ(image.At(17, 40 + 40 * i), pens[i]) << "left side, strip " << i;
  }
}

// The band is drawn whenever cursor and selection end differ, in either order, and the dotted line
// marks the cursor in all cases. The last row has the cursor to the right of the selection end, so
// the line must be at 85 and not at the band's left edge.
TEST_F(TrackerNavTest, CursorOnTheSelectionEndDrawsTheLineNotTheBand) {
  // View 700 .. 900 keeps the rectangle right of the marks; the thumbnail
  // is black (silence draws a line at mid-strip only).
  struct Row {
    int cursor, selectionEnd;
    bool band;
    int lineX;  // x(cursor): x(300) = 51, x(500) = 85
  };
  const Row rows[] = {{500, 500, false, 85}, {300, 500, true, 51}, {500, 300, true, 85}};
  for (const Row& row : rows) {
    auto records = FileRecords(1, 1001, Silence, NoPeak);
    records[0].viewStart = 700;
    records[0].viewEnd = 900;
    records[0].cursor = row.cursor;
    records[0].selectionEnd = row.selectionEnd;
    ASSERT_EQ(bar.Build(RedPens(1).data(), records.data(), 1, -1000.0, 1000.0, 128), 1);
    const wine_test::Image image = Composite(bar);
    const COLORREF below = row.band ? kBand : kBackground;
    // Column 60 lies between x(300) = 51 and x(500) = 85, so it is inside the band whenever there
    // is one. Row 40 is away from the silent curve's line at mid-strip.
    EXPECT_TRUE(WithinOne(image.At(60, 40), ConstantAlphaBlend(RGB(0, 0, 0), below)))
        << row.cursor << ".." << row.selectionEnd << ": " << ColourText(image.At(60, 40));
    int dots = 0, gaps = 0;
    // Every one of the strip's 120 rows is counted as one or the other, so a solid line fails on
    // the gaps and a missing one on the dots.
    for (int y = 22; y < 142; ++y) (image.At(row.lineX, y) == RGB(180, 180, 0) ? dots : gaps)++;
    EXPECT_GT(dots, 20) << "cursor line at x " << row.lineX << ", cursor " << row.cursor;
    EXPECT_GT(gaps, 20) << "the line is dotted, cursor " << row.cursor;
    // Column 110 lies right of the band and left of the view rectangle, so it shows what row 142
    // looks like without a cursor line.
    EXPECT_EQ(image.At(row.lineX, 142), image.At(110, 142))
        << "the line ends at strip total + 2, cursor " << row.cursor;
  }
}

// Every pixel in three column ranges is compared with the blend computed from the envelope image,
// which shows that the curve and its black ground are treated alike and that no colour is left out
// as transparent.
TEST_F(TrackerNavTest, TheThumbnailsAreBlendedOverTheBandByConstantAlpha) {
  // A square wave of four periods: its curve and its black ground both lie
  // in the band's columns. The view 900 .. 999 keeps the rectangle right of
  // the band; x(200) = 34 is the cursor line, x(800) = 135 the band's end.
  auto records = FileRecords(
      1, 1000, [](int, int f) { return static_cast<int16_t>((f / 125) % 2 ? -1000 : 1000); },
      NoPeak);
  records[0].viewStart = 900;
  records[0].viewEnd = 999;
  records[0].cursor = 200;
  records[0].selectionEnd = 800;
  ASSERT_EQ(bar.Build(RedPens(1).data(), records.data(), 1, -1000.0, 1000.0, 128), 1);
  const wine_test::Image image = Composite(bar);
  const wine_test::Image thumbs = Envelopes(bar);
  struct Part {
    const char* what;
    int left, right;  // columns
    COLORREF below;   // what the thumbnails are blended over
  };
  // Right columns are exclusive. The gaps between the parts leave out the cursor line at 34, and
  // the last part ends at 150, before the view rectangle that starts at x(900) = 152.
  const Part parts[] = {{"band", 35, 135, kBand}, {"beside the band", 2, 34, kBackground},
                        {"after the band", 135, 150, kBackground}};
  for (const Part& part : parts) {
    int curve = 0, black = 0, wrong = 0;
    // Rows 22 and 141 are skipped, as they are the first and last rows of the strip.
    for (int y = 23; y < 141; ++y)
      for (int x = part.left; x < part.right; ++x) {
        const COLORREF thumb = thumbs.At(x, y), got = image.At(x, y);
        curve += thumb == kThumbnailCurve;
        black += thumb == RGB(0, 0, 0);
        // The counter increases only on a mismatch, and just the first one is printed in detail,
        // so a wrong blend does not produce thousands of messages.
        if (!WithinOne(got, ConstantAlphaBlend(thumb, part.below)) && wrong++ == 0)
          ADD_FAILURE() << part.what << " at " << x << "," << y << ": " << ColourText(got)
                        << " for the thumbnail's " << ColourText(thumb) << ", expected "
                        << ColourText(ConstantAlphaBlend(thumb, part.below));
      }
    EXPECT_EQ(wrong, 0) << part.what << ": pixels off the blend";
    // These minimum counts ensure that each part really contains both curve and ground, so the
    // comparison cannot pass on one colour alone.
    EXPECT_GT(curve, 20) << part.what << ": pixels over the curve";
    EXPECT_GT(black, 1000) << part.what << ": pixels over black";
  }
}

// Channel 0 is silent and channel 1 swings fully, so a curve filling the strip can only come from
// the channel named by the record's index. The number of strips follows the count given to Build,
// so the only one gets all 120 pixels.
TEST_F(TrackerNavTest, BuildDrawsTheChannelsGivenNotTheFilesCount) {
  // A stereo file with its first channel closed: one record, channel 1,
  // whose record still says two channels.
  auto records = FileRecords(
      2, 1000, [](int c, int f) { return c == 1 ? FullSwing(c, f) : int16_t{0}; }, NoPeak);
  records[1].format.channels = 2;  // as a RIFF WAVE record carries it
  ASSERT_EQ(bar.Build(RedPens(1).data(), &records[1], 1, -1000.0, 1000.0, 128), 1);
  EXPECT_EQ(bar.GetSource().channelCount, 1);
  EXPECT_FLOAT_EQ(bar.GetStripHeight(), 120.0f);
  EXPECT_EQ(bar.GetSource().format.channels, 0) << "the copy drops the format block";
  const wine_test::Image image = Composite(bar);
  ASSERT_EQ(image.height, 144);
  for (int y = 30; y < 130; y += 10)
    EXPECT_TRUE(IsCurve(image.At(150, y))) << "channel 1's full swing, row " << y;
}

// Covers the two divisors that can become zero: the amplitude range and the total length. A single
// frame has a length of 0, so the view start and end are both 0 as well.
TEST_F(TrackerNavTest, DegenerateFilesDrawWithoutDividingByZero) {
  struct Row {
    const char* what;
    int frames;
    double bottom, top;  // given to Build
  };
  const Row rows[] = {
      {"silent: bottom = top", 1000, 0.0, 0.0},
      {"one frame: no length", 1, -1000.0, 1000.0},
      {"one frame, silent", 1, 0.0, 0.0},
  };
  for (const Row& row : rows) {
    auto records = FileRecords(1, row.frames, Silence, NoPeak);
    // The record's amplitudes are flattened too; otherwise equal amplitudes given to Build could
    // be replaced by a usable range from the record.
    records[0].amplitudeBottom = 0.0;
    records[0].amplitudeTop = 0.0;
    records[0].cursor = 0;
    records[0].selectionEnd = 0;
    ASSERT_EQ(bar.Build(RedPens(1).data(), records.data(), 1, row.bottom, row.top, 128), 1)
        << row.what;
    EXPECT_TRUE(bar.HasData()) << row.what;
    // Zero would also be returned if the bar had no data, which the check before this one rules
    // out.
    EXPECT_EQ(bar.SetCursorPosition(0, 0), 0) << row.what << ": unchanged";
    const wine_test::Image image = Composite(bar);
    ASSERT_EQ(image.height, 144) << row.what;
    // The cursor on frame 0 sits at column 1, also without a length.
    int dots = 0;
    for (int y = 22; y < 142; ++y) dots += image.At(1, y) == RGB(180, 180, 0);
    EXPECT_GT(dots, 20) << row.what;
    EXPECT_EQ(image.At(120, 12), RGB(160, 220, 180)) << row.what << ": chrome drawn";
  }
}

// The same positions are probed in both states. The composite keeps its full height when folded,
// so row 143 can still be read and then shows plain background.
TEST_F(TrackerNavTest, ChromeExpandedAndFolded) {
  InstallOneChannel();
  struct Probe {
    int x, y;
    COLORREF expanded, folded;
  };
  // Button (148, 4, 165, 20), its triangle around x 156.
  const Probe probes[] = {
      {0, 10, RGB(220, 220, 220), RGB(220, 220, 220)},    // outer frame, left
      {169, 10, RGB(120, 120, 120), RGB(120, 120, 120)},  // outer frame, right
      {80, 143, RGB(120, 120, 120), RGB(50, 50, 50)},     // full bottom / below the fold
      {80, 142, kBackground, kBackground},                // blended background / none
      {80, 23, ConstantAlphaBlend(RGB(0, 0, 0), kBackground),
       RGB(120, 120, 120)},                               // black thumbnail / folded edge
      {148, 12, RGB(100, 100, 140), RGB(10, 20, 30)},     // button, left edge
      {164, 12, RGB(10, 20, 30), RGB(100, 100, 140)},     // button, right edge
      {150, 18, RGB(140, 140, 200), RGB(140, 140, 200)},  // button fill
      {153, 15, RGB(250, 250, 0), RGB(140, 140, 200)},    // wide base up / beside the tip down
      {153, 8, RGB(140, 140, 200), RGB(250, 250, 0)},     // beside the tip up / wide base down
  };
  // Read before ToggleFold, because folding redraws the same composite.
  const wine_test::Image expanded = Composite(bar);
  bar.ToggleFold();
  const wine_test::Image folded = Composite(bar);
  for (const Probe& p : probes) {
    EXPECT_TRUE(WithinOne(expanded.At(p.x, p.y), p.expanded))
        << "expanded at " << p.x << "," << p.y << ": " << ColourText(expanded.At(p.x, p.y));
    EXPECT_TRUE(WithinOne(folded.At(p.x, p.y), p.folded))
        << "folded at " << p.x << "," << p.y << ": " << ColourText(folded.At(p.x, p.y));
  }
}

// ---- Mouse ----------------------------------------------------------------------

// What the parent received from the bar.
struct DragLog {
  std::vector<vek::OverviewDragRange> moves;
  int ends = 0;
};
// A window procedure is a plain function without access to the fixture, so the log and the
// original procedure are reached through globals. The log pointer is null outside a mouse test.
DragLog* g_log = nullptr;
WNDPROC g_parentProc = nullptr;

// The range arrives as a pointer in WPARAM and is copied at once, so the log does not depend on
// the sender's memory afterwards. All messages still go on to the original procedure, including
// the two recorded here.
LRESULT CALLBACK RecordingParent(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (g_log && msg == vek::OV_DRAGVIEW)
    g_log->moves.push_back(*reinterpret_cast<const vek::OverviewDragRange*>(w));
  if (g_log && msg == vek::OV_DRAGEND) ++g_log->ends;
  return CallWindowProcA(g_parentProc, hwnd, msg, w, l);
}

// Adds a subclassed parent to the fixture, so that the requests the bar sends during a drag can be
// observed.
class TrackerMouseTest : public TrackerNavTest {
 protected:
  void SetUp() override {
    g_log = &log;
    g_parentProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        parent.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingParent)));
  }
  // Runs before the fixture's windows are destroyed, so the parent gets its own procedure back
  // while it still exists and no late message reaches a log that is gone.
  void TearDown() override {
    SetWindowLongPtrA(parent.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_parentProc));
    g_log = nullptr;
  }
  // SendMessage returns only after the bar has handled the message, so results can be checked
  // right away. Coordinates are relative to the bar; MAKELPARAM keeps 16 bits of each, so a
  // negative one such as -50 arrives intact only if the receiver reads it as signed.
  void Send(UINT msg, int x, int y) {
    SendMessageA(bar.hwnd(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
  }
  void Click(int x, int y) {
    Send(WM_LBUTTONDOWN, x, y);
    Send(WM_LBUTTONUP, x, y);
  }
  // The sequence the system gives a double click.
  void DoubleClick(int x, int y) {
    Click(x, y);
    Send(WM_LBUTTONDBLCLK, x, y);
    Send(WM_LBUTTONUP, x, y);
  }
  DragLog log;
};

// While dragging, the bar only reports the range it would like and leaves its record alone. Every
// step is therefore computed from the stored view 100 to 900, shifted by the mouse movement since
// the previous step.
TEST_F(TrackerMouseTest, DraggingTheViewRectangleAsksTheParent) {
  InstallOneChannel();  // total 1000, view 100 .. 900, amplitudes = overview -1000 .. 1000
  // The rectangle spans x 17 .. 151, rows 22 .. 141.
  Send(WM_LBUTTONDOWN, 80, 80);
  EXPECT_EQ(GetCapture(), bar.hwnd());
  struct Step {
    int x, y;
    vek::OverviewDragRange range;  // end, start, top, bottom
  };
  // Each step moves from the last one: 10 px = 59.5 frames; 12 rows = 200.
  const Step steps[] = {
      {90, 80, {959, 159, 1000.0, -1000.0}},
      {90, 92, {900, 100, 800.0, -1200.0}},
      {120, 80, {1000, 200, 1200.0, -800.0}},  // past the end: the length stays
      {60, 80, {800, 0, 1000.0, -1000.0}},     // past the start
  };
  for (const Step& step : steps) {
    Send(WM_MOUSEMOVE, step.x, step.y);
    ASSERT_FALSE(log.moves.empty());
    const vek::OverviewDragRange& got = log.moves.back();
    EXPECT_EQ(got.viewStart, step.range.viewStart) << "to " << step.x << "," << step.y;
    EXPECT_EQ(got.viewEnd, step.range.viewEnd) << "to " << step.x << "," << step.y;
    EXPECT_DOUBLE_EQ(got.amplitudeTop, step.range.amplitudeTop) << step.x << "," << step.y;
    EXPECT_DOUBLE_EQ(got.amplitudeBottom, step.range.amplitudeBottom) << step.x << "," << step.y;
  }
  EXPECT_EQ(log.moves.size(), 4u);
  EXPECT_EQ(bar.GetSource().viewStart, 100) << "the bar waits for SetView";
  EXPECT_EQ(log.ends, 0);
  Send(WM_LBUTTONUP, 60, 80);
  EXPECT_EQ(log.ends, 1);
  EXPECT_NE(GetCapture(), bar.hwnd());
  // The move still carries the button flag, so it is the end of the drag, not the flag, that must
  // stop further requests.
  Send(WM_MOUSEMOVE, 100, 80);
  EXPECT_EQ(log.moves.size(), 4u) << "no drag after the release";
}

// A press anywhere but on the view rectangle or the button moves the window itself, and the parent
// gets no drag messages.
TEST_F(TrackerMouseTest, PressesOutsideTheRectangleDragTheBar) {
  InstallOneChannel();
  // A smaller rectangle leaves room in the strip beside and below it for presses that must not hit
  // it.
  ASSERT_EQ(bar.SetView(400, 600, -500.0, 500.0, false), 1);  // x 68 .. 100, rows 52 .. 111
  struct Row {
    const char* what;
    int pressX, pressY;
    int moveX, moveY;
    int left, top;  // the bar afterwards, in the parent
  };
  // The bar starts at (580, 15), 170 x 144, bounds (10, 10, 800, 600).
  const Row rows[] = {
      {"caption", 80, 10, 90, 30, 590, 35},
      {"beside the rectangle", 30, 80, 10, 60, 560, 10},
      {"past the right bound", 80, 10, 200, 10, 630, 15},
      {"past the top bound", 80, 10, 80, -50, 580, 10},
      {"below the rectangle", 80, 130, 80, 1000, 580, 456},
  };
  for (const Row& row : rows) {
    // Every row starts from the same place. One move per press keeps the numbers simple, since
    // client coordinates shift along with the bar.
    SetWindowPos(bar.hwnd(), nullptr, 580, 15, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Send(WM_LBUTTONDOWN, row.pressX, row.pressY);
    Send(WM_MOUSEMOVE, row.moveX, row.moveY);
    Send(WM_LBUTTONUP, row.moveX, row.moveY);
    const RECT r = RectInParent(bar.hwnd());
    EXPECT_EQ(r.left, row.left) << row.what;
    EXPECT_EQ(r.top, row.top) << row.what;
    EXPECT_EQ(r.bottom - r.top, 144) << row.what << ": not resized";
  }
  EXPECT_TRUE(log.moves.empty()) << "no view drag";
  EXPECT_EQ(log.ends, 0);
}

// The button toggles only when both press and release fall on it. Elsewhere only the double click
// toggles, so the single click that precedes it must have no effect on folding.
TEST_F(TrackerMouseTest, FoldButtonAndDoubleClicks) {
  InstallOneChannel();
  Click(156, 12);
  EXPECT_TRUE(bar.IsCollapsed()) << "press and release on the button";
  Click(156, 12);
  EXPECT_FALSE(bar.IsCollapsed());
  Send(WM_LBUTTONDOWN, 156, 12);
  Send(WM_LBUTTONUP, 100, 12);
  EXPECT_FALSE(bar.IsCollapsed()) << "released off the button";

  // The leading click toggles once and the double click with its release toggles again, so the bar
  // ends as it began.
  DoubleClick(156, 12);
  EXPECT_FALSE(bar.IsCollapsed()) << "a double click on the button toggles twice";
  // Column 8 lies left of the view rectangle, which starts at 17. The press there begins a move of
  // the bar, but with no mouse movement it stays in place.
  DoubleClick(8, 60);
  EXPECT_TRUE(bar.IsCollapsed()) << "a double click elsewhere toggles";
  DoubleClick(80, 12);
  EXPECT_FALSE(bar.IsCollapsed()) << "on the folded caption too";

  // Folded near the bottom of the bounds, expanding moves the bar up.
  DoubleClick(80, 12);
  ASSERT_TRUE(bar.IsCollapsed());
  // Folded, the bar fits with its bottom at 584, but expanded at this top it would reach 704.
  SetWindowPos(bar.hwnd(), nullptr, 580, 560, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  DoubleClick(80, 12);
  EXPECT_FALSE(bar.IsCollapsed());
  ExpectRect(RectInParent(bar.hwnd()), 580, 600 - 144, 750, 600, "moved up to the bounds");
  EXPECT_TRUE(log.moves.empty());
}

TEST_F(TrackerMouseTest, PressTakesTheFocus) {
  InstallOneChannel();
  // The focus is first placed elsewhere, so the check after the click can only pass if the press
  // moved it.
  SetFocus(parent.hwnd);
  // The capture must exist before the click to record the trace line. The comparison includes the
  // space and the line break at the end of the text.
  vek::TraceCapture trace;
  Click(80, 10);
  EXPECT_EQ(GetFocus(), bar.hwnd());
  EXPECT_TRUE(trace.Contains("SetFocus TrackerNav \n"));
}

}  // namespace
