// The spectrum view as a real child window: creation, attaching records,
// channel colours against the platform's own HLS conversion, the frequency
// and dB setters with their bin rules, cursor and playback flags, UpdateDim.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "resources/messages.h"
#include "source/byte_stream.h"
#include "source/source_file.h"
#include "spectrum/fft_nav.h"
#include "toolkit/trace.h"
#include "wine/wine_support.h"

namespace {

// Checks the public setters and getters of an FFTNav created as a real child window, mostly by
// calling a setter and comparing its answer and the ranges read back. Most setters answer 1 for a
// change and 0 when the value is refused or already set. The fixture builds a parent and a
// detached view; AttachChannels then gives it silent records at 44100 Hz with 4096 points, which
// makes kBin the step of the frequency axis. Several tests walk a table whose rows build on the
// state left by the row before, so their order matters.
constexpr double kBin = 44100.0 / 4096.0;  // one bin at N = 4096, R = 44100

// Shown, so that its children get painted.
using wine_test::ParentWindow;

// Records as the NavManager hands them over after opening a file of
// `channels` channels: one per channel, sharing one stream.
std::vector<vek::SourceFile> MakeRecords(int channels) {
  // Silence is enough here, as these tests check settings and layout, not spectra. The offset 8191
  // used for dataEnd below is that of the last of these 8192 bytes.
  auto stream = vek::MakeMemoryStream(std::vector<uint8_t>(8192, 0));
  std::vector<vek::SourceFile> records(channels);
  for (int i = 0; i < channels; ++i) {
    vek::SourceFile& r = records[i];
    r.type = vek::kTypeI16;
    r.audioStream = stream;
    r.channelCount = channels;
    r.channelIndex = i;
    r.sampleRate = 44100;
    r.dataEnd = 8191;
  }
  return records;
}

class FFTNavTest : public ::testing::Test {
 protected:
  // Declared before view because the view needs its handle at construction and must be destroyed
  // before it.
  ParentWindow parent;
  FFTNav view{FFTNavPlacement{parent.hwnd, {10, 20, 610, 220}}};

  // The records are local and gone when this returns, which works because Attach copies them.
  void AttachChannels(int channels) {
    const std::vector<vek::SourceFile> records = MakeRecords(channels);
    view.Attach(records.data(), channels, vek::ScanSettingsFromLists(4096, 2, 0.5));
    ASSERT_TRUE(view.IsActive());
  }
  // The one range of all channels.
  void ExpectRange(double low, double high) {
    EXPECT_DOUBLE_EQ(view.GetFrequencyMin(), low);
    EXPECT_DOUBLE_EQ(view.GetFrequencyMax(), high);
  }
};

TEST_F(FFTNavTest, CreatedAsVisibleChildWithItsId) {
  ASSERT_NE(view.hwnd(), nullptr);
  EXPECT_EQ(GetParent(view.hwnd()), parent.hwnd);
  EXPECT_EQ(GetDlgCtrlID(view.hwnd()), 123 + 156123);
  const LONG style = GetWindowLongA(view.hwnd(), GWL_STYLE);
  const LONG wanted = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // Only the wanted bits are compared, since the window system may set others. The caption test
  // below covers both bits of WS_CAPTION, so a plain border would fail it too.
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_EQ(style & WS_CAPTION, 0);
  const RECT r = view.WindowRectInParent();
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 610);
  EXPECT_EQ(r.bottom, 220);
  // The plot is the 600 x 200 client less 35 px left, 20 px top, 12 px right and 30 px bottom.
  const RECT plot = view.GetPlotRect();
  EXPECT_EQ(plot.left, 35);
  EXPECT_EQ(plot.top, 20);
  EXPECT_EQ(plot.right, 600 - 12);
  EXPECT_EQ(plot.bottom, 200 - 30);
}

TEST_F(FFTNavTest, InactiveDefaults) {
  EXPECT_FALSE(view.IsActive());
  EXPECT_EQ(view.GetChannelCount(), 0);
  EXPECT_DOUBLE_EQ(view.GetFrequencyMax(), 22050.0);
  EXPECT_DOUBLE_EQ(view.GetFrequencyMin(), 0.0);
  EXPECT_EQ(view.GetLogScale(), 0);
  EXPECT_EQ(view.GetWindowType(), 0);
  EXPECT_DOUBLE_EQ(view.GetOverlap(), 0.5);
  EXPECT_TRUE(view.IsBlackBackground());
  EXPECT_FALSE(view.IsLivePaint()) << "the spectrum view starts without live paint";
  // Without records no index is a channel, and the answer is 0.
  EXPECT_EQ(view.ChannelColour(0, 0, true), 0u);
  int start = 0, end = 0;
  view.GetLastScannedRange(&start, &end);
  EXPECT_EQ(start, -1);
  EXPECT_EQ(end, -1);
  // Every setter refuses without records.
  EXPECT_EQ(view.SetWindowType(vek::WindowHamming), 0);
  EXPECT_EQ(view.SetFftSize(1024), 0);
  EXPECT_EQ(view.SetOverlap(0.25), 0);
  EXPECT_EQ(view.SetLogScale(1), 0);
  EXPECT_EQ(view.SetFreqMax(8000.0, true), 0);
  EXPECT_EQ(view.SetFreqMin(100.0, true), 0);
  EXPECT_EQ(view.ZoomInX(), 0);
  EXPECT_EQ(view.ZoomFullX(), 0);
  EXPECT_EQ(view.ZoomInY(), 0);
  EXPECT_EQ(view.SetPosition(10, true), 0);
  EXPECT_EQ(view.ShowScanResult(true, true), 0);
  // The refused SetLogScale above must not have stored its value for a later attach.
  EXPECT_EQ(view.GetLogScale(), 0);
}

TEST_F(FFTNavTest, PaintCopiesAndTraces) {
  vek::TraceCapture trace;
  InvalidateRect(view.hwnd(), nullptr, FALSE);
  // Sends WM_PAINT directly if there is an invalid area, so the trace is complete when this
  // returns. A hidden window would get no paint, which is why the parent has to be shown.
  UpdateWindow(view.hwnd());
  EXPECT_TRUE(trace.Contains("FFTNAV Repaint\n"));
}

TEST_F(FFTNavTest, AttachCopiesTheRecordsAndDetachDropsThem) {
  std::vector<vek::SourceFile> records = MakeRecords(2);
  view.Attach(records.data(), 2, vek::ScanSettingsFromLists(4096, 3, 0.75));
  ASSERT_TRUE(view.IsActive());
  EXPECT_EQ(view.GetChannelCount(), 2);
  EXPECT_EQ(view.GetWindowType(), 3);
  EXPECT_DOUBLE_EQ(view.GetOverlap(), 0.75);
  EXPECT_EQ(view.GetFftSize(), 4096);
  // A copy: the caller's array may change or go away.
  records[0].sampleRate = 8000;
  records[1].channelIndex = 7;
  // Half of the 44100 Hz that was attached. Had the view kept the caller's array, the changed rate
  // would give 4000 Hz.
  EXPECT_DOUBLE_EQ(view.GetFrequencyMax(), 22050.0);
  EXPECT_EQ(view.GetRecord(1)->channelIndex, 1);
  EXPECT_EQ(view.GetRecord(0)->audioStream.get(), records[0].audioStream.get())
      << "copies share the open stream";
  EXPECT_EQ(view.GetRecord(2), nullptr);
  // Indexes outside the attached channels give null on both sides.
  EXPECT_EQ(view.GetRecord(-1), nullptr);

  view.Detach();
  EXPECT_FALSE(view.IsActive());
  EXPECT_EQ(view.GetChannelCount(), 0);
  EXPECT_EQ(view.ChannelColour(0, 0, true), 0u);
  EXPECT_DOUBLE_EQ(view.GetFrequencyMax(), 22050.0);
  EXPECT_DOUBLE_EQ(view.GetFrequencyMin(), 0.0);
  // After a detach the size and the dB range read 0, while the frequency range falls back to 0 to
  // 22050 Hz.
  EXPECT_EQ(view.GetFftSize(), 0);
  EXPECT_DOUBLE_EQ(view.GetLevelMin(), 0.0);
  EXPECT_DOUBLE_EQ(view.GetLevelMax(), 0.0);
  EXPECT_EQ(view.GetWindowType(), vek::WindowBartlett) << "the window stays";
  EXPECT_DOUBLE_EQ(view.GetOverlap(), 0.75) << "the overlap stays";
}

// The view holds one FFT size and one pair of ranges for all channels; an
// attach starts from the whole band of the first record's rate at
// -150 .. 6 dB, whatever the previous attachment had been zoomed to.
TEST_F(FFTNavTest, AttachStartsFromTheWholeBandOfTheFirstRecord) {
  AttachChannels(2);
  // Zooms both axes and changes the size first, so that a value carried over into the next attach
  // would show.
  ASSERT_EQ(view.SetFreqMax(8000.0, false), 1);
  ASSERT_EQ(view.ZoomInY(), 1);
  ASSERT_EQ(view.SetFftSize(1024), 1);
  struct Row {
    const char* what;
    int firstRate, secondRate;
    int fftSize;
  };
  const Row rows[] = {
      // what                          rates          N
      {"same rate again", 44100, 44100, 4096},
      {"the first record's rate", 48000, 44100, 2048},
      {"another size", 22050, 22050, 32768},
  };
  for (const Row& row : rows) {
    std::vector<vek::SourceFile> records = MakeRecords(2);
    records[0].sampleRate = row.firstRate;
    records[1].sampleRate = row.secondRate;
    view.Attach(records.data(), 2, vek::ScanSettingsFromLists(row.fftSize, 0, 0.5));
    ASSERT_TRUE(view.IsActive()) << row.what;
    EXPECT_EQ(view.GetFftSize(), row.fftSize) << row.what;
    EXPECT_EQ(view.GetScanSettings().fftSize, row.fftSize) << row.what;
    EXPECT_DOUBLE_EQ(view.GetFrequencyMin(), 0.0) << row.what;
    // Only the first record's rate counts: the row with 48000 and 44100 Hz must end at 24000 Hz.
    EXPECT_DOUBLE_EQ(view.GetFrequencyMax(), row.firstRate / 2.0) << row.what;
    EXPECT_DOUBLE_EQ(view.GetLevelMin(), -150.0) << row.what;
    EXPECT_DOUBLE_EQ(view.GetLevelMax(), 6.0) << row.what;
    EXPECT_EQ(view.ZoomFullX(), 0) << row.what << ": already the whole band";
  }
}

TEST_F(FFTNavTest, AttachReplacesAndRefusesNothingToAttach) {
  AttachChannels(3);
  const std::vector<vek::SourceFile> one = MakeRecords(1);
  view.Attach(one.data(), 1, vek::ScanSettingsFromLists(4096, 0, 0.5));
  EXPECT_EQ(view.GetChannelCount(), 1);
  // A null array or no records: the old records are detached, nothing else.
  view.Attach(nullptr, 2, vek::ScanSettingsFromLists(4096, 0, 0.5));
  EXPECT_FALSE(view.IsActive());
  EXPECT_EQ(view.GetFftSize(), 0);
  view.Attach(one.data(), 0, vek::ScanSettingsFromLists(4096, 0, 0.5));
  EXPECT_FALSE(view.IsActive());
  EXPECT_EQ(view.GetChannelCount(), 0);
}

using ColorHlsToRgbFn = COLORREF(WINAPI*)(WORD, WORD, WORD);

// Uses ColorHLSToRGB from shlwapi as the reference, so the view's own conversion has to agree with
// it to the last bit in 18 cases: three channels, three kinds and two backgrounds.
TEST_F(FFTNavTest, ChannelColoursMatchThePlatformHlsConversion) {
  HMODULE shlwapi = LoadLibraryA("shlwapi.dll");
  ASSERT_NE(shlwapi, nullptr);
  // Goes through void* because compilers can warn about a direct cast between unrelated function
  // pointer types.
  auto hlsToRgb = reinterpret_cast<ColorHlsToRgbFn>(
      reinterpret_cast<void*>(GetProcAddress(shlwapi, "ColorHLSToRGB")));
  ASSERT_NE(hlsToRgb, nullptr);

  AttachChannels(3);
  struct Row {
    int kind;
    bool black;
    WORD lum, sat;
  };
  // kind, background -> luminance, saturation of the HLS colour
  const Row rows[] = {
      {0, true, 158, 158}, {1, true, 200, 200}, {2, true, 80, 158},
      {0, false, 100, 198}, {1, false, 160, 240}, {2, false, 30, 198},
  };
  // Channel i has hue 95 * i on the platform's HLS scale, where a full circle is 240.
  const WORD hues[] = {0, 95, 190};
  for (const Row& row : rows)
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(view.ChannelColour(i, row.kind, row.black), hlsToRgb(hues[i], row.lum, row.sat))
          << "channel " << i << " kind " << row.kind << " black " << row.black;
  EXPECT_EQ(view.ChannelColour(3, 0, true), 0u) << "not a channel";
  EXPECT_EQ(view.ChannelColour(-1, 0, true), 0u);
  // Released only after the last use of hlsToRgb, whose address lies inside the library.
  FreeLibrary(shlwapi);
}

TEST_F(FFTNavTest, ChannelColourFollowsTheAskedBackground) {
  AttachChannels(2);
  const COLORREF onBlack = view.ChannelColour(1, 0, true);
  const COLORREF onWhite = view.ChannelColour(1, 0, false);
  EXPECT_NE(onBlack, onWhite);
  view.SetBackground(false);
  EXPECT_FALSE(view.IsBlackBackground());
  EXPECT_EQ(view.GetBackgroundColour(), 0xFFFFFFu);
  EXPECT_EQ(view.ChannelColour(1, 0, true), onBlack) << "the argument decides, not the view";
  view.SetBackground(true);
  EXPECT_EQ(view.GetBackgroundColour(), 0x000000u);
}

TEST_F(FFTNavTest, LegendBoxesFollowTheWidth) {
  // Narrows the client to 500 px before any channel exists, so the legend has to be laid out from
  // the current width on attach.
  view.UpdateDim(RECT{10, 20, 510, 220}, false, false, false);
  AttachChannels(2);
  // Copies by value, so they keep describing the narrow layout after the view is widened below.
  const RECT a = view.GetLegendBox(0), b = view.GetLegendBox(1), all = view.GetLegendRect();
  // Boxes are 13 px wide and 16 px apart. The last one ends at the plot's right edge, 500 - 12 =
  // 488, which puts the first at 459; the legend rectangle begins 3 px before it.
  EXPECT_EQ(a.left, 459);
  EXPECT_EQ(a.right, 472);
  EXPECT_EQ(b.left, 475);
  EXPECT_EQ(b.bottom, 15);
  EXPECT_EQ(all.left, 456);
  EXPECT_EQ(all.right, 488);
  // Wider: laid out again from the new right edge.
  view.UpdateDim(RECT{10, 20, 610, 220}, false, false, false);
  // 100 px more width moves the first box by exactly 100 px.
  EXPECT_EQ(view.GetLegendBox(0).left, 559);
  EXPECT_EQ(view.GetLegendRect().right, 588);
}

TEST_F(FFTNavTest, FreqMaxAndMinSnapToTheNearestBinAndKeep16Bins) {
  AttachChannels(2);
  // Each row starts from the range the previous one left. 8000 Hz is bin 743.04 and becomes 743,
  // and a tie goes down, so 500.5 becomes 500. A span of 16 bins is refused and 17 accepted.
  // 22050.4 Hz still rounds to bin 2048, the last one, while 22056 Hz rounds to 2049 and is
  // refused.
  struct Row {
    const char* what;
    bool max;  // SetFreqMax, else SetFreqMin
    double f;
    int result;
    double low, high;  // range afterwards
  };
  const Row rows[] = {
      {"max to 8000 Hz", true, 8000.0, 1, 0.0, 743 * kBin},
      {"same bin again", true, 743.2 * kBin, 0, 0.0, 743 * kBin},
      {"negative max", true, -1.0, 0, 0.0, 743 * kBin},
      {"max on a tie", true, 500.5 * kBin, 1, 0.0, 500 * kBin},
      {"min on a tie", false, 100.5 * kBin, 1, 100 * kBin, 500 * kBin},
      {"max 16 bins above min", true, 116 * kBin, 0, 100 * kBin, 500 * kBin},
      {"max 17 bins above min", true, 117 * kBin, 1, 100 * kBin, 117 * kBin},
      {"min 16 bins below max", false, 101 * kBin, 0, 100 * kBin, 117 * kBin},
      {"min to 0", false, 0.0, 1, 0.0, 117 * kBin},
      {"max at R/2", true, 22050.4, 1, 0.0, 22050.0},
      {"max above R/2", true, 22056.0, 0, 0.0, 22050.0},
      {"negative min", false, -5.0, 0, 0.0, 22050.0},
  };
  for (const Row& row : rows) {
    const int got = row.max ? view.SetFreqMax(row.f, true) : view.SetFreqMin(row.f, true);
    EXPECT_EQ(got, row.result) << row.what;
    // Checked after refusals as well: a refused value must leave both ends untouched.
    ExpectRange(row.low, row.high);
  }
}

TEST_F(FFTNavTest, LogScaleNeedsTheFirstBinAndKeepsTheRatio) {
  AttachChannels(1);
  EXPECT_EQ(view.SetLogScale(1), 1);
  EXPECT_EQ(view.SetLogScale(1), 0) << "unchanged";
  EXPECT_EQ(view.GetLogScale(), 1);
  // The lower end of 0 Hz is stored as the first bin: the ratio exists.
  EXPECT_DOUBLE_EQ(view.GetFrequencyMin(), kBin);
  // A ratio of 2048, the whole band over one bin. With a lower end of 0 Hz it would be a division
  // by zero.
  EXPECT_DOUBLE_EQ(view.GetLogRatio(), 22050.0 / kBin);
  EXPECT_EQ(view.SetFreqMin(kBin, true), 0) << "already the first bin";
  EXPECT_EQ(view.SetFreqMin(2 * kBin, true), 1);
  EXPECT_DOUBLE_EQ(view.GetLogRatio(), 22050.0 / (2 * kBin));
  EXPECT_EQ(view.SetFreqMin(0.4 * kBin, true), 0) << "rounds to 0 Hz, below R/N in log mode";
  EXPECT_DOUBLE_EQ(view.GetFrequencyMin(), 2 * kBin);
  EXPECT_EQ(view.SetFreqMax(1000 * kBin, true), 1);
  // Bin 1000 over bin 2. The ratio has to be recomputed when either end moves.
  EXPECT_DOUBLE_EQ(view.GetLogRatio(), 500.0);
  EXPECT_EQ(view.SetLogScale(0), 1);
  EXPECT_EQ(view.SetFreqMin(0.0, true), 1) << "0 Hz is fine on a linear axis";
}

TEST_F(FFTNavTest, FreqRangeAndZoomSteps) {
  AttachChannels(2);
  // 116.2 rounds to bin 116, leaving 16 bins, so the range is refused. The return value cannot
  // show this, which is why the range itself is compared.
  EXPECT_EQ(view.SetFreqRange(100 * kBin, 116.2 * kBin), 0);
  ExpectRange(0.0, 22050.0);  // 16 bins: refused
  EXPECT_EQ(view.SetFreqRange(99.8 * kBin, 120.3 * kBin), 0) << "SetFreqRange always answers 0";
  ExpectRange(100 * kBin, 120 * kBin);
  // Zooming in keeps 0.8 of the span, and 20 * 0.8 is 16 bins, one too few.
  EXPECT_EQ(view.ZoomInX(), 0) << "20 bins would become 16";
  ExpectRange(100 * kBin, 120 * kBin);
  EXPECT_EQ(view.ZoomOutX(), 1);
  // The centre is bin 110 and the new half-span 12.5 bins, cut to 12, which gives 98 and 122.
  ExpectRange(98 * kBin, 122 * kBin);  // half-span 10 * 1.25 snapped to 12 bins
  EXPECT_EQ(view.ZoomFullX(), 1);
  ExpectRange(0.0, 22050.0);
  EXPECT_EQ(view.ZoomFullX(), 0) << "already full";
  EXPECT_EQ(view.ZoomOutX(), 0) << "clamped to the full range: unchanged";
  EXPECT_EQ(view.ZoomInX(), 1);
  EXPECT_GT(view.GetFrequencyMin(), 0.0);
  EXPECT_LT(view.GetFrequencyMax(), 22050.0);
  // Out-of-range requests are clamped to 0 .. R/2.
  view.SetFreqRange(-100.0, 40000.0);
  ExpectRange(0.0, 22050.0);
}

TEST_F(FFTNavTest, DbRangeAndZoomY) {
  AttachChannels(1);
  // A span of 0.2 dB, too narrow; the check on the next line shows that the old range stayed.
  EXPECT_EQ(view.SetDbRange(-0.1, 0.1), 0);
  EXPECT_DOUBLE_EQ(view.GetLevelMin(), -150.0) << "narrower than 0.24 dB: refused";
  EXPECT_EQ(view.SetDbRange(-100.0, 0.0), 0) << "SetDbRange always answers 0";
  EXPECT_DOUBLE_EQ(view.GetLevelMin(), -100.0);
  EXPECT_DOUBLE_EQ(view.GetLevelMax(), 0.0);
  EXPECT_EQ(view.ZoomInY(), 1);
  // The span shrinks from 100 to 80 dB around its centre of -50 dB.
  EXPECT_DOUBLE_EQ(view.GetLevelMin(), -90.0);
  EXPECT_DOUBLE_EQ(view.GetLevelMax(), -10.0);
  EXPECT_EQ(view.ZoomFullY(), 0) << "no data drawn yet";
  view.SetDbRange(-999.0, 999.0);
  EXPECT_EQ(view.ZoomOutY(), 1);
  // 1998 dB times 1.25 would reach about 1249 dB on either side; each end is cut at 1000 dB.
  EXPECT_DOUBLE_EQ(view.GetLevelMin(), -1000.0);
  EXPECT_DOUBLE_EQ(view.GetLevelMax(), 1000.0);
  EXPECT_EQ(view.ZoomOutY(), 0) << "at the limits";
}

TEST_F(FFTNavTest, SpectrumSettingsLeaveTheScanResult) {
  AttachChannels(2);
  struct Row {
    const char* what;
    // A plain function pointer, which works because none of the lambdas captures anything. Rows
    // that repeat a value depend on the row before having set it.
    int (*apply)(FFTNav&);
    int result;
  };
  // Each change returns to the real-time spectrum; an unchanged value is refused.
  const Row rows[] = {
      {"window type", [](FFTNav& v) { return v.SetWindowType(vek::WindowBlackman); }, 1},
      {"same window type", [](FFTNav& v) { return v.SetWindowType(vek::WindowBlackman); }, 0},
      {"FFT size", [](FFTNav& v) { return v.SetFftSize(8192); }, 1},
      {"same FFT size", [](FFTNav& v) { return v.SetFftSize(8192); }, 0},
      {"FFT size not a power of two", [](FFTNav& v) { return v.SetFftSize(1000); }, 0},
      {"FFT size above 32768", [](FFTNav& v) { return v.SetFftSize(65536); }, 0},
      {"overlap", [](FFTNav& v) { return v.SetOverlap(0.25); }, 1},
      {"same overlap", [](FFTNav& v) { return v.SetOverlap(0.25); }, 0},
  };
  for (const Row& row : rows) {
    // Must answer 1, so each row has to start with the scan result hidden. The reset at the end of
    // the loop sees to that after refused rows, which leave it showing.
    ASSERT_EQ(view.ShowScanResult(true, false), 1) << row.what;
    EXPECT_EQ(row.apply(view), row.result) << row.what;
    // A refused value must also leave the display alone: the scan result stays exactly when the
    // setter answered 0.
    EXPECT_EQ(view.IsShowingScanResult(), row.result == 0) << row.what;
    view.ShowScanResult(false, false);
  }
  EXPECT_EQ(view.GetWindowType(), 4);
  EXPECT_DOUBLE_EQ(view.GetOverlap(), 0.25);
  EXPECT_EQ(view.GetFftSize(), 8192);
}

TEST_F(FFTNavTest, PositionPlaybackAndScanFlags) {
  AttachChannels(2);
  EXPECT_EQ(view.SetPosition(500, false), 1);
  // One call moves the cursor in every record, so the channels stay at the same position.
  EXPECT_EQ(view.GetRecord(0)->cursor, 500);
  EXPECT_EQ(view.GetRecord(1)->cursor, 500);
  EXPECT_EQ(view.SetPosition(500, true), 0) << "unchanged";

  ASSERT_EQ(view.ShowScanResult(true, true), 1);
  EXPECT_EQ(view.ShowScanResult(true, true), 0);
  EXPECT_EQ(view.SetPosition(600, false), 1);
  EXPECT_TRUE(view.IsShowingScanResult()) << "a move without drop keeps the scan result";
  EXPECT_EQ(view.SetPosition(700, true), 1);
  EXPECT_FALSE(view.IsShowingScanResult()) << "drop returns to the real-time spectrum";

  // Playing without "Real-Time FFT": the play position is ignored.
  view.SetPlaying(1);
  EXPECT_TRUE(view.IsPlaying());
  ASSERT_EQ(view.ShowScanResult(true, false), 1);
  EXPECT_EQ(view.SetPosition(800, false), 0);
  // The cursor keeps 700, so the refused 800 was not stored, and the same call can succeed after
  // SetRealTime.
  EXPECT_EQ(view.GetRecord(0)->cursor, 700);
  view.SetRealTime(1);
  EXPECT_EQ(view.SetPosition(800, false), 1);
  EXPECT_EQ(view.GetRecord(1)->cursor, 800);
  EXPECT_FALSE(view.IsShowingScanResult()) << "playing shows the real-time spectrum";
  view.SetPlaying(0);
  EXPECT_FALSE(view.IsPlaying());

  view.SetLivePaint(1);
  EXPECT_TRUE(view.IsLivePaint());
  view.SetLivePaint(0);
  EXPECT_FALSE(view.IsLivePaint());
}

TEST_F(FFTNavTest, PlaybackFlagsAreKeptWhileDetached) {
  // The host may start playback before a file is open.
  view.SetPlaying(1);
  view.SetLivePaint(1);
  AttachChannels(1);
  EXPECT_TRUE(view.IsPlaying());
  EXPECT_TRUE(view.IsLivePaint());
  // Shows that the flag set before the attach is in force: playing without real-time refuses the
  // position.
  EXPECT_EQ(view.SetPosition(100, false), 0) << "still ignored while playing";
}

TEST_F(FFTNavTest, UpdateDimMovesWithoutChangingTheZOrder) {
  // A second view under the same parent, placed on top, so that a change in the stacking order
  // could be noticed.
  FFTNav above(FFTNavPlacement{parent.hwnd, {0, 0, 50, 50}, 7});
  // The zero position and size are ignored because of the flags; only the order changes.
  SetWindowPos(above.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // GW_CHILD gives the topmost child.
  ASSERT_EQ(GetWindow(parent.hwnd, GW_CHILD), above.hwnd());
  vek::TraceCapture trace;
  view.UpdateDim(RECT{5, 30, 405, 190}, true, true, true);
  const RECT r = view.WindowRectInParent();
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 405);
  EXPECT_EQ(r.bottom, 190);
  EXPECT_EQ(view.ClientRect().right, 400);
  EXPECT_EQ(view.GetPlotRect().right, 388);
  // The view is now 400 x 160, so the plot ends at 400 - 12 = 388 and 160 - 30 = 130.
  EXPECT_EQ(view.GetPlotRect().bottom, 130);
  EXPECT_EQ(GetWindow(parent.hwnd, GW_CHILD), above.hwnd()) << "z-order kept";
  // The three flags are switched together, so the two traces tell true from false but not which
  // argument Now reports.
  EXPECT_TRUE(trace.Contains("FFTNav UpdateDim [Now=1]\n"));
  view.UpdateDim(RECT{5, 30, 405, 190}, false, false, false);
  EXPECT_TRUE(trace.Contains("FFTNav UpdateDim [Now=0]\n"));
}

}  // namespace
