// The preset chunk byte for byte, and restoring it: reopened files, closed
// channels, list values, and chunks that come from outside damaged.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/resource.h"
#include "wave/wave_nav.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Bytes;

// Marker of the last file record in a chunk; the records before it carry 0.
constexpr int32_t kLast = 11259375;

// The expected chunk, put together the way the plug-in writes it.
struct ChunkBuilder {
  Bytes bytes;
  // The head of a chunk is these three values, 12 bytes, present even when no file is open.
  ChunkBuilder(int32_t window, int32_t fft, int32_t overlap) {
    wine_test::Append(bytes, window);
    wine_test::Append(bytes, fft);
    wine_test::Append(bytes, overlap);
  }
  // Appends one record of 262 + 3 * 4 = 274 bytes and returns the builder, so that records can be
  // chained in file order.
  ChunkBuilder& File(const std::string& path, int32_t mask, int32_t count, int32_t marker,
                     bool lowerCase = true) {
    char field[262] = {};
    std::string p = path;
    if (lowerCase)
      std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return std::tolower(c); });
    // A shorter path leaves zeros behind it up to the full field; one of 262 characters or more
    // would fill it without a closing zero.
    std::memcpy(field, p.data(), std::min<size_t>(p.size(), 262));
    bytes.insert(bytes.end(), field, field + 262);
    wine_test::Append(bytes, mask);
    wine_test::Append(bytes, count);
    wine_test::Append(bytes, marker);
    return *this;
  }
};

class PresetTest : public wine_test::PlugInTest {
 protected:
  // A raw 16-bit file of constant samples, and opening and adding it at
  // the host's rate.
  std::string Raw(const std::string& name, int channels, int frames = 1000) {
    return WriteFile(name, wine_test::SampleBytes(std::vector<int16_t>(static_cast<size_t>(channels) * frames, 3)));
  }
  // This hides the base class's Open, so the call has to name PlugInTest to reach the version that
  // takes a rate. Add does the same.
  bool Open(const std::string& path, int channels) { return PlugInTest::Open(path, channels, 44100); }
  bool Add(const std::string& path, int channels) { return PlugInTest::Add(path, channels, 44100); }
  void Save() {
    // Emptied first, so that presetOut holds this save alone.
    host.presetOut.clear();
    plugIn->table->saveState(plugIn);
  }
  void Load(const Bytes& chunk) {
    host.presetIn = chunk;
    // Rewound so that every load starts at the first byte; afterwards presetRead tells how many
    // bytes were taken.
    host.presetRead = 0;
    plugIn->table->loadState(plugIn);
  }
  std::vector<int> ShownChannels() {
    std::vector<int> channels;
    // Gives each view's channel number within its file, in view order, so closed channels show up
    // as gaps.
    for (const auto& v : Nav()->Views()) channels.push_back(v->Record().channelIndex);
    return channels;
  }
};

TEST_F(PresetTest, NothingOpenGivesTheThreeListValues) {
  plugIn->Dialog().SelectListValue(IDC_OVERLAPLIST, 75);
  Save();
  EXPECT_EQ(host.presetOut, ChunkBuilder(0, 4096, 75).bytes);
}

TEST_F(PresetTest, TwoStereoFiles) {
  const std::string a = Raw("a.i16", 2), b = Raw("b.i16", 2);
  ASSERT_TRUE(Open(a, 2));
  ASSERT_TRUE(Add(b, 2));
  Save();
  // Mask 3 has bits 0 and 1 set, for both channels of a stereo file.
  EXPECT_EQ(host.presetOut, ChunkBuilder(0, 4096, 50).File(a, 3, 2, 0).File(b, 3, 2, kLast).bytes);
}

TEST_F(PresetTest, ClosedChannelsLeaveTheirBitsOutAndStayClosedOnRestore) {
  const std::string quad = Raw("quad.i16", 4);
  ASSERT_TRUE(Open(quad, 4));
  // Closed from the higher index down, so closing 3 cannot shift index 1.
  Nav()->ChannelAction(3, 1);
  Nav()->ChannelAction(1, 1);
  ASSERT_EQ(ShownChannels(), (std::vector<int>{0, 2}));
  Save();
  const Bytes chunk = host.presetOut;
  // Channels 0 and 2 give the mask 1 + 4 = 5, while the count stays 4, the channels of the file
  // and not those still open.
  EXPECT_EQ(chunk, ChunkBuilder(0, 4096, 50).File(quad, 5, 4, kLast).bytes);

  Nav()->CloseAll();
  // Two pins are enough for the two open channels, though the file has four.
  host.outputs = 2;
  Load(chunk);
  EXPECT_EQ(ShownChannels(), (std::vector<int>{0, 2}));
  EXPECT_EQ(host.outputs, 2);
}

TEST_F(PresetTest, TheSameFileTwiceGivesTwoRecords) {
  const std::string a = Raw("same.i16", 1);
  ASSERT_TRUE(Open(a, 1));
  ASSERT_TRUE(Add(a, 1));
  Save();
  EXPECT_EQ(host.presetOut, ChunkBuilder(0, 4096, 50).File(a, 1, 1, 0).File(a, 1, 1, kLast).bytes);
}

TEST_F(PresetTest, PathsAreStoredInLowerCaseAndRestoreByValue) {
  const std::string upper = Raw("LOUD.I16", 1);
  ASSERT_TRUE(Open(upper, 1));
  plugIn->Dialog().SelectListValue(IDC_WINDOWLIST, 4);
  plugIn->Dialog().SelectListValue(IDC_FFTSIZELIST, 1024);
  Save();
  const Bytes chunk = host.presetOut;
  EXPECT_EQ(chunk, ChunkBuilder(4, 1024, 50).File(upper, 1, 1, kLast).bytes);
  // Skips the 12 bytes of list values; the string then ends at the first zero of the path field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data()) + 12).find("loud.i16") !=
                std::string::npos,
            true);

  // A second plug-in restores the same file and lists.
  wine_test::PlugInObject other;
  // Set to differ from the one channel in the chunk, so that the restore has to change the pin
  // count.
  host.outputs = 2;
  host.presetIn = chunk;
  host.presetRead = 0;
  host.ClearCalls();
  other->table->loadState(other.get());
  NavManager* nav = other->Dialog().GetNavManager();
  EXPECT_EQ(nav->GetChannelCount(), 1);
  EXPECT_EQ(other->Dialog().SelectedListValue(IDC_WINDOWLIST), 4);
  EXPECT_EQ(other->Dialog().SelectedListValue(IDC_FFTSIZELIST), 1024);
  EXPECT_EQ(host.outputs, 1) << "the host is asked for one pin (opcode 2)";
  const std::vector<int> ops = host.Opcodes();
  EXPECT_NE(std::find(ops.begin(), ops.end(), 2), ops.end());
}

TEST_F(PresetTest, RestoreStopsOnceEveryPinHasAChannel) {
  const std::string a = Raw("one.i16", 2), b = Raw("two.i16", 2);
  const Bytes chunk = ChunkBuilder(0, 4096, 50).File(a, 3, 2, 0).File(b, 3, 2, kLast).bytes;
  host.outputs = 2;
  Load(chunk);
  EXPECT_EQ(Nav()->GetChannelCount(), 2) << "two pins: the second file is not read";
  // The values and one record, 286 of the chunk's 560 bytes.
  EXPECT_EQ(host.presetRead, 12u + 274u);
}

TEST_F(PresetTest, MissingFilesAreSkippedAndTheNextOneOpens) {
  const std::string b = Raw("there.i16", 1);
  const Bytes chunk =
      ChunkBuilder(0, 4096, 50).File(dir.File("gone.i16"), 1, 1, 0).File(b, 1, 1, kLast).bytes;
  // More pins than channels, so the restore cannot end early for want of pins.
  host.outputs = 4;
  Load(chunk);
  EXPECT_EQ(Nav()->GetChannelCount(), 1);
  EXPECT_TRUE(boxes.boxes().empty());
}

// Chunks from outside: damaged records are skipped or cut short, never read
// past their fields.
TEST_F(PresetTest, DamagedChunksGiveAPartialRestoreOrNone) {
  const std::string good = Raw("good.i16", 2);
  struct Row {
    const char* what;
    Bytes chunk;
    int channels;  // restored
  };
  Bytes unterminated = ChunkBuilder(0, 4096, 50).bytes;
  // Fills the whole path field and leaves no zero; the mask and count that follow are valid, so
  // only the path can be the reason for refusal.
  unterminated.insert(unterminated.end(), 262, 'a');
  wine_test::Append<int32_t>(unterminated, 1);
  wine_test::Append<int32_t>(unterminated, 1);
  wine_test::Append<int32_t>(unterminated, kLast);
  Bytes shortChunk = ChunkBuilder(0, 4096, 50).File(good, 3, 2, 0).bytes;
  // Cuts 286 bytes to 280: the marker is gone and so is the upper half of the count. Its lower
  // half still reads 2, and both channels are expected back.
  shortChunk.resize(shortChunk.size() - 6);
  // In 0xF1 only bit 0 lies below the count of 2, so one channel opens. The eight pins set for
  // each row keep the pin count from being what limits a result.
  const Row rows[] = {
      {"path without its zero", unterminated, 0},
      {"no channels", ChunkBuilder(0, 4096, 50).File(good, 1, 0, kLast).bytes, 0},
      {"nine channels", ChunkBuilder(0, 4096, 50).File(good, 0x1FF, 9, kLast).bytes, 0},
      {"mask bits beyond the count", ChunkBuilder(0, 4096, 50).File(good, 0xF1, 2, kLast).bytes, 1},
      {"mask of nothing", ChunkBuilder(0, 4096, 50).File(good, 0, 2, kLast).bytes, 0},
      {"ends early", shortChunk, 2},
      {"only the values", ChunkBuilder(0, 4096, 50).bytes, 0},
  };
  for (const Row& row : rows) {
    // Clears what the previous row restored, or its channels would be counted again.
    Nav()->CloseAll();
    host.outputs = 8;
    Load(row.chunk);
    EXPECT_EQ(Nav()->GetChannelCount(), row.channels) << row.what;
    // The busy state must be back even after a refused chunk, since Process writes silence while
    // it is kBusyChanging.
    EXPECT_EQ(plugIn->BusyState(), kBusyPlaying) << row.what;
  }
}

}  // namespace
