// The overview bar inside the real main dialog: dragging its view
// rectangle pans every waveform view through the dialog and the
// NavManager, the bar follows their answer, and the View fields show the
// result once the button is released.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/resource.h"
#include "tracker/tracker_layout.h"
#include "tracker/tracker_nav.h"
#include "wave/wave_nav.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

constexpr int kFrames = 100000;  // thumbnails from the peak cache

// Drives the bar with mouse messages sent straight to its window. SendMessage returns after the
// handler has run, so the views can be checked in mid-drag, while the dialog's fields are checked
// only after Release.
class TrackerInDialogTest : public wine_test::ShownDialogTest {
 protected:
  void OpenStereo() {
    std::vector<int16_t> samples(static_cast<size_t>(kFrames) * 2);
    // A sawtooth from -1000 to 999, with the two channels interleaved: 200000 samples make 100000
    // frames.
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<int16_t>((i % 2000) - 1000);
    const std::string path = dir.File("take.i16");
    ASSERT_TRUE(wine_test::WriteBytes(path, wine_test::SampleBytes(samples)));
    // Channel count and sample rate, given by the caller because a raw file has no header to state
    // them.
    const int raw[2] = {2, 44100};
    ASSERT_TRUE(dialog->OpenFileBracketed(path.c_str(), raw, wine_test::kDefaultScan));
    dialog->RefreshAfterOpen();
  }

  // The middle of the view rectangle in the bar's first strip.
  POINT RectangleMiddle(const TrackerNav& bar) {
    const vek::SourceFile& s = bar.GetSource();
    // Computed from the bar's current record and geometry, so it has to be called again after each
    // change of the view; an older point could miss the rectangle.
    const vek::ViewRect r = vek::ViewRectFor(vek::ViewRectInput{
        s.viewStart, s.viewEnd, s.totalLength, s.amplitudeTop, s.amplitudeBottom,
        bar.GetOverviewTop(), bar.GetOverviewBottom(), bar.GetStripHeight()});
    EXPECT_NE(static_cast<int>(r.shape), static_cast<int>(vek::ViewShape::kNone));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  // Leaves the button down, so a call to Release must follow. y stays the same throughout, which
  // keeps the amplitude range out of the drag.
  void Drag(const TrackerNav& bar, POINT from, int dx) {
    SendMessageA(bar.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    // Two steps, as the mouse gives them.
    SendMessageA(bar.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + dx / 2, from.y));
    SendMessageA(bar.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + dx, from.y));
  }
  void Release(const TrackerNav& bar) {
    // The coordinates are 0, 0 and not the end of the drag: the tests expect the position of the
    // last move to stand.
    SendMessageA(bar.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(0, 0));
    wine_test::PumpMessages();
  }

  void ExpectEveryViewAt(int start, int end, const char* what) {
    EXPECT_EQ(Nav()->GetViewStart(), start) << what;
    EXPECT_EQ(Nav()->GetViewEnd(), end) << what;
    // Counted to make sure the loop ran over both channels' views; an empty list would otherwise
    // pass.
    int views = 0;
    for (const auto& v : Nav()->Views()) {
      EXPECT_EQ(v->GetSource()->viewStart, start) << what << ": view " << views;
      EXPECT_EQ(v->GetSource()->viewEnd, end) << what << ": view " << views;
      ++views;
    }
    EXPECT_EQ(views, 2) << what;
  }
};

TEST_F(TrackerInDialogTest, DraggingTheViewRectanglePastEitherEndKeepsTheLength) {
  OpenStereo();
  TrackerNav* bar = Nav()->Overview();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->HasData());
  const int total = bar->GetSource().totalLength;
  // totalLength is the index of the last frame, one less than the number of frames.
  ASSERT_EQ(total, kFrames - 1);
  ASSERT_EQ(Nav()->SetView(40000, 60000, Nav()->GetAmplitudeBottom(), Nav()->GetAmplitudeTop(),
                           true),
            1);
  ASSERT_EQ(bar->GetSource().viewStart, 40000) << "the bar follows the views";
  const int length = Nav()->GetViewEnd() - Nav()->GetViewStart();
  const double top = Nav()->GetAmplitudeTop();
  const double bottom = Nav()->GetAmplitudeBottom();

  // 100 pixels are about 60 % of the length: far past the end.
  Drag(*bar, RectangleMiddle(*bar), 100);
  // 100 pixels of a 168-pixel bar are about 59523 frames, which would put the view at 99523 to
  // 119523. It has to stop at 79999 to 99999 with its 20000 frames intact, not be cut short at the
  // end.
  ExpectEveryViewAt(total - length, total, "past the end");
  EXPECT_EQ(bar->GetSource().viewEnd, total) << "the bar shows the answer";
  EXPECT_DOUBLE_EQ(Nav()->GetAmplitudeTop(), top) << "no vertical move";
  EXPECT_DOUBLE_EQ(Nav()->GetAmplitudeBottom(), bottom);
  Release(*bar);
  EXPECT_EQ(dialog->ItemText(IDC_VIEWSTART), std::to_string(total - length));
  EXPECT_EQ(dialog->ItemText(IDC_VIEWSTOP), std::to_string(total));

  // Starts from the rectangle's new place at the end. 160 pixels are about 95237 frames, more than
  // the 79999 in front of the view, so it stops at 0.
  Drag(*bar, RectangleMiddle(*bar), -160);
  ExpectEveryViewAt(0, length, "past the start");
  Release(*bar);
  EXPECT_EQ(dialog->ItemText(IDC_VIEWSTART), "0");
  EXPECT_EQ(dialog->ItemText(IDC_VIEWSTOP), std::to_string(length));
}

TEST_F(TrackerInDialogTest, DraggingWithinTheLengthMovesByTheDistance) {
  OpenStereo();
  TrackerNav* bar = Nav()->Overview();
  ASSERT_NE(bar, nullptr);
  // Leaves room on both sides, so that neither end limits the move.
  ASSERT_EQ(Nav()->SetView(40000, 50000, Nav()->GetAmplitudeBottom(), Nav()->GetAmplitudeTop(),
                           true),
            1);
  // 10 pixels: 99999 x 10 / 168 = 5952.3 frames.
  Drag(*bar, RectangleMiddle(*bar), 10);
  Release(*bar);
  // The fraction is dropped: 40000 + 5952 = 45952. The end moves by the same whole number, so the
  // length stays 10000.
  EXPECT_EQ(Nav()->GetViewStart(), 45952);
  EXPECT_EQ(Nav()->GetViewEnd(), 55952);
  EXPECT_EQ(dialog->ItemText(IDC_VIEWSTART), "45952");
}

}  // namespace
