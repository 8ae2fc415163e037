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
#include "wine/file_drop.h"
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
    ASSERT_TRUE(dialog->OpenFileBracketed(RawFile("take.i16", frames, channels).c_str(), raw, 4096,
                                          0, 0.5));
    dialog->RefreshAfterOpen();
  }
  // Types text into a field and presses Return there, as the keyboard does.
  void TypeAndReturn(int id, const char* text) {
    // Focus first: leaving the previous field applies and rewrites it.
    HWND field = dialog->ItemHandle(id);
    SetFocus(field);
    SetWindowTextA(field, text);
    PostMessageA(field, WM_KEYDOWN, VK_RETURN, 0);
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
  // Leaving the field afterwards applies the same value again.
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
