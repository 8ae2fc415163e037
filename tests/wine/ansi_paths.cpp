// Paths in a double-byte ANSI code page, run in code page 932 (ctest runs
// this program as wine.ansi_paths with a Japanese locale): a file whose
// name holds characters with the trail bytes 'A' (0x41) and '\' (0x5C) is
// previewed and opened from the Open dialog, and comes back from a preset;
// the character-aware helpers lower and split such names whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dialog/file_chooser.h"
#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/resource.h"
#include "toolkit/ansi_text.h"
#include "wine/open_dialog_driver.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

// "アニメ表ソ" in code page 932: ア is 83 41, 表 95 5C, ソ 83 5C.
const std::string kName = "\x83\x41\x83\x6a\x83\x81\x95\x5c\x83\x5c";

TEST(AnsiPaths, TheCodePageIsDoubleByte) { ASSERT_EQ(932u, GetACP()); }

TEST(AnsiPaths, LettersAreLoweredAndNamesFoundCharacterByCharacter) {
  struct Row {
    std::string path;
    std::string lowered;
    size_t nameOffset;
  };
  const Row rows[] = {
      {"C:\\TAKE.WAV", "c:\\take.wav", 3},
      {"C:\\" + kName + ".WAV", "c:\\" + kName + ".wav", 3},
      {"D:\\" + kName + "\\X", "d:\\" + kName + "\\x", 14},
      {"\x83\x5c", "\x83\x5c", 0},  // ソ alone: its 5C is no separator
      {std::string("a/\x95\x5c") + "B", std::string("a/\x95\x5c") + "b", 2},
      {"\x83", "\x83", 0},  // a lead byte at the end stays
  };
  for (const Row& row : rows) {
    std::vector<char> text(row.path.begin(), row.path.end());
    text.push_back('\0');
    tk::LowerAsciiLetters(text.data());
    EXPECT_EQ(row.lowered, std::string(text.data())) << row.path;
    EXPECT_EQ(row.nameOffset, tk::FileNameOffset(row.path.c_str())) << row.path;
  }
}

TEST(AnsiPaths, TheNameBoxNamesTheFileWithOrWithoutItsExtension) {
  // (file-name box, file title, path, one plain selection)
  struct Row {
    std::string typed, title, path;
    bool plain;
  };
  const std::string dir = "c:\\" + kName + "\\";
  const Row rows[] = {
      {"take.wav", "take.wav", "c:\\music\\take.wav", true},  // extensions shown
      {"take", "take", "c:\\music\\take.wav", true},          // extensions hidden
      {"take.wav", "take", "c:\\music\\take.wav", true},      // hidden, the name typed whole
      {"other.wav", "take", "c:\\music\\take.wav", false},
      {"\"a\" \"b\"", "take", "c:\\music\\take.wav", false},  // several files
      {kName, kName, dir + kName + ".wav", true},
      {kName + ".wav", kName, dir + kName + ".wav", true},
      {".wav", kName, dir + kName + ".wav", false},  // what follows ソ's 5C, which is no separator
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.plain, NamesTheSelectedFile(row.typed.c_str(), row.title.c_str(), row.path.c_str()))
        << row.typed << " / " << row.title << " / " << row.path;
}

class AnsiPathsPlugIn : public wine_test::PlugInTest {
 protected:
  std::string WriteTone(const std::string& name) {
    std::vector<int16_t> samples;
    for (int i = 0; i < 3 * 44100; ++i) samples.push_back(static_cast<int16_t>(9000 * std::sin(i * 0.02)));
    return WriteFile(name, wine_test::WaveFile(1, 44100, 16, wine_test::SampleBytes(samples)));
  }
  std::string Folder() const {
    const std::string folder = dir.File("");
    return folder.substr(0, folder.size() - 1);
  }
  std::string OpenedPath() {
    char text[300] = {};
    Nav()->GetChannelFile(0, text, sizeof text, nullptr, nullptr);
    return text;
  }
};

TEST_F(AnsiPathsPlugIn, TheOpenDialogPreviewsAndOpensTheFile) {
  const std::string path = WriteTone(kName + ".wav");
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << "the file was not made";
  ShowWindow(DialogWindow(), SW_SHOW);
  const std::string preview =
      "Name: " + kName +
      "\n\nType File: wav\nNumChannel: 1\nSampleRate:44100\nBytePerSample: 2\nLength: 0:00:03\n";
  const std::string file = kName + ".wav";
  wine_test::OpenDialogDriver driver(
      wine_test::Concat({wine_test::OpenDialogDriver::GoTo(Folder()),
                         {[file](wine_test::OpenDialogDriver& d) { return d.SelectListedFile(file.c_str()); },
                          [preview](wine_test::OpenDialogDriver& d) { return d.Preview() == preview; },
                          [](wine_test::OpenDialogDriver& d) {
                            d.Command(IDOK);
                            return true;
                          }}}));
  SendMessageA(DialogWindow(), WM_COMMAND, MAKEWPARAM(IDC_OPENFILE, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(DialogWindow(), IDC_OPENFILE)));
  ASSERT_TRUE(driver.SawDialog());
  EXPECT_TRUE(driver.Finished()) << driver.Failure() << " (step " << driver.StepReached() << ")";
  EXPECT_EQ(1, Nav()->GetChannelCount());
  EXPECT_EQ(path, OpenedPath());
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(AnsiPathsPlugIn, APresetReopensTheFile) {
  const std::string path = WriteTone(kName + ".wav");
  ASSERT_TRUE(Open(path));
  host.presetOut.clear();
  plugIn->table->saveState(plugIn);
  const wine_test::Bytes chunk = host.presetOut;
  Nav()->CloseAll();
  host.presetIn = chunk;
  host.presetRead = 0;
  plugIn->table->loadState(plugIn);
  EXPECT_EQ(1, Nav()->GetChannelCount()) << "the preset's path names another file";
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
