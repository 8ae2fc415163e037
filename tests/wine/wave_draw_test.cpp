// WaveNav's redraw core under Wine, read back pixel by pixel: every kind of
// incremental pan against a full redraw of the same final view, the
// unmanaged-case box and its rules, where the samples come from at the
// peak/raw switch, sample markers, the continuation segment, samples far
// outside the range, views past the file's end, collapsed views and files
// of one frame.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "source/byte_stream.h"
#include "source/peak_levels.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "toolkit/trace.h"
#include "wave/curve_build.h"
#include "wave/pan_splice.h"
#include "wave/view_state.h"
#include "wave/wave_nav.h"
#include "wine/image_readback.h"
#include "wine/source_record.h"
#include "wine/wine_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using wine_test::Image;
using wine_test::ReadBitmap;

constexpr COLORREF kBlackFill = RGB(80, 120, 250);
constexpr COLORREF kBlackOutline = RGB(20, 180, 250);
constexpr COLORREF kWhiteFill = RGB(40, 80, 210);
constexpr COLORREF kWhiteOutline = RGB(10, 60, 110);
constexpr int kSpan = 1098;  // frames of a view at 0.5 pixels per frame (plot 549 wide)

bool IsCurve(COLORREF c) {
  return c == kBlackFill || c == kBlackOutline || c == kWhiteFill || c == kWhiteOutline;
}

// Noise of +-12000 on a slow sine, a full-scale spike every 997 frames.
int16_t Sample(int64_t frame) {
  uint32_t s = static_cast<uint32_t>(frame) * 2654435761u + 99u;
  s ^= s >> 13;
  if (frame % 997 == 0) return frame % 2 ? 32767 : -32768;
  return static_cast<int16_t>(std::lround(9000.0 * std::sin(frame * 0.004)) +
                              static_cast<int>(s % 12001) - 6000);
}

using SampleFn = std::function<int16_t(int64_t)>;

Bytes Audio(int64_t frames, const SampleFn& sample) {
  Bytes b;
  for (int64_t i = 0; i < frames; ++i)
    wine_test::Append<uint16_t>(b, static_cast<uint16_t>(sample(i)));
  return b;
}

// The cache of a mono 16-bit file: (maximum, minimum) per 128 frames.
Bytes Cache(int64_t frames, const SampleFn& sample) { return wine_test::MonoPeakCache(frames, sample); }

int CurvePixels(const Image& image, const RECT& area) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (IsCurve(image.At(x, y))) ++n;
  return n;
}

// Answers the message boxes of this thread with OK, records their texts,
// and runs `during` while a box is open (as a drag's mouse moves or a timer
// would inside the box's modal loop).
class BoxAnswerer {
 public:
  BoxAnswerer() {
    current() = this;
    hook_ = SetWindowsHookExA(WH_CBT, &BoxAnswerer::OnCbt, nullptr, GetCurrentThreadId());
  }
  ~BoxAnswerer() {
    UnhookWindowsHookEx(hook_);
    current() = nullptr;
  }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;
  std::vector<std::string> texts;
  std::vector<std::string> captions;
  std::function<void()> during;

 private:
  static BoxAnswerer*& current() {
    static BoxAnswerer* answerer = nullptr;
    return answerer;
  }
  static LRESULT CALLBACK OnCbt(int code, WPARAM w, LPARAM l) {
    BoxAnswerer* self = current();
    if (code == HCBT_ACTIVATE && self) {
      HWND window = reinterpret_cast<HWND>(w);
      HWND text = GetDlgItem(window, 0xFFFF);
      char cls[32] = {};
      GetClassNameA(window, cls, sizeof cls);
      if (lstrcmpA(cls, "#32770") == 0 && text) {
        char caption[256] = {}, body[256] = {};
        GetWindowTextA(window, caption, sizeof caption);
        GetWindowTextA(text, body, sizeof body);
        self->captions.push_back(caption);
        self->texts.push_back(body);
        if (self->during) {
          auto during = std::move(self->during);
          self->during = nullptr;
          during();
        }
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      }
    }
    return CallNextHookEx(nullptr, code, w, l);
  }
  HHOOK hook_ = nullptr;
};

class WaveDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(files.ok()); }

  // A mono 16-bit raw file of `frames` frames with its cache; the record
  // has the total length of a longer file open beside it when asked.
  vek::SourceFile Record(int64_t frames, int totalLength, const SampleFn& sample = Sample) {
    const std::string name = "d" + std::to_string(counter++);
    const std::string audio = files.Write(name + ".i16", Audio(frames, sample));
    const std::string peaks = files.Write(name + ".vpk", Cache(frames, sample));
    vek::SourceFile r = wine_test::RawRecord(audio);
    r.peakStream = vek::OpenFileStream(peaks.c_str());
    r.totalLength = totalLength;
    r.viewEnd = totalLength;
    r.viewEndExact = totalLength;
    return r;
  }

  // A view 600 x 200 (plot 549 x 148) of the record.
  std::unique_ptr<WaveNav> View(const vek::SourceFile& record, bool black = true) {
    WaveNavPlacement place{parent.hwnd, {10, 20, 610, 220}, {35, 11, 584, 159}};
    place.blackBackground = black;
    auto view = std::make_unique<WaveNav>(place);
    EXPECT_EQ(view->AttachSource(&record), 1);
    return view;
  }

  // The image a fresh view draws of the record at exactly this view.
  Image FullRedraw(const vek::SourceFile& record, int start, int end, double bottom, double top,
                   bool black = true) {
    auto fresh = View(record, black);
    EXPECT_TRUE(fresh->SetView(start, end, bottom, top, false));
    return ReadBitmap(fresh->WorkingImageBitmap());
  }

  wine_test::TempFolder files;
  wine_test::ParentWindow parent;
  int counter = 0;
};

// ---- Incremental pan ------------------------------------------------------------------

TEST_F(WaveDrawTest, EveryPanCaseDrawsWhatAFullRedrawOfTheNewViewDraws) {
  // Pan(p) moves the curve p pixels right: the view moves by -p pixels,
  // 2p frames at 0.5 pixels per frame (256p frames at 1/256).
  struct Row {
    const char* what;
    int id;              // the case the pan is in
    int64_t frames;      // of the view's own file (a longer one is open)
    int start;           // view start before the pan
    int span;            // frames of the view
    int pan;             // Pan's pixels
    double shift;        // Pan's amplitude shift
    bool spliced;        // the columns drawn before are reused
  };
  const Row rows[] = {
      // what                                 id  frames  start  span        pan   shift spliced
      {"1 px toward later frames", 11, 50000, 1000, kSpan, -1, 0, true},
      {"10 px toward later frames", 11, 50000, 1000, kSpan, -10, 0, true},
      {"100 px, with an amplitude shift", 11, 50000, 1000, kSpan, -100, 1500, true},
      {"data end comes into view", 12, 2121, 1000, kSpan, -20, 0, true},
      {"wider than the view, inside the file", 13, 50000, 1000, kSpan, -600, 0, false},
      {"wider than the view, data end in it", 14, 3001, 1000, kSpan, -600, 0, false},
      {"wider than the view, past the data", 15, 2151, 1000, kSpan, -600, 0, false},
      {"10 px toward earlier frames", 21, 50000, 3000, kSpan, 10, 0, true},
      {"wider than the view, backwards", 22, 50000, 3000, kSpan, 600, 0, false},
      {"data end in the old view", 31, 2051, 1000, kSpan, -10, 0, true},
      {"new view starts past the data", 32, 1011, 1000, kSpan, -10, 0, false},
      {"wide, from a view with the data end", 33, 1501, 1000, kSpan, -600, 0, false},
      {"after Add File: data end stays in view", 41, 4001, 3000, kSpan, 10, 0, true},
      {"after Add File: data end leaves the view", 42, 4091, 3000, kSpan, 10, 0, true},
      {"both views past the data", 51, 901, 1000, kSpan, -10, 0, false},
      {"wide, both past the data", 52, 901, 1000, kSpan, -600, 0, false},
      {"back, both past the data", 61, 2901, 3000, kSpan, 10, 0, false},
      {"after Add File: data comes into view", 62, 2991, 3000, kSpan, 10, 0, false},
      {"wide back, both past the data", 63, 1701, 3000, kSpan, 600, 0, false},
      {"wide back, data end in the new view", 64, 2001, 3000, kSpan, 600, 0, false},
      {"wide back, new view inside the data", 65, 2951, 3000, kSpan, 600, 0, false},
      {"amplitude shift only", 1, 50000, 1000, kSpan, 0, -2500, true},
      {"cache, 5 px toward later frames", 11, 400000, 1000, 549 * 256, -5, 0, true},
      {"cache, 5 px toward earlier frames", 21, 400000, 60000, 549 * 256, 5, 700, true},
  };
  BoxAnswerer boxes;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const vek::SourceFile record = Record(row.frames, 9000 + 400000);
    auto view = View(record);
    ASSERT_TRUE(view->SetView(row.start, row.start + row.span, -32768, 32768, false));
    boxes.texts.clear();
    view->BeginDrag();
    view->Pan(row.pan, row.shift);
    wine_test::PumpMessages();
    EXPECT_EQ(view->Stats().panCase, row.id);
    EXPECT_EQ(view->Stats().spliced, row.spliced);
    // A spliced pan at the same amplitude moves the image drawn before.
    EXPECT_EQ(view->Stats().shiftedImage, row.spliced && row.shift == 0);
    EXPECT_EQ(boxes.texts.size(), vek::IsUnmanagedPanCase(row.id) ? 1u : 0u);
    const vek::SourceFile& now = view->Record();
    EXPECT_EQ(now.viewStart, row.start - row.pan * (row.span / 549));
    const Image want = FullRedraw(record, now.viewStart, now.viewEnd, now.amplitudeBottom,
                                  now.amplitudeTop);
    const Image got = ReadBitmap(view->WorkingImageBitmap());
    EXPECT_EQ(wine_test::FirstDifference(got, want), "");
    if (row.spliced && row.pan != 0) {
      EXPECT_LT(view->Stats().unitsRead, 2 * (row.pan < 0 ? -row.pan : row.pan) + 700);
    }
  }
}

TEST_F(WaveDrawTest, ASeriesOfPansMovingTheImageEqualsAFullRedrawAfterEveryPan) {
  // Every pan moves the image of the one before, so a pixel wrong at the
  // edge of a redrawn strip would stay and show up in a later comparison.
  struct Row {
    const char* what;
    bool black;
    int64_t frames;      // of the view's own file
    int start;
    int span;
    double bottom, top;  // amplitude range
    int cursor;          // -1: none set
    int selectionEnd;    // -1: none
    bool collapsed;
    bool shifted;        // every pan moves the image drawn before
  };
  const Row rows[] = {
      // what                                  black frames start span  bottom  top   cursor sel  coll  shifted
      {"black, zero line in the middle", true, 50000, 2000, kSpan, -32768, 32768, -1, -1, false, true},
      {"white background", false, 50000, 2000, kSpan, -32768, 32768, -1, -1, false, true},
      {"zero ticks reach below the plot", true, 50000, 2000, kSpan, -500, 60000, -1, -1, false, true},
      {"no zero line", false, 50000, 2000, kSpan, 1000, 30000, -1, -1, false, true},
      {"cursor and selection tint", true, 50000, 2000, kSpan, -32768, 32768, 2400, 2900, false, true},
      {"data end inside the view", true, 2700, 2000, kSpan, -32768, 32768, 2100, -1, false, true},
      {"cache, white", false, 400000, 30000, 549 * 256, -20000, 40000, 60000, 90000, false, true},
      {"collapsed: no curve to move", true, 50000, 2000, kSpan, -32768, 32768, -1, -1, true, false},
  };
  const int pans[] = {-1, -1, -3, 7, -33, 1, 120, -250, 2, -1};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const vek::SourceFile record = Record(row.frames, 9000 + 400000);
    auto prepare = [&](WaveNav& v, int start) {
      ASSERT_TRUE(v.SetView(start, start + row.span, row.bottom, row.top, false));
      if (row.cursor >= 0) v.SetCursorPosition(row.cursor, false, false);
      if (row.selectionEnd >= 0) v.SetSelectionEnd(row.selectionEnd, false);
      if (row.collapsed && !v.IsCollapsed()) v.ToggleCollapsed(true, false);
    };
    auto view = View(record, row.black);
    prepare(*view, row.start);
    for (int pan : pans) {
      SCOPED_TRACE("pan " + std::to_string(pan));
      view->Pan(pan, 0.0);
      EXPECT_EQ(view->Stats().shiftedImage, row.shifted);
      auto fresh = View(record, row.black);
      prepare(*fresh, view->Record().viewStart);
      EXPECT_EQ(wine_test::FirstDifference(ReadBitmap(view->WorkingImageBitmap()),
                                ReadBitmap(fresh->WorkingImageBitmap())),
                "");
    }
  }
}

TEST_F(WaveDrawTest, PansUnderLabelsCursorAndButtonsEqualAFullRedraw) {
  // A pan moves the image of the curve and what lies under it; the labels
  // of every scale, the tint, the cursor (also under the buttons and by the
  // amplitude labels) and the buttons are drawn over it again.
  struct Row {
    const char* what;
    int amplitudeScale;  // 0 linear, 2 dB re 16 bits (with "-Inf.")
    int timeScale;       // 0 samples, 1 hh:mm:ss.ms, 2 ms
    int cursor;          // -1: none set
    int selectionEnd;    // -1: none
  };
  const Row rows[] = {
      // what                                         amp time cursor sel
      {"linear labels, samples", 0, 0, -1, -1},
      {"dB labels with -Inf., hh:mm:ss.ms", 2, 1, -1, -1},
      {"ms labels, cursor and tint", 0, 2, 2500, 2800},
      {"cursor under the buttons at the right edge", 2, 0, 2000 + kSpan - 6, -1},
      {"cursor at the left edge, by the amplitude labels", 0, 1, 2003, 2200},
  };
  const int pans[] = {-1, -1, 1, 2, -3, 7, 1, -33, 120, -250, 1, -1};
  const vek::SourceFile record = Record(50000, 9000 + 400000);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto prepare = [&](WaveNav& v, int start) {
      ASSERT_TRUE(v.SetView(start, start + kSpan, -32768, 32768, false));
      v.SetAmplitudeScale(row.amplitudeScale, false);
      v.SetTimeScale(row.timeScale, false);
      if (row.cursor >= 0) v.SetCursorPosition(row.cursor, false, false);
      if (row.selectionEnd >= 0) v.SetSelectionEnd(row.selectionEnd, false);
    };
    auto view = View(record);
    prepare(*view, 2000);
    for (int pan : pans) {
      SCOPED_TRACE("pan " + std::to_string(pan));
      view->Pan(pan, 0.0);
      ASSERT_TRUE(view->Stats().shiftedImage);
      auto fresh = View(record);
      prepare(*fresh, view->Record().viewStart);
      EXPECT_EQ(wine_test::FirstDifference(ReadBitmap(view->WorkingImageBitmap()),
                                ReadBitmap(fresh->WorkingImageBitmap())),
                "");
      EXPECT_EQ(view->DrawnAmplitudeLabels().size(), fresh->DrawnAmplitudeLabels().size());
      EXPECT_EQ(view->DrawnTimeLabels().size(), fresh->DrawnTimeLabels().size());
    }
  }
}

TEST_F(WaveDrawTest, ANarrowViewWhoseTimeLabelsOverlapPansLikeAFullRedraw) {
  // A plot 120 pixels wide: the clock-time labels, 12 pixels apart, overlap
  // each other.
  const vek::SourceFile record = Record(50000, 9000 + 400000);
  auto narrow = [&](int start) {
    auto view = std::make_unique<WaveNav>(
        WaveNavPlacement{parent.hwnd, {10, 20, 181, 220}, {35, 11, 155, 159}});
    EXPECT_EQ(view->AttachSource(&record), 1);
    EXPECT_TRUE(view->SetView(start, start + 240, -32768, 32768, false));
    view->SetTimeScale(1, false);
    return view;
  };
  auto view = narrow(2000);
  for (int pan : {-1, -2, 3, 1, -7, 20}) {
    SCOPED_TRACE("pan " + std::to_string(pan));
    view->Pan(pan, 0.0);
    EXPECT_TRUE(view->Stats().shiftedImage);
    auto fresh = narrow(view->Record().viewStart);
    EXPECT_EQ(wine_test::FirstDifference(ReadBitmap(view->WorkingImageBitmap()),
                              ReadBitmap(fresh->WorkingImageBitmap())),
              "");
  }
}

// A press on the close button and its release over the plot: no command,
// the buttons drawn again.
void PressAndLetGoOfTheCloseButton(WaveNav& v) {
  const RECT b = v.Button(vek::kCloseButton).rect;
  SendMessageA(v.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON,
               MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2));
  SendMessageA(v.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(300, 80));
}

TEST_F(WaveDrawTest, DrawingBetweenPansLeavesTheNextPanEqualToAFullRedraw) {
  // Whatever draws into the image between two pans, the next pan still
  // shows what a full redraw shows: it moves the image of the curve drawn
  // last only while what lies under the curve stays the same.
  struct Row {
    const char* what;
    std::function<void(WaveNav&)> between;  // also applied to the fresh view
    bool shifted;                            // the pan right after moves the image
  };
  const Row rows[] = {
      {"nothing", [](WaveNav&) {}, true},
      {"the cursor moved (quick repaint)", [](WaveNav& v) { v.SetCursorPosition(2300, false, false); },
       true},
      // The buttons lie over the curve.
      {"the maximize button changed", [](WaveNav& v) { v.SetMaximizeState(1); }, true},
      {"the button colours changed",
       [](WaveNav& v) { v.SetButtonColours(RGB(10, 200, 30), RGB(200, 250, 200), RGB(0, 60, 0)); },
       true},
      // Pressing a header button and letting go away from it draws the
      // buttons alone and leaves the plot's clip selected in the image.
      {"a header button pressed and let go elsewhere", PressAndLetGoOfTheCloseButton, true},
      // The band's repaint draws under the curve over the whole image.
      {"the same, then a band on the amplitude axis",
       [](WaveNav& v) {
         PressAndLetGoOfTheCloseButton(v);
         v.SetYBand(-8000, 12000, false);
       },
       false},
      // A new scale redraws the whole view: its image is the one moved.
      {"the amplitude scale changed", [](WaveNav& v) { v.SetAmplitudeScale(1, false); }, true},
      // The band lies under the curve: the pan draws everything again.
      {"a band on the amplitude axis", [](WaveNav& v) { v.SetYBand(-8000, 12000, false); }, false},
      {"the background turned white", [](WaveNav& v) { v.SetBackground(RGB(255, 255, 255), false); },
       false},
  };
  const vek::SourceFile record = Record(50000, 9000 + 400000);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto view = View(record);
    ASSERT_TRUE(view->SetView(2000, 2000 + kSpan, -32768, 32768, false));
    view->Pan(-1, 0.0);
    row.between(*view);
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE("pan " + std::to_string(step));
      view->Pan(step == 0 ? -2 : 3, 0.0);
      // The second pan follows a pan's own drawing.
      EXPECT_EQ(view->Stats().shiftedImage, step == 0 ? row.shifted : true);
      auto fresh = View(record);
      ASSERT_TRUE(fresh->SetView(view->Record().viewStart, view->Record().viewEnd, -32768, 32768,
                                 false));
      row.between(*fresh);
      EXPECT_EQ(wine_test::FirstDifference(ReadBitmap(view->WorkingImageBitmap()),
                                ReadBitmap(fresh->WorkingImageBitmap())),
                "");
    }
  }
}

TEST_F(WaveDrawTest, APanOfOnePixelReadsAFewColumns) {
  const vek::SourceFile record = Record(50000, 49999);
  auto view = View(record);
  ASSERT_TRUE(view->SetView(1000, 1000 + kSpan, -32768, 32768, false));
  EXPECT_EQ(view->Stats().unitsRead, kSpan + 1);
  for (int i = 0; i < 30; ++i) {
    view->Pan(-1, 0.0);
    EXPECT_TRUE(view->Stats().spliced) << "pan " << i;
    EXPECT_LE(view->Stats().unitsRead, 8) << "pan " << i;  // the new column and its neighbours
  }
  const vek::SourceFile& now = view->Record();
  EXPECT_EQ(now.viewStart, 1060);
  EXPECT_EQ(wine_test::FirstDifference(ReadBitmap(view->WorkingImageBitmap()),
                            FullRedraw(record, 1060, 1060 + kSpan, -32768, 32768)),
            "");
}

TEST_F(WaveDrawTest, AddFileDraggedRightReadsTheFramesThatCameIntoView) {
  // A 30 s file beside a 60 s one (8000 Hz), the view 20 .. 50 s, dragged
  // toward later frames in small steps, then back.
  const vek::SourceFile record = Record(240000, 480000);
  auto view = std::make_unique<WaveNav>(
      WaveNavPlacement{parent.hwnd, {10, 20, 610, 220}, {35, 11, 584, 159}});
  ASSERT_EQ(view->AttachSource(&record), 1);
  ASSERT_TRUE(view->SetView(160000, 160000 + 549 * 437, -32768, 32768, false));
  for (int step = 0; step < 12; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    view->Pan(step < 6 ? -7 : 9, 0.0);
    const vek::SourceFile& now = view->Record();
    const Image want = FullRedraw(record, now.viewStart, now.viewEnd, -32768, 32768);
    EXPECT_EQ(wine_test::FirstDifference(ReadBitmap(view->WorkingImageBitmap()), want), "");
  }
}

// ---- The unmanaged-case box --------------------------------------------------------------

TEST_F(WaveDrawTest, TheUnmanagedCaseBoxOncePerDragNeverLinkedNeverNested) {
  const vek::SourceFile record = Record(400000, 399999);
  auto view = View(record);
  ASSERT_TRUE(view->SetView(1000, 1000 + kSpan, -32768, 32768, false));
  BoxAnswerer boxes;
  view->BeginDrag();
  view->Pan(-600, 0.0);  // case 13
  EXPECT_EQ(view->Stats().panCase, 13);
  EXPECT_TRUE(boxes.texts.empty()) << "the box never opens inside MoveX";
  // While it is open, the drag goes on: another unmanaged pan draws but
  // opens no second box.
  boxes.during = [&] {
    view->Pan(-600, 0.0);
    EXPECT_EQ(view->Stats().panCase, 13);
  };
  wine_test::PumpMessages();
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Beta Version: Unmanaged Case");
  EXPECT_EQ(boxes.captions[0], "Error");  // the default caption
  EXPECT_EQ(view->Record().viewStart, 1000 + 2 * 1200);

  // The same drag: no more boxes.
  view->Pan(-600, 0.0);
  wine_test::PumpMessages();
  EXPECT_EQ(boxes.texts.size(), 1u);
  // A new drag may show it again; a linked pan never does.
  view->BeginDrag();
  view->Pan(-600, 0.0, true);
  wine_test::PumpMessages();
  EXPECT_EQ(boxes.texts.size(), 1u) << "linked pan";
  view->Pan(-600, 0.0);
  wine_test::PumpMessages();
  EXPECT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(view->Stats().unmanagedBoxesShown, 2);
  // The view still shows the view it ended on.
  const vek::SourceFile& now = view->Record();
  EXPECT_EQ(wine_test::FirstDifference(ReadBitmap(view->WorkingImageBitmap()),
                            FullRedraw(record, now.viewStart, now.viewEnd, -32768, 32768)),
            "");
}

// ---- Where the samples come from -----------------------------------------------------

TEST_F(WaveDrawTest, TheCacheFrom128FramesPerPixelTheAudioBelow) {
  // The cache claims +-20000 where the audio holds +-5000: the height of
  // the curve tells which one was drawn.
  const int64_t frames = 549 * 200 + 2000;
  const std::string audio = files.Write("switch.i16", Audio(frames, [](int64_t i) {
    return static_cast<int16_t>(i % 2 ? 5000 : -5000);
  }));
  const std::string peaks = files.Write("switch.vpk", Cache(frames, [](int64_t i) {
    return static_cast<int16_t>(i % 2 ? 20000 : -20000);
  }));
  vek::SourceFile r;
  r.type = vek::kTypeI16;
  r.audioStream = vek::OpenFileStream(audio.c_str());
  r.peakStream = vek::OpenFileStream(peaks.c_str());
  ASSERT_TRUE(vek::SetRawLayout(r, vek::GetFileLength(audio.c_str()), 1, 8000));
  r.totalLength = static_cast<int>(frames - 1);
  r.amplitudeTop = 32768.0;
  r.amplitudeBottom = -32768.0;
  auto view = View(r);
  const double ppu = 147.0 / 65536.0;
  struct Row {
    int framesPerPixel;
    int16_t shown;
  };
  for (const Row& row : {Row{128, 20000}, Row{127, 5000}, Row{200, 20000}, Row{2, 5000}}) {
    ASSERT_TRUE(view->SetView(0, 549 * row.framesPerPixel, -32768, 32768, false));
    const Image got = ReadBitmap(view->WorkingImageBitmap());
    const int top = vek::ValueToY(row.shown, -32768, 11, 159, ppu);
    const int bottom = vek::ValueToY(-row.shown, -32768, 11, 159, ppu);
    for (int x : {40, 300, 570}) {
      EXPECT_TRUE(IsCurve(got.At(x, top))) << row.framesPerPixel << " fpp, x " << x;
      EXPECT_TRUE(IsCurve(got.At(x, bottom))) << row.framesPerPixel << " fpp, x " << x;
      EXPECT_FALSE(IsCurve(got.At(x, top - 1))) << row.framesPerPixel << " fpp, x " << x;
      EXPECT_FALSE(IsCurve(got.At(x, bottom + 1))) << row.framesPerPixel << " fpp, x " << x;
    }
  }
}

// ---- Markers and the continuation segment ------------------------------------------------

TEST_F(WaveDrawTest, MarkersFromThreePixelsPerFrame) {
  // White background: the markers are black squares of 2r pixels around
  // every sample.
  const vek::SourceFile record = Record(50000, 49999);
  auto view = View(record, false);
  struct Row {
    int span;        // frames over the 549 pixels
    int halfSize;    // 0: no markers
  };
  for (const Row& row : {Row{183, 1}, Row{137, 1}, Row{109, 2}, Row{91, 2}, Row{78, 3},
                         Row{274, 0}, Row{549, 0}}) {
    SCOPED_TRACE("span " + std::to_string(row.span));
    ASSERT_TRUE(view->SetView(2000, 2000 + row.span, -32768, 32768, false));
    const Image got = ReadBitmap(view->WorkingImageBitmap());
    const vek::ViewState state = vek::ViewStateOf(view->Record(), vek::Rect{35, 11, 584, 159});
    const double ppf = vek::ViewPixelsPerFrame(state);
    const double ppu = vek::ViewPixelsPerUnit(state);
    int black = 0;
    for (int y = 11; y < 159; ++y)
      for (int x = 35; x < 584; ++x)
        if (got.At(x, y) == RGB(0, 0, 0)) ++black;
    if (row.halfSize == 0) {
      EXPECT_EQ(black, 0);
      continue;
    }
    EXPECT_GT(black, 0);
    const int r = row.halfSize;
    for (int f = 2000; f < 2000 + row.span; f += 7) {
      const int x = vek::FrameToX(f, state.viewStartExact, 35, ppf);
      const int y = vek::ValueToY(Sample(f), -32768, 11, 159, ppu);
      if (y - r <= 11 || y + r >= 159 || x - r < 35 || x + r >= 584) continue;  // clipped
      EXPECT_EQ(got.At(x - r, y - r), RGB(0, 0, 0)) << "frame " << f;
      EXPECT_EQ(got.At(x + r - 1, y + r - 1), RGB(0, 0, 0)) << "frame " << f;
    }
  }
}

TEST_F(WaveDrawTest, TheCurveContinuesToTheFrameAfterTheView) {
  const vek::SourceFile record = Record(50000, 49999);
  auto view = View(record);
  // 5.49 pixels per frame; a pan of 3 px leaves the last frame 3 px short
  // of the plot's right edge.
  ASSERT_TRUE(view->SetView(7000, 7100, -32768, 32768, false));
  POINT from, to;
  EXPECT_FALSE(view->ContinuationSegment(&from, &to)) << "the last frame is at the right edge";
  view->Pan(-3, 0.0);
  ASSERT_TRUE(view->ContinuationSegment(&from, &to));
  const vek::SourceFile& now = view->Record();
  const vek::ViewState state = vek::ViewStateOf(now, vek::Rect{35, 11, 584, 159});
  const double ppf = vek::ViewPixelsPerFrame(state);
  const double ppu = vek::ViewPixelsPerUnit(state);
  EXPECT_EQ(from.x, vek::FrameToX(now.viewEnd, state.viewStartExact, 35, ppf));
  EXPECT_EQ(from.y, vek::ValueToY(Sample(now.viewEnd), -32768, 11, 159, ppu));
  EXPECT_EQ(to.x, from.x + 5);
  EXPECT_EQ(to.y, vek::ValueToY(Sample(now.viewEnd + 1), -32768, 11, 159, ppu));
  // Drawn with the curve's pen right of the last marker, up to the plot edge.
  const Image got = ReadBitmap(view->WorkingImageBitmap());
  int drawn = 0;
  for (int y = 11; y < 159; ++y)
    if (got.At(583, y) == kBlackOutline) ++drawn;
  EXPECT_GT(drawn, 0);
  // A repaint from the cached polygon draws it again.
  ASSERT_TRUE(view->SetCursorPosition(7050, false, true));
  const Image repainted = ReadBitmap(view->WorkingImageBitmap());
  for (int y = 11; y < 159; ++y) EXPECT_EQ(repainted.At(583, y), got.At(583, y)) << "row " << y;
  // Where the data ends there is no frame to continue to.
  const vek::SourceFile shorter = Record(7100, 49999);
  auto past = View(shorter);
  ASSERT_TRUE(past->SetView(7000, 7100, -32768, 32768, false));
  past->Pan(-3, 0.0);
  EXPECT_FALSE(past->ContinuationSegment(&from, &to));
}

// ---- Range, end of file, collapse, one frame -------------------------------------------

TEST_F(WaveDrawTest, ASampleFarOutsideTheRangeIsClippedAtThePlot) {
  const vek::SourceFile record = Record(50000, 49999, [](int64_t i) {
    return static_cast<int16_t>(i == 2500 ? 32767 : (i % 2 ? 10 : -10));
  });
  auto view = View(record);
  // +-100 over 147 rows: 32767 lies ~24000 px above the plot, limited to 3500.
  ASSERT_TRUE(view->SetView(2000, 3098, -100, 100, false));
  const Image got = ReadBitmap(view->WorkingImageBitmap());
  const int x = vek::FrameToX(2500, 2000, 35, 0.5);
  for (int y = 11; y < 80; ++y) EXPECT_TRUE(IsCurve(got.At(x, y))) << "row " << y;
  for (int y = 0; y < 11; ++y) EXPECT_FALSE(IsCurve(got.At(x, y))) << "row " << y;
  EXPECT_FALSE(IsCurve(got.At(x - 3, 30)));
}

TEST_F(WaveDrawTest, AViewPastItsFilesEndDrawsUpToTheLastFrame) {
  const vek::SourceFile record = Record(30000, 59999);
  auto view = View(record);
  ASSERT_TRUE(view->SetView(29000, 29000 + kSpan, -32768, 32768, false));
  const Image got = ReadBitmap(view->WorkingImageBitmap());
  const int lastX = vek::FrameToX(29999, 29000, 35, 0.5);
  EXPECT_GT(CurvePixels(got, RECT{35, 11, lastX + 1, 159}), 400);
  EXPECT_EQ(CurvePixels(got, RECT{lastX + 2, 11, 584, 159}), 0);
  // Wholly past it: nothing to draw, the axes are still there.
  ASSERT_TRUE(view->SetView(40000, 40000 + kSpan, -32768, 32768, false));
  const Image empty = ReadBitmap(view->WorkingImageBitmap());
  EXPECT_EQ(CurvePixels(empty, RECT{35, 11, 584, 159}), 0);
  EXPECT_EQ(empty.At(0, 0), RGB(120, 120, 120)) << "the client frame";
}

TEST_F(WaveDrawTest, ACollapsedViewReadsButDrawsNoCurve) {
  const vek::SourceFile record = Record(50000, 49999);
  auto view = View(record);
  ASSERT_TRUE(view->SetView(1000, 1000 + kSpan, -32768, 32768, false));
  view->ToggleCollapsed(true, false);
  EXPECT_EQ(view->Stats().unitsRead, kSpan + 1);
  const Image got = ReadBitmap(view->WorkingImageBitmap());
  EXPECT_EQ(CurvePixels(got, RECT{0, 0, got.width, got.height}), 0);
  // Panning a collapsed view draws no curve either.
  view->Pan(-5, 0.0);
  EXPECT_FALSE(view->Stats().spliced);
  EXPECT_EQ(CurvePixels(ReadBitmap(view->WorkingImageBitmap()), RECT{0, 0, got.width, got.height}),
            0);
}

TEST_F(WaveDrawTest, AFileOfOneFrame) {
  // Total length 0: the view is 0 .. 0 and every scale infinite.
  const vek::SourceFile record = Record(1, 0, [](int64_t) { return int16_t{1000}; });
  auto view = View(record);
  EXPECT_EQ(view->MoveX(0, true, true), 1);
  EXPECT_EQ(view->Pan(-3, 0.0), 1);
  EXPECT_EQ(view->Record().viewStart, 0);
  EXPECT_EQ(view->Record().viewEnd, 0);
  const Image got = ReadBitmap(view->WorkingImageBitmap());
  EXPECT_EQ(got.At(0, 0), RGB(120, 120, 120));
}

// ---- A recording written by sox ---------------------------------------------------------------

// The fixture's path as Wine sees this source tree (drive Z: is the root).
std::string FixturePath(const char* name) {
  std::string path = "Z:" + std::string(__FILE__);
  path = path.substr(0, path.rfind('/'));
  path = path.substr(0, path.rfind('/')) + "/fixtures/" + name;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Top and bottom row of every column, from the samples themselves.
struct ColumnRows {
  int x, top, bottom;
};

TEST_F(WaveDrawTest, ASoxRecordingMatchesItsSamplesColumnByColumn) {
  // 16-bit stereo, 16000 Hz, 1 s: a 440 Hz sine on the left, noise on the right.
  const std::string path = FixturePath("sine_noise.wav");
  vek::SourceFile base;
  base.type = vek::kTypeWave;
  base.audioStream = vek::OpenFileStream(path.c_str());
  ASSERT_TRUE(base.audioStream) << path;
  vek::WaveFormat format;
  ASSERT_EQ(vek::CheckWave(*base.audioStream, &format), vek::kSourceOk);
  ASSERT_TRUE(vek::SetWaveLayout(base, &format));
  ASSERT_EQ(base.channelCount, 2);
  const int64_t frames = vek::LastFrame(base) + 1;
  ASSERT_EQ(frames, 16000);
  Bytes data(static_cast<size_t>(frames * 4));
  ASSERT_EQ(base.audioStream->ReadAt(static_cast<uint64_t>(base.dataStart), data.data(), data.size()),
            data.size());
  auto sample = [&](int64_t frame, int channel) {
    const size_t at = static_cast<size_t>(frame * 4 + channel * 2);
    return static_cast<int16_t>(data[at] | data[at + 1] << 8);
  };
  // The cache: per entry and channel (maximum, minimum).
  Bytes cache;
  for (int64_t e = 0; e * 128 < frames; ++e)
    for (int c = 0; c < 2; ++c) {
      int16_t high = -32768, low = 32767;
      for (int64_t i = e * 128; i < frames && i < e * 128 + 128; ++i) {
        high = std::max(high, sample(i, c));
        low = std::min(low, sample(i, c));
      }
      wine_test::Append<uint16_t>(cache, static_cast<uint16_t>(high));
      wine_test::Append<uint16_t>(cache, static_cast<uint16_t>(low));
    }
  base.peakStream = vek::OpenFileStream(files.Write("sine_noise.vpk", cache).c_str());
  ASSERT_TRUE(base.peakStream);
  base.totalLength = static_cast<int>(frames - 1);
  base.viewEnd = base.totalLength;
  base.viewEndExact = base.totalLength;
  base.amplitudeTop = 32768.0;
  base.amplitudeBottom = -32768.0;

  struct Row {
    const char* what;
    int channel;
    int start, end;
    int plotRight;   // the plot starts at 35
    bool peak;       // what the zoom reads: the cache, or the audio
  };
  const Row rows[] = {
      {"sine, full view from the cache", 0, 0, 15999, 119, true},
      {"noise, full view from the cache", 1, 0, 15999, 119, true},
      {"sine, one sample per 2 px", 0, 4000, 4274, 584, false},
      {"noise, one sample per 2 px", 1, 9000, 9274, 584, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    vek::SourceFile record = base;
    record.channelIndex = row.channel;
    auto view = std::make_unique<WaveNav>(WaveNavPlacement{
        parent.hwnd, {10, 20, row.plotRight + 26, 220}, {35, 11, row.plotRight, 159}});
    ASSERT_EQ(view->AttachSource(&record), 1);
    ASSERT_TRUE(view->SetViewRange(row.start, row.end, false));
    const vek::ViewState state = vek::ViewStateOf(view->Record(), vek::Rect{35, 11, row.plotRight, 159});
    const double ppf = vek::ViewPixelsPerFrame(state);
    const double ppu = vek::ViewPixelsPerUnit(state);
    ASSERT_EQ(ppf * 128 <= 1.0, row.peak);
    // The rows every column must reach: its frames' extremes (in peak mode
    // the frames of the entries that start in it).
    std::vector<ColumnRows> want;
    for (int64_t f = row.start; f <= row.end; ++f) {
      const int64_t columnFrame = row.peak ? f - f % 128 : f;
      const int x = vek::FrameToX(columnFrame, state.viewStartExact, 35, ppf);
      const int y = vek::ValueToY(sample(f, row.channel), -32768, 11, 159, ppu);
      if (want.empty() || want.back().x != x)
        want.push_back({x, y, y});
      else {
        want.back().top = std::min(want.back().top, y);
        want.back().bottom = std::max(want.back().bottom, y);
      }
    }
    const Image got = ReadBitmap(view->WorkingImageBitmap());
    int cursorX = 0;
    const bool hasCursor = vek::CursorColumn(state, ppf, &cursorX);
    int checked = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      const ColumnRows& c = want[i];
      if (c.x < 35 || c.x >= row.plotRight) continue;
      if (hasCursor && c.x == cursorX) continue;  // the cursor is drawn over the curve
      EXPECT_TRUE(IsCurve(got.At(c.x, c.top))) << "top of column " << c.x;
      EXPECT_TRUE(IsCurve(got.At(c.x, c.bottom))) << "bottom of column " << c.x;
      // Nothing above the top or below the bottom unless a neighbour's line
      // passes there.
      const bool higherNeighbour = (i > 0 && want[i - 1].top < c.top) ||
                                   (i + 1 < want.size() && want[i + 1].top < c.top);
      const bool lowerNeighbour = (i > 0 && want[i - 1].bottom > c.bottom) ||
                                  (i + 1 < want.size() && want[i + 1].bottom > c.bottom);
      if (!higherNeighbour && c.top > 11) {
        EXPECT_FALSE(IsCurve(got.At(c.x, c.top - 1))) << "above column " << c.x;
      }
      if (!lowerNeighbour && c.bottom + 1 < 159) {
        EXPECT_FALSE(IsCurve(got.At(c.x, c.bottom + 1))) << "below column " << c.x;
      }
      ++checked;
    }
    EXPECT_GT(checked, (row.plotRight - 35) / 3);
  }
}

// ---- Debug lines ----------------------------------------------------------------------------

TEST_F(WaveDrawTest, DebugLinesNameTheCaseAndTheTimes) {
  const vek::SourceFile record = Record(50000, 49999);
  auto view = View(record);
  ASSERT_TRUE(view->SetView(1000, 1000 + kSpan, -32768, 32768, false));
  vek::TraceCapture capture;
  view->Pan(-4, 0.0);
  // In this order (other lines may come between them).
  const std::vector<std::string> want = {
      "\tWave [0] IDCase: 11 TimeNewX+SettingFile",
      "\tWave [0] Time to read File",
      "\tWave [0] Time to create Point list",
      "\t\tWave [0] Split1 - DrawAxes[0]",
      "\t\t\tWave [0] DrawPolygon",
      "\t\tWave [0] CreatePolygon",
      "\t\tWave [0] TimeTransparent",
      "\t\tWave [0] CreateAxes [1]",
      "\tWaveNav[0] Disegno della Curva [punti:1100]",
      "\tWave [0] MoveX Time ",
  };
  size_t next = 0;
  for (const std::string& line : capture.lines())
    if (next < want.size() && line.substr(0, line.rfind(':')) == want[next]) ++next;
  EXPECT_EQ(next, want.size()) << "missing: " << (next < want.size() ? want[next] : "");
  EXPECT_FALSE(capture.Contains(" Probabile errore nella regione \n"));
  // A redraw that is no pan is not classified.
  vek::TraceCapture plain;
  ASSERT_TRUE(view->SetViewRange(2000, 2000 + kSpan, false));
  ASSERT_FALSE(plain.lines().empty());
  EXPECT_EQ(plain.lines()[0].substr(0, plain.lines()[0].rfind(':')),
            "\tWave [0] IDCase: -1 TimeNewX+SettingFile");
}

}  // namespace

namespace {

// The entries of the record's cache file in memory with their levels, as
// the load leaves them.
void KeepLevels(vek::SourceFile& record) {
  std::vector<uint8_t> entries(static_cast<size_t>(record.peakStream->Size()));
  ASSERT_EQ(record.peakStream->ReadAt(0, entries.data(), entries.size()), entries.size());
  record.peakLevels = std::make_shared<const vek::PeakLevels>(
      std::move(entries), vek::SampleEncoding::kSigned16, 1);
}

struct LevelsOn {
  ~LevelsOn() { vek::SetPeakLevelsInUse(true); }
};

// Ten minutes at 8 kHz, drawn with the coarse levels, without them and
// from the cache file alone: the same pixels at several zooms, at offsets
// beside the boundaries of the levels, and after a pan.
TEST_F(WaveDrawTest, TheLevelsDrawTheSingleLevelImage) {
  LevelsOn restore;
  const int64_t frames = 10 * 60 * 8000;
  vek::SourceFile fromFile = Record(frames, static_cast<int>(frames - 1));
  fromFile.viewEnd = 1000;  // every view below is a change
  fromFile.viewEndExact = 1000;
  vek::SourceFile inMemory = fromFile;
  KeepLevels(inMemory);
  struct Row {
    int start, end;
  };
  const Row rows[] = {
      {0, static_cast<int>(frames - 1)},
      {4096 * 128 - 1, 4096 * 128 - 1 + 549 * 128 * 9},
      {16 * 128 * 5 + 1, 16 * 128 * 5 + 1 + 549 * 1000},
      {256 * 128 * 7, 256 * 128 * 7 + 549 * 128},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.start << " .. " << row.end);
    const Image want = FullRedraw(fromFile, row.start, row.end, -32768, 32768);
    vek::SetPeakLevelsInUse(false);
    EXPECT_EQ(wine_test::FirstDifference(FullRedraw(inMemory, row.start, row.end, -32768, 32768), want), "");
    vek::SetPeakLevelsInUse(true);
    EXPECT_EQ(wine_test::FirstDifference(FullRedraw(inMemory, row.start, row.end, -32768, 32768), want), "");
  }
  auto view = View(inMemory);
  ASSERT_TRUE(view->SetView(4096 * 128, 4096 * 128 + 549 * 300, -32768, 32768, false));
  view->BeginDrag();
  view->Pan(-37, 0.0);
  wine_test::PumpMessages();
  const vek::SourceFile& now = view->Record();
  EXPECT_EQ(wine_test::FirstDifference(ReadBitmap(view->WorkingImageBitmap()),
                            FullRedraw(fromFile, now.viewStart, now.viewEnd, -32768, 32768)),
            "");
}

}  // namespace
