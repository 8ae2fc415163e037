// Faults from outside while a file is open and playing: the audio file cut
// short, rewritten or deleted, its peak cache deleted or cut short, its
// folder taken away. The plug-in keeps playing (silence or the samples
// still there), keeps drawing, and opening the file again gives a clear
// answer.
//
// What Wine cannot show: a folder made unreadable by its permissions (Wine
// runs as one Unix user and enforces no access rights through Win32); the
// nearest fault it has is the folder renamed away under the open files.
// Deleting or renaming over a file that the plug-in holds open fails with a
// sharing violation on Windows and under Wine alike (the plug-in opens
// without FILE_SHARE_DELETE): those tests check that the refusal leaves
// playback untouched.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Bytes;

constexpr int kBlock = 64;
constexpr int kFrames = 40000;

// Mono 32-bit float samples frame + 1 + offset: a value names its frame,
// and the offset tells the original (0) from a rewritten file (0.5).
Bytes FloatSamples(int frames, float offset) {
  std::vector<float> samples;
  for (int i = 0; i < frames; ++i) samples.push_back(static_cast<float>(i + 1) + offset);
  return wine_test::SampleBytes(samples);
}

bool Truncate(const std::string& path, LONG length) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = SetFilePointer(file, length, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                  SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

// Rewrites the file in place (the handle the plug-in holds stays valid).
bool Rewrite(const std::string& path, const Bytes& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            TRUNCATE_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

class OutsideFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wine_test::CurrentHost() = &host;
    host.blockFrames = kBlock;
    plugIn = new PlugIn(&wine_test::TestHostCallback, 0, 0);
    CreateDirectoryA(folder.c_str(), nullptr);
    audio = folder + "\\take.f32";
    cache = folder + "\\take.vpk";
    ASSERT_TRUE(wine_test::WriteBytes(audio, FloatSamples(kFrames, 0)));
  }
  void TearDown() override {
    plugIn->table->stop(plugIn);
    plugIn->table->deletingDestructor(plugIn, 1);
    wine_test::CurrentHost() = nullptr;
    for (const std::string& dir : {folder, moved}) {
      DeleteFileA((dir + "\\take.f32").c_str());
      DeleteFileA((dir + "\\take.vpk").c_str());
      RemoveDirectoryA(dir.c_str());
    }
  }
  NavManager* Nav() { return plugIn->Dialog().GetNavManager(); }

  bool Open() {
    const int mono[2] = {1, 44100};
    return plugIn->Dialog().OpenFileBracketed(audio.c_str(), mono,
                                              vek::ScanSettingsFromLists(1024, vek::WindowNone, 0.5));
  }
  void StartPlaying() {
    host.outputs = Nav()->GetChannelCount();
    plugIn->table->start(plugIn);
  }

  // Plays `blocks` blocks and checks every sample: silence, or a sample of
  // the file (original or rewritten) following the one before it.
  void PlayAndCheck(int blocks, const char* when) {
    std::vector<float> pin(kBlock);
    for (int b = 0; b < blocks; ++b) {
      std::fill(pin.begin(), pin.end(), -7.0f);
      BufferDescriptor d = {pin.data(), 0x20, 0, 0, kBlock};
      BufferDescriptor* outputs[1] = {&d};
      plugIn->table->process(plugIn, nullptr, outputs, nullptr);
      float previous = 0;
      for (int k = 0; k < kBlock; ++k) {
        const float v = pin[k];
        const float fraction = v - std::floor(v);
        const bool fileSample = v >= 1 && (fraction == 0.0f || fraction == 0.5f);
        ASSERT_TRUE(v == 0 || fileSample) << when << ": block " << b << " sample " << k << " = " << v;
        ASSERT_TRUE(v == 0 || previous == 0 || v == previous + 1)
            << when << ": block " << b << " sample " << k << " = " << v << " after " << previous;
        previous = v;
      }
    }
  }

  // Redraws the views, moves the cursor across the file and zooms in and
  // out, so that the views read the samples and the cache again.
  void DrawEverything() {
    NavManager* nav = Nav();
    for (int i = 0; i < 5; ++i) {
      nav->SetCursorPosition(i * kFrames / 5, i % 2 == 0);
      RedrawWindow(plugIn->Dialog().hwnd(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      wine_test::PumpMessages();
    }
  }

  // The plug-in before the fault: open, playing, drawn.
  void OpenPlayingAndDrawn() {
    ASSERT_TRUE(Open());
    ASSERT_TRUE(wine_test::FileExists(cache));
    StartPlaying();
    PlayAndCheck(20, "before the fault");
    DrawEverything();
  }

  // After the fault: playing on, drawing on, then the file opened again.
  // Returns whether the new open succeeded.
  bool AfterTheFault(const char* fault) {
    PlayAndCheck(40, fault);
    DrawEverything();
    PlayAndCheck(20, fault);
    plugIn->table->stop(plugIn);
    boxes.Clear();
    return Open();
  }

  wine_test::TestHost host;
  wine_test::MessageBoxRecorder boxes;
  wine_test::TempFolder temp;
  std::string folder = temp.File("files");
  std::string moved = temp.File("moved");
  std::string audio, cache;
  PlugIn* plugIn = nullptr;
};

TEST_F(OutsideFaultsTest, AudioFileCutShort) {
  OpenPlayingAndDrawn();
  ASSERT_TRUE(Truncate(audio, 4 * 1000 + 2));  // also a part of a sample
  ASSERT_TRUE(AfterTheFault("audio cut short"));
  // Reopened: the file as it is now, shown whole.
  EXPECT_EQ(999, Nav()->GetViewEnd());
  EXPECT_TRUE(boxes.boxes().empty());
  StartPlaying();
  PlayAndCheck(30, "reopened after the cut");
}

TEST_F(OutsideFaultsTest, AudioFileCutToNothing) {
  OpenPlayingAndDrawn();
  ASSERT_TRUE(Truncate(audio, 0));
  // An empty raw file is refused.
  EXPECT_FALSE(AfterTheFault("audio cut to nothing"));
}

TEST_F(OutsideFaultsTest, AudioFileRewrittenInPlace) {
  OpenPlayingAndDrawn();
  ASSERT_TRUE(Rewrite(audio, FloatSamples(kFrames / 2, 0.5f)));
  ASSERT_TRUE(AfterTheFault("audio rewritten"));
  EXPECT_EQ(kFrames / 2 - 1, Nav()->GetViewEnd());
}

TEST_F(OutsideFaultsTest, AudioFileDeletedOrReplacedWhileOpen) {
  OpenPlayingAndDrawn();
  // Refused while the plug-in holds the file; playback goes on unharmed.
  EXPECT_FALSE(DeleteFileA(audio.c_str()));
  const std::string other = temp.File("other.f32");
  ASSERT_TRUE(wine_test::WriteBytes(other, FloatSamples(100, 0.5f)));
  EXPECT_FALSE(MoveFileExA(other.c_str(), audio.c_str(), MOVEFILE_REPLACE_EXISTING));
  ASSERT_TRUE(AfterTheFault("delete refused"));
  // Closed, the file can go; opening it then fails without a view.
  Nav()->CloseAll();
  ASSERT_TRUE(DeleteFileA(audio.c_str()));
  EXPECT_FALSE(Open());
  EXPECT_EQ(0, Nav()->GetChannelCount());
  DeleteFileA(other.c_str());
}

TEST_F(OutsideFaultsTest, PeakCacheCutShort) {
  OpenPlayingAndDrawn();
  ASSERT_TRUE(Truncate(cache, 3));
  ASSERT_TRUE(AfterTheFault("cache cut short"));
  // Opening again writes the whole cache anew: 8 bytes per 128 frames.
  EXPECT_EQ((kFrames + 127) / 128 * 8u, wine_test::ReadBytes(cache).size());
}

TEST_F(OutsideFaultsTest, PeakCacheCutToNothingOrDeleted) {
  OpenPlayingAndDrawn();
  ASSERT_TRUE(Truncate(cache, 0));
  ASSERT_TRUE(AfterTheFault("cache cut to nothing"));
  EXPECT_EQ((kFrames + 127) / 128 * 8u, wine_test::ReadBytes(cache).size());
  // Once the views are closed the cache can be deleted; the next open
  // writes it again.
  Nav()->CloseAll();
  ASSERT_TRUE(DeleteFileA(cache.c_str()));
  ASSERT_TRUE(Open());
  EXPECT_EQ((kFrames + 127) / 128 * 8u, wine_test::ReadBytes(cache).size());
}

TEST_F(OutsideFaultsTest, FolderRenamedAway) {
  OpenPlayingAndDrawn();
  if (!MoveFileA(folder.c_str(), moved.c_str())) {
    // Windows refuses to rename a folder with open files in it.
    ASSERT_TRUE(AfterTheFault("folder rename refused"));
    return;
  }
  // Playing and drawing go on from the open handles; the path is gone, so
  // the open is refused and leaves the views that were open.
  EXPECT_FALSE(AfterTheFault("folder renamed away"));
  EXPECT_EQ(1, Nav()->GetChannelCount());
  std::printf("folder renamed away: %d message boxes\n", static_cast<int>(boxes.boxes().size()));
  StartPlaying();
  PlayAndCheck(20, "after the refused open");
}

}  // namespace
