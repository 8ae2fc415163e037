// The "Open File" and "Add File" buttons under Wine, with the real Open
// dialog driven headlessly: a thread timer inside the dialog's modal loop
// finds the dialog and plays a script of steps on it (typing names,
// choosing the file type, selecting files in the list, pressing Return),
// reading back what the preview template shows.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialog/file_chooser.h"
#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/resource.h"
#include "wine/open_dialog_driver.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

std::string Filled(const char* name, const char* type, int channels, int rate, int bytes,
                   const char* length) {
  char text[512];
  std::snprintf(text, sizeof text,
                "Name: %s\n\nType File: %s\nNumChannel: %d\nSampleRate:%d\nBytePerSample: %d\n"
                "Length: %s\n",
                name, type, channels, rate, bytes, length);
  return text;
}

using wine_test::Concat;
using wine_test::Lower;
using wine_test::OpenDialogDriver;
using wine_test::Steps;

// One host call as the plug-in made it, with the busy state at that moment.
struct LoggedCall {
  int opcode;
  int a;
  int busy;
};

class FileChooserTest : public wine_test::PlugInTest {
 protected:
  void SetUp() override {
    logging() = this;
    CreatePlugIn(&FileChooserTest::LoggingCallback);
    dialog = &plugIn->Dialog();
    ShowDialog();
    log.clear();
  }
  void TearDown() override {
    PlugInTest::TearDown();
    logging() = nullptr;
  }
  static FileChooserTest*& logging() {
    static FileChooserTest* test = nullptr;
    return test;
  }
  static int __stdcall LoggingCallback(void* self, int opcode, int a, intptr_t b) {
    FileChooserTest* t = logging();
    if (t && t->plugIn) t->log.push_back({opcode, a, t->plugIn->BusyState()});
    return wine_test::TestHostCallback(self, opcode, a, b);
  }

  // Presses a button of the main dialog and lets the script drive the
  // Open dialog it runs; false (with the reason) when the script failed.
  ::testing::AssertionResult Press(int button, Steps steps) {
    OpenDialogDriver driver(std::move(steps));
    SendMessageA(dialog->hwnd(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dialog->ItemHandle(button)));
    if (!driver.SawDialog()) return ::testing::AssertionFailure() << "the Open dialog never appeared";
    if (!driver.Failure().empty())
      return ::testing::AssertionFailure() << driver.Failure() << " (step " << driver.StepReached() << ")";
    if (!driver.Finished())
      return ::testing::AssertionFailure() << "dialog closed at step " << driver.StepReached();
    return ::testing::AssertionSuccess();
  }

  std::string Raw16(const std::string& name, int channels, int frames) {
    return WriteFile(name, wine_test::SampleBytes(wine_test::Interleaved16(
                               static_cast<size_t>(channels) * frames, [](size_t i) { return (i * 37) % 3000 - 1500; })));
  }
  std::string OpenedPath() {
    char text[300] = {};
    dialog->GetNavManager()->GetChannelFile(0, text, sizeof text, nullptr, nullptr);
    return Lower(text);
  }
  std::string Folder() const {
    std::string folder = dir.File("");
    return folder.substr(0, folder.size() - 1);
  }
  std::vector<int> Opcodes() const { return wine_test::OpcodesOf(log); }

  // A step that checks a condition now and fails the script when it does
  // not hold.
  static OpenDialogDriver::Step Check(const char* what, std::function<bool(OpenDialogDriver&)> holds) {
    return [what, holds](OpenDialogDriver& d) { return holds(d) ? true : d.Fail(what); };
  }
  static OpenDialogDriver::Step CheckText(int id, const std::string& expected) {
    return [id, expected](OpenDialogDriver& d) {
      const std::string got = d.Text(id);
      return got == expected ? true : d.Fail("control " + std::to_string(id) + ": got \"" + got +
                                              "\", expected \"" + expected + "\"");
    };
  }
  static OpenDialogDriver::Step CheckPreview(const std::string& expected) {
    return CheckText(IDC_OPEN_PREVIEW, expected);
  }
  // The four raw-file controls: shown (inputs also enabled) or hidden
  // (inputs also disabled).
  static OpenDialogDriver::Step CheckRawControls(bool shown) {
    return [shown](OpenDialogDriver& d) {
      for (int id : {IDC_OPEN_CHANNELS, IDC_OPEN_SAMPLERATE, IDC_OPEN_CHANNELS_LABEL,
                     IDC_OPEN_SAMPLERATE_LABEL})
        if (d.Shown(id) != shown) return d.Fail("visibility of " + std::to_string(id));
      for (int id : {IDC_OPEN_CHANNELS, IDC_OPEN_SAMPLERATE})
        if (d.Enabled(id) != shown) return d.Fail("enabled state of " + std::to_string(id));
      return true;
    };
  }
  static OpenDialogDriver::Step Do(std::function<void(OpenDialogDriver&)> action) {
    return [action](OpenDialogDriver& d) {
      action(d);
      return true;
    };
  }
  static OpenDialogDriver::Step WaitPreview(const std::string& expected) {
    return [expected](OpenDialogDriver& d) { return d.Preview() == expected; };
  }

  PropDialog* dialog = nullptr;
  std::vector<LoggedCall> log;
};

TEST_F(FileChooserTest, FirstDialogStartsWithWaveOneChannelAnd44100AndFilterChangesShowHideAndClear) {
  ASSERT_TRUE(Press(
      IDC_OPENFILE,
      {
          Check("title, first filter", [](OpenDialogDriver& d) { return d.FileType() == 1; }),
          CheckRawControls(false),
          CheckText(IDC_OPEN_CHANNELS, "1"),
          CheckText(IDC_OPEN_SAMPLERATE, "44100"),
          Check("eight channel items 1..8", [](OpenDialogDriver& d) {
            HWND list = d.Item(IDC_OPEN_CHANNELS);
            if (SendMessageA(list, CB_GETCOUNT, 0, 0) != 8) return false;
            for (int i = 0; i < 8; ++i)
              if (SendMessageA(list, CB_GETITEMDATA, i, 0) != i + 1) return false;
            return true;
          }),
          Check("preview font: Palatino, 15 high, normal weight", [](OpenDialogDriver& d) {
            auto font = reinterpret_cast<HFONT>(SendMessageA(d.Item(IDC_OPEN_PREVIEW), WM_GETFONT, 0, 0));
            LOGFONTA lf = {};
            if (!font || !GetObjectA(font, sizeof lf, &lf)) return false;
            return lf.lfHeight == 15 && lf.lfWeight == 400 && lf.lfQuality == PROOF_QUALITY &&
                   std::strcmp(lf.lfFaceName, "Palatino") == 0;
          }),
          // A raw filter shows the four controls and clears name and preview.
          Do([](OpenDialogDriver& d) {
            d.SetName("typed.wav");
            SetDlgItemTextA(d.Template(), IDC_OPEN_PREVIEW, "something");
            d.ChooseFileType(3);
          }),
          CheckRawControls(true),
          Check("name cleared on a raw filter", [](OpenDialogDriver& d) { return d.Name().empty(); }),
          CheckPreview(kPreviewEmptyForm),
          // Back to Wave: hidden again, cleared again.
          Do([](OpenDialogDriver& d) {
            d.SetName("typed.i16");
            SetDlgItemTextA(d.Template(), IDC_OPEN_PREVIEW, "something");
            d.ChooseFileType(1);
          }),
          CheckRawControls(false),
          Check("name cleared on the Wave filter", [](OpenDialogDriver& d) { return d.Name().empty(); }),
          CheckPreview(kPreviewEmptyForm),
          // Another raw filter after Wave shows them again.
          Do([](OpenDialogDriver& d) { d.ChooseFileType(6); }),
          CheckRawControls(true),
          Do([](OpenDialogDriver& d) { d.Command(IDCANCEL); }),
      }));
  // Cancelled: nothing remembered, nothing opened, host told both ways.
  EXPECT_EQ(dialog->lastFilterIndex, -1);
  EXPECT_EQ(dialog->lastRawChannels, -1);
  EXPECT_EQ(dialog->lastRawSampleRate, 44100);
  EXPECT_FALSE(dialog->GetNavManager()->IsLoaded());
  EXPECT_FALSE(IsWindowEnabled(dialog->ItemHandle(IDC_ADDFILE)));
  ASSERT_EQ(Opcodes(), (std::vector<int>{128, 128}));
  EXPECT_EQ(log[0].a, 0);
  EXPECT_EQ(log[1].a, 1);
}

TEST_F(FileChooserTest, RawStereoPreviewReturnInRateFieldAndTheRememberedChoices) {
  // 705600 bytes of 16-bit stereo: 176400 frames, 4 s at 44100 Hz.
  Raw16("take.i16", 2, 176400);
  ASSERT_EQ(wine_test::ReadBytes(dir.File("take.i16")).size(), 705600u);
  Raw16("other.i16", 1, 1000);
  host.outputs = 1;

  ASSERT_TRUE(Press(
      IDC_OPENFILE,
      Concat({OpenDialogDriver::GoTo(Folder()),
              {
                  Do([](OpenDialogDriver& d) { d.ChooseFileType(3); }),
                  [](OpenDialogDriver& d) { return d.SelectListedFile("take.i16"); },
                  // One channel first: the length doubles to 8 s.
                  WaitPreview(Filled("take", "i16", 1, 44100, 2, "0:00:08")),
                  Do([](OpenDialogDriver& d) { d.ChooseChannels("2"); }),
                  CheckPreview(Filled("take", "i16", 2, 44100, 2, "0:00:04")),
                  // Return in the rate field: new rate, new length, dialog open.
                  Do([](OpenDialogDriver& d) {
                    SetDlgItemTextA(d.Template(), IDC_OPEN_SAMPLERATE, "22050");
                    d.PressReturnIn(d.Item(IDC_OPEN_SAMPLERATE));
                  }),
                  WaitPreview(Filled("take", "i16", 2, 22050, 2, "0:00:08")),
                  Check("still open after Return in the rate field",
                        [](OpenDialogDriver& d) { return IsWindowVisible(d.Dialog()) != 0; }),
                  // A rate that is no number becomes 44100, field rewritten.
                  Do([](OpenDialogDriver& d) {
                    SetDlgItemTextA(d.Template(), IDC_OPEN_SAMPLERATE, "fast");
                    d.PressReturnIn(d.Item(IDC_OPEN_SAMPLERATE));
                  }),
                  WaitPreview(Filled("take", "i16", 2, 44100, 2, "0:00:04")),
                  CheckText(IDC_OPEN_SAMPLERATE, "44100"),
                  Do([](OpenDialogDriver& d) {
                    SetDlgItemTextA(d.Template(), IDC_OPEN_SAMPLERATE, "-5");
                    d.PressReturnIn(d.Item(IDC_OPEN_SAMPLERATE));
                  }),
                  [](OpenDialogDriver& d) { return d.Text(IDC_OPEN_SAMPLERATE) == "44100"; },
                  Do([](OpenDialogDriver& d) {
                    SetDlgItemTextA(d.Template(), IDC_OPEN_SAMPLERATE, "22050");
                    d.PressReturnIn(d.Item(IDC_OPEN_SAMPLERATE));
                  }),
                  WaitPreview(Filled("take", "i16", 2, 22050, 2, "0:00:08")),
                  // Return elsewhere accepts.
                  Do([](OpenDialogDriver& d) { d.PressReturnIn(d.Item(IDC_OPEN_CHANNELS)); }),
              }})));
  NavManager* nav = dialog->GetNavManager();
  ASSERT_TRUE(nav->IsLoaded());
  EXPECT_EQ(OpenedPath(), Lower(dir.File("take.i16")));
  EXPECT_EQ(nav->GetChannelCount(), 2);
  EXPECT_EQ(nav->GetSampleRate(), 22050);
  EXPECT_EQ(dialog->lastRawChannels, 2);
  EXPECT_EQ(dialog->lastRawSampleRate, 22050);
  EXPECT_EQ(dialog->lastFilterIndex, 3);
  EXPECT_TRUE(IsWindowEnabled(dialog->ItemHandle(IDC_ADDFILE)));
  EXPECT_EQ(host.outputs, 2);
  EXPECT_EQ(dialog->ItemText(IDC_VIEWSTOP), std::to_string(nav->GetViewEnd()));
  EXPECT_EQ(plugIn->BusyState(), kBusyPlaying);

  // Reopening starts with the 16-bit filter, the fields shown and filled.
  // Changing everything and cancelling changes nothing.
  log.clear();
  ASSERT_TRUE(Press(IDC_OPENFILE,
                    {
                        Check("16-bit filter again", [](OpenDialogDriver& d) { return d.FileType() == 3; }),
                        CheckRawControls(true),
                        CheckText(IDC_OPEN_CHANNELS, "2"),
                        CheckText(IDC_OPEN_SAMPLERATE, "22050"),
                        Do([](OpenDialogDriver& d) {
                          d.ChooseFileType(5);
                          d.ChooseChannels("4");
                          SetDlgItemTextA(d.Template(), IDC_OPEN_SAMPLERATE, "8000");
                          d.SetName("other.i16");
                          d.Command(IDCANCEL);
                        }),
                    }));
  EXPECT_EQ(Opcodes(), (std::vector<int>{128, 128}));
  EXPECT_EQ(dialog->lastRawChannels, 2);
  EXPECT_EQ(dialog->lastRawSampleRate, 22050);
  EXPECT_EQ(dialog->lastFilterIndex, 3);
  EXPECT_EQ(OpenedPath(), Lower(dir.File("take.i16")));
  EXPECT_EQ(nav->GetSampleRate(), 22050);

  // The choices also carry over to "Add File".
  ASSERT_TRUE(Press(IDC_ADDFILE,
                    {
                        Check("16-bit filter in Add File", [](OpenDialogDriver& d) { return d.FileType() == 3; }),
                        CheckText(IDC_OPEN_CHANNELS, "2"),
                        CheckText(IDC_OPEN_SAMPLERATE, "22050"),
                        Do([](OpenDialogDriver& d) { d.Command(IDCANCEL); }),
                    }));
}

TEST_F(FileChooserTest, NameWithoutExtensionUnderFloat32OpensF32AndTheHostIsToldEachStep) {
  std::vector<float> samples(4410, 0.25f);
  ASSERT_TRUE(wine_test::WriteBytes(dir.File("take.f32"), wine_test::SampleBytes(samples)));
  host.outputs = 2;

  ASSERT_TRUE(Press(IDC_OPENFILE, Concat({OpenDialogDriver::GoTo(Folder()),
                                          {
                                              Do([](OpenDialogDriver& d) { d.ChooseFileType(5); }),
                                              Do([](OpenDialogDriver& d) {
                                                d.SetName("take");
                                                d.Command(IDOK);
                                              }),
                                          }})));
  NavManager* nav = dialog->GetNavManager();
  ASSERT_TRUE(nav->IsLoaded());
  EXPECT_EQ(OpenedPath(), Lower(dir.File("take.f32")));
  EXPECT_EQ(nav->GetChannelCount(), 1);
  EXPECT_EQ(nav->GetSampleRate(), 44100);
  EXPECT_EQ(dialog->lastFilterIndex, 5);
  EXPECT_EQ(dialog->lastRawChannels, 1);
  EXPECT_EQ(host.outputs, 1);

  // 128 (0) first and 128 (1) last; the busy state set to 2 inside the
  // first 131/132; the pin count (3, one channel) and the busy state back
  // to 0 inside the second.
  ASSERT_GE(log.size(), 8u);
  EXPECT_EQ(log.front().opcode, 128);
  EXPECT_EQ(log.front().a, 0);
  EXPECT_EQ(log.back().opcode, 128);
  EXPECT_EQ(log.back().a, 1);
  EXPECT_EQ(log.back().busy, 0);
  const std::vector<int> ops = Opcodes();
  std::vector<int> brackets;
  for (int op : ops)
    if (op == 131 || op == 132 || op == 3) brackets.push_back(op);
  EXPECT_EQ(brackets, (std::vector<int>{131, 132, 131, 3, 132}));
  auto at = [&](int opcode, int nth) {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].opcode == opcode && nth-- == 0) return i;
    return log.size();
  };
  const size_t firstLock = at(131, 0), firstUnlock = at(132, 0);
  const size_t secondLock = at(131, 1), pins = at(3, 0), secondUnlock = at(132, 1);
  ASSERT_LT(secondUnlock, log.size());
  EXPECT_EQ(log[firstLock].busy, 0);
  EXPECT_EQ(log[firstUnlock].busy, 2);
  EXPECT_EQ(log[secondLock].busy, 2);
  EXPECT_EQ(log[pins].a, 1);
  EXPECT_EQ(log[pins].busy, 2);
  EXPECT_EQ(log[secondUnlock].busy, 0);
  EXPECT_LT(firstUnlock, secondLock);
  EXPECT_TRUE(boxes.boxes().empty());
}

// What the Open dialog reported when it accepted a name: the path and the
// offset of its extension, seen on the way to the hook procedure.
class FileOkRecorder {
 public:
  FileOkRecorder() { current() = this; }
  ~FileOkRecorder() { current() = nullptr; }
  FileOkRecorder(const FileOkRecorder&) = delete;
  FileOkRecorder& operator=(const FileOkRecorder&) = delete;

  bool seen = false;
  std::string path;
  unsigned extensionOffset = 0;

 private:
  static FileOkRecorder*& current() {
    static FileOkRecorder* recorder = nullptr;
    return recorder;
  }
  static LRESULT CALLBACK OnCall(int code, WPARAM w, LPARAM l) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(l);
    // Only the notifications to our template, which carry the structure.
    if (code == HC_ACTION && call->message == WM_NOTIFY && current() &&
        GetDlgItem(call->hwnd, IDC_OPEN_PREVIEW)) {
      const auto* notify = reinterpret_cast<const OFNOTIFYA*>(call->lParam);
      if (notify->hdr.code == static_cast<UINT>(CDN_FILEOK)) {
        current()->seen = true;
        current()->path = notify->lpOFN->lpstrFile;
        current()->extensionOffset = notify->lpOFN->nFileExtension;
      }
    }
    return CallNextHookEx(nullptr, code, w, l);
  }
  wine_test::ThreadHook hook_{WH_CALLWNDPROC, &FileOkRecorder::OnCall};
};

// The dialog says "no extension" in one of two ways: 0, or the offset of
// the terminating zero (what Windows reports for a plain name; Wine reports
// it for a name ending in '.'). Both get the filter's extension.
TEST_F(FileChooserTest, TheFilterExtensionIsAppendedWhicheverWayTheDialogReportsNone) {
  struct Row {
    const char* typed;
    const char* onDisk;
    bool offsetAtTheEnd;  // the offset of the terminating zero, else 0
  };
  const Row rows[] = {
      // typed    onDisk        offsetAtTheEnd
      {"take", "take.f32", false},
      {"take.", "take..f32", true},
  };
  std::vector<float> samples(4410, 0.25f);
  for (const Row& row : rows)
    ASSERT_TRUE(wine_test::WriteBytes(dir.File(row.onDisk), wine_test::SampleBytes(samples)));

  for (const Row& row : rows) {
    FileOkRecorder report;
    const std::string typed = row.typed;
    ASSERT_TRUE(Press(IDC_OPENFILE, Concat({OpenDialogDriver::GoTo(Folder()),
                                            {
                                                Do([](OpenDialogDriver& d) { d.ChooseFileType(5); }),
                                                Do([typed](OpenDialogDriver& d) {
                                                  d.SetName(typed.c_str());
                                                  d.Command(IDOK);
                                                }),
                                            }})))
        << row.typed;
    ASSERT_TRUE(report.seen) << row.typed;
    const unsigned end = static_cast<unsigned>(report.path.size());
    EXPECT_EQ(report.extensionOffset, row.offsetAtTheEnd ? end : 0u)
        << row.typed << ": the dialog reported " << report.extensionOffset << " for " << report.path;
    ASSERT_TRUE(dialog->GetNavManager()->IsLoaded()) << row.typed;
    EXPECT_EQ(OpenedPath(), Lower(dir.File(row.onDisk))) << row.typed;
    EXPECT_TRUE(boxes.boxes().empty()) << row.typed;
  }
}

TEST_F(FileChooserTest, WavePreviewShowsBytesPerSampleAndUnusableFilesClearTheName) {
  // 8-bit mono, 8000 Hz, 2 s; 24-bit mono, 8000 Hz, 3 s; 16-bit stereo
  // of 1 h 1 min 5 s at 100 Hz.
  ASSERT_TRUE(wine_test::WriteBytes(dir.File("a8.wav"),
                                    wine_test::WaveFile(1, 8000, 8, wine_test::Bytes(16000, 128))));
  ASSERT_TRUE(wine_test::WriteBytes(dir.File("a24.wav"),
                                    wine_test::WaveFile(1, 8000, 24, wine_test::Bytes(72000, 0))));
  ASSERT_TRUE(wine_test::WriteBytes(dir.File("long.wav"),
                                    wine_test::WaveFile(2, 100, 16, wine_test::Bytes(3665 * 400, 0))));
  ASSERT_TRUE(wine_test::WriteBytes(dir.File("noise.wav"), wine_test::Bytes(100, 7)));

  auto selectAndExpect = [](const char* file, const std::string& preview) {
    return Steps{[file](OpenDialogDriver& d) { return d.SelectListedFile(file); }, WaitPreview(preview)};
  };
  ASSERT_TRUE(Press(
      IDC_OPENFILE,
      Concat({OpenDialogDriver::GoTo(Folder()),
              selectAndExpect("a8.wav", Filled("a8", "wav", 1, 8000, 1, "0:00:02")),
              selectAndExpect("a24.wav", Filled("a24", "wav", 1, 8000, 3, "0:00:03")),
              selectAndExpect("long.wav", Filled("long", "wav", 2, 100, 2, "1:01:05")),
              {
                  Check("name box holds the selection",
                        [](OpenDialogDriver& d) { return Lower(d.Name()) == "long.wav"; }),
                  // Not RIFF WAVE: empty form and the name box cleared.
                  [](OpenDialogDriver& d) { return d.SelectListedFile("noise.wav"); },
                  WaitPreview(kPreviewEmptyForm),
                  Check("name cleared for an unusable file", [](OpenDialogDriver& d) { return d.Name().empty(); }),
                  // Several files named: not one plain file, cleared too.
                  [](OpenDialogDriver& d) { return d.SelectListedFile("a8.wav"); },
                  WaitPreview(Filled("a8", "wav", 1, 8000, 1, "0:00:02")),
                  Do([](OpenDialogDriver& d) {
                    d.SetName("\"a8.wav\" \"a24.wav\"");
                    // Any rebuild of the preview sees the mismatch; the
                    // channel list is one of its triggers.
                    d.ChooseChannels("1");
                  }),
                  CheckPreview(kPreviewEmptyForm),
                  Check("several names cleared", [](OpenDialogDriver& d) { return d.Name().empty(); }),
                  Do([](OpenDialogDriver& d) { d.Command(IDCANCEL); }),
              }})));
  EXPECT_FALSE(dialog->GetNavManager()->IsLoaded());
}

// A 16-byte format body of the common fields.
wine_test::Bytes FormatFields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  wine_test::Bytes b;
  wine_test::Append<uint16_t>(b, tag);
  wine_test::Append<uint16_t>(b, channels);
  wine_test::Append<uint32_t>(b, rate);
  wine_test::Append<uint32_t>(b, rate * channels * bits / 8);
  wine_test::Append<uint16_t>(b, static_cast<uint16_t>(channels * bits / 8));
  wine_test::Append<uint16_t>(b, bits);
  return b;
}

void AppendChunk(wine_test::Bytes& out, const char* id, const wine_test::Bytes& body, uint32_t sizeField) {
  out.insert(out.end(), id, id + 4);
  wine_test::Append<uint32_t>(out, sizeField);
  out.insert(out.end(), body.begin(), body.end());
}

// A 24-bit stereo WAVE_FORMAT_EXTENSIBLE file as sox writes it, of `data`
// bytes of zeros.
wine_test::Bytes Extensible24(uint32_t rate, size_t data) {
  wine_test::Bytes format = FormatFields(0xFFFE, 2, rate, 24);
  wine_test::Append<uint16_t>(format, 22);  // cbSize
  wine_test::Append<uint16_t>(format, 24);  // valid bits
  wine_test::Append<uint32_t>(format, 3);   // channel mask
  const uint8_t pcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  format.insert(format.end(), pcmGuid, pcmGuid + 16);
  wine_test::Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  AppendChunk(out, "fmt ", format, 40);
  AppendChunk(out, "data", wine_test::Bytes(data, 0), static_cast<uint32_t>(data));
  return out;
}

// The header of a 16-bit stereo RF64 file whose ds64 gives `dataBytes`; the
// samples follow it.
wine_test::Bytes Rf64Header(uint32_t rate, uint64_t dataBytes) {
  wine_test::Bytes ds64;
  wine_test::Append<uint64_t>(ds64, dataBytes + 72);  // RIFF size
  wine_test::Append<uint64_t>(ds64, dataBytes);
  wine_test::Append<uint64_t>(ds64, dataBytes / 4);   // sample count
  wine_test::Append<uint32_t>(ds64, 0);               // no table
  wine_test::Bytes out = {'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'};
  AppendChunk(out, "ds64", ds64, 28);
  AppendChunk(out, "fmt ", FormatFields(1, 2, rate, 16), 16);
  AppendChunk(out, "data", {}, 0xFFFFFFFFu);
  return out;
}

TEST_F(FileChooserTest, WavePreviewOfEveryDecodedWidthAndOfFormatsThatAreNotDecoded) {
  using wine_test::Bytes;
  using wine_test::WaveFile;
  // 64-bit float mono, 8000 Hz, 2 s; 32-bit integer stereo, 8000 Hz, 3 s;
  // extensible 24-bit stereo, 48000 Hz, 1 s; A-law (8 bits, not decoded);
  // IMA ADPCM (4 bits); an RF64 file of 5 GiB of 16-bit stereo at 48000 Hz
  // (7 h 46 min 2 s; sparse, its samples are holes); a recording whose data
  // size is the 0xFFFFFFFF placeholder, 5 s of 16-bit mono at 8000 Hz.
  ASSERT_TRUE(wine_test::WriteBytes(dir.File("f64.wav"), WaveFile(1, 8000, 64, Bytes(8 * 16000, 0), {}, {}, 3)));
  ASSERT_TRUE(wine_test::WriteBytes(dir.File("i32.wav"), WaveFile(2, 8000, 32, Bytes(8 * 24000, 0))));
  ASSERT_TRUE(wine_test::WriteBytes(dir.File("ext24.wav"), Extensible24(48000, 6 * 48000)));
  ASSERT_TRUE(wine_test::WriteBytes(dir.File("alaw.wav"), WaveFile(1, 8000, 8, Bytes(16000, 0xD5), {}, {}, 6)));
  ASSERT_TRUE(wine_test::WriteBytes(dir.File("adpcm.wav"), WaveFile(1, 8000, 4, Bytes(4000, 0), {}, {}, 0x11)));
  const uint64_t rf64Data = uint64_t{5} << 30;
  const Bytes rf64 = Rf64Header(48000, rf64Data);
  ASSERT_TRUE(wine_test::WriteSparseFile(dir.File("rf64.wav"), rf64.size() + rf64Data, {{0, rf64}}));
  Bytes stream = WaveFile(1, 8000, 16, Bytes(2 * 40000, 0));
  std::memset(stream.data() + 40, 0xFF, 4);
  ASSERT_TRUE(wine_test::WriteBytes(dir.File("stream.wav"), stream));

  auto selectAndExpect = [](const char* file, const std::string& preview) {
    return Steps{[file](OpenDialogDriver& d) { return d.SelectListedFile(file); }, WaitPreview(preview)};
  };
  auto selectAndExpectNone = [](const char* file) {
    return Steps{[file](OpenDialogDriver& d) { return d.SelectListedFile(file); },
                 WaitPreview(kPreviewEmptyForm),
                 Check("name cleared for samples that are not decoded",
                       [](OpenDialogDriver& d) { return d.Name().empty(); })};
  };
  ASSERT_TRUE(Press(IDC_OPENFILE,
                    Concat({OpenDialogDriver::GoTo(Folder()),
                            selectAndExpect("f64.wav", Filled("f64", "wav", 1, 8000, 8, "0:00:02")),
                            selectAndExpect("i32.wav", Filled("i32", "wav", 2, 8000, 4, "0:00:03")),
                            selectAndExpect("ext24.wav", Filled("ext24", "wav", 2, 48000, 3, "0:00:01")),
                            selectAndExpectNone("alaw.wav"),
                            selectAndExpect("rf64.wav", Filled("rf64", "wav", 2, 48000, 2, "7:46:02")),
                            selectAndExpectNone("adpcm.wav"),
                            // The length the data holds, not the placeholder's 74 h.
                            selectAndExpect("stream.wav", Filled("stream", "wav", 1, 8000, 2, "0:00:05")),
                            {Do([](OpenDialogDriver& d) { d.Command(IDCANCEL); })}})));
  EXPECT_FALSE(dialog->GetNavManager()->IsLoaded());
}

}  // namespace
