// Playback through Process as a host drives it: every host sample type,
// the cursor advancing by the block, silence after the end and while files
// change, and a processing thread streaming while the user changes files.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "wave/wave_nav.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Bytes;

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wine_test::CurrentHost() = &host;
    plugIn = new PlugIn(&wine_test::TestHostCallback, 0, 0);
  }
  void TearDown() override {
    plugIn->table->deletingDestructor(plugIn, 1);
    wine_test::CurrentHost() = nullptr;
  }
  void OpenByHost(const std::string& path) {
    plugIn->table->openFileByName(plugIn, 0, path.c_str(), 0);
  }
  NavManager* Nav() { return plugIn->Dialog().GetNavManager(); }

  wine_test::TestHost host;
  wine_test::TempFolder dir;
  wine_test::MessageBoxRecorder boxes;
  PlugIn* plugIn = nullptr;
};

// A stereo 16-bit WAV: left = frame - 500, right = -(frame * 3) (limited).
std::string StereoWav(const wine_test::TempFolder& dir, int frames) {
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    samples.push_back(static_cast<int16_t>(i - 500));
    samples.push_back(static_cast<int16_t>(-(i * 3 % 32000)));
  }
  const std::string path = dir.File("stereo.wav");
  wine_test::WriteBytes(path, wine_test::WaveFile(2, 44100, 16, wine_test::SampleBytes(samples)));
  return path;
}

double Left(int frame) { return frame - 500; }
double Right(int frame) { return -(frame * 3 % 32000); }

// Converts a file sample to what a host buffer of that flag holds.
double AsHostSample(double v, uint32_t flag) {
  switch (flag) {
    case 0x04: return static_cast<int32_t>(v);
    case 0x08: return static_cast<int16_t>(static_cast<int32_t>(v));
    case 0x10: return static_cast<int8_t>(static_cast<int32_t>(v));
    default: return v;
  }
}

double ReadHostSample(const std::vector<uint8_t>& buffer, int i, uint32_t flag) {
  const uint8_t* p = buffer.data();
  switch (flag) {
    case 0x02: { double v; std::memcpy(&v, p + 8 * i, 8); return v; }
    case 0x20: { float v; std::memcpy(&v, p + 4 * i, 4); return v; }
    case 0x04: { int32_t v; std::memcpy(&v, p + 4 * i, 4); return v; }
    case 0x08: { int16_t v; std::memcpy(&v, p + 2 * i, 2); return v; }
    default: { int8_t v; std::memcpy(&v, p + i, 1); return v; }
  }
}

int WidthOf(uint32_t flag) {
  return flag == 0x02 ? 8 : flag == 0x20 || flag == 0x04 ? 4 : flag == 0x08 ? 2 : 1;
}

TEST_F(PlaybackTest, EveryHostTypeGetsTheConvertedSamplesBlockByBlock) {
  const int frames = 1000;
  OpenByHost(StereoWav(dir, frames));
  ASSERT_EQ(Nav()->GetChannelCount(), 2);
  EXPECT_TRUE(boxes.boxes().empty());

  const uint32_t flags[] = {0x02, 0x20, 0x04, 0x08, 0x10};
  for (uint32_t flag : flags) {
    host.blockFrames = 256;
    Nav()->SetCursorPosition(0, true);
    plugIn->table->start(plugIn);
    int expectedCursor = 0;
    for (int block = 0; block < 5; ++block) {
      const int width = WidthOf(flag);
      std::vector<uint8_t> left(256 * width, 0xAB), right(256 * width, 0xAB);
      BufferDescriptor b0 = {left.data(), flag, 0, 0, 256};
      BufferDescriptor b1 = {right.data(), flag, 0, 0, 256};
      BufferDescriptor* outputs[] = {&b0, &b1};
      {
        std::lock_guard<std::recursive_mutex> lock(host.processingLock);
        ASSERT_EQ(plugIn->table->process(plugIn, nullptr, outputs, nullptr), 1);
      }
      // A block starting before the last frame holds the file's frames and
      // zeros past its end; from the last frame on, only silence.
      const bool reads = expectedCursor < frames - 1;
      for (int i = 0; i < 256; ++i) {
        const int frame = expectedCursor + i;
        const bool inFile = reads && frame < frames;
        ASSERT_EQ(ReadHostSample(left, i, flag), inFile ? AsHostSample(Left(frame), flag) : 0.0)
            << "flag 0x" << std::hex << flag << std::dec << " frame " << frame;
        ASSERT_EQ(ReadHostSample(right, i, flag), inFile ? AsHostSample(Right(frame), flag) : 0.0)
            << "flag 0x" << std::hex << flag << std::dec << " frame " << frame;
      }
      expectedCursor = std::min(expectedCursor + 256, frames - 1);
      EXPECT_EQ(Nav()->GetCursorFrame(), expectedCursor) << "block " << block;
    }
    plugIn->table->stop(plugIn);
  }
}

TEST_F(PlaybackTest, BusyStateWritesSilenceWhileFilesChange) {
  OpenByHost(StereoWav(dir, 1000));
  plugIn->table->start(plugIn);
  plugIn->SetBusyState(kBusyChanging);
  std::vector<int16_t> left(256, 77), right(256, 77);
  BufferDescriptor b0 = {left.data(), 0x08, 0, 0, 256};
  BufferDescriptor b1 = {right.data(), 0x08, 0, 0, 256};
  BufferDescriptor* outputs[] = {&b0, &b1};
  plugIn->table->process(plugIn, nullptr, outputs, nullptr);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(left[i], 0);
  EXPECT_EQ(Nav()->GetCursorFrame(), 0) << "silence does not move the cursor";
  plugIn->table->stop(plugIn);
}

TEST_F(PlaybackTest, OpenByHostBracketsTheChangeAndRestartsStreaming) {
  const std::string path = StereoWav(dir, 1000);
  plugIn->table->start(plugIn);
  host.ClearCalls();
  OpenByHost(path);
  const std::vector<int> ops = host.Opcodes();
  // 131 busy 132 ... 131 (9: fresh block record while streaming) busy 132
  ASSERT_GE(ops.size(), 5u);
  EXPECT_EQ(ops[0], 131);
  EXPECT_EQ(ops[1], 132);
  const std::vector<int> tail(ops.end() - 3, ops.end());
  const std::vector<int> expectedTail = {131, 9, 132};
  EXPECT_EQ(tail, expectedTail);
  EXPECT_EQ(plugIn->BusyState(), kBusyPlaying);
  EXPECT_TRUE(IsWindowEnabled(plugIn->Dialog().ItemHandle(IDC_ADDFILE)));
  plugIn->table->stop(plugIn);
}

// The stress: a processing thread streams 32-frame blocks while the user
// interface opens, adds and closes channels and moves the cursor. Every
// sample heard is silence or the file's own sample at its position: files
// hold frame + 1 + channel / 8 as 32-bit floats, so a value names its frame
// and channel, and within one block the frames must run consecutively.
TEST_F(PlaybackTest, StreamingSurvivesFileChangesAndCursorMoves) {
  auto floatFile = [&](const std::string& name, int channels, int frames) {
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i)
      for (int c = 0; c < channels; ++c) samples.push_back(static_cast<float>(i + 1 + c / 8.0));
    const std::string path = dir.File(name);
    wine_test::WriteBytes(path, wine_test::SampleBytes(samples));
    return path;
  };
  const std::string a = floatFile("a.f32", 2, 20000);
  const std::string b = floatFile("b.f32", 3, 12000);
  const std::string c = floatFile("c.f32", 1, 30000);
  host.blockFrames = 32;
  host.sampleRate = 44100;
  PropDialog& dialog = plugIn->Dialog();
  const int raw2[2] = {2, 44100};
  ASSERT_TRUE(dialog.OpenFileBracketed(a.c_str(), raw2, 4096, 0, 0.5));
  host.outputs = Nav()->GetChannelCount();
  plugIn->table->start(plugIn);

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::atomic<int> bad{0};
  std::string firstBad;
  std::thread processing([&] {
    std::vector<std::vector<double>> pins(8, std::vector<double>(32));
    while (!stop.load()) {
      BufferDescriptor descriptors[8];
      BufferDescriptor* outputs[8];
      {
        std::lock_guard<std::recursive_mutex> lock(host.processingLock);
        const int count = host.outputs;
        for (int i = 0; i < 8; ++i) {
          std::fill(pins[i].begin(), pins[i].end(), 0.0);
          descriptors[i] = {pins[i].data(), 0x02, 0, 0, 32};
          outputs[i] = &descriptors[i];
        }
        plugIn->table->process(plugIn, nullptr, outputs, nullptr);
        for (int p = 0; p < count; ++p) {
          double previous = 0.0;
          for (int k = 0; k < 32; ++k) {
            const double v = pins[p][k];
            if (v == 0.0) { previous = 0.0; continue; }
            const double frame = std::floor(v) - 1;
            const double channel = (v - std::floor(v)) * 8;
            const bool wellFormed = frame >= 0 && std::fabs(channel - std::round(channel)) < 1e-6;
            const bool consecutive = previous == 0.0 || v == previous + 1.0;
            if ((!wellFormed || !consecutive) && bad.fetch_add(1) == 0)
              firstBad = "pin " + std::to_string(p) + " sample " + std::to_string(k) + " = " +
                         std::to_string(v) + " after " + std::to_string(previous);
            previous = v;
          }
        }
      }
      blocks.fetch_add(1);
      Sleep(0);
    }
  });

  const int raw3[2] = {3, 44100};
  const int raw1[2] = {1, 44100};
  for (int round = 0; round < 6; ++round) {
    NavManager* nav = Nav();
    dialog.OpenFileBracketed(round % 2 ? c.c_str() : a.c_str(), round % 2 ? raw1 : raw2, 4096, 0, 0.5);
    {
      std::lock_guard<std::recursive_mutex> lock(host.processingLock);
      host.outputs = nav->GetChannelCount();
    }
    plugIn->CallHost(kHostLock, 0, 0);
    plugIn->SetBusyState(kBusyChanging);
    plugIn->CallHost(kHostUnlock, 0, 0);
    nav->AddFile(b.c_str(), raw3, 4096, 0, 0.5);
    plugIn->CallHost(kHostLock, 0, 0);
    host.outputs = nav->GetChannelCount();
    plugIn->RestartStreaming();
    plugIn->SetBusyState(kBusyPlaying);
    plugIn->CallHost(kHostUnlock, 0, 0);
    for (int move = 0; move < 20; ++move) {
      nav->SetCursorPosition((move * 997 + round * 131) % 11000, move % 2 == 0);
      wine_test::PumpMessages();
      Sleep(1);
    }
    // Close the second view through the dialog, as its close button does.
    SendMessageA(dialog.hwnd(), vek::WV_CHANNELACTION, 1, vek::CHANNEL_CLOSE);
    {
      std::lock_guard<std::recursive_mutex> lock(host.processingLock);
      host.outputs = nav->GetChannelCount();
    }
    wine_test::PumpMessages();
  }
  stop.store(true);
  processing.join();
  plugIn->table->stop(plugIn);
  EXPECT_GT(blocks.load(), 50);
  EXPECT_EQ(bad.load(), 0) << firstBad;
}

}  // namespace
