// Files past 2 GiB and 4 GiB through the plug-in as a host opens and plays
// them: sparse files (holes read as zeros, so they take no disk space) with
// known samples at their far end. The open runs the whole peak cache pass
// over the file, so these tests read a few GiB of zeros.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "wave/wave_nav.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Bytes;

constexpr uint64_t kGiB = uint64_t{1} << 30;

// The last frames of a 16-bit stereo file hold left = k + 1, right = -(k + 1)
// for k = 0 ... kTailFrames - 1, counted from the first tail frame.
constexpr int kTailFrames = 1024;

Bytes TailSamples() {
  std::vector<int16_t> samples;
  for (int k = 0; k < kTailFrames; ++k) {
    samples.push_back(static_cast<int16_t>(k + 1));
    samples.push_back(static_cast<int16_t>(-(k + 1)));
  }
  return wine_test::SampleBytes(samples);
}

// The 44-byte header of a 16-bit stereo WAV whose RIFF and data sizes are
// the 0xFFFFFFFF that streaming writers leave in them.
Bytes PlaceholderHeader() {
  Bytes header = wine_test::WaveFile(2, 48000, 16, Bytes());
  std::memset(header.data() + 4, 0xFF, 4);
  std::memset(header.data() + 40, 0xFF, 4);
  return header;
}

class LargeFileTest : public wine_test::PlugInTest {
 protected:
  void SetUp() override {
    host.sampleRate = 48000;
    CreatePlugIn();
  }

  // Plays one block of `frames` from `cursor` into two 16-bit pins.
  void PlayBlock(int cursor, int frames, std::vector<int16_t>* left, std::vector<int16_t>* right) {
    host.blockFrames = frames;
    ASSERT_EQ(Nav()->SetCursorPosition(cursor, true), 1);
    plugIn->table->start(plugIn);
    left->assign(frames, 0x5555);
    right->assign(frames, 0x5555);
    BufferDescriptor b0 = {left->data(), 0x08, 0, 0, frames};
    BufferDescriptor b1 = {right->data(), 0x08, 0, 0, frames};
    BufferDescriptor* outputs[] = {&b0, &b1};
    EXPECT_EQ(ProcessCycle(outputs), 1);
    plugIn->table->stop(plugIn);
  }

  // Every view's last frame, the first view's peak cache size, and the
  // samples of the tail as the plug-in plays them.
  void ExpectTailPlays(int64_t lastFrame) {
    ASSERT_EQ(Nav()->GetChannelCount(), 2);
    EXPECT_TRUE(boxes.boxes().empty());
    for (const auto& v : Nav()->Views())
      EXPECT_EQ(v->GetLastFrame(), lastFrame) << "view " << v->GetViewNumber();
    const vek::SourceFile* record = Nav()->FirstView()->GetSource();
    ASSERT_NE(record, nullptr);
    // One 8-byte entry (min and max of both channels) per 128 frames.
    EXPECT_EQ(record->peakStream->Size(), static_cast<uint64_t>((lastFrame + 1 + 127) / 128 * 8));

    const int firstTail = static_cast<int>(lastFrame + 1 - kTailFrames);
    std::vector<int16_t> left, right;
    // Starts in the holes just before the tail and runs into it.
    PlayBlock(firstTail - 100, 256, &left, &right);
    for (int i = 0; i < 256; ++i) {
      const int k = i - 100;
      EXPECT_EQ(left[i], k < 0 ? 0 : k + 1) << "block sample " << i;
      EXPECT_EQ(right[i], k < 0 ? 0 : -(k + 1)) << "block sample " << i;
    }
    // The last frames of the file, then silence past its end.
    PlayBlock(firstTail + kTailFrames - 200, 256, &left, &right);
    for (int i = 0; i < 256; ++i) {
      const int k = kTailFrames - 200 + i;
      EXPECT_EQ(left[i], k < kTailFrames ? k + 1 : 0) << "block sample " << i;
      EXPECT_EQ(right[i], k < kTailFrames ? -(k + 1) : 0) << "block sample " << i;
    }
  }
};

// A recording of a streaming writer, 2.5 GiB of data behind placeholder
// sizes, cut inside its last frame: the data runs to the end of the file.
TEST_F(LargeFileTest, PlaceholderWavPastTwoGiBOpensAndPlaysItsLastFrames) {
  const uint64_t dataBytes = 5 * kGiB / 2;
  const uint64_t tailAt = 44 + dataBytes - 4 * kTailFrames;
  const std::string path = dir.File("stream.wav");
  ASSERT_TRUE(wine_test::WriteSparseFile(path, 44 + dataBytes + 3,
                              {{0, PlaceholderHeader()}, {tailAt, TailSamples()}, {44 + dataBytes, {7, 7, 7}}}));
  HostOpen(path);
  ExpectTailPlays(static_cast<int64_t>(dataBytes / 4) - 1);
}

// A raw stereo ".i16" file past 4 GiB: every byte is sample data.
TEST_F(LargeFileTest, RawFilePastFourGiBOpensAndPlaysItsLastFrames) {
  const uint64_t length = 4 * kGiB + 4 * 4096;
  const std::string path = dir.File("long.i16");
  ASSERT_TRUE(wine_test::WriteSparseFile(path, length, {{length - 4 * kTailFrames, TailSamples()}}));
  ASSERT_TRUE(Open(path, 2, 48000));
  ExpectTailPlays(static_cast<int64_t>(length / 4) - 1);
}

}  // namespace
