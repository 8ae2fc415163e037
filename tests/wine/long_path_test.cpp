// A path longer than the Open dialog's 254-character name buffer holds:
// GetOpenFileName fails with FNERR_BUFFERTOOSMALL, which reads like a
// cancel, so the user saw nothing happen. Now a box owned by the main
// dialog says why nothing opens; a path that fits opens.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "dialog/file_chooser.h"
#include "nav/nav_manager.h"
#include "resources/resource.h"
#include "wine/open_dialog_driver.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

using wine_test::OpenDialogDriver;

class LongPath : public wine_test::PlugInTest {
 protected:
  // A WAVE file whose full path is `length` characters, in folders of the
  // temporary folder (a folder's path may hold at most 247).
  std::string FileOfPathLength(size_t length) {
    std::string folder = dir.File("");
    folder.pop_back();
    while (folder.size() + 1 + 40 + 1 + 12 < length) {
      folder += "\\" + std::string(40, 'd');
      if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return "";
    }
    const size_t name = length - folder.size() - 1 - 4;
    const std::string path = folder + "\\" + std::string(name, 'n') + ".wav";
    std::vector<int16_t> samples(4410, 1000);
    return wine_test::WriteBytes(path, wine_test::WaveFile(1, 44100, 16, wine_test::SampleBytes(samples)))
               ? path
               : "";
  }

  // Goes to the file's folder, types its name and presses OK, which ends
  // the dialog. (Wine's dialog reports a typed full path after its
  // current folder, so the name is typed.)
  void Choose(const std::string& path) {
    const size_t name = path.find_last_of('\\') + 1;
    const std::string folder = path.substr(0, name - 1), file = path.substr(name);
    wine_test::Steps steps = OpenDialogDriver::GoTo(folder);
    steps.push_back([file](OpenDialogDriver& d) {
      d.SetName(file.c_str());
      d.Command(IDOK);
      return true;
    });
    const size_t last = steps.size();
    OpenDialogDriver driver(std::move(steps));
    SendMessageA(DialogWindow(), WM_COMMAND, MAKEWPARAM(IDC_OPENFILE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(DialogWindow(), IDC_OPENFILE)));
    ASSERT_TRUE(driver.SawDialog());
    EXPECT_TRUE(driver.Finished()) << driver.Failure() << " at step " << driver.StepReached() << " of "
                                   << last;
  }
};

TEST_F(LongPath, APathTheBufferCannotHoldIsToldAndNothingOpens) {
  ShowWindow(DialogWindow(), SW_SHOW);
  const std::string path = FileOfPathLength(FileChooser::kNameBufferChars + 2);
  ASSERT_EQ(FileChooser::kNameBufferChars + 2u, path.size()) << path;
  Choose(path);
  ASSERT_EQ(1u, boxes.boxes().size());
  EXPECT_EQ("Warning!", boxes.boxes()[0].caption);
  EXPECT_EQ(DialogWindow(), boxes.boxes()[0].owner);
  const std::string length = std::to_string(path.size());
  EXPECT_EQ("Unable to open the file\n\na path of " + length + " characters:\n" + kPathTooLongReason,
            boxes.boxes()[0].text);
  EXPECT_FALSE(Nav()->IsLoaded());
}

TEST_F(LongPath, APathOfTheLongestLengthThatFitsOpens) {
  ShowWindow(DialogWindow(), SW_SHOW);
  const std::string path = FileOfPathLength(FileChooser::kNameBufferChars - 1);
  ASSERT_EQ(FileChooser::kNameBufferChars - 1u, path.size());
  Choose(path);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_TRUE(Nav()->IsLoaded());
}

}  // namespace
