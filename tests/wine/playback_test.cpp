// Playback through Process as a host drives it: every host sample type,
// the play position advancing by the block and reaching the views on the
// streaming tick, the user's moves while playing, silence after the end
// and while files change, one player per open file and its pins, what was
// read ahead never outliving a file change or a user's move, and a
// processing thread streaming while the user changes files.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "wave/wave_nav.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

using wine_test::Bytes;
using wine_test::kDefaultScan;

class PlaybackTest : public wine_test::PlugInTest {
 protected:
  // The cursor the views show after the next streaming tick.
  int TickedCursor() {
    Nav()->StreamingTick(1);
    return Nav()->GetCursorFrame();
  }
  // Opens a raw 16-bit mono file through the dialog and starts streaming
  // it in 32-frame blocks on one pin.
  void StartStreamingMono(const std::string& path) {
    ASSERT_TRUE(plugIn->Dialog().OpenFileBracketed(path.c_str(), kMonoRaw, kDefaultScan));
    host.outputs = 1;
    host.blockFrames = 32;
    plugIn->table->start(plugIn);
  }
  static constexpr int kMonoRaw[2] = {1, 44100};
};

// A stereo 16-bit WAV: left = frame - 500, right = -(frame * 3) (limited).
std::string StereoWav(const wine_test::TempFolder& dir, int frames) {
  const auto samples =
      wine_test::Frames16(2, frames, [](int i, int c) { return c == 0 ? i - 500 : -(i * 3 % 32000); });
  return dir.Write("stereo.wav", wine_test::Wave16(2, 44100, samples));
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
  HostOpen(StereoWav(dir, frames));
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
      ASSERT_EQ(ProcessCycle(outputs), 1);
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
      EXPECT_EQ(TickedCursor(), expectedCursor) << "block " << block;
    }
    plugIn->table->stop(plugIn);
  }
}

TEST_F(PlaybackTest, BusyStateWritesSilenceWhileFilesChange) {
  HostOpen(StereoWav(dir, 1000));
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
  HostOpen(path);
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

// A raw 16-bit file whose sample of channel c in frame i is i * 3 - 1500 + c * 1000.
int16_t RawSample(int frame, int channel) { return static_cast<int16_t>(frame * 3 - 1500 + channel * 1000); }
std::string RawI16(const wine_test::TempFolder& dir, const std::string& name, int channels,
                   int frames) {
  return dir.Write(name, wine_test::SampleBytes(wine_test::Frames16(channels, frames, RawSample)));
}

BufferDescriptor Pin(void* data, uint32_t flags, int frames) { return {data, flags, 0, 0, frames}; }
// A pin handed to the navigation directly, as Process hands it on.
vek::OutputPin DirectPin(void* data, uint32_t flags, int frames) { return {data, flags, frames}; }

TEST_F(PlaybackTest, ProcessingThreadFillsBothChannelsOfAStereoFile) {
  HostOpen(StereoWav(dir, 600));
  host.blockFrames = 128;
  plugIn->table->start(plugIn);
  ASSERT_EQ(Nav()->Players().PlayerCount(), 1u) << "one file, one player";
  std::vector<double> pin0(128 * 3), pin1(128 * 3);
  std::thread processing([&] {
    for (int b = 0; b < 3; ++b) {
      BufferDescriptor d0 = Pin(pin0.data() + b * 128, 0x02, 128);
      BufferDescriptor d1 = Pin(pin1.data() + b * 128, 0x02, 128);
      BufferDescriptor* outputs[] = {&d0, &d1};
      ProcessCycle(outputs);
    }
  });
  processing.join();
  for (int i = 0; i < 128 * 3; ++i) {
    ASSERT_EQ(pin0[i], Left(i)) << "left, frame " << i;
    ASSERT_EQ(pin1[i], Right(i)) << "right, frame " << i;
  }
  Nav()->StreamingTick(1);
  for (const auto& v : Nav()->Views())
    EXPECT_EQ(v->Record().cursor, 384) << "view " << v->GetViewNumber();
  plugIn->table->stop(plugIn);
  EXPECT_EQ(Nav()->Players().PlayerCount(), 0u);
  EXPECT_FALSE(Nav()->FirstView()->IsPlaying());
}

TEST_F(PlaybackTest, ThousandFramesInBlocksOf256) {
  const int raw[2] = {1, 8000};
  ASSERT_TRUE(Nav()->OpenFile(RawI16(dir, "thousand.i16", 1, 1000).c_str(), raw, kDefaultScan));
  host.blockFrames = 256;
  plugIn->table->start(plugIn);
  struct {
    int start;
    int fromFile;
    int cursorAfter;
  } const blocks[] = {{0, 256, 256}, {256, 256, 512}, {512, 256, 768},
                      {768, 232, 999}, {999, 0, 999}, {999, 0, 999}};
  for (const auto& b : blocks) {
    ASSERT_EQ(Nav()->GetCursorFrame(), b.start);
    std::vector<int16_t> out(256, 0x5A5A);
    const vek::OutputPin d = DirectPin(out.data(), 0x08, 256);
    Nav()->FillChannel(0, d);
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(out[i], i < b.fromFile ? RawSample(b.start + i, 0) : 0)
          << "block at " << b.start << ", frame " << i;
    EXPECT_EQ(Nav()->GetCursorFrame(), b.start) << "the views follow on the tick";
    EXPECT_EQ(TickedCursor(), b.cursorAfter);
    EXPECT_EQ(Nav()->GetSelectionEnd(), b.cursorAfter);
  }
  plugIn->table->stop(plugIn);
}

TEST_F(PlaybackTest, LastFrameSelectionLongBlocksAndMissingData) {
  const int raw[2] = {1, 8000};
  ASSERT_TRUE(Nav()->OpenFile(RawI16(dir, "edges.i16", 1, 500).c_str(), raw, kDefaultScan));
  host.blockFrames = 64;
  plugIn->table->start(plugIn);

  // A cursor on the last frame plays silence.
  ASSERT_EQ(Nav()->SetCursorPosition(499, true), 1);
  std::vector<int32_t> out32(64, 77);
  const vek::OutputPin d = DirectPin(out32.data(), 0x04, 64);
  Nav()->FillChannel(0, d);
  EXPECT_EQ(out32, std::vector<int32_t>(64, 0));
  EXPECT_EQ(TickedCursor(), 499);

  // A selection made while playing: playing goes on from its start, and
  // it stays on screen until the tick after the block that played it.
  ASSERT_EQ(Nav()->SetSelection(10, 300), 1);
  EXPECT_EQ(TickedCursor(), 10) << "no block since the move";
  EXPECT_EQ(Nav()->GetSelectionEnd(), 300);
  Nav()->FillChannel(0, d);
  EXPECT_EQ(out32[0], RawSample(10, 0));
  EXPECT_EQ(Nav()->GetSelectionEnd(), 300);
  EXPECT_EQ(TickedCursor(), 74);
  EXPECT_EQ(Nav()->GetSelectionEnd(), 74) << "playback collapses the selection";

  // A host block longer than the one given at the start: 64 frames from
  // the file, silence for the rest, nothing past the host's buffer.
  std::vector<int16_t> out16(100 + 32, 0x4444);
  const vek::OutputPin longer = DirectPin(out16.data(), 0x08, 100);
  Nav()->FillChannel(0, longer);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(out16[i], RawSample(74 + i, 0)) << "frame " << i;
  for (int i = 64; i < 100; ++i) ASSERT_EQ(out16[i], 0) << "frame " << i;
  for (int i = 100; i < 132; ++i) ASSERT_EQ(out16[i], 0x4444) << "guard " << i;
  EXPECT_EQ(TickedCursor(), 174);

  // No data pointer: the cursor still moves.
  const vek::OutputPin none = DirectPin(nullptr, 0x08, 64);
  Nav()->FillChannel(0, none);
  EXPECT_EQ(TickedCursor(), 238);
  plugIn->table->stop(plugIn);
}

TEST_F(PlaybackTest, AClickWhilePlayingWinsAlsoOnTheCursorShown) {
  const int raw[2] = {1, 8000};
  ASSERT_TRUE(Nav()->OpenFile(RawI16(dir, "click.i16", 1, 5000).c_str(), raw, kDefaultScan));
  host.outputs = 1;
  host.blockFrames = 64;
  plugIn->table->start(plugIn);
  std::vector<int16_t> out(64);
  BufferDescriptor d = Pin(out.data(), 0x08, 64);
  BufferDescriptor* outputs[] = {&d};
  ProcessCycle(outputs);
  ASSERT_EQ(TickedCursor(), 64);
  // Two more blocks: the views still show 64 when the user clicks there.
  ProcessCycle(outputs);
  ProcessCycle(outputs);
  ASSERT_EQ(Nav()->GetCursorFrame(), 64);
  EXPECT_EQ(Nav()->SetCursorPosition(64, true), 0) << "the views do not change";
  ProcessCycle(outputs);
  EXPECT_EQ(out[0], RawSample(64, 0)) << "played from the click, not from 192";
  EXPECT_EQ(TickedCursor(), 128);
  // A click elsewhere, with a tick before the next block: the views keep
  // the click.
  ASSERT_EQ(Nav()->SetCursorPosition(3000, true), 1);
  EXPECT_EQ(TickedCursor(), 3000);
  ProcessCycle(outputs);
  EXPECT_EQ(out[0], RawSample(3000, 0));
  EXPECT_EQ(TickedCursor(), 3064);
  plugIn->table->stop(plugIn);
}

TEST_F(PlaybackTest, SampleValuesPassUnscaled) {
  // 8-bit 0x80 into a 64-bit float pin; a 32-bit float -1.7 into 32-bit and 8-bit integer pins.
  wine_test::WriteBytes(dir.File("mid.i08"), Bytes{0x80, 0x00, 0xFF, 0x01});
  const float floats[2] = {-1.7f, 300.9f};
  Bytes floatBytes(8);
  std::memcpy(floatBytes.data(), floats, 8);
  wine_test::WriteBytes(dir.File("neg.f32"), floatBytes);
  wine_test::WriteBytes(dir.File("mid8.wav"),
                        wine_test::WaveFile(1, 8000, 8, Bytes{0x80, 0x00, 0xFF, 0x7F}));
  auto doubles = [](double a, double b) {
    Bytes out(16);
    const double v[2] = {a, b};
    std::memcpy(out.data(), v, 16);
    return out;
  };
  struct {
    const char* file;
    uint32_t flags;
    Bytes want;  // the first two output samples
  } const rows[] = {
      {"mid.i08", 0x02, doubles(128.0, 0.0)},
      {"mid8.wav", 0x02, doubles(128.0, 0.0)},
      {"mid.i08", 0x08, Bytes{0x80, 0x00, 0x00, 0x00}},
      {"neg.f32", 0x04, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0x00, 0x00}},  // -1, 300
      {"neg.f32", 0x10, Bytes{0xFF, 0x2C}},
      {"neg.f32", 0x10 | 0x02, Bytes{0xFF, 0x2C}},  // the 8-bit conversion runs last
  };
  const int raw[2] = {1, 8000};
  host.blockFrames = 2;
  for (const auto& row : rows) {
    ASSERT_TRUE(Nav()->OpenFile(dir.File(row.file).c_str(), raw, kDefaultScan)) << row.file;
    plugIn->table->start(plugIn);
    Bytes out(row.want.size() + 8, 0xEE);
    const vek::OutputPin d = DirectPin(out.data(), row.flags, 2);
    Nav()->FillChannel(0, d);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + row.want.size()), row.want)
        << row.file << " flags 0x" << std::hex << row.flags;
    for (size_t i = row.want.size(); i < out.size(); ++i)
      ASSERT_EQ(out[i], 0xEE) << "written past the buffer, flags 0x" << std::hex << row.flags;
    plugIn->table->stop(plugIn);
  }
}

TEST_F(PlaybackTest, EachFileHasOnePlayerAndItsPinsItsChannels) {
  const int raw2[2] = {2, 44100};
  const int raw3[2] = {3, 44100};
  ASSERT_TRUE(Nav()->OpenFile(RawI16(dir, "two.i16", 2, 3000).c_str(), raw2, kDefaultScan));
  ASSERT_TRUE(Nav()->AddFile(RawI16(dir, "three.i16", 3, 2000).c_str(), raw3, kDefaultScan));
  ASSERT_EQ(Nav()->GetChannelCount(), 5);
  host.outputs = 5;
  host.blockFrames = 64;
  plugIn->table->start(plugIn);
  EXPECT_EQ(Nav()->Players().PlayerCount(), 2u);
  std::vector<std::vector<int16_t>> pins(5, std::vector<int16_t>(64));
  BufferDescriptor d[5];
  BufferDescriptor* outputs[5];
  for (int p = 0; p < 5; ++p) {
    d[p] = Pin(pins[p].data(), 0x08, 64);
    outputs[p] = &d[p];
  }
  for (int cycle = 0; cycle < 3; ++cycle) {
    plugIn->table->process(plugIn, nullptr, outputs, nullptr);
    // Pins 0 and 1 carry the first file, pins 2 to 4 the second.
    const int channelOfPin[5] = {0, 1, 0, 1, 2};
    for (int p = 0; p < 5; ++p)
      for (int i = 0; i < 64; ++i)
        ASSERT_EQ(pins[p][i], RawSample(cycle * 64 + i, channelOfPin[p]))
            << "cycle " << cycle << " pin " << p << " frame " << i;
  }
  plugIn->table->stop(plugIn);
}

TEST_F(PlaybackTest, ClosedFilesLeaveThePinsAlone) {
  HostOpen(StereoWav(dir, 1000));
  plugIn->table->start(plugIn);
  // The files were closed while the host still streamed (no restart).
  ASSERT_EQ(Nav()->CloseAll(), 1);
  std::vector<int16_t> out(256, 3);
  const vek::OutputPin d = DirectPin(out.data(), 0x08, 256);
  Nav()->FillChannel(0, d);
  EXPECT_EQ(out, std::vector<int16_t>(256, 3));
  plugIn->table->stop(plugIn);
}

// A raw 16-bit mono file holding base + frame.
std::string CountingFile(const wine_test::TempFolder& dir, const std::string& name, int base,
                         int frames) {
  return dir.Write(name, wine_test::SampleBytes(wine_test::Frames16(1, frames, [base](int i, int) { return base + i; })));
}

TEST_F(PlaybackTest, WhatWasReadAheadIsNeverPlayedAfterAFileChangeOrAUserMove) {
  const std::string first = CountingFile(dir, "first.i16", 0, 8000);
  const std::string second = CountingFile(dir, "second.i16", 10000, 8000);
  const int* raw = kMonoRaw;
  PropDialog& dialog = plugIn->Dialog();
  StartStreamingMono(first);
  std::vector<int16_t> out(32);
  BufferDescriptor d = Pin(out.data(), 0x08, 32);
  BufferDescriptor* outputs[] = {&d};
  auto process = [&] { ProcessCycle(outputs); };
  const vek::FilePlayer* player = Nav()->Players().PlayerOf(*Nav()->FirstView()->PlaybackRecord());
  ASSERT_NE(player, nullptr);
  ASSERT_GE(player->readAheadFrames(), 3 * 32) << "the rows below need blocks held ahead";

  // Rows: what happens before the block, the value its first frame must hold.
  struct Row {
    const char* what;
    std::function<void()> change;
    int firstValue;
  };
  const Row rows[] = {
      {"first block", [] {}, 0},
      {"next block, from what was read ahead", [] {}, 32},
      {"the user moves the cursor back", [&] { Nav()->SetCursorPosition(16, true); }, 16},
      {"the user moves it ahead", [&] { Nav()->SetCursorPosition(5000, true); }, 5000},
      // Another file at the same place: its own samples, not the old file's.
      {"another file is opened", [&] {
         dialog.OpenFileBracketed(second.c_str(), raw, kDefaultScan);
         Nav()->SetCursorPosition(64, true);
       }, 10064},
      {"and played on", [] {}, 10096},
  };
  for (const Row& row : rows) {
    row.change();
    std::fill(out.begin(), out.end(), int16_t{-1});
    process();
    for (int i = 0; i < 32; ++i)
      ASSERT_EQ(out[i], row.firstValue + i) << row.what << ", frame " << i;
  }
  plugIn->table->stop(plugIn);
}

// Between two ticks the views lag behind the play position; a file change
// and the host's stop must not take playing back to the last tick.
TEST_F(PlaybackTest, StopAndFileChangesGoOnFromThePlayPositionNotTheLastTick) {
  const std::string first = CountingFile(dir, "first.i16", 0, 8000);
  const std::string added = CountingFile(dir, "added.i16", 20000, 8000);
  const std::string other = CountingFile(dir, "other.i16", 10000, 8000);
  const int* raw = kMonoRaw;
  PropDialog& dialog = plugIn->Dialog();
  StartStreamingMono(first);
  std::vector<std::vector<int16_t>> pins(2, std::vector<int16_t>(32));
  BufferDescriptor d[2] = {Pin(pins[0].data(), 0x08, 32), Pin(pins[1].data(), 0x08, 32)};
  BufferDescriptor* outputs[] = {&d[0], &d[1]};
  auto cycles = [&](int n) {
    for (int i = 0; i < n; ++i) ProcessCycle(outputs);
  };
  cycles(3);
  ASSERT_EQ(Nav()->GetCursorFrame(), 0) << "no tick yet";

  // The host stops and starts again: on from frame 96.
  plugIn->table->stop(plugIn);
  EXPECT_EQ(Nav()->GetCursorFrame(), 96) << "the views took the position at the stop";
  plugIn->table->start(plugIn);
  cycles(1);
  EXPECT_EQ(pins[0][0], 96);

  // A file added while playing (streaming restarted): both files on from
  // frame 128, the new view at the same cursor.
  cycles(2);
  plugIn->CallHost(kHostLock, 0, 0);
  plugIn->SetBusyState(kBusyChanging);
  plugIn->CallHost(kHostUnlock, 0, 0);
  ASSERT_TRUE(Nav()->AddFile(added.c_str(), raw, kDefaultScan));
  plugIn->CallHost(kHostLock, 0, 0);
  host.outputs = 2;
  plugIn->RestartStreaming();
  plugIn->SetBusyState(kBusyPlaying);
  plugIn->CallHost(kHostUnlock, 0, 0);
  EXPECT_EQ(Nav()->ViewNumber(1)->Record().cursor, 192);
  cycles(1);
  EXPECT_EQ(pins[0][0], 192);
  EXPECT_EQ(pins[1][0], 20192);

  // Another file opened while playing: it plays from its start.
  cycles(2);
  ASSERT_TRUE(dialog.OpenFileBracketed(other.c_str(), raw, kDefaultScan));
  host.outputs = 1;
  cycles(1);
  EXPECT_EQ(pins[0][0], 10000);
  EXPECT_EQ(TickedCursor(), 32);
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
  ASSERT_TRUE(dialog.OpenFileBracketed(a.c_str(), raw2, kDefaultScan));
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
    dialog.OpenFileBracketed(round % 2 ? c.c_str() : a.c_str(), round % 2 ? raw1 : raw2, kDefaultScan);
    {
      std::lock_guard<std::recursive_mutex> lock(host.processingLock);
      host.outputs = nav->GetChannelCount();
    }
    plugIn->CallHost(kHostLock, 0, 0);
    plugIn->SetBusyState(kBusyChanging);
    plugIn->CallHost(kHostUnlock, 0, 0);
    nav->AddFile(b.c_str(), raw3, kDefaultScan);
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
