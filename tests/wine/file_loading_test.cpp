// Opening files in a real plug-in object under Wine: what a refused or
// failed open leaves behind and what the user is told.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "wave/wave_nav.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Bytes;

class FileLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wine_test::CurrentHost() = &host;
    plugIn = new PlugIn(&wine_test::TestHostCallback, 0, 0);
    nav = plugIn->Dialog().GetNavManager();
    ASSERT_NE(nav, nullptr);
  }
  void TearDown() override {
    plugIn->table->deletingDestructor(plugIn, 1);
    wine_test::CurrentHost() = nullptr;
  }

  // A 16-bit WAV whose samples are f(index).
  std::string Wav16(const std::string& name, int channels, int frames, int (*f)(int)) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames * channels; ++i) samples.push_back(static_cast<int16_t>(f(i)));
    return dir.Write(name, wine_test::WaveFile(static_cast<uint16_t>(channels), 44100, 16,
                                               wine_test::SampleBytes(samples)));
  }
  std::string SomeWav(const std::string& name, int channels = 1, int frames = 500) {
    return Wav16(name, channels, frames, [](int i) { return (i * 13) % 3000 - 1500; });
  }
  bool Open(const std::string& path) { return nav->OpenFile(path.c_str(), nullptr, 4096, 0, 0.5); }
  std::string ShownFile() const {
    char text[262] = {};
    return nav->GetChannelFile(0, text, sizeof text, nullptr, nullptr) ? text : "";
  }

  wine_test::TestHost host;
  wine_test::TempFolder dir;
  wine_test::MessageBoxRecorder boxes;
  PlugIn* plugIn = nullptr;
  NavManager* nav = nullptr;
};

// The peak pass is the one step that can fail after the open file has been
// closed (here its cache cannot be created: a folder has the cache's name).
// The user must not be left with empty views and no word.
TEST_F(FileLoadingTest, AFailedPeakPassAfterTheCloseIsShown) {
  ASSERT_TRUE(Open(SomeWav("first.wav", 2)));
  ASSERT_EQ(nav->GetChannelCount(), 2);
  const std::string blocked = SomeWav("blocked.wav");
  ASSERT_TRUE(CreateDirectoryA(dir.File("blocked.vpk").c_str(), nullptr));
  boxes.Clear();
  EXPECT_EQ(nav->LoadFile(blocked.c_str(), nullptr, LoadMode::kOpen, 4096, 0, 0.5),
            LoadResult::kFailed);
  RemoveDirectoryA(dir.File("blocked.vpk").c_str());
  EXPECT_EQ(nav->GetChannelCount(), 0) << "what was open had been closed";
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Warning!");
  EXPECT_EQ(boxes.boxes()[0].text, "No RIFF Wave File");
}

TEST_F(FileLoadingTest, ResultsOfRefusedLoadsNameTheCause) {
  struct Row {
    const char* name;
    Bytes bytes;
    LoadMode mode;
    LoadResult expected;
  };
  std::vector<int16_t> some(400, 5);
  const Row rows[] = {
      // name             bytes                                                   mode             result
      {"ok.wav", wine_test::WaveFile(1, 44100, 16, wine_test::SampleBytes(some)), LoadMode::kOpen, LoadResult::kLoaded},
      {"deep.wav", wine_test::WaveFile(1, 44100, 24, Bytes(600, 1)), LoadMode::kOpen, LoadResult::kRefused},
      {"rate.wav", wine_test::WaveFile(1, 22050, 16, wine_test::SampleBytes(some)), LoadMode::kAdd, LoadResult::kRefused},
      {"more.wav", wine_test::WaveFile(1, 44100, 16, wine_test::SampleBytes(some)), LoadMode::kAdd, LoadResult::kLoaded},
      {"nowhere.txt", Bytes(10, 1), LoadMode::kOpen, LoadResult::kRefused},
  };
  for (const Row& row : rows) {
    const std::string path = dir.Write(row.name, row.bytes);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(nav->LoadFile(path.c_str(), nullptr, row.mode, 4096, 0, 0.5), row.expected)
        << row.name;
  }
  EXPECT_EQ(nav->GetChannelCount(), 2) << "ok.wav and more.wav";
}

TEST_F(FileLoadingTest, AddingWithNothingOpenIsRefused) {
  const std::string path = SomeWav("alone.wav");
  EXPECT_EQ(nav->LoadFile(path.c_str(), nullptr, LoadMode::kAdd, 4096, 0, 0.5),
            LoadResult::kRefused);
  EXPECT_FALSE(nav->IsLoaded());
}

// The host's open of a file that is refused leaves the open file and the
// host's pins alone.
TEST_F(FileLoadingTest, HostOpenOfARefusedFileKeepsTheOpenOne) {
  const std::string first = SomeWav("first.wav", 2);
  plugIn->table->openFileByName(plugIn, 0, first.c_str(), 0);
  ASSERT_EQ(nav->GetChannelCount(), 2);
  host.outputs = 2;
  const std::string refused = dir.Write("refused.wav", wine_test::WaveFile(1, 44100, 24, Bytes(60, 1)));
  plugIn->table->openFileByName(plugIn, 0, refused.c_str(), 0);
  EXPECT_EQ(nav->GetChannelCount(), 2);
  EXPECT_EQ(ShownFile(), first);
  EXPECT_EQ(host.outputs, 2);
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
