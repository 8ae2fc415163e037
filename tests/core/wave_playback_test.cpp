// The players on in-memory files: blocks read at the play position,
// silence after the end of the data, the rules of the play position and of
// the user's moves, buffers that must not be overrun, one read for all
// channels of a file, and what was read ahead.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "source/byte_stream.h"
#include "source/source_file.h"
#include "wave/output_convert.h"
#include "wave/playback.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A raw 16-bit file whose sample of channel c in frame i is i * 10 + c + 1.
vek::SourceFile RawI16(int frames, int channels, int channelIndex = 0) {
  Bytes bytes;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const int16_t v = static_cast<int16_t>(i * 10 + c + 1);
      bytes.push_back(static_cast<uint8_t>(v));
      bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
  vek::SourceFile r;
  r.type = vek::kTypeI16;
  r.audioStream = vek::MakeMemoryStream(bytes);
  EXPECT_TRUE(vek::SetRawLayout(r, bytes.size(), channels, 44100));
  r.channelIndex = channelIndex;
  r.totalLength = static_cast<int>(vek::LastFrame(r));
  return r;
}

int16_t SampleOf(int frame, int channel) { return static_cast<int16_t>(frame * 10 + channel + 1); }

// The channel records of one file, as its views hold them.
std::vector<vek::SourceFile> ChannelsOf(const vek::SourceFile& file) {
  std::vector<vek::SourceFile> records(static_cast<size_t>(file.channelCount), file);
  for (int c = 0; c < file.channelCount; ++c) records[static_cast<size_t>(c)].channelIndex = c;
  return records;
}

std::vector<const vek::SourceFile*> Pointers(const std::vector<vek::SourceFile>& records) {
  std::vector<const vek::SourceFile*> p;
  for (const auto& r : records) p.push_back(&r);
  return p;
}

// A stream that counts the reads made of it.
class CountingStream final : public vek::ByteStream {
 public:
  explicit CountingStream(std::shared_ptr<const vek::ByteStream> inner) : inner_(std::move(inner)) {}
  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    ++reads;
    return inner_->ReadAt(offset, dst, n);
  }
  uint64_t Size() const override { return inner_->Size(); }
  mutable int reads = 0;

 private:
  std::shared_ptr<const vek::ByteStream> inner_;
};

// A record whose reads are counted.
vek::SourceFile Counted(vek::SourceFile r, std::shared_ptr<CountingStream>* counter) {
  *counter = std::make_shared<CountingStream>(r.audioStream);
  r.audioStream = *counter;
  return r;
}

vek::OutputPin Pin(void* data, uint32_t flags, int32_t frames) { return vek::OutputPin{data, flags, frames}; }

// One host cycle of a single pin.
void PlayCycle(vek::Playback& playback, const vek::SourceFile& record, const vek::OutputPin& pin) {
  playback.BeginCycle();
  playback.Fill(record, pin);
}

// What the views take on a tick: the play position, or -1 when they keep
// their cursor.
int TickPosition(vek::Playback& playback) {
  int frame = -1;
  return playback.TakeNewPosition(&frame) ? frame : -1;
}

TEST(WavePlayback, BlocksRunThroughTheFileAndStopAtTheTotalLength) {
  const vek::SourceFile r = RawI16(1000, 1);
  ASSERT_EQ(r.totalLength, 999);
  vek::Playback playback;
  playback.Start({&r}, 256);
  const vek::FilePlayer* player = playback.PlayerOf(r);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->blockFrames(), 256);
  EXPECT_EQ(player->readAheadFrames() % 256, 0) << "whole blocks are read ahead";

  struct {
    int positionBefore;
    int framesFromFile;
    int positionAfter;
  } const blocks[] = {
      {0, 256, 256}, {256, 256, 512}, {512, 256, 768}, {768, 232, 999}, {999, 0, 999}, {999, 0, 999},
  };
  for (const auto& b : blocks) {
    std::vector<int16_t> out(256, 0x7777);
    PlayCycle(playback, r, Pin(out.data(), vek::kOutputInt16, 256));
    for (int i = 0; i < 256; ++i) {
      const int16_t want = i < b.framesFromFile ? SampleOf(b.positionBefore + i, 0) : 0;
      ASSERT_EQ(out[i], want) << "block at " << b.positionBefore << " frame " << i;
    }
    EXPECT_EQ(TickPosition(playback), b.positionAfter);
  }
  EXPECT_EQ(r.cursor, 0) << "the record is only read";
}

TEST(WavePlayback, ChannelsOfAStereoFileGoToTheirOwnPinsFromOneRead) {
  std::shared_ptr<CountingStream> counter;
  std::vector<vek::SourceFile> channels = ChannelsOf(Counted(RawI16(100, 2), &counter));
  vek::Playback playback;
  playback.Start(Pointers(channels), 64);
  ASSERT_EQ(playback.PlayerCount(), 1u) << "one file, one player";
  double outLeft[64], outRight[64];
  playback.BeginCycle();
  playback.Fill(channels[0], Pin(outLeft, vek::kOutputFloat64, 64));
  playback.Fill(channels[1], Pin(outRight, vek::kOutputFloat64, 64));
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(outLeft[i], SampleOf(i, 0)) << "frame " << i;
    ASSERT_EQ(outRight[i], SampleOf(i, 1)) << "frame " << i;
  }
  EXPECT_EQ(counter->reads, 1);
  EXPECT_EQ(TickPosition(playback), 64) << "both pins of the cycle moved it once";
}

TEST(WavePlayback, EightChannelsReadTheFileFewerTimesThanThereAreCycles) {
  std::shared_ptr<CountingStream> counter;
  std::vector<vek::SourceFile> channels = ChannelsOf(Counted(RawI16(5000, 8), &counter));
  vek::Playback playback;
  playback.Start(Pointers(channels), 64);
  const int perRead = playback.PlayerOf(channels[0])->readAheadFrames();
  ASSERT_GT(perRead, 64) << "several blocks are read at once";
  const int cycles = 70;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    playback.BeginCycle();
    for (int c = 0; c < 8; ++c) {
      int16_t out[64];
      playback.Fill(channels[static_cast<size_t>(c)], Pin(out, vek::kOutputInt16, 64));
      for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out[i], SampleOf(cycle * 64 + i, c)) << "cycle " << cycle << " pin " << c;
    }
  }
  EXPECT_EQ(counter->reads, (cycles * 64 + perRead - 1) / perRead)
      << "one read per " << perRead << " frames, for all eight pins";
}

TEST(WavePlayback, TwoFilesGetAPlayerEach) {
  std::vector<vek::SourceFile> first = ChannelsOf(RawI16(300, 2));
  std::vector<vek::SourceFile> second = ChannelsOf(RawI16(300, 3));
  std::vector<const vek::SourceFile*> all = Pointers(first);
  for (const auto* r : Pointers(second)) all.push_back(r);
  vek::Playback playback;
  playback.Start(all, 32);
  ASSERT_EQ(playback.PlayerCount(), 2u);
  EXPECT_NE(playback.PlayerOf(first[1]), playback.PlayerOf(second[0]));
  int16_t out[32];
  playback.BeginCycle();
  playback.Fill(second[2], Pin(out, vek::kOutputInt16, 32));
  EXPECT_EQ(out[5], SampleOf(5, 2)) << "the third channel of the second file";
  playback.Fill(first[1], Pin(out, vek::kOutputInt16, 32));
  EXPECT_EQ(out[5], SampleOf(5, 1));
  playback.Stop();
  EXPECT_EQ(playback.PlayerCount(), 0u);
}

TEST(WavePlayback, AUserMoveDropsWhatWasReadAhead) {
  std::shared_ptr<CountingStream> counter;
  vek::SourceFile r = Counted(RawI16(5000, 1), &counter);
  vek::Playback playback;
  playback.Start({&r}, 16);
  int16_t out[16];
  PlayCycle(playback, r, Pin(out, vek::kOutputInt16, 16));
  PlayCycle(playback, r, Pin(out, vek::kOutputInt16, 16));
  ASSERT_EQ(counter->reads, 1);
  // The user puts the cursor back inside what was read: read again anyway.
  playback.RequestPosition(10);
  PlayCycle(playback, r, Pin(out, vek::kOutputInt16, 16));
  EXPECT_EQ(counter->reads, 2);
  EXPECT_EQ(out[0], SampleOf(10, 0));
  EXPECT_EQ(TickPosition(playback), 26);
}

TEST(WavePlayback, APositionOutsideWhatWasReadAheadReadsThere) {
  std::shared_ptr<CountingStream> counter;
  vek::SourceFile r = Counted(RawI16(50000, 1), &counter);
  vek::FilePlayer player(r);
  ASSERT_TRUE(player.Start(16));
  const int held = player.readAheadFrames();
  ASSERT_LT(held + 16, 45000);
  int16_t out[16];
  // Rows: the position played from, reads made by then.
  struct {
    int position;
    int reads;
  } const rows[] = {
      {0, 1},             // first block: read
      {held - 16, 1},     // the last whole block that was read ahead
      {held - 8, 2},      // straddles the end of it: read at the position
      {5, 3},             // before what is held now
      {held + 5 - 16, 3}, // still inside the read made at frame 5
      {45000, 4},
  };
  for (const auto& row : rows) {
    player.Fill(r, Pin(out, vek::kOutputInt16, 16), row.position);
    EXPECT_EQ(counter->reads, row.reads) << "position " << row.position;
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(out[i], SampleOf(row.position + i, 0)) << "position " << row.position << " frame " << i;
  }
}

TEST(WavePlayback, CursorOnTheLastFramePlaysSilence) {
  vek::SourceFile r = RawI16(100, 1);
  r.cursor = r.selectionEnd = 99;  // the last frame
  vek::Playback playback;
  playback.Start({&r}, 16);
  std::vector<int32_t> out(16, 0x12345678);
  PlayCycle(playback, r, Pin(out.data(), vek::kOutputInt32, 16));
  EXPECT_EQ(out, std::vector<int32_t>(16, 0));
  EXPECT_EQ(TickPosition(playback), 99);
  // One frame earlier the last frame is played.
  playback.RequestPosition(98);
  PlayCycle(playback, r, Pin(out.data(), vek::kOutputInt32, 16));
  EXPECT_EQ(out[0], SampleOf(98, 0));
  EXPECT_EQ(out[1], SampleOf(99, 0));
  EXPECT_EQ(out[2], 0);
}

// A stream through which the user moves the cursor while the first block
// is being read, as the user-interface thread may do during playback.
class MovingWhileReadStream final : public vek::ByteStream {
 public:
  MovingWhileReadStream(std::shared_ptr<const vek::ByteStream> inner, vek::Playback* playback,
                        int moveTo)
      : inner_(std::move(inner)), playback_(playback), moveTo_(moveTo) {}
  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    if (!moved_) playback_->RequestPosition(moveTo_);
    moved_ = true;
    return inner_->ReadAt(offset, dst, n);
  }
  uint64_t Size() const override { return inner_->Size(); }

 private:
  std::shared_ptr<const vek::ByteStream> inner_;
  vek::Playback* playback_;
  int moveTo_;
  mutable bool moved_ = false;
};

TEST(WavePlayback, AMoveDuringTheReadIsPlayedByTheNextCycle) {
  vek::Playback playback;
  vek::SourceFile r = RawI16(1000, 1);
  r.cursor = 100;
  r.audioStream = std::make_shared<MovingWhileReadStream>(r.audioStream, &playback, 700);
  playback.Start({&r}, 16);
  int16_t out[16];
  PlayCycle(playback, r, Pin(out, vek::kOutputInt16, 16));
  EXPECT_EQ(out[0], SampleOf(100, 0)) << "the block read at the old place is played";
  EXPECT_EQ(TickPosition(playback), -1) << "the views keep the user's cursor meanwhile";
  PlayCycle(playback, r, Pin(out, vek::kOutputInt16, 16));
  EXPECT_EQ(out[0], SampleOf(700, 0)) << "not 116: the user's move wins";
  EXPECT_EQ(TickPosition(playback), 716);
}

TEST(WavePlayback, TheViewsKeepTheirCursorUntilACycleTakesTheirMoveUp) {
  vek::SourceFile r = RawI16(100, 1);
  r.cursor = 10;
  r.selectionEnd = 40;
  vek::Playback playback;
  playback.Start({&r}, 8);
  EXPECT_EQ(TickPosition(playback), -1) << "before the first cycle the selection stays";
  int16_t out[8];
  PlayCycle(playback, r, Pin(out, vek::kOutputInt16, 8));
  EXPECT_EQ(out[0], SampleOf(10, 0)) << "played from the views' cursor";
  EXPECT_EQ(TickPosition(playback), 18) << "playing collapses the selection";
  EXPECT_EQ(TickPosition(playback), -1) << "no cycle since: nothing new";
  // Moves asked for one after another before a cycle: the latest wins.
  playback.RequestPosition(50);
  playback.RequestPosition(30);
  EXPECT_EQ(TickPosition(playback), -1);
  PlayCycle(playback, r, Pin(out, vek::kOutputInt16, 8));
  EXPECT_EQ(out[0], SampleOf(30, 0));
  EXPECT_EQ(TickPosition(playback), 38);
  // A new start plays from the views' cursor again.
  playback.Start({&r}, 8);
  PlayCycle(playback, r, Pin(out, vek::kOutputInt16, 8));
  EXPECT_EQ(out[0], SampleOf(10, 0));
}

TEST(WavePlayback, AnEmptyBlockCollapsesTheSelection) {
  vek::SourceFile r = RawI16(100, 1);
  r.cursor = 10;
  r.selectionEnd = 40;
  vek::Playback playback;
  playback.Start({&r}, 8);
  PlayCycle(playback, r, Pin(nullptr, vek::kOutputInt16, 0));
  EXPECT_EQ(TickPosition(playback), 10) << "the views take the position: cursor and end at 10";
}

TEST(WavePlayback, ALongerHostBlockGetsSilenceAfterTheBlockLength) {
  const vek::SourceFile r = RawI16(1000, 1);
  vek::Playback playback;
  playback.Start({&r}, 64);
  // 100 frames asked for, 64 given at the start; a guard region after the
  // host's buffer.
  std::vector<double> out(100 + 16, -5.0);
  PlayCycle(playback, r, Pin(out.data(), vek::kOutputFloat64, 100));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], SampleOf(i, 0)) << "frame " << i;
  for (int i = 64; i < 100; ++i) ASSERT_EQ(out[i], 0.0) << "frame " << i;
  for (int i = 100; i < 116; ++i) ASSERT_EQ(out[i], -5.0) << "guard " << i;
  EXPECT_EQ(TickPosition(playback), 100);
}

TEST(WavePlayback, ARecordOfAnotherFileIsNotPlayedFromThisFilesBuffer) {
  // Started for a mono file; then a view took a wider file of its own.
  vek::SourceFile mono = RawI16(100, 1);
  vek::Playback playback;
  playback.Start({&mono}, 32);
  vek::SourceFile wide = RawI16(200, 4, 3);
  EXPECT_EQ(playback.PlayerOf(wide), nullptr);
  std::vector<int16_t> out(32 + 8, 0x3333);
  PlayCycle(playback, wide, Pin(out.data(), vek::kOutputInt16, 32));
  EXPECT_EQ(out, std::vector<int16_t>(40, 0x3333)) << "nothing written, nothing overrun";
  EXPECT_EQ(TickPosition(playback), 32) << "the play position still moves";
}

TEST(WavePlayback, BytesAfterTheSampleDataAreNotPlayed) {
  // 16-bit mono data of 10 frames followed by a 16-byte chunk of 0x7F.
  Bytes bytes(44, 0);
  for (int i = 0; i < 10; ++i) {
    bytes.push_back(static_cast<uint8_t>(i + 1));
    bytes.push_back(0);
  }
  bytes.insert(bytes.end(), 16, 0x7F);
  vek::WaveFormat format;
  format.channels = 1;
  format.sampleRate = 8000;
  format.blockAlign = 2;
  format.bitsPerSample = 16;
  format.sampleFormat = vek::kWaveFormatPcm;
  format.dataOffset = 44;
  format.dataSize = 20;
  vek::SourceFile r;
  r.type = vek::kTypeWave;
  r.audioStream = vek::MakeMemoryStream(bytes);
  ASSERT_TRUE(vek::SetWaveLayout(r, &format));
  r.totalLength = 100;
  vek::FilePlayer player(r);
  ASSERT_TRUE(player.Start(16));
  int16_t out[16];
  player.Fill(r, Pin(out, vek::kOutputInt16, 16), 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], i + 1) << "frame " << i;
  for (int i = 10; i < 16; ++i) EXPECT_EQ(out[i], 0) << "frame " << i << " is past the data";
}

TEST(WavePlayback, UndecodedSamplesWriteNothing) {
  // An A-law RIFF WAVE file: 8 bits per sample that are not PCM.
  vek::WaveFormat format;
  format.formatTag = format.sampleFormat = 6;
  format.channels = 1;
  format.sampleRate = 8000;
  format.blockAlign = 1;
  format.bitsPerSample = 8;
  format.dataOffset = 44;
  format.dataSize = 300;
  vek::SourceFile r;
  r.type = vek::kTypeWave;
  r.audioStream = vek::MakeMemoryStream(Bytes(344, 0x11));
  ASSERT_TRUE(vek::SetWaveLayout(r, &format));
  r.totalLength = 99;
  vek::FilePlayer player(r);
  EXPECT_FALSE(player.Start(10)) << "A-law samples are not played: no frame size";
  std::vector<double> out(10, -3.0);
  player.Fill(r, Pin(out.data(), vek::kOutputFloat64, 10), 0);
  EXPECT_EQ(out, std::vector<double>(10, -3.0));
  // Through the playback: no player, and a record without a frame size
  // does not move the position either.
  vek::Playback playback;
  playback.Start({&r}, 10);
  EXPECT_EQ(playback.PlayerCount(), 0u);
  PlayCycle(playback, r, Pin(out.data(), vek::kOutputFloat64, 10));
  EXPECT_EQ(out, std::vector<double>(10, -3.0));
  EXPECT_EQ(TickPosition(playback), 0) << "the start's own move taken up, the position stays";
}

// A RIFF WAVE record in memory: a 44-byte header (not parsed) and the data.
vek::SourceFile WaveRecord(uint16_t sampleFormat, uint16_t bits, int channels, const Bytes& data) {
  vek::WaveFormat format;
  format.formatTag = format.sampleFormat = sampleFormat;
  format.channels = static_cast<uint16_t>(channels);
  format.sampleRate = 48000;
  format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  format.bitsPerSample = bits;
  format.dataOffset = 44;
  format.dataSize = data.size();
  Bytes bytes(44, 0);
  bytes.insert(bytes.end(), data.begin(), data.end());
  vek::SourceFile r;
  r.type = vek::kTypeWave;
  r.audioStream = vek::MakeMemoryStream(bytes);
  EXPECT_TRUE(vek::SetWaveLayout(r, &format));
  r.totalLength = static_cast<int>(vek::LastFrame(r));
  return r;
}

void PutLe(Bytes& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

TEST(WavePlayback, TwentyFourBitStereoPlaysItsSignExtendedValues) {
  // Left and right of each frame; the extremes, both signs, and values
  // whose low 16 bits differ from their value.
  const int32_t left[] = {0x7FFFFF, -0x800000, -1, 0x123456, -40000, 0, 1, -0x10000};
  const int32_t right[] = {-0x800000, 0x7FFFFF, 0x8000, -0x123456, 40000, -2, 65535, 0x10001};
  constexpr int kFrames = 8;
  Bytes data;
  for (int i = 0; i < kFrames; ++i) {
    PutLe(data, static_cast<uint32_t>(left[i]), 3);
    PutLe(data, static_cast<uint32_t>(right[i]), 3);
  }
  // A block of all the frames from frame 0: the last one is heard at its end.
  const std::vector<vek::SourceFile> channels = ChannelsOf(WaveRecord(vek::kWaveFormatPcm, 24, 2, data));
  ASSERT_EQ(vek::FrameSize(channels[0]), 6);
  ASSERT_EQ(vek::LastFrame(channels[0]), kFrames - 1);
  const int32_t* want[] = {left, right};
  for (uint32_t flags : {vek::kOutputFloat32, vek::kOutputInt32, vek::kOutputInt16}) {
    std::vector<vek::SourceFile> records = channels;
    vek::Playback playback;
    playback.Start(Pointers(records), kFrames);
    playback.BeginCycle();
    for (int c = 0; c < 2; ++c) {
      // Room for 32-bit samples whatever the pin's type, plus a guard.
      std::vector<uint8_t> out(4 * kFrames + 4, 0xAB);
      playback.Fill(records[static_cast<size_t>(c)], Pin(out.data(), flags, kFrames));
      for (int i = 0; i < kFrames; ++i) {
        const int32_t v = want[c][i];
        if (flags == vek::kOutputFloat32) {
          float got;
          std::memcpy(&got, &out[4 * i], 4);
          EXPECT_EQ(got, static_cast<float>(v)) << "f32 pin " << c << " frame " << i;
        } else if (flags == vek::kOutputInt32) {
          int32_t got;
          std::memcpy(&got, &out[4 * i], 4);
          EXPECT_EQ(got, v) << "i32 pin " << c << " frame " << i;
        } else {
          int16_t got;
          std::memcpy(&got, &out[2 * i], 2);
          EXPECT_EQ(got, static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)))
              << "i16 pin " << c << " frame " << i;
        }
      }
      const size_t written = static_cast<size_t>(flags == vek::kOutputInt16 ? 2 : 4) * kFrames;
      for (size_t b = written; b < out.size(); ++b)
        ASSERT_EQ(out[b], 0xAB) << "byte " << b << " past the pin, flags 0x" << std::hex << flags;
    }
  }
}

TEST(WavePlayback, EveryDecodedWaveWidthPlaysItsNumbers) {
  // One mono frame per row, read from a file of that encoding, onto a
  // 64-bit float pin and a 16-bit integer pin.
  struct Row {
    const char* what;
    uint16_t sampleFormat, bits;
    Bytes sample;
    double value;    // on the 64-bit float pin
    int16_t low16;   // on the 16-bit pin
  };
  auto le = [](uint64_t v, int n) {
    Bytes b;
    PutLe(b, v, n);
    return b;
  };
  auto f32 = [&](float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return le(bits, 4);
  };
  auto f64 = [&](double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return le(bits, 8);
  };
  const Row rows[] = {
      // what                   format               bits  sample                 value          low16
      {"8-bit unsigned", vek::kWaveFormatPcm, 8, {0x80}, 128.0, 128},
      {"16-bit", vek::kWaveFormatPcm, 16, le(0x8001, 2), -32767.0, -32767},
      {"24-bit", vek::kWaveFormatPcm, 24, le(0xFEDCBA, 3), -0x012346, -0x2346},
      {"32-bit integer", vek::kWaveFormatPcm, 32, le(0x80000001u, 4), -2147483647.0, 1},
      {"32-bit integer, not float", vek::kWaveFormatPcm, 32, f32(1.5f), 1069547520.0, 0},
      {"32-bit float", vek::kWaveFormatFloat, 32, f32(-1.7f), static_cast<double>(-1.7f), -1},
      {"64-bit float", vek::kWaveFormatFloat, 64, f64(-70000.9), -70000.9, static_cast<int16_t>(-70000 & 0xFFFF)},
  };
  for (const Row& row : rows) {
    // The frame, then the frame the block's end needs to be played.
    Bytes data = row.sample;
    data.insert(data.end(), row.sample.size(), 0);
    std::vector<vek::SourceFile> records = {WaveRecord(row.sampleFormat, row.bits, 1, data)};
    vek::Playback playback;
    playback.Start(Pointers(records), 1);
    ASSERT_EQ(playback.PlayerCount(), 1u) << row.what;
    double value = 0.0;
    PlayCycle(playback, records[0], Pin(&value, vek::kOutputFloat64, 1));
    EXPECT_EQ(value, row.value) << row.what;
    playback.RequestPosition(0);  // a user move: what was read ahead goes
    int16_t low = 0x5555;
    PlayCycle(playback, records[0], Pin(&low, vek::kOutputInt16, 1));
    EXPECT_EQ(low, row.low16) << row.what;
  }
}

TEST(WavePlayback, WithoutBufferOrDataPointerOnlyThePositionMoves) {
  const vek::SourceFile r = RawI16(100, 1);
  vek::FilePlayer unstarted(r);
  int16_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  unstarted.Fill(r, Pin(out, vek::kOutputInt16, 8), 0);
  EXPECT_EQ(out[0], 9);
  // No player (a block length of 0 makes none): the position moves.
  vek::Playback playback;
  playback.Start({&r}, 0);
  ASSERT_EQ(playback.PlayerCount(), 0u);
  PlayCycle(playback, r, Pin(out, vek::kOutputInt16, 8));
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(TickPosition(playback), 8);
  // A pin without a data pointer.
  playback.Start({&r}, 8);
  ASSERT_EQ(playback.PlayerCount(), 1u);
  playback.RequestPosition(8);
  PlayCycle(playback, r, Pin(nullptr, vek::kOutputInt16, 8));
  EXPECT_EQ(TickPosition(playback), 16);
  // A record with no frame size makes no player and does nothing at all.
  vek::SourceFile broken = RawI16(100, 1);
  broken.channelCount = 0;
  broken.cursor = 16;
  playback.Start({&broken}, 8);
  EXPECT_EQ(playback.PlayerCount(), 0u);
  PlayCycle(playback, broken, Pin(out, vek::kOutputInt16, 8));
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(TickPosition(playback), 16) << "where the start put it";
}

TEST(WavePlayback, StartRefusesWhatMakesNoBuffer) {
  vek::SourceFile r = RawI16(10, 1);
  vek::FilePlayer player(r);
  EXPECT_FALSE(player.Start(0));
  EXPECT_FALSE(player.Start(-256));
  EXPECT_FALSE(player.HasBuffer());
  r.channelCount = 8;
  r.type = vek::kTypeF64;
  vek::FilePlayer wide(r);
  EXPECT_FALSE(wide.Start(0x7FFFFFFF)) << "64 x 2^31 bytes do not fit an int";
  EXPECT_TRUE(wide.Start(16));
  EXPECT_EQ(wide.blockFrames(), 16);
  EXPECT_EQ(wide.readAheadFrames(), 16 * (vek::kReadAheadBytes / (8 * 8 * 16)));
  // A block larger than the read-ahead is still read whole.
  EXPECT_TRUE(wide.Start(1024));
  EXPECT_EQ(wide.readAheadFrames(), 1024);
  EXPECT_FALSE(wide.Start(0));
  EXPECT_FALSE(wide.HasBuffer()) << "a refused start leaves no buffer";
}

}  // namespace
