// The overview bar as a real child window: creation where the NavManager
// puts it, raising above its siblings, thumbnails installed by SetData and
// Build, the stored cursor, selection and view with their refusals, bounds
// and folding.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "resources/messages.h"
#include "source/byte_stream.h"
#include "source/source_file.h"
#include "spectrum/fft_nav.h"
#include "toolkit/handles.h"
#include "tracker/tracker_nav.h"
#include "wine/wine_support.h"

namespace {

constexpr RECT kWaveArea = {10, 215, 800, 600};
constexpr RECT kSpectrumArea = {10, 10, 800, 210};
constexpr RECT kBounds = {10, 10, 800, 600};  // the union of both areas

// Where the NavManager creates the bar: near the spectrum's top right.
RECT BarRectFor(const RECT& spectrum) {
  return RECT{spectrum.right - 220, spectrum.top + 5, spectrum.right - 50, spectrum.top + 145};
}

using wine_test::ParentWindow;

vek::SourceFile MakeRecord(int channels) {
  vek::SourceFile r;
  r.type = vek::kTypeI16;
  r.audioStream = vek::MakeMemoryStream(std::vector<uint8_t>(64, 0));
  r.peakStream = r.audioStream;
  r.channelCount = channels;
  r.sampleRate = 44100;
  r.totalLength = 1000;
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
      colours.push_back(RGB(200, 40 * i, 0));
    }
    ReleaseDC(nullptr, screen);
  }
};

RECT RectInParent(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void ExpectRect(const RECT& got, int left, int top, int right, int bottom, const char* what) {
  EXPECT_EQ(got.left, left) << what;
  EXPECT_EQ(got.top, top) << what;
  EXPECT_EQ(got.right, right) << what;
  EXPECT_EQ(got.bottom, bottom) << what;
}

class TrackerNavTest : public ::testing::Test {
 protected:
  ParentWindow parent;
  // The spectrum view exists before the bar, as in the NavManager.
  FFTNav spectrum{parent.hwnd, kSpectrumArea.left, kSpectrumArea.top, kSpectrumArea.right,
                  kSpectrumArea.bottom, vek::SPECTRUM_CREATION_VALUE};
  TrackerNav bar{parent.hwnd, BarRectFor(kSpectrumArea), kBounds};

  void InstallOneChannel() {
    Thumbnails thumbs(1);
    const vek::SourceFile record = MakeRecord(1);
    ASSERT_EQ(bar.SetData(thumbs.dcs.data(), thumbs.rects.data(), thumbs.colours.data(), 1,
                          &record, 0.0, 0.0),
              1);
  }
};

TEST_F(TrackerNavTest, CreatedAtTheSpectrumsTopRightAboveItsSiblings) {
  ASSERT_NE(bar.hwnd(), nullptr);
  EXPECT_EQ(GetDlgCtrlID(bar.hwnd()), 12356);
  EXPECT_EQ(GetParent(bar.hwnd()), parent.hwnd);
  const LONG style = GetWindowLongA(bar.hwnd(), GWL_STYLE);
  const LONG wanted = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_EQ(style & WS_CAPTION, 0);
  EXPECT_NE(GetClassLongA(bar.hwnd(), GCL_STYLE) & CS_DBLCLKS, 0u) << "double clicks delivered";
  ExpectRect(RectInParent(bar.hwnd()), 580, 15, 750, 155, "window");
  EXPECT_EQ(GetWindow(parent.hwnd, GW_CHILD), bar.hwnd()) << "on top of its siblings";

  ExpectRect(bar.GetFullRect(), 0, 0, 170, 140, "full rectangle at creation");
  ExpectRect(bar.GetCaptionRect(), 2, 2, 168, 22, "caption");
  ExpectRect(bar.GetButtonRect(), 148, 4, 165, 20, "button");
  ExpectRect(bar.GetCollapsedRect(), 0, 0, 170, 24, "folded size");
  ExpectRect(bar.GetBounds(), 10, 10, 800, 600, "bounds");
  EXPECT_FALSE(bar.HasData());
  EXPECT_FALSE(bar.IsCollapsed());
}

TEST_F(TrackerNavTest, RaisedWheneverItMovesOrResizes) {
  // A waveform view placed by the layout comes to the top.
  tk::Window view;
  ASSERT_TRUE(view.CreateChild(parent.hwnd, vek::CHILD_ID_WAVE_BASE,
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, kWaveArea));
  SetWindowPos(view.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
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

TEST_F(TrackerNavTest, SettersRefuseWithoutData) {
  EXPECT_EQ(bar.SetCursorPosition(10, 1), 0);
  EXPECT_EQ(bar.SetSelectionEnd(10, true), 0);
  EXPECT_EQ(bar.SetViewStart(0, true), 0);
  EXPECT_EQ(bar.SetViewEnd(10, true), 0);
  EXPECT_EQ(bar.SetView(0, 10, -1.0, 1.0, true), 0);
  EXPECT_EQ(bar.GetSource().cursor, 0);
}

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
    EXPECT_EQ(r.top, 15) << "room below: not moved";
  }
  const vek::SourceFile& kept = bar.GetSource();
  EXPECT_EQ(kept.cursor, 50);
  EXPECT_EQ(kept.viewEnd, 900);
  EXPECT_EQ(kept.totalLength, 1000);
  EXPECT_EQ(kept.audioStream, nullptr) << "the bar keeps no file open";
  EXPECT_EQ(kept.peakStream, nullptr);
  EXPECT_DOUBLE_EQ(bar.GetOverviewTop(), 500.0);
  EXPECT_DOUBLE_EQ(bar.GetOverviewBottom(), -500.0);
}

TEST_F(TrackerNavTest, OverviewRangeFromTheRecordWithoutABand) {
  InstallOneChannel();  // bottom = top = 0
  EXPECT_DOUBLE_EQ(bar.GetOverviewTop(), 1000.0);
  EXPECT_DOUBLE_EQ(bar.GetOverviewBottom(), -1000.0);
}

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
  EXPECT_EQ(bar.GetSource().channelCount, 3);
}

TEST_F(TrackerNavTest, StoredCursorSelectionAndView) {
  InstallOneChannel();  // total 1000, view 100..900, cursor 50, selection end 200
  struct Row {
    const char* what;
    int op;  // 0 cursor, 1 selection end, 2 view start, 3 view end, 4 view
    int a, b;
    double bottom, top;
    int result;
    int cursor, selectionEnd, viewStart, viewEnd;
  };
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
  EXPECT_DOUBLE_EQ(bar.GetSource().amplitudeBottom, -2.0);
  EXPECT_DOUBLE_EQ(bar.GetSource().amplitudeTop, 3.0);
}

TEST_F(TrackerNavTest, ResetDropsTheData) {
  InstallOneChannel();
  bar.Reset();
  EXPECT_FALSE(bar.HasData());
  EXPECT_EQ(bar.GetSource().totalLength, 0);
  EXPECT_EQ(bar.GetSource().channelCount, 0);
  EXPECT_EQ(bar.SetCursorPosition(10, 0), 0);
}

TEST_F(TrackerNavTest, BuildInstallsOneThumbnailPerRecord) {
  std::vector<vek::SourceFile> records = {MakeRecord(2), MakeRecord(2)};
  records[1].channelIndex = 1;
  const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0)};
  EXPECT_EQ(bar.Build(colours, records.data(), 2, -300.0, 300.0, 128), 1);
  EXPECT_TRUE(bar.HasData());
  EXPECT_FLOAT_EQ(bar.GetStripHeight(), 60.0f);
  EXPECT_DOUBLE_EQ(bar.GetOverviewTop(), 300.0);
  EXPECT_DOUBLE_EQ(bar.GetOverviewBottom(), -300.0);
  // The bar keeps the first record's view state, not the thumbnails' whole range.
  EXPECT_EQ(bar.GetSource().viewStart, 100);
  EXPECT_EQ(bar.GetSource().viewEnd, 900);
  EXPECT_DOUBLE_EQ(bar.GetSource().amplitudeTop, 1000.0);
  EXPECT_EQ(records[0].viewStart, 100) << "the caller's records are not changed";

  EXPECT_EQ(bar.Build(colours, nullptr, 2, -1.0, 1.0, 128), 0);
  EXPECT_EQ(bar.Build(colours, records.data(), 0, -1.0, 1.0, 128), 0);
  EXPECT_TRUE(bar.HasData()) << "refused before anything changed";
}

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

TEST_F(TrackerNavTest, SetBoundsPullsTheBarInside) {
  EXPECT_FALSE(bar.SetBounds(kBounds)) << "unchanged";
  EXPECT_TRUE(bar.SetBounds(RECT{10, 10, 700, 600}));
  ExpectRect(RectInParent(bar.hwnd()), 530, 15, 700, 155, "beyond the right edge");
  EXPECT_TRUE(bar.SetBounds(RECT{10, 10, 700, 100}));
  ExpectRect(RectInParent(bar.hwnd()), 530, -40, 700, 100, "beyond the bottom");
  EXPECT_TRUE(bar.SetBounds(RECT{600, 50, 900, 700}));
  ExpectRect(RectInParent(bar.hwnd()), 530, -40, 700, 100, "left and top are not enforced");
  ExpectRect(bar.GetBounds(), 600, 50, 900, 700, "stored");
}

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
  SetWindowPos(bar.hwnd(), nullptr, 580, 570, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  bar.ToggleFold();
  ExpectRect(RectInParent(bar.hwnd()), 580, 600 - 144, 750, 600, "moved up");
}

TEST_F(TrackerNavTest, CompositeHoldsBackgroundAndCaption) {
  InstallOneChannel();
  HDC dc = bar.GetCompositeDC();
  EXPECT_EQ(GetPixel(dc, 100, 80), RGB(50, 50, 50)) << "background below the caption";
  EXPECT_EQ(GetPixel(dc, 120, 12), RGB(160, 220, 180)) << "caption strip";
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(50, 50, 50)) << "outside the caption";
  // The title is drawn in its own colour (smoothed edges may blend it).
  bool text = false;
  for (int x = 4; x < 80 && !text; ++x)
    for (int y = 3; y < 21 && !text; ++y) text = GetPixel(dc, x, y) == RGB(30, 100, 200);
  int touched = 0;
  for (int x = 4; x < 80; ++x)
    for (int y = 3; y < 21; ++y) touched += GetPixel(dc, x, y) != RGB(160, 220, 180);
  EXPECT_GT(touched, 20) << "title pixels in the caption";
  EXPECT_TRUE(text) << "\"Navigator\" in the caption";
}

}  // namespace
