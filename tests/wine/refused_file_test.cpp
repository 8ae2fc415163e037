// Refused files through every way in: "Open File" and "Add File" with the
// real Open dialog answered headlessly, a dropped file, the host's
// OpenFileByName and preset restore. Each refusal shows one warning owned
// by the main dialog (caption "Warning!", information icon, OK alone) that
// names the file and says why; the file that was open stays open, shown,
// saved in the state and playing.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dialog/file_chooser.h"
#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/resource.h"
#include "toolkit/handles.h"
#include "wave/wave_nav.h"
#include "wine/file_drop.h"
#include "wine/open_dialog_driver.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Append;
using wine_test::Bytes;


std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// ---- Files the reader refuses, built by hand ---------------------------------------

// "RIFF" size "WAVE" and the chunks in order, each padded to an even size.
Bytes RiffWave(const std::vector<std::pair<const char*, Bytes>>& chunks) {
  Bytes body;
  for (const auto& [id, bytes] : chunks) {
    body.insert(body.end(), id, id + 4);
    Append<uint32_t>(body, static_cast<uint32_t>(bytes.size()));
    body.insert(body.end(), bytes.begin(), bytes.end());
    if (bytes.size() % 2) body.push_back(0);
  }
  Bytes out = {'R', 'I', 'F', 'F'};
  Append<uint32_t>(out, static_cast<uint32_t>(4 + body.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
  Bytes f;
  Append<uint16_t>(f, 1);
  Append<uint16_t>(f, channels);
  Append<uint32_t>(f, rate);
  Append<uint32_t>(f, rate * channels * bits / 8);
  Append<uint16_t>(f, static_cast<uint16_t>(channels * bits / 8));
  Append<uint16_t>(f, bits);
  return f;
}

// IMA ADPCM as recorders write it: a 20-byte format block (4 bits per
// sample, 256-byte blocks of 505 samples), a "fact" chunk, two blocks.
Bytes ImaAdpcmWave() {
  Bytes f;
  Append<uint16_t>(f, 0x11);
  Append<uint16_t>(f, 1);     // channels
  Append<uint32_t>(f, 8000);  // rate
  Append<uint32_t>(f, 4055);  // bytes per second
  Append<uint16_t>(f, 256);   // block align
  Append<uint16_t>(f, 4);     // bits per sample
  Append<uint16_t>(f, 2);     // cbSize
  Append<uint16_t>(f, 505);   // samples per block
  Bytes fact;
  Append<uint32_t>(fact, 2 * 505);
  return RiffWave({{"fmt ", f}, {"fact", fact}, {"data", Bytes(512, 0x33)}});
}

Bytes NoDataChunkWave() {
  return RiffWave({{"fmt ", PcmFormat(1, 44100, 16)}, {"LIST", Bytes{'I', 'N', 'F', 'O'}}});
}

Bytes TaggedWave(uint16_t tag) { return wine_test::WaveFile(1, 8000, 8, Bytes(800, 0xD5), {}, {}, tag); }

Bytes SilentWave(uint16_t channels, uint32_t rate) {
  return wine_test::WaveFile(channels, rate, 16, Bytes(size_t{channels} * 2 * 400, 0));
}

// ---- The look of a message box ----------------------------------------------------------

// What the boxes of this thread show besides their text: the icon and the
// buttons that are shown. It looks and passes on; the fixture's recorder
// answers.
class BoxLooks {
 public:
  struct Look {
    HICON icon = nullptr;
    std::vector<int> buttons;
  };
  BoxLooks() { current() = this; }
  ~BoxLooks() { current() = nullptr; }
  BoxLooks(const BoxLooks&) = delete;
  BoxLooks& operator=(const BoxLooks&) = delete;
  const std::vector<Look>& looks() const { return looks_; }
  void Clear() { looks_.clear(); }

 private:
  static BoxLooks*& current() {
    static BoxLooks* looks = nullptr;
    return looks;
  }
  static BOOL CALLBACK LookAtChild(HWND child, LPARAM l) {
    Look& look = *reinterpret_cast<Look*>(l);
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (lstrcmpiA(cls, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON)
      look.icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    if (lstrcmpiA(cls, "Button") == 0 && (style & WS_VISIBLE)) look.buttons.push_back(GetDlgCtrlID(child));
    return TRUE;
  }
  static LRESULT CALLBACK OnCbt(int code, WPARAM w, LPARAM l) {
    HWND window = reinterpret_cast<HWND>(w);
    char cls[32] = {};
    if (code == HCBT_ACTIVATE && current() && GetClassNameA(window, cls, sizeof cls) &&
        std::strcmp(cls, "#32770") == 0 && GetDlgItem(window, 0xFFFF)) {
      Look look;
      EnumChildWindows(window, &BoxLooks::LookAtChild, reinterpret_cast<LPARAM>(&look));
      current()->looks_.push_back(look);
    }
    return CallNextHookEx(nullptr, code, w, l);
  }
  std::vector<Look> looks_;
  wine_test::ThreadHook hook_{WH_CBT, &BoxLooks::OnCbt};
};

// ---- The fixture ---------------------------------------------------------------------------------

// The open file: stereo, 16 bits, 44100 Hz, samples that name their frame.
constexpr int kFirstFrames = 30000;
int16_t FirstSample(int frame, int channel) {
  return static_cast<int16_t>(channel == 0 ? frame - 15000 : 7 - frame / 3);
}

// The ways in that a case is tried through.
enum Way : unsigned { kByDialog = 1, kByDrop = 2, kByHost = 4, kEveryWay = 7 };

class RefusedFileTest : public wine_test::ShownDialogTest {
 protected:
  void SetUp() override {
    ShownDialogTest::SetUp();
    first = WriteFile("first.wav", wine_test::Wave16(2, 44100, wine_test::Frames16(2, kFirstFrames, FirstSample)));
    HostOpen(first);
    ASSERT_EQ(Nav()->GetChannelCount(), 2);
    ASSERT_TRUE(boxes.boxes().empty());
    host.outputs = 2;
    plugIn->table->start(plugIn);
  }
  void TearDown() override {
    if (plugIn) plugIn->table->stop(plugIn);
    ShownDialogTest::TearDown();
  }

  void ClearBoxes() {
    boxes.Clear();
    looks.Clear();
  }

  // Presses "Open File" or "Add File" and types the path into the Open
  // dialog that comes up.
  ::testing::AssertionResult ChooseInTheOpenDialog(int button, const std::string& path) {
    wine_test::OpenDialogDriver answer({[path](wine_test::OpenDialogDriver& d) {
      d.SetName(path.c_str());
      d.Command(IDOK);
      return true;
    }});
    SendMessageA(DialogWindow(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Dialog().ItemHandle(button)));
    if (!answer.Finished())
      return ::testing::AssertionFailure() << "the Open dialog was not answered: " << answer.Failure();
    return ::testing::AssertionSuccess();
  }
  void Drop(const std::vector<std::string>& paths) {
    SendMessageA(DialogWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(wine_test::MakeDrop(paths)), 0);
  }
  void OpenBy(Way way, const std::string& path) {
    switch (way) {
      case kByDialog: EXPECT_TRUE(ChooseInTheOpenDialog(IDC_OPENFILE, path)) << path; break;
      case kByDrop: Drop({path}); break;
      default: HostOpen(path); break;
    }
  }

  // Exactly one warning, owned by the main dialog, with the whole text.
  ::testing::AssertionResult OneWarning(const std::string& path, const char* headline, const char* reason) {
    const std::string want = std::string(headline) + "\n\n" + path + ":\n" + reason;
    if (boxes.boxes().size() != 1) {
      auto failure = ::testing::AssertionFailure() << boxes.boxes().size() << " boxes, expected one:";
      for (const auto& box : boxes.boxes()) failure << " \"" << box.text << "\"";
      return failure << " (expected \"" << want << "\")";
    }
    const auto& box = boxes.boxes()[0];
    if (box.text != want) return ::testing::AssertionFailure() << "got \"" << box.text << "\", expected \"" << want << "\"";
    if (box.caption != "Warning!") return ::testing::AssertionFailure() << "caption \"" << box.caption << "\"";
    if (box.owner != DialogWindow()) return ::testing::AssertionFailure() << "not owned by the main dialog";
    if (looks.looks().size() != 1) return ::testing::AssertionFailure() << looks.looks().size() << " looks";
    const BoxLooks::Look& look = looks.looks()[0];
    if (look.icon != LoadIconA(nullptr, IDI_INFORMATION)) return ::testing::AssertionFailure() << "not the information icon";
    if (look.buttons != std::vector<int>{IDOK}) return ::testing::AssertionFailure() << look.buttons.size() << " buttons shown, expected OK alone";
    return ::testing::AssertionSuccess();
  }

  // The first file as it was: its views and their records, the saved
  // state naming it alone, the host's pins, and playback going on from the
  // cursor with its samples.
  ::testing::AssertionResult FirstStillOpen() {
    NavManager* nav = Nav();
    if (nav->GetChannelCount() != 2) return ::testing::AssertionFailure() << nav->GetChannelCount() << " channels open";
    int channel = 0;
    for (const auto& v : nav->Views()) {
      const vek::SourceFile& r = v->Record();
      if (std::string(r.audioPath) != first || r.channelIndex != channel || r.totalLength != kFirstFrames - 1)
        return ::testing::AssertionFailure() << "view " << channel << " shows " << r.audioPath << " channel "
                                             << r.channelIndex << " of length " << r.totalLength;
      ++channel;
    }
    if (host.outputs != 2) return ::testing::AssertionFailure() << host.outputs << " pins";
    host.presetOut.clear();
    plugIn->table->saveState(plugIn);
    if (host.presetOut.size() != 12 + 274) return ::testing::AssertionFailure() << "state of " << host.presetOut.size() << " bytes";
    const std::string saved(reinterpret_cast<const char*>(&host.presetOut[12]));
    if (saved != Lower(first)) return ::testing::AssertionFailure() << "the state names " << saved;
    if (!plugIn->IsStreaming() || !nav->IsStreaming()) return ::testing::AssertionFailure() << "streaming stopped";
    const int cursor = nav->GetCursorFrame();
    std::vector<int16_t> left(64, 77), right(64, 77);
    BufferDescriptor b0 = {left.data(), 0x08, 0, 0, 64};
    BufferDescriptor b1 = {right.data(), 0x08, 0, 0, 64};
    BufferDescriptor* outputs[] = {&b0, &b1};
    ProcessCycle(outputs);
    for (int i = 0; i < 64; ++i)
      if (left[i] != FirstSample(cursor + i, 0) || right[i] != FirstSample(cursor + i, 1))
        return ::testing::AssertionFailure() << "frame " << cursor + i << " plays " << left[i] << ", " << right[i];
    return ::testing::AssertionSuccess();
  }

  // Every case of OpenCases that comes in this way: one warning each, and
  // the first file as it was.
  void RefuseEveryCaseBy(Way way);

  std::string first;
  BoxLooks looks;
};

// ---- The cases of a refused open -----------------------------------------------------------------

enum class Make { kBytes, kNothing, kFolder };

struct OpenCase {
  std::string name;
  Make make;
  Bytes bytes;
  const char* headline;
  const char* reason;
  unsigned ways;
};

std::vector<OpenCase> OpenCases() {
  return {
      // name  make  bytes  headline  reason  ways
      {"adpcm.wav", Make::kBytes, ImaAdpcmWave(), "Unable to open the file",
       "IMA ADPCM samples, which VekReader does not decode", kEveryWay},
      {"mulaw.wav", Make::kBytes, TaggedWave(7), "Unable to open the file",
       "mu-law samples, which VekReader does not decode", kEveryWay},
      {"alaw.wav", Make::kBytes, TaggedWave(6), "Unable to open the file",
       "A-law samples, which VekReader does not decode", kEveryWay},
      {"nodata.wav", Make::kBytes, NoDataChunkWave(), "No RIFF Wave File", "no data chunk", kEveryWay},
      {"ten.wav", Make::kBytes, SilentWave(10, 44100), "Unable to open files with\nmore than 8 channels",
       "10 channels, more than 8", kEveryWay},
      {"missing.wav", Make::kNothing, {}, "Unable to open the file", "cannot be opened: no such file", kEveryWay},
      // The Open dialog goes into a folder rather than deliver it, and
      // never delivers a path longer than its buffer.
      {"folder.wav", Make::kFolder, {}, "Unable to open the file", "cannot be opened: a folder, not a file",
       kByDrop | kByHost},
      {std::string(280, 'x') + ".wav", Make::kNothing, {}, "Unable to open the file",
       "cannot be opened: the path is longer than 261 characters", kByDrop | kByHost},
  };
}

// Writes the case's file (or folder) and gives its path.
std::string Prepare(const wine_test::TempFolder& dir, const OpenCase& c) {
  const std::string path = dir.File(c.name);
  if (c.make == Make::kBytes) {
    EXPECT_TRUE(wine_test::WriteBytes(path, c.bytes)) << path;
  } else if (c.make == Make::kFolder) {
    EXPECT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
  }
  return path;
}

const char* WayName(Way way) {
  return way == kByDialog ? "Open dialog" : way == kByDrop ? "drop" : "OpenFileByName";
}

void RefusedFileTest::RefuseEveryCaseBy(Way way) {
  for (const OpenCase& c : OpenCases()) {
    if (!(c.ways & way)) continue;
    const std::string path = Prepare(dir, c);
    ClearBoxes();
    OpenBy(way, path);
    EXPECT_TRUE(OneWarning(path, c.headline, c.reason)) << WayName(way) << ": " << c.name;
    EXPECT_TRUE(FirstStillOpen()) << WayName(way) << ": " << c.name;
    // "Add File" stays for the file that is still open.
    EXPECT_TRUE(IsWindowEnabled(Dialog().ItemHandle(IDC_ADDFILE))) << WayName(way) << ": " << c.name;
    if (c.make == Make::kFolder) RemoveDirectoryA(path.c_str());  // the temporary folder removes files only
  }
}

TEST_F(RefusedFileTest, OpenFileInTheOpenDialog) { RefuseEveryCaseBy(kByDialog); }
TEST_F(RefusedFileTest, ADroppedFile) { RefuseEveryCaseBy(kByDrop); }
TEST_F(RefusedFileTest, OpenFileByName) { RefuseEveryCaseBy(kByHost); }

// A file in use by another program with no sharing cannot be opened; the
// system's reason says so.
TEST_F(RefusedFileTest, AFileHeldByAnotherProgram) {
  const std::string path = WriteFile("held.wav", SilentWave(1, 44100));
  tk::KernelHandle held(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  for (Way way : {kByDialog, kByDrop, kByHost}) {
    ClearBoxes();
    OpenBy(way, path);
    EXPECT_TRUE(OneWarning(path, "Unable to open the file", "cannot be opened: in use by another program"))
        << WayName(way);
    EXPECT_TRUE(FirstStillOpen()) << WayName(way);
  }
}

TEST_F(RefusedFileTest, AddFileInTheOpenDialog) {
  struct Row {
    const char* name;
    Bytes bytes;
    const char* headline;
    const char* reason;
  };
  const Row rows[] = {
      // name  bytes  headline  reason
      {"rate.wav", SilentWave(1, 22050), "Unable to add files with\ndifferent sample rates.",
       "22050 Hz, not the 44100 Hz of the open files"},
      {"seven.wav", SilentWave(7, 44100), "Unable to handle more than\n8 channels.",
       "7 channels and 2 open, more than 8"},
      {"adpcm.wav", ImaAdpcmWave(), "Unable to add the file", "IMA ADPCM samples, which VekReader does not decode"},
      {"mulaw.wav", TaggedWave(7), "Unable to add the file", "mu-law samples, which VekReader does not decode"},
      {"one_frame.wav", wine_test::WaveFile(1, 44100, 16, Bytes(2, 5)), "Unable to add the file",
       "only 1 frame of samples, fewer than the 2 an added file needs"},
  };
  for (const Row& row : rows) {
    const std::string path = WriteFile(row.name, row.bytes);
    ClearBoxes();
    EXPECT_TRUE(ChooseInTheOpenDialog(IDC_ADDFILE, path)) << row.name;
    EXPECT_TRUE(OneWarning(path, row.headline, row.reason)) << row.name;
    EXPECT_TRUE(FirstStillOpen()) << row.name;
  }
  // What is acceptable is added, without a word.
  ClearBoxes();
  EXPECT_TRUE(ChooseInTheOpenDialog(IDC_ADDFILE, WriteFile("mono.wav", SilentWave(1, 44100))));
  EXPECT_EQ(Nav()->GetChannelCount(), 3);
  EXPECT_TRUE(boxes.boxes().empty());
}

// A drop of several files is not taken, and says nothing: no box per file.
TEST_F(RefusedFileTest, ADropOfSeveralFilesSaysNothing) {
  const std::string adpcm = WriteFile("adpcm.wav", ImaAdpcmWave());
  const std::string mulaw = WriteFile("mulaw.wav", TaggedWave(7));
  ClearBoxes();
  Drop({adpcm, mulaw, dir.File("missing.wav")});
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_TRUE(FirstStillOpen());
}

// Restoring a preset: a file that opens but is refused shows the warning
// of the open or add it was given to; a missing file is skipped without a
// word; the files that are acceptable are restored.
TEST_F(RefusedFileTest, PresetRestoreWarnsOfRefusedFilesAndSkipsMissingOnes) {
  const std::string adpcm = WriteFile("adpcm.wav", ImaAdpcmWave());
  const std::string missing = dir.File("missing.wav");
  const std::string mono = WriteFile("mono.wav", SilentWave(1, 44100));
  const std::string rate = WriteFile("rate.wav", SilentWave(1, 22050));
  Bytes chunk;
  Append<int32_t>(chunk, 0);
  Append<int32_t>(chunk, 4096);
  Append<int32_t>(chunk, 50);
  const std::pair<const std::string*, int32_t> records[] = {{&adpcm, 0}, {&missing, 0}, {&mono, 0}, {&rate, 0xABCDEF}};
  for (const auto& [path, marker] : records) {
    char field[262] = {};
    std::memcpy(field, path->c_str(), path->size());
    chunk.insert(chunk.end(), field, field + sizeof field);
    Append<int32_t>(chunk, 1);  // mask
    Append<int32_t>(chunk, 1);  // channels
    Append<int32_t>(chunk, marker);
  }
  plugIn->table->stop(plugIn);
  host.outputs = 4;
  host.presetIn = chunk;
  host.presetRead = 0;
  ClearBoxes();
  plugIn->table->loadState(plugIn);

  const std::vector<std::string> expected = {
      "Unable to open the file\n\n" + adpcm + ":\nIMA ADPCM samples, which VekReader does not decode",
      "Unable to add files with\ndifferent sample rates.\n\n" + rate + ":\n22050 Hz, not the 44100 Hz of the open files",
  };
  EXPECT_EQ(boxes.Texts(), expected);
  for (const auto& box : boxes.boxes()) EXPECT_EQ(box.owner, DialogWindow());
  ASSERT_EQ(Nav()->GetChannelCount(), 1);
  EXPECT_EQ(std::string(Nav()->FirstView()->Record().audioPath), mono);
  EXPECT_EQ(host.outputs, 1);
}

// The host may ask for the plug-in's destruction while a warning is up
// (the box runs its own message loop): the object goes once the box is
// answered and the open has returned, not under it.
TEST_F(RefusedFileTest, TheHostMayDestroyThePlugInWhileAWarningIsUp) {
  plugIn->table->stop(plugIn);
  struct DestroyOnBox {
    static LRESULT CALLBACK OnCbt(int code, WPARAM w, LPARAM l) {
      char cls[32] = {};
      HWND window = reinterpret_cast<HWND>(w);
      if (code == HCBT_ACTIVATE && target() && GetClassNameA(window, cls, sizeof cls) &&
          std::strcmp(cls, "#32770") == 0 && GetDlgItem(window, 0xFFFF)) {
        PlugIn* p = std::exchange(target(), nullptr);
        p->table->deletingDestructor(p, 1);
        dialogAlive() = IsWindow(GetWindow(window, GW_OWNER)) != FALSE;
      }
      return CallNextHookEx(nullptr, code, w, l);
    }
    static PlugIn*& target() {
      static PlugIn* p = nullptr;
      return p;
    }
    static bool& dialogAlive() {
      static bool alive = false;
      return alive;
    }
  };
  HWND dialogWindow = DialogWindow();
  DestroyOnBox::target() = plugIn;
  {
    wine_test::ThreadHook hook(WH_CBT, &DestroyOnBox::OnCbt);
    HostOpen(dir.File("missing.wav"));
  }
  ASSERT_EQ(DestroyOnBox::target(), nullptr) << "no warning came up";
  plugIn = nullptr;  // destroyed through its table
  EXPECT_TRUE(DestroyOnBox::dialogAlive()) << "destroyed under the box";
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Unable to open the file\n\n" + dir.File("missing.wav") +
                                       ":\ncannot be opened: no such file");
  wine_test::PumpMessages();
  EXPECT_FALSE(IsWindow(dialogWindow)) << "the plug-in was not destroyed after the open returned";
}

}  // namespace
