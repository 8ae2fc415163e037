// The main dialog and its views at the system DPI, as a DPI-aware host
// sees them: the dialog's controls come from dialog units, which grow with
// the DPI, the views are laid out in pixels, which do not. At 96, 120 and
// 144 DPI (wine.dpi_layout, and wine.dpi_layout_120 and _144 in prefix
// copies of their own; VEK_EXPECT_DPI names the DPI the run is for) the
// bottom controls lie inside the dialog, below the views, none over
// another; the views overlap neither each other nor the controls; and the
// views' fonts have the pixel heights they have at 96 DPI, so their text
// fits the pixel strips laid out for it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "resources/resource.h"
#include "spectrum/fft_nav.h"
#include "tracker/tracker_nav.h"
#include "wave/wave_nav.h"
#include "wine/gdi_contract.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

int ExpectedDpi() {
  const char* text = std::getenv("VEK_EXPECT_DPI");
  return text && *text ? std::atoi(text) : 96;
}

std::string Show(const RECT& r) {
  std::ostringstream out;
  out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
  return out.str();
}

bool Overlap(const RECT& a, const RECT& b) {
  RECT both;
  return IntersectRect(&both, &a, &b) != FALSE;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// A window's rectangle in its parent's client coordinates.
RECT InParent(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The bottom controls of the main dialog, with their names.
struct Control {
  int id;
  const char* name;
};
const Control kControls[] = {
    {IDC_OPENFILE, "Open File"},
    {IDC_ADDFILE, "Add File"},
    {IDC_WINDOW_LABEL, "Window:"},
    {IDC_FFTSIZE_LABEL, "FFT Size:"},
    {IDC_OVERLAP_LABEL, "Overlap:"},
    {IDC_WINDOWLIST, "window list"},
    {IDC_FFTSIZELIST, "FFT size list"},
    {IDC_OVERLAPLIST, "overlap list"},
    {IDC_START_LABEL, "Start"},
    {IDC_STOP_LABEL, "Stop"},
    {IDC_LENGTH_LABEL, "Length"},
    {IDC_SELECTION_LABEL, "Selection"},
    {IDC_SELSTART, "selection start"},
    {IDC_SELSTOP, "selection stop"},
    {IDC_SELLENGTH, "selection length"},
    {IDC_SELUNIT_LABEL, "selection unit"},
    {IDC_VIEW_LABEL, "View"},
    {IDC_VIEWSTART, "view start"},
    {IDC_VIEWSTOP, "view stop"},
    {IDC_VIEWLENGTH, "view length"},
    {IDC_VIEWUNIT_LABEL, "view unit"},
    {IDC_FREQUENCY_LABEL, "Frequency"},
    {IDC_FREQSTART, "frequency start"},
    {IDC_FREQSTOP, "frequency stop"},
    {IDC_FREQLENGTH, "frequency length"},
    {IDC_FREQUNIT_LABEL, "Hz"},
    {IDC_LOGSCALE, "LogScale"},
};

class DpiLayout : public wine_test::PlugInTest {
 protected:
  void SetUp() override {
    // Made under the contract, which records every font and its height.
    contract = std::make_unique<wine_test::GdiContract>();
    PlugInTest::SetUp();
    std::vector<int16_t> samples;
    for (int i = 0; i < 2 * 44100; ++i) samples.push_back(static_cast<int16_t>(7000 * std::sin(i * 0.01)));
    ASSERT_TRUE(Dialog().OpenFileBracketed(
        WriteFile("dpi.wav", wine_test::WaveFile(2, 44100, 16, wine_test::SampleBytes(samples))).c_str(),
        nullptr, wine_test::kDefaultScan));
    Dialog().RefreshAfterOpen();
    ShowDialog();
  }
  void TearDown() override {
    PlugInTest::TearDown();
    contract.reset();
  }
  std::unique_ptr<wine_test::GdiContract> contract;
};

TEST_F(DpiLayout, TheSystemDpiIsTheOneThisRunIsFor) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(ExpectedDpi(), GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
}

TEST_F(DpiLayout, BottomControlsLieInsideBelowTheViewsAndApart) {
  HWND dialog = DialogWindow();
  RECT client;
  GetClientRect(dialog, &client);
  const RECT wave = Dialog().WaveArea();
  std::vector<std::pair<const char*, RECT>> placed;
  for (const Control& c : kControls) {
    HWND control = GetDlgItem(dialog, c.id);
    ASSERT_TRUE(control) << c.name;
    const RECT r = InParent(control);
    EXPECT_TRUE(Inside(r, client)) << c.name << " " << Show(r) << " outside the client " << Show(client);
    EXPECT_GE(r.top, wave.bottom) << c.name << " " << Show(r) << " reaches into the views " << Show(wave);
    for (const auto& other : placed)
      EXPECT_FALSE(Overlap(r, other.second))
          << c.name << " " << Show(r) << " over " << other.first << " " << Show(other.second);
    placed.emplace_back(c.name, r);
  }
}

TEST_F(DpiLayout, ViewsLieApartAndAboveTheControls) {
  NavManager* nav = Nav();
  ASSERT_EQ(2, nav->ViewCount());
  RECT client;
  GetClientRect(DialogWindow(), &client);
  std::vector<std::pair<std::string, RECT>> views;
  for (int i = 0; i < nav->ViewCount(); ++i)
    views.emplace_back("wave view " + std::to_string(i), InParent(nav->ViewNumber(i)->hwnd()));
  views.emplace_back("spectrum", InParent(nav->Spectrum()->hwnd()));
  for (size_t i = 0; i < views.size(); ++i) {
    EXPECT_TRUE(Inside(views[i].second, client)) << views[i].first << " " << Show(views[i].second);
    for (size_t j = 0; j < i; ++j)
      EXPECT_FALSE(Overlap(views[i].second, views[j].second))
          << views[i].first << " " << Show(views[i].second) << " over " << views[j].first << " "
          << Show(views[j].second);
    for (const Control& c : kControls) {
      const RECT r = InParent(GetDlgItem(DialogWindow(), c.id));
      EXPECT_FALSE(Overlap(views[i].second, r)) << views[i].first << " over " << c.name << " " << Show(r);
    }
  }
  // The overview floats over the spectrum and stays inside the dialog.
  EXPECT_TRUE(Inside(InParent(nav->Overview()->hwnd()), client));
}

TEST_F(DpiLayout, ViewFontsHaveTheirPixelHeightsOfNinetySixDpi) {
  // Asked-for heights at 96 DPI: 7 points -9, 8 points -11, 10 points
  // -13, 6 points -8, and the ones given in pixels (10, 15).
  const std::set<std::string> expected = {
      "font \"Arial\" -9",  "font \"Arial\" 10",    "font \"Marlett\" -11",
      "font \"Arial\" -13", "font \"Palatino\" -8", "font \"Palatino Linotype\" -8",
  };
  const std::vector<std::string> made = contract->FontsMade();
  ASSERT_FALSE(made.empty());
  for (const std::string& font : made) {
    if (font.find("MS Sans Serif") != std::string::npos) continue;  // the dialogs' own, in dialog units
    EXPECT_EQ(1u, expected.count(font)) << font << " at " << ExpectedDpi();
  }
}

}  // namespace
