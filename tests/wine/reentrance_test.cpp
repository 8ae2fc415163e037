// Host calls that arrive while the loader or the scan runs its modal loop:
// the test calls in from the moment the worker thread first reports to
// its dialog (it waits for the answer, so it is certainly running), as a
// host would from a timer or a window of its own that the loop serves.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "spectrum/fft_nav.h"
#include "wine/message_trigger.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Bytes;

// The nested call of each test sits in a MessageTrigger that is built before the load or scan
// starts, since the first report comes while HostOpen or ScanThroughTheDialog is still on the
// stack. Tests assert fired() afterwards; otherwise a call that never ran would pass as refused.
class ReentranceTest : public wine_test::PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    // Kept as a plain handle so that IsWindow can still be asked after HostDestroys.
    dialog = DialogWindow();
  }

  // Samples stay within -2000 to 1999, and salt changes the step between them: index 400 gives
  // 5200 % 4000 - 2000 = -800 with salt 0, and 400 with salt 3.
  std::string Wav(const std::string& name, int channels, int frames, int salt = 0) {
    const auto samples = wine_test::Interleaved16(static_cast<size_t>(frames) * channels, [salt](size_t index) {
      const int i = static_cast<int>(index);
      return (i * (13 + salt)) % 4000 - 2000;
    });
    return WriteFile(name, wine_test::Wave16(channels, 44100, samples));
  }
  std::string ShownFile() {
    char text[262] = {};
    return Nav()->GetChannelFile(0, text, sizeof text, nullptr, nullptr) ? text : "";
  }
  // The menu's "FFT Scan" as it reaches the main dialog.
  void ScanThroughTheDialog() { SendMessageA(dialog, vek::WV_FFTSCAN, 100, 30000); }
  // Asks for the destruction; the fixture no longer owns the object.
  void HostDestroys() {
    // Counted before the request, so a host call made while the destruction is pending shows up as
    // well as one made after it.
    callsAtDestroy = host.Opcodes().size();
    DestroyPlugIn();
  }
  // A preset chunk that names one file (window 2, FFT size 1024, 50 %).
  void PresetNaming(const std::string& path) {
    // The chunk is three integers, a 262-byte name field and three more integers: 12 + 262 + 12 =
    // 286 bytes.
    auto value = [&](int32_t v) { wine_test::Append(host.presetIn, v); };
    value(2);
    value(1024);
    value(50);
    Bytes name(262, 0);
    // The copy has no bound of its own: the path must be at most 261 characters, which leaves a
    // zero from the fill to end it.
    std::copy(path.begin(), path.end(), name.begin());
    host.presetIn.insert(host.presetIn.end(), name.begin(), name.end());
    value(1);
    value(1);
    // 0xABCDEF, the marker carried by the last file record.
    value(11259375);
  }

  HWND dialog = nullptr;
  size_t callsAtDestroy = 0;
};

TEST_F(ReentranceTest, DestroyDuringAHostOpenWaitsForTheLoadThenHappens) {
  const std::string path = Wav("long.wav", 2, 200000);
  wine_test::MessageTrigger during(vek::DL_INITPRG, [&] {
    EXPECT_TRUE(Nav()->InModalWork());
    HostDestroys();
    EXPECT_TRUE(IsWindow(dialog)) << "nothing is freed while the loader reads";
  });
  HostOpen(path);
  ASSERT_TRUE(during.fired()) << "the loader never reported";
  EXPECT_FALSE(IsWindow(dialog)) << "destroyed when the host's open returned";
  EXPECT_EQ(host.Opcodes().size(), callsAtDestroy) << "no host call after the destruction";
}

TEST_F(ReentranceTest, DestroyDuringAScanWaitsForTheScanThenHappens) {
  HostOpen(Wav("take.wav", 2, 40000));
  ASSERT_EQ(Nav()->GetChannelCount(), 2);
  wine_test::MessageTrigger during(vek::DS_INITPRG, [&] {
    HostDestroys();
    EXPECT_TRUE(IsWindow(dialog)) << "nothing is freed while the worker reads";
  });
  ScanThroughTheDialog();
  ASSERT_TRUE(during.fired()) << "the scan never reported";
  EXPECT_TRUE(IsWindow(dialog)) << "the dialog's own handler was still running";
  // HostOpen has returned by the time its test looks, but here the destruction needs a message to
  // be dispatched. The loop ends as soon as the window is gone and gives up after 50 rounds of 5
  // ms.
  for (int i = 0; i < 50 && IsWindow(dialog); ++i) {
    wine_test::PumpMessages();
    Sleep(5);
  }
  EXPECT_FALSE(IsWindow(dialog)) << "destroyed from the message loop afterwards";
  EXPECT_EQ(host.Opcodes().size(), callsAtDestroy);
}

TEST_F(ReentranceTest, HostOpenDuringAScanIsRefused) {
  const std::string first = Wav("first.wav", 2, 40000);
  // Mono against the stereo first file, so the channel count also tells which one is open.
  const std::string other = Wav("other.wav", 1, 5000, 3);
  HostOpen(first);
  wine_test::MessageTrigger during(vek::DS_INITPRG, [&] { HostOpen(other); });
  ScanThroughTheDialog();
  ASSERT_TRUE(during.fired());
  EXPECT_EQ(ShownFile(), first);
  EXPECT_EQ(Nav()->GetChannelCount(), 2);
  EXPECT_TRUE(Nav()->Spectrum()->HasScanResult()) << "the scan ran to its end";
}

TEST_F(ReentranceTest, HostOpenDuringALoadIsRefused) {
  const std::string first = Wav("first.wav", 2, 200000);
  const std::string other = Wav("other.wav", 1, 5000, 3);
  wine_test::MessageTrigger during(vek::DL_INITPRG, [&] { HostOpen(other); });
  HostOpen(first);
  ASSERT_TRUE(during.fired());
  // Checked after the outer open has returned, so a nested open that was merely postponed would
  // fail here too.
  EXPECT_EQ(ShownFile(), first);
  EXPECT_EQ(Nav()->GetChannelCount(), 2);
}

TEST_F(ReentranceTest, PresetRestoreDuringModalWorkIsRefused) {
  struct Row {
    const char* what;
    UINT message;  // the worker's first report
    bool scan;
  };
  const Row rows[] = {
      {"load", vek::DL_INITPRG, false},
      {"scan", vek::DS_INITPRG, true},
  };
  const std::string first = Wav("first.wav", 2, 200000);
  const std::string other = Wav("other.wav", 1, 5000, 3);
  PresetNaming(other);
  for (const Row& row : rows) {
    // A scan needs an open file first; in the load row the open below is itself the modal work.
    if (row.scan) HostOpen(first);
    wine_test::MessageTrigger during(row.message, [&] { plugIn->table->loadState(plugIn); });
    if (row.scan)
      ScanThroughTheDialog();
    else
      HostOpen(first);
    ASSERT_TRUE(during.fired()) << row.what;
    EXPECT_EQ(ShownFile(), first) << row.what;
    EXPECT_EQ(host.presetRead, 0u) << row.what << ": the preset was not read";
    // The preset asks for 1024, so 4096 shows that not even its settings were applied.
    EXPECT_EQ(plugIn->Dialog().SelectedListValue(IDC_FFTSIZELIST), 4096) << row.what;
  }
  // Shows the chunk is valid, so the refusals above came from the modal work and not from bad
  // data.
  plugIn->table->loadState(plugIn);
  EXPECT_EQ(ShownFile(), other) << "the same preset restores outside modal work";
}

TEST_F(ReentranceTest, SpectrumSettingChangeDuringAScanIsRefused) {
  HostOpen(Wav("take.wav", 2, 40000));
  FFTNav* spectrum = Nav()->Spectrum();
  const int before = spectrum->GetWindowType();
  // Neither result of interest, so a callback that never ran cannot look like a refusal.
  int changed = -1;
  // Picks a type other than the current one, so an accepted change would be visible in
  // GetWindowType.
  wine_test::MessageTrigger during(vek::DS_INITPRG,
                                   [&] { changed = Nav()->SetWindowType(before == 2 ? 3 : 2); });
  ScanThroughTheDialog();
  ASSERT_TRUE(during.fired());
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(spectrum->GetWindowType(), before);
  EXPECT_NE(Nav()->SetWindowType(before == 2 ? 3 : 2), 0) << "accepted once the scan ended";
}

}  // namespace
