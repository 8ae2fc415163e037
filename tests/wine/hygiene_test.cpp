// Resource hygiene: many cycles of opening and closing files, of scans and
// of showing and hiding the editor leave the process's GDI objects, USER
// objects and kernel handles where they were after the first few cycles
// (those create what lives as long as the plug-in: fonts, classes, cached
// brushes).
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "wine/resource_counts.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Bytes;
using wine_test::ResourceCounts;

constexpr int kCycles = 200;
constexpr int kSettlingCycles = 4;

class HygieneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wine_test::CurrentHost() = &host;
    plugIn = new PlugIn(&wine_test::TestHostCallback, 0, 0);
    // A stereo 16-bit file of a second: drawn, cached and scanned.
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100; ++i) {
      samples.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.05)));
      samples.push_back(static_cast<int16_t>((i * 7) % 20000 - 10000));
    }
    wave = dir.Write("tone.wav", wine_test::WaveFile(2, 44100, 16, wine_test::SampleBytes(samples)));
    raw = dir.Write("ramp.i16", wine_test::SampleBytes(std::vector<int16_t>(30000, 1234)));
  }
  void TearDown() override {
    plugIn->table->deletingDestructor(plugIn, 1);
    wine_test::CurrentHost() = nullptr;
  }
  NavManager* Nav() { return plugIn->Dialog().GetNavManager(); }
  HWND Editor() { return static_cast<HWND>(plugIn->table->getEditorWindow(plugIn)); }

  // Runs the cycle a few times to settle what lives as long as the
  // plug-in, then kCycles times, and compares the counts.
  template <typename Cycle>
  void ExpectNoGrowth(const char* what, Cycle cycle) {
    for (int i = 0; i < kSettlingCycles; ++i) cycle(i);
    wine_test::PumpMessages();
    const ResourceCounts before = wine_test::CountResources();
    for (int i = kSettlingCycles; i < kSettlingCycles + kCycles; ++i) cycle(i);
    wine_test::PumpMessages();
    const ResourceCounts after = wine_test::CountResources();
    // Wine reports 0 GUI objects; the probe counts them instead.
    EXPECT_EQ(before.reportedGdi, after.reportedGdi) << what;
    EXPECT_EQ(before.reportedUser, after.reportedUser) << what;
    EXPECT_EQ(before.probedGdi, after.probedGdi) << what << ": before " << before.Describe() << "; after "
                                                 << after.Describe();
    EXPECT_EQ(before.probedWindows, after.probedWindows) << what << ": " << after.Describe();
    EXPECT_EQ(before.probedMenus, after.probedMenus) << what << ": " << after.Describe();
    EXPECT_EQ(before.handles, after.handles) << what;
    EXPECT_EQ(before.probedHandles, after.probedHandles) << what << ": before " << before.Describe() << "; after "
                                             << after.Describe();
    std::printf("%s: %s\n", what, after.Describe().c_str());
  }

  wine_test::TestHost host;
  wine_test::TempFolder dir;
  wine_test::MessageBoxRecorder boxes;
  PlugIn* plugIn = nullptr;
  std::string wave, raw;
};

TEST_F(HygieneTest, TheProbeSeesObjectsComeAndGo) {
  // The probe itself must count what a leak would leave behind. A popup
  // window has no system menu; the first round settles what the system
  // creates once per thread.
  struct Objects {
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HMENU menu = CreatePopupMenu();
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ~Objects() {
      DeleteObject(brush);
      DestroyMenu(menu);
      DestroyWindow(window);
      CloseHandle(event);
    }
  };
  delete new Objects;
  wine_test::PumpMessages();
  const ResourceCounts before = wine_test::CountResources();
  Objects* objects = new Objects;
  const ResourceCounts during = wine_test::CountResources();
  delete objects;
  const ResourceCounts after = wine_test::CountResources();
  EXPECT_EQ(before.probedGdi + 1, during.probedGdi) << during.Describe();
  EXPECT_EQ(before.probedMenus + 1, during.probedMenus) << during.Describe();
  EXPECT_EQ(before.probedWindows + 1, during.probedWindows) << during.Describe();
  EXPECT_EQ(before.probedHandles + 1, during.probedHandles) << during.Describe();
  EXPECT_EQ(before.probedGdi, after.probedGdi);
  EXPECT_EQ(before.probedMenus, after.probedMenus);
  EXPECT_EQ(before.probedWindows, after.probedWindows);
  EXPECT_EQ(before.probedHandles, after.probedHandles);
}

TEST_F(HygieneTest, OpenAndCloseCycles) {
  PropDialog& dialog = plugIn->Dialog();
  const int stereo[2] = {2, 44100};
  const int mono[2] = {1, 44100};
  ExpectNoGrowth("open/close", [&](int i) {
    // Alternate the two types, and now and then add a second file.
    ASSERT_TRUE(dialog.OpenFileBracketed(i % 2 ? raw.c_str() : wave.c_str(), i % 2 ? mono : stereo, 1024,
                                         0, 0.5));
    if (i % 10 == 0) Nav()->AddFile(raw.c_str(), mono, 1024, 0, 0.5);
    wine_test::PumpMessages();
    Nav()->CloseAll();
    wine_test::PumpMessages();
  });
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(HygieneTest, ScanCycles) {
  PropDialog& dialog = plugIn->Dialog();
  const int stereo[2] = {2, 44100};
  ASSERT_TRUE(dialog.OpenFileBracketed(wave.c_str(), stereo, 512, 0, 0.5));
  int scanned = 0;
  ExpectNoGrowth("scan", [&](int i) {
    scanned += Nav()->RequestScan(i * 37 % 1000, 4000 + i * 101 % 3000, true) ? 1 : 0;
    wine_test::PumpMessages();
  });
  EXPECT_EQ(kSettlingCycles + kCycles, scanned);
}

TEST_F(HygieneTest, EditorShowHideCycles) {
  PropDialog& dialog = plugIn->Dialog();
  const int stereo[2] = {2, 44100};
  ASSERT_TRUE(dialog.OpenFileBracketed(wave.c_str(), stereo, 512, 0, 0.5));
  HWND editor = Editor();
  ASSERT_TRUE(IsWindow(editor));
  ExpectNoGrowth("editor show/hide", [&](int) {
    ShowWindow(editor, SW_SHOW);
    plugIn->table->setDisplayState(plugIn, 1);
    UpdateWindow(editor);
    wine_test::PumpMessages();
    plugIn->table->setDisplayState(plugIn, 0);
    ShowWindow(editor, SW_HIDE);
    wine_test::PumpMessages();
  });
}

}  // namespace
