// The main dialog driven by messages under Wine: typing into the numeric
// fields, the splitter and resize limits, the streaming tick, the auto-scan
// messages and dropped files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "dialog/field_text.h"
#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "toolkit/trace.h"
#include "wave/wave_nav.h"
#include "spectrum/fft_nav.h"
#include "tracker/tracker_nav.h"
#include "wine/file_drop.h"
#include "wine/image_readback.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

class PropDialogTest : public wine_test::PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    dialog = &plugIn->Dialog();
    ShowDialog();
  }

  std::string RawFile(const std::string& name, int frames, int channels = 1) {
    return WriteFile(name, wine_test::SampleBytes(wine_test::Interleaved16(
                               static_cast<size_t>(frames) * channels, [](size_t i) { return i % 2000; })));
  }
  void OpenRaw(int frames, int channels = 1) {
    const int raw[2] = {channels, 44100};
    ASSERT_TRUE(dialog->OpenFileBracketed(RawFile("take.i16", frames, channels).c_str(), raw,
                                          wine_test::kDefaultScan));
    dialog->RefreshAfterOpen();
  }
  // Focuses a field and types text over all of it, key by key, as the
  // keyboard does.
  void TypeInto(int id, const char* text) {
    // Focus first: leaving the previous field applies it when it was typed in.
    HWND field = dialog->ItemHandle(id);
    SetFocus(field);
    SendMessageA(field, EM_SETSEL, 0, -1);
    for (const char* c = text; *c; ++c) SendMessageA(field, WM_CHAR, static_cast<unsigned char>(*c), 1);
  }
  // Types text into a field and presses Return there.
  void TypeAndReturn(int id, const char* text) {
    TypeInto(id, text);
    PostMessageA(dialog->ItemHandle(id), WM_KEYDOWN, VK_RETURN, 0);
    wine_test::PumpMessages();
  }
  std::string Text(int id) { return dialog->ItemText(id); }

  PropDialog* dialog = nullptr;
};

TEST_F(PropDialogTest, NoFileOpenEveryFieldShowsZero) {
  dialog->ApplyViewLength(false);
  dialog->ApplySelectionStart(false);
  dialog->ApplyFrequencyLength(false);
  for (int id : {IDC_VIEWSTART, IDC_VIEWSTOP, IDC_SELSTART, IDC_SELSTOP})
    EXPECT_EQ(Text(id), "0") << id;
  EXPECT_EQ(Text(IDC_VIEWLENGTH), "1");
  EXPECT_EQ(Text(IDC_FREQSTOP), "0.00");
}

TEST_F(PropDialogTest, SelectionLengthBelowTwoCollapsesOntoTheStart) {
  OpenRaw(2000);
  Nav()->SetSelection(100, 300);
  dialog->ApplySelectionStart(false);
  EXPECT_EQ(Text(IDC_SELLENGTH), "201");
  TypeAndReturn(IDC_SELLENGTH, "0");
  EXPECT_EQ(Text(IDC_SELSTART), "100");
  EXPECT_EQ(Text(IDC_SELSTOP), "100");
  EXPECT_EQ(Text(IDC_SELLENGTH), "1");
  TypeAndReturn(IDC_SELLENGTH, "50");
  EXPECT_EQ(Nav()->GetSelectionEnd(), 149);
  EXPECT_EQ(Text(IDC_SELSTOP), "149");
}

TEST_F(PropDialogTest, ViewLengthCountsFromTheStartField) {
  OpenRaw(2000);
  SetWindowTextA(dialog->ItemHandle(IDC_VIEWSTART), "50");
  TypeAndReturn(IDC_VIEWLENGTH, "100");
  EXPECT_EQ(Nav()->GetViewEnd(), 149);
  EXPECT_EQ(Text(IDC_VIEWSTOP), "149");
  EXPECT_EQ(Text(IDC_VIEWLENGTH), std::to_string(149 - Nav()->GetViewStart() + 1));
  // Leaving the field afterwards applies nothing more: the dialog wrote
  // its text last, and the value stays.
  vek::TraceCapture trace;
  SendMessageA(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(IDC_VIEWLENGTH, EN_KILLFOCUS),
               reinterpret_cast<LPARAM>(dialog->ItemHandle(IDC_VIEWLENGTH)));
  EXPECT_TRUE(trace.Contains("Lost Focus Length\n"));
  EXPECT_EQ(Nav()->GetViewEnd(), 149);
}

// Return is caught by one hook for all dialogs of the thread: it keeps
// serving the remaining dialog when another plug-in instance goes away.
TEST_F(PropDialogTest, ReturnStillAppliesAfterAnotherInstanceIsDestroyed) {
  wine_test::PlugInObject other;
  HWND otherWindow = other->Dialog().hwnd();
  other.Destroy();
  EXPECT_FALSE(IsWindow(otherWindow));
  OpenRaw(2000);
  SetWindowTextA(dialog->ItemHandle(IDC_VIEWSTART), "50");
  TypeAndReturn(IDC_VIEWLENGTH, "100");
  EXPECT_EQ(Nav()->GetViewEnd(), 149);
}

TEST_F(PropDialogTest, FrequencyFieldsTakeTheirFormatFromTheTypedText) {
  OpenRaw(20000);
  struct Row {
    const char* typed;
    const char* format;
  };
  const Row rows[] = {
      // typed      format
      {"8000", "%1.2f"},
      {"8000.125", "%3.3f"},
      {"12,5", "%1.2f"},
  };
  for (const Row& row : rows) {
    TypeAndReturn(IDC_FREQSTOP, row.typed);
    const double high = Nav()->GetFrequencyMax();
    const double low = Nav()->GetFrequencyMin();
    EXPECT_EQ(Text(IDC_FREQSTOP), vek::FormatNumber(row.format, high)) << row.typed;
    EXPECT_EQ(Text(IDC_FREQSTART), vek::FormatNumber(row.format, low)) << row.typed;
    EXPECT_EQ(Text(IDC_FREQLENGTH), vek::FormatNumber(row.format, high - low)) << row.typed;
  }
  // "12,5" asks for 12 Hz, too close to the lowest frequency for the
  // spectrum: refused, the fields show what stays in force.
  EXPECT_NEAR(Nav()->GetFrequencyMax(), 8000.125, 11.0);
  TypeAndReturn(IDC_FREQSTART, ".125");
  EXPECT_EQ(Text(IDC_FREQSTART), vek::FormatNumber("%0.3f", Nav()->GetFrequencyMin()));
}

// A typed length is counted in 64 bits and held at the file's last frame,
// so one near the int range cannot wrap the end round to a negative frame.
TEST_F(PropDialogTest, SelectionLengthIsHeldAtTheLastFrame) {
  OpenRaw(2000);
  ASSERT_EQ(Nav()->GetViewEnd(), 1999);
  struct Row {
    const char* typed;
    int end;
  };
  const Row rows[] = {
      // typed          end
      {"2147483647", 1999},
      {"99999999999", 1999},
      {"1990", 1999},
      {"5000", 1999},
      {"50", 59},
  };
  for (const Row& row : rows) {
    Nav()->SetCursorPosition(10, true);
    dialog->ApplySelectionStart(false);
    TypeAndReturn(IDC_SELLENGTH, row.typed);
    EXPECT_EQ(Nav()->GetCursorFrame(), 10) << row.typed;
    EXPECT_EQ(Nav()->GetSelectionEnd(), row.end) << row.typed;
    EXPECT_EQ(Text(IDC_SELSTART), "10") << row.typed;
    EXPECT_EQ(Text(IDC_SELSTOP), std::to_string(row.end)) << row.typed;
    EXPECT_EQ(Text(IDC_SELLENGTH), std::to_string(row.end - 10 + 1)) << row.typed;
  }
}

TEST_F(PropDialogTest, ViewLengthIsHeldAtTheLastFrame) {
  OpenRaw(2000);
  struct Row {
    const char* typed;
    int end;
  };
  const Row rows[] = {
      // typed          end
      {"2147483647", 1999},
      {"99999999999", 1999},
      {"5000", 1999},
      {"400", 499},
  };
  for (const Row& row : rows) {
    Nav()->SetView(100, 300, Nav()->GetAmplitudeBottom(), Nav()->GetAmplitudeTop(), true);
    ASSERT_EQ(Nav()->GetViewStart(), 100);
    ASSERT_EQ(Nav()->GetViewEnd(), 300);
    dialog->ApplyViewLength(false);
    TypeAndReturn(IDC_VIEWLENGTH, row.typed);
    EXPECT_EQ(Nav()->GetViewStart(), 100) << row.typed;
    EXPECT_EQ(Nav()->GetViewEnd(), row.end) << row.typed;
    EXPECT_EQ(Text(IDC_VIEWSTOP), std::to_string(row.end)) << row.typed;
    EXPECT_EQ(Text(IDC_VIEWLENGTH), std::to_string(row.end - 100 + 1)) << row.typed;
  }
}

// Frames count from 0: a negative position is refused like any other
// refused change, and the fields show what stays in force.
TEST_F(PropDialogTest, NegativePositionsAreRefused) {
  OpenRaw(2000);
  struct Row {
    int field;
    const char* typed;
    const char* startField;  // text left in View start, or null
  };
  const Row rows[] = {
      // field           typed     startField
      {IDC_VIEWSTART, "-1000", nullptr},
      {IDC_VIEWSTART, "-1", nullptr},
      {IDC_VIEWSTOP, "-5", nullptr},
      {IDC_VIEWLENGTH, "3000", "-1000"},
      {IDC_SELSTART, "-1", nullptr},
      {IDC_SELSTART, "-99999999999", nullptr},
      {IDC_SELSTOP, "-20", nullptr},
  };
  for (const Row& row : rows) {
    Nav()->SetView(100, 1500, Nav()->GetAmplitudeBottom(), Nav()->GetAmplitudeTop(), true);
    ASSERT_EQ(Nav()->GetViewStart(), 100);
    ASSERT_EQ(Nav()->GetViewEnd(), 1500);
    Nav()->SetSelection(200, 300);
    dialog->ApplyViewLength(false);
    dialog->ApplySelectionStart(false);
    HWND field = dialog->ItemHandle(row.field);
    SetFocus(field);
    wine_test::PumpMessages();
    if (row.startField) SetWindowTextA(dialog->ItemHandle(IDC_VIEWSTART), row.startField);
    SetWindowTextA(field, row.typed);
    PostMessageA(field, WM_KEYDOWN, VK_RETURN, 0);
    wine_test::PumpMessages();
    EXPECT_EQ(Nav()->GetViewStart(), 100) << row.field << " " << row.typed;
    EXPECT_EQ(Nav()->GetViewEnd(), 1500) << row.field << " " << row.typed;
    EXPECT_EQ(Nav()->GetCursorFrame(), 200) << row.field << " " << row.typed;
    EXPECT_EQ(Nav()->GetSelectionEnd(), 300) << row.field << " " << row.typed;
    const std::vector<std::pair<int, const char*>> shown = {
        {IDC_VIEWSTART, "100"}, {IDC_VIEWSTOP, "1500"}, {IDC_VIEWLENGTH, "1401"},
        {IDC_SELSTART, "200"},  {IDC_SELSTOP, "300"},   {IDC_SELLENGTH, "101"}};
    for (const auto& s : shown)
      EXPECT_EQ(Text(s.first), s.second) << row.field << " " << row.typed << " field " << s.first;
  }
}

// Frequencies are doubles: a typed value beyond their range reads as an
// infinity, and a negative one is below every bin; both are refused.
TEST_F(PropDialogTest, FrequenciesOutsideTheSpectrumAreRefused) {
  OpenRaw(20000);
  TypeAndReturn(IDC_FREQSTOP, "8000");
  const double low = Nav()->GetFrequencyMin();
  const double high = Nav()->GetFrequencyMax();
  ASSERT_NEAR(high, 8000.0, 11.0);
  struct Row {
    int field;
    const char* typed;
  };
  const Row rows[] = {
      // field            typed
      {IDC_FREQSTOP, "1e400"},
      {IDC_FREQLENGTH, "1e400"},
      {IDC_FREQSTART, "-1e400"},
      {IDC_FREQSTART, "-100"},
  };
  for (const Row& row : rows) {
    TypeAndReturn(row.field, row.typed);
    EXPECT_EQ(Nav()->GetFrequencyMin(), low) << row.typed;
    EXPECT_EQ(Nav()->GetFrequencyMax(), high) << row.typed;
    EXPECT_EQ(Text(IDC_FREQSTART), vek::FormatNumber("%1.2f", low)) << row.typed;
    EXPECT_EQ(Text(IDC_FREQSTOP), vek::FormatNumber("%1.2f", high)) << row.typed;
  }
}

// What a numeric field sets, read back from the NavManager.
enum class Shown { kViewStart, kViewEnd, kCursor, kSelectionEnd, kLowestHz, kHighestHz };

double ValueOf(const NavManager& nav, Shown value) {
  switch (value) {
    case Shown::kViewStart: return nav.GetViewStart();
    case Shown::kViewEnd: return nav.GetViewEnd();
    case Shown::kCursor: return nav.GetCursorFrame();
    case Shown::kSelectionEnd: return nav.GetSelectionEnd();
    case Shown::kLowestHz: return nav.GetFrequencyMin();
    case Shown::kHighestHz: return nav.GetFrequencyMax();
  }
  return 0.0;
}

constexpr Shown kEveryValue[] = {Shown::kViewStart, Shown::kViewEnd,  Shown::kCursor,
                                 Shown::kSelectionEnd, Shown::kLowestHz, Shown::kHighestHz};

std::vector<double> AllValues(const NavManager& nav) {
  std::vector<double> values;
  for (Shown value : kEveryValue) values.push_back(ValueOf(nav, value));
  return values;
}

// Losing the focus applies a field only when the user changed its text
// since the dialog last wrote it. Every row starts from the view 100..1500,
// the selection 200..300 and the frequencies 1000..8000, as the fields show
// them. Left untouched, the field is left after these values moved behind
// the dialog's back (view 400..1600, selection 500..700, 3000..9000 Hz):
// its old text, applied, would bring one of them back. Typed over, it is
// applied as it would be with Return.
TEST_F(PropDialogTest, LosingTheFocusAppliesOnlyWhatTheUserTyped) {
  OpenRaw(20000);
  const double bottom = Nav()->GetAmplitudeBottom(), top = Nav()->GetAmplitudeTop();
  auto showStart = [&] {
    Nav()->SetView(100, 1500, bottom, top, true);
    Nav()->SetSelection(200, 300);
    Nav()->SetFreqRange(1000.0, 8000.0);
    dialog->ApplyViewLength(false);
    dialog->ApplySelectionStart(false);
    dialog->ApplyFrequencyLength(false);
  };
  auto leaveField = [&] {
    SetFocus(dialog->ItemHandle(IDC_OPENFILE));
    wine_test::PumpMessages();
  };
  struct Row {
    int field;
    const char* trace;
    const char* typed;
    Shown value;
    double typedResult;  // a Hz value within a bin (44100 / 4096 Hz)
  };
  const Row rows[] = {
      // field          trace                           typed   value                 typedResult
      {IDC_VIEWSTART, "Lost Focus StartX\n", "300", Shown::kViewStart, 300},
      {IDC_VIEWSTOP, "Lost Focus StopX\n", "1200", Shown::kViewEnd, 1200},
      {IDC_VIEWLENGTH, "Lost Focus Length\n", "500", Shown::kViewEnd, 599},
      {IDC_SELSTART, "Lost Focus CursorPos\n", "250", Shown::kCursor, 250},
      {IDC_SELSTOP, "Lost Focus EndSelection\n", "280", Shown::kSelectionEnd, 280},
      {IDC_SELLENGTH, "Lost Focus LengthSelection\n", "51", Shown::kSelectionEnd, 250},
      {IDC_FREQSTART, "Lost Focus MinHz\n", "2000", Shown::kLowestHz, 2000},
      {IDC_FREQSTOP, "Lost Focus MaxHz\n", "6000", Shown::kHighestHz, 6000},
      {IDC_FREQLENGTH, "Lost Focus LengthHz\n", "3000", Shown::kHighestHz, 4000},
  };
  for (const Row& row : rows) {
    showStart();
    SetFocus(dialog->ItemHandle(row.field));
    wine_test::PumpMessages();
    Nav()->SetView(400, 1600, bottom, top, true);
    Nav()->SetSelection(500, 700);
    Nav()->SetFreqRange(3000.0, 9000.0);
    const std::vector<double> moved = AllValues(*Nav());
    {
      vek::TraceCapture trace;
      leaveField();
      EXPECT_TRUE(trace.Contains(row.trace)) << row.field;
    }
    const std::vector<double> after = AllValues(*Nav());
    for (size_t i = 0; i < moved.size(); ++i)
      EXPECT_EQ(after[i], moved[i]) << "untouched field " << row.field << " applied, value " << i;

    showStart();
    TypeInto(row.field, row.typed);
    EXPECT_EQ(Text(row.field), row.typed);
    leaveField();
    EXPECT_NEAR(ValueOf(*Nav(), row.value), row.typedResult, 11.0)
        << "typed field " << row.field << " not applied";
  }
}

// A spectrum pan ends with the view taking the focus, then telling the
// dialog its new range. A Frequency field that had the focus, typed in and
// applied with Return, is left as the dialog wrote it: the pan keeps its
// span. Real mouse messages to the spectrum's window, in steps like a drag.
TEST_F(PropDialogTest, SpectrumPanKeepsItsSpanWhenAFrequencyFieldHadTheFocus) {
  OpenRaw(20000);
  FFTNav* spectrum = Nav()->Spectrum();
  ASSERT_NE(spectrum, nullptr);
  auto send = [&](UINT msg, WPARAM keys, int x, int y) {
    SendMessageA(spectrum->hwnd(), msg, keys, MAKELPARAM(x, y));
  };
  struct Row {
    int field;
    const char* typed;
    int dx;  // left: towards higher frequencies
  };
  const Row rows[] = {
      // field          typed   dx
      {IDC_FREQSTOP, "6000", -200},
      {IDC_FREQSTART, "8000", 200},
      {IDC_FREQLENGTH, "4000", -100},
  };
  for (const Row& row : rows) {
    Nav()->FreqZoomFull();
    dialog->ApplyFrequencyLength(false);
    TypeAndReturn(row.field, row.typed);
    ASSERT_EQ(GetFocus(), dialog->ItemHandle(row.field)) << row.typed;
    const double low = Nav()->GetFrequencyMin();
    const double high = Nav()->GetFrequencyMax();
    const int x = 400, y = 60;
    send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    for (int step = 1; step <= 4; ++step) send(WM_MOUSEMOVE, MK_LBUTTON, x + row.dx * step / 4, y);
    send(WM_LBUTTONUP, 0, x + row.dx, y);
    wine_test::PumpMessages();
    EXPECT_EQ(GetFocus(), spectrum->hwnd()) << row.typed;
    const double newLow = Nav()->GetFrequencyMin();
    const double newHigh = Nav()->GetFrequencyMax();
    EXPECT_NEAR(newHigh - newLow, high - low, 1e-6) << row.typed << ": the span changed on release";
    EXPECT_EQ(row.dx < 0, newLow > low) << row.typed << ": the pan did not move";
    EXPECT_EQ(Text(IDC_FREQSTART), vek::FormatNumber("%1.2f", newLow)) << row.typed;
    EXPECT_EQ(Text(IDC_FREQSTOP), vek::FormatNumber("%1.2f", newHigh)) << row.typed;
  }
}

// Pixels of a spectrum image that are not its background colour, inside r.
int InkIn(const wine_test::Image& image, const RECT& r, COLORREF background) {
  int ink = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) ink += image.At(x, y) != background;
  return ink;
}

// The spectrum's window pixels that differ from its image, outside the
// overview bar that lies over it.
int ScreenDiffersFromImage(FFTNav& spectrum, HWND overview) {
  const wine_test::Image image = wine_test::ReadBitmap(spectrum.GetComposedBitmap());
  const wine_test::Image screen = wine_test::ReadClientArea(spectrum.hwnd());
  if (image.width != screen.width || image.height != screen.height) return -1;
  RECT covered;
  GetWindowRect(overview, &covered);
  MapWindowPoints(nullptr, spectrum.hwnd(), reinterpret_cast<POINT*>(&covered), 2);
  int differ = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const POINT p = {x, y};
      if (!PtInRect(&covered, p)) differ += image.At(x, y) != screen.At(x, y);
    }
  return differ;
}

// A splitter step lays the views out without redrawing the dialog: the
// spectrum, taller now, draws itself at once, in its image and on the
// screen, in the strip it gained too; nothing else has to draw it later.
TEST_F(PropDialogTest, SplitterDragLeavesTheSpectrumDrawn) {
  OpenRaw(20000);
  FFTNav* spectrum = Nav()->Spectrum();
  ASSERT_NE(spectrum, nullptr);
  const HWND overview = Nav()->Overview()->hwnd();
  const RECT area = dialog->SpectrumArea();
  const int before = area.bottom - area.top;
  const int x = (area.left + area.right) / 2;
  const int y = area.bottom + 2;
  wine_test::PumpMessages();
  SendMessageA(dialog->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  auto checkDrawn = [&](const char* when) {
    const RECT client = spectrum->ClientRect();
    const int height = dialog->SpectrumArea().bottom - dialog->SpectrumArea().top;
    ASSERT_EQ(client.bottom, height) << when;
    const wine_test::Image image = wine_test::ReadBitmap(spectrum->GetComposedBitmap());
    ASSERT_EQ(image.height, height) << when;
    const COLORREF background = image.At(1, 1);
    EXPECT_GT(InkIn(image, spectrum->GetPlotRect(), background), 0) << when << ": blank plot";
    const RECT gained = {0, before, client.right, height};
    EXPECT_GT(InkIn(image, gained, background), 0) << when << ": blank in the strip gained";
    EXPECT_EQ(ScreenDiffersFromImage(*spectrum, overview), 0) << when << ": the screen differs";
  };
  for (int dy : {20, 40}) {
    SendMessageA(dialog->hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + dy));
    ASSERT_EQ(dialog->SpectrumArea().bottom - dialog->SpectrumArea().top, before + dy);
    checkDrawn(dy == 20 ? "first step" : "second step");
  }
  SendMessageA(dialog->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y + 40));
  wine_test::PumpMessages();
  checkDrawn("after the release");
}

TEST_F(PropDialogTest, SplitterStopsAtASpectrumOf140Pixels) {
  OpenRaw(2000);
  const RECT spectrum = dialog->SpectrumArea();
  ASSERT_EQ(spectrum.bottom - spectrum.top, 145);
  const int x = (spectrum.left + spectrum.right) / 2;
  int y = spectrum.bottom + 2;
  vek::TraceCapture trace;
  SendMessageA(dialog->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  EXPECT_TRUE(trace.Contains("Inizio Redim interno !!!!!!!!\n"));
  SendMessageA(dialog->hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - 5));  // 140: accepted
  EXPECT_EQ(dialog->SpectrumArea().bottom - dialog->SpectrumArea().top, 140);
  SendMessageA(dialog->hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - 6));  // 139: refused
  EXPECT_EQ(dialog->SpectrumArea().bottom - dialog->SpectrumArea().top, 140);
  EXPECT_EQ(dialog->SplitY(), 145);
  // Dragging back down is measured from the last accepted position.
  SendMessageA(dialog->hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - 2));
  EXPECT_EQ(dialog->SpectrumArea().bottom - dialog->SpectrumArea().top, 143);
  EXPECT_EQ(dialog->WaveArea().top, dialog->SpectrumArea().bottom + 5);
  SendMessageA(dialog->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y - 2));
  EXPECT_TRUE(trace.Contains("Fine Redim interno !!!!!!!!\n"));
  bool sawStep = false;
  for (const auto& line : trace.lines())
    if (line.rfind("Ridimensionamento in corso: Height: ", 0) == 0) sawStep = true;
  EXPECT_TRUE(sawStep);
}

TEST_F(PropDialogTest, ResizeNeedsAClientWidthOf800) {
  OpenRaw(2000);
  RECT window, client;
  GetWindowRect(dialog->hwnd(), &window);
  GetClientRect(dialog->hwnd(), &client);
  const int frame = (window.right - window.left) - client.right;
  const RECT before = dialog->WaveArea();
  SetWindowPos(dialog->hwnd(), nullptr, 0, 0, 799 + frame, window.bottom - window.top,
               SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(EqualRect(&before, &dialog->WaveArea())) << "799 is refused";
  SetWindowPos(dialog->hwnd(), nullptr, 0, 0, 800 + frame, window.bottom - window.top,
               SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(dialog->WaveArea().right, 790) << "800 lays the views out anew";
  EXPECT_EQ(Nav()->FirstView()->WindowRect().right, 790);
}

TEST_F(PropDialogTest, WithoutAFileTheBorderCannotBeDragged) {
  RECT window;
  GetWindowRect(dialog->hwnd(), &window);
  RECT proposed = window;
  proposed.right += 100;
  proposed.bottom += 50;
  SendMessageA(dialog->hwnd(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&proposed));
  EXPECT_TRUE(EqualRect(&proposed, &window));
  OpenRaw(2000);
  proposed.right += 100;
  RECT kept = proposed;
  SendMessageA(dialog->hwnd(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&proposed));
  EXPECT_TRUE(EqualRect(&proposed, &kept)) << "with a file open the proposal passes";
}

int PendingTicks(HWND hwnd, int waitMs) {
  const DWORD until = GetTickCount() + waitMs;
  while (GetTickCount() < until) Sleep(10);
  MSG msg;
  return PeekMessageA(&msg, hwnd, WM_TIMER, WM_TIMER, PM_NOREMOVE) &&
         msg.wParam == vek::TIMER_STREAMING_TICK;
}

TEST_F(PropDialogTest, StreamingTickReArmsOnlyWhileStreaming) {
  OpenRaw(50000);
  plugIn->table->start(plugIn);
  ASSERT_TRUE(Nav()->IsStreaming());
  wine_test::PumpMessages();
  SendMessageA(dialog->hwnd(), WM_TIMER, vek::TIMER_STREAMING_TICK, 0);
  EXPECT_TRUE(PendingTicks(dialog->hwnd(), 300)) << "re-armed after the tick's work";
  plugIn->table->stop(plugIn);
  // Stopping removed pending ticks; a late tick kills its timer for good.
  SetTimer(dialog->hwnd(), vek::TIMER_STREAMING_TICK, 10, nullptr);
  SendMessageA(dialog->hwnd(), WM_TIMER, vek::TIMER_STREAMING_TICK, 0);
  EXPECT_FALSE(PendingTicks(dialog->hwnd(), 300));
}

TEST_F(PropDialogTest, AutoScanQueryAndToggle) {
  EXPECT_EQ(SendMessageA(dialog->hwnd(), vek::WV_QUERYAUTOSCAN, 0, 0), 0);
  SendMessageA(dialog->hwnd(), vek::WV_TOGGLEAUTOSCAN, 0, 0);
  EXPECT_EQ(SendMessageA(dialog->hwnd(), vek::WV_QUERYAUTOSCAN, 0, 0), 1);
  SendMessageA(dialog->hwnd(), vek::WV_TOGGLEAUTOSCAN, 0, 0);
  EXPECT_EQ(SendMessageA(dialog->hwnd(), vek::WV_QUERYAUTOSCAN, 0, 0), 0);
}

TEST_F(PropDialogTest, DroppedFiles) {
  const std::string one = RawFile("drop.i16", 3000);
  const std::string other = RawFile("other.i16", 3000);
  SendMessageA(dialog->hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(wine_test::MakeDrop({one, other})), 0);
  EXPECT_EQ(Nav()->GetChannelCount(), 0) << "a drop of two does nothing";
  EXPECT_TRUE(boxes.boxes().empty()) << "a drop of two says nothing";
  // Read whole and refused whole, with the reason.
  const std::string longPath = dir.File(std::string(300, 'x') + ".i16");
  SendMessageA(dialog->hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(wine_test::MakeDrop({longPath})), 0);
  EXPECT_EQ(Nav()->GetChannelCount(), 0) << "a path longer than the fields is refused";
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Unable to open the file\n\n" + longPath +
                                                    ":\ncannot be opened: the path is longer than 261 characters"});
  host.ClearCalls();
  SendMessageA(dialog->hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(wine_test::MakeDrop({one})), 0);
  EXPECT_EQ(Nav()->GetChannelCount(), 1);
  EXPECT_EQ(Text(IDC_VIEWSTOP), "2999");
  const std::vector<int> ops = host.Opcodes();
  ASSERT_GE(ops.size(), 4u);
  EXPECT_EQ(ops.front(), 131) << "the change is bracketed";
  EXPECT_EQ(ops.back(), 132);
  EXPECT_EQ(plugIn->BusyState(), kBusyPlaying);
  EXPECT_FALSE(IsWindowEnabled(dialog->ItemHandle(IDC_ADDFILE))) << "a drop leaves Add File";
}

TEST_F(PropDialogTest, ClosingAViewRemovesItsPinAndRestartsStreaming) {
  OpenRaw(3000, 2);
  host.outputs = 2;
  plugIn->table->start(plugIn);
  host.ClearCalls();
  SendMessageA(dialog->hwnd(), vek::WV_CHANNELACTION, 1, vek::CHANNEL_CLOSE);
  EXPECT_EQ(Nav()->GetChannelCount(), 1);
  const std::vector<int> ops = host.Opcodes();
  const std::vector<int> expected = {131, 132, 131, 130, 130, 20, 9, 132};
  EXPECT_EQ(ops, expected);
  EXPECT_EQ(host.outputs, 1);
  plugIn->table->stop(plugIn);
}

}  // namespace
