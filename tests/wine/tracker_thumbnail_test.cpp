// The overview bar's thumbnails as the NavManager installs them after an
// open and after an add: drawn from the files both times, so that thin
// curves (a square wave, a ramp) keep ink in every column of their strips,
// the strips show nothing of the waveform views' own images, and an add
// gives what an open of the same channels gives.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "tracker/tracker_nav.h"
#include "wine/image_readback.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

constexpr COLORREF kCurve = RGB(80, 120, 250);  // the thumbnail pen
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr int kStripsTop = 22;
constexpr int kEnvelopeLeft = 1;
constexpr int kEnvelopeWidth = 168;
constexpr int kAmplitude = 20000;

using Formula = int (*)(int frame, int channel, int frames);

// Four periods over the file, each channel an eighth of a period later.
int Square(int f, int c, int frames) {
  const int period = frames / 4;
  return ((f + c * period / 8) / (period / 2)) % 2 ? -kAmplitude : kAmplitude;
}
// From the bottom to the top over the whole file.
int Ramp(int f, int, int frames) {
  return -kAmplitude + static_cast<int>(2LL * kAmplitude * f / (frames - 1));
}

struct Signal {
  const char* what;
  Formula sample;
  int frames;  // from 64000 frames on the thumbnails come from the peak entries
};
const Signal kSignals[] = {
    {"square wave from the audio", Square, 20000},
    {"square wave from the peaks", Square, 300000},
    {"ramp from the audio", Ramp, 30000},
    {"ramp from the peaks", Ramp, 200000},
};

class TrackerThumbnailTest : public wine_test::PlugInTest {
 protected:
  // A 16-bit file whose channel c holds the signal's channel first + c.
  std::string WaveOf(const std::string& name, const Signal& signal, int channels, int first = 0) {
    const auto samples = wine_test::Frames16(channels, signal.frames, [&](int f, int c) {
      return signal.sample(f, first + c, signal.frames);
    });
    return WriteFile(name, wine_test::Wave16(channels, 44100, samples));
  }

  wine_test::Image Envelopes() {
    TrackerNav* bar = Nav()->Overview();
    EXPECT_TRUE(bar->HasData());
    return wine_test::ReadBitmap(
        static_cast<HBITMAP>(GetCurrentObject(bar->GetEnvelopeDC(), OBJ_BITMAP)));
  }
  int StripHeight() { return static_cast<int>(Nav()->Overview()->GetStripHeight()); }
};

// The columns of strip i without a pixel of the curve, as text ("" when
// every column has one).
std::string ColumnsWithoutInk(const wine_test::Image& image, int strip, int height) {
  std::string missing;
  int count = 0;
  const int top = kStripsTop + strip * height;
  for (int x = kEnvelopeLeft; x < kEnvelopeLeft + kEnvelopeWidth; ++x) {
    bool ink = false;
    for (int y = top; y < top + height && !ink; ++y) ink = image.At(x, y) == kCurve;
    if (!ink && count++ < 10) missing += std::to_string(x) + " ";
  }
  return count ? std::to_string(count) + " columns, from: " + missing : "";
}

TEST_F(TrackerThumbnailTest, EveryColumnHasInkAfterAnOpen) {
  for (const Signal& signal : kSignals) {
    ASSERT_TRUE(Open(WaveOf("open.wav", signal, 1))) << signal.what;
    const wine_test::Image image = Envelopes();
    ASSERT_EQ(StripHeight(), 120) << signal.what;
    EXPECT_EQ(ColumnsWithoutInk(image, 0, 120), "") << signal.what;
  }
}

TEST_F(TrackerThumbnailTest, AnAddDrawsWhatAnOpenOfTheSameChannelsDraws) {
  for (const Signal& signal : kSignals) {
    ASSERT_TRUE(Open(WaveOf("stereo.wav", signal, 2))) << signal.what;
    const wine_test::Image opened = Envelopes();

    ASSERT_TRUE(Open(WaveOf("left.wav", signal, 1))) << signal.what;
    ASSERT_TRUE(Add(WaveOf("right.wav", signal, 1, 1))) << signal.what;
    const wine_test::Image added = Envelopes();

    ASSERT_EQ(StripHeight(), 60) << signal.what;
    ASSERT_EQ(added.width, opened.width) << signal.what;
    ASSERT_EQ(added.height, opened.height) << signal.what;
    for (int strip = 0; strip < 2; ++strip)
      EXPECT_EQ(ColumnsWithoutInk(added, strip, 60), "") << signal.what << ", strip " << strip;
    int differing = 0;
    for (int y = 0; y < added.height; ++y)
      for (int x = 0; x < added.width; ++x) differing += added.At(x, y) != opened.At(x, y);
    EXPECT_EQ(differing, 0) << signal.what << ": pixels that differ from the open";
  }
}

TEST_F(TrackerThumbnailTest, EightStripsHoldOnlyTheirCurves) {
  // 30-pixel strips: each thumbnail shrinks to less than a sixth of its
  // height. The views' images would bring their grid lines along.
  for (const Signal& signal : {kSignals[0], kSignals[1]}) {
    ASSERT_TRUE(Open(WaveOf("eight.wav", signal, 8))) << signal.what;
    const wine_test::Image image = Envelopes();
    ASSERT_EQ(StripHeight(), 30) << signal.what;
    int foreign = 0;
    COLORREF example = kBlack;
    for (int y = kStripsTop; y < kStripsTop + 8 * 30; ++y)
      for (int x = kEnvelopeLeft; x < kEnvelopeLeft + kEnvelopeWidth; ++x) {
        const COLORREF c = image.At(x, y);
        if (c != kBlack && c != kCurve && foreign++ == 0) example = c;
      }
    EXPECT_EQ(foreign, 0) << signal.what << ": pixels neither black nor the curve, such as "
                          << int{GetRValue(example)} << "," << int{GetGValue(example)} << ","
                          << int{GetBValue(example)};
    for (int strip = 0; strip < 8; ++strip)
      EXPECT_EQ(ColumnsWithoutInk(image, strip, 30), "") << signal.what << ", strip " << strip;
  }
}

}  // namespace
