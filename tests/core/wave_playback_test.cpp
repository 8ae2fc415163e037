// The playback block of a view on in-memory files: blocks read at the
// cursor, silence after the end of the data, the cursor rules, and buffers
// that must not be overrun.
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

TEST(WavePlayback, BlocksRunThroughTheFileAndStopAtTheTotalLength) {
  vek::SourceFile r = RawI16(1000, 1);
  ASSERT_EQ(r.totalLength, 999);
  vek::PlaybackBlock block;
  ASSERT_TRUE(block.Allocate(r, 256));
  EXPECT_EQ(block.readSize(), 512);

  struct {
    int cursorBefore;
    int framesFromFile;
    int cursorAfter;
  } const blocks[] = {
      {0, 256, 256}, {256, 256, 512}, {512, 256, 768}, {768, 232, 999}, {999, 0, 999}, {999, 0, 999},
  };
  for (const auto& b : blocks) {
    ASSERT_EQ(r.cursor, b.cursorBefore);
    std::vector<int16_t> out(256, 0x7777);
    block.Fill(r, false, out.data(), vek::kOutputInt16, 256);
    for (int i = 0; i < 256; ++i) {
      const int16_t want = i < b.framesFromFile ? SampleOf(b.cursorBefore + i, 0) : 0;
      ASSERT_EQ(out[i], want) << "block at " << b.cursorBefore << " frame " << i;
    }
    EXPECT_EQ(r.cursor, b.cursorAfter);
    EXPECT_EQ(r.selectionEnd, b.cursorAfter);
  }
}

TEST(WavePlayback, ChannelsOfAStereoFileGoToTheirOwnPins) {
  vek::SourceFile left = RawI16(100, 2, 0);
  vek::SourceFile right = RawI16(100, 2, 1);
  vek::PlaybackBlock a, b;
  ASSERT_TRUE(a.Allocate(left, 64));
  ASSERT_TRUE(b.Allocate(right, 64));
  double outLeft[64], outRight[64];
  a.Fill(left, false, outLeft, vek::kOutputFloat64, 64);
  b.Fill(right, false, outRight, vek::kOutputFloat64, 64);
  for (int i = 0; i < 64; ++i) {
    ASSERT_EQ(outLeft[i], SampleOf(i, 0)) << "frame " << i;
    ASSERT_EQ(outRight[i], SampleOf(i, 1)) << "frame " << i;
  }
}

TEST(WavePlayback, CursorOnTheLastFramePlaysSilence) {
  vek::SourceFile r = RawI16(100, 1);
  r.cursor = r.selectionEnd = 99;  // the last frame
  vek::PlaybackBlock block;
  ASSERT_TRUE(block.Allocate(r, 16));
  std::vector<int32_t> out(16, 0x12345678);
  block.Fill(r, false, out.data(), vek::kOutputInt32, 16);
  EXPECT_EQ(out, std::vector<int32_t>(16, 0));
  EXPECT_EQ(r.cursor, 99);
  // One frame earlier the last frame is played.
  r.cursor = r.selectionEnd = 98;
  block.Fill(r, false, out.data(), vek::kOutputInt32, 16);
  EXPECT_EQ(out[0], SampleOf(98, 0));
  EXPECT_EQ(out[1], SampleOf(99, 0));
  EXPECT_EQ(out[2], 0);
}

// A stream that moves the record's cursor while a block is being read, as
// the user interface thread may do during playback.
class CursorMovingStream final : public vek::ByteStream {
 public:
  CursorMovingStream(std::shared_ptr<const vek::ByteStream> inner, vek::SourceFile* record, int moveTo)
      : inner_(std::move(inner)), record_(record), moveTo_(moveTo) {}
  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    record_->cursor = moveTo_;
    return inner_->ReadAt(offset, dst, n);
  }
  uint64_t Size() const override { return inner_->Size(); }

 private:
  std::shared_ptr<const vek::ByteStream> inner_;
  vek::SourceFile* record_;
  int moveTo_;
};

TEST(WavePlayback, ACursorMovedDuringTheReadStaysWhereItWasPut) {
  vek::SourceFile r = RawI16(1000, 1);
  r.cursor = 100;
  r.audioStream = std::make_shared<CursorMovingStream>(r.audioStream, &r, 700);
  vek::PlaybackBlock block;
  ASSERT_TRUE(block.Allocate(r, 16));
  int16_t out[16];
  block.Fill(r, false, out, vek::kOutputInt16, 16);
  EXPECT_EQ(out[0], SampleOf(100, 0)) << "the block read at the old place is played";
  EXPECT_EQ(r.cursor, 700) << "not 716: the user's block is not skipped";
}

TEST(WavePlayback, HoldPositionKeepsCursorAndSelection) {
  vek::SourceFile r = RawI16(100, 1);
  r.cursor = 10;
  r.selectionEnd = 40;
  vek::PlaybackBlock block;
  ASSERT_TRUE(block.Allocate(r, 8));
  int16_t out[8];
  block.Fill(r, true, out, vek::kOutputInt16, 8);
  EXPECT_EQ(out[0], SampleOf(10, 0)) << "the block is still played";
  EXPECT_EQ(r.cursor, 10);
  EXPECT_EQ(r.selectionEnd, 40);
  block.Fill(r, false, out, vek::kOutputInt16, 8);
  EXPECT_EQ(r.cursor, 18) << "playing collapses the selection";
  EXPECT_EQ(r.selectionEnd, 18);
}

TEST(WavePlayback, AnEmptyBlockCollapsesTheSelection) {
  vek::SourceFile r = RawI16(100, 1);
  r.cursor = 10;
  r.selectionEnd = 40;
  vek::AdvancePlayCursor(r, 0);
  EXPECT_EQ(r.cursor, 10);
  EXPECT_EQ(r.selectionEnd, 10);
}

TEST(WavePlayback, ALongerHostBlockGetsSilenceAfterTheReadBuffer) {
  vek::SourceFile r = RawI16(1000, 1);
  vek::PlaybackBlock block;
  ASSERT_TRUE(block.Allocate(r, 64));
  // 100 frames asked for, 64 held; a guard region after the host's buffer.
  std::vector<double> out(100 + 16, -5.0);
  block.Fill(r, false, out.data(), vek::kOutputFloat64, 100);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], SampleOf(i, 0)) << "frame " << i;
  for (int i = 64; i < 100; ++i) ASSERT_EQ(out[i], 0.0) << "frame " << i;
  for (int i = 100; i < 116; ++i) ASSERT_EQ(out[i], -5.0) << "guard " << i;
  EXPECT_EQ(r.cursor, 100);
}

TEST(WavePlayback, AWiderRecordThanTheBufferWasSizedForIsNotOverrun) {
  // Sized for a mono file, then the view took a stereo 32-bit one.
  vek::SourceFile mono = RawI16(100, 1);
  vek::PlaybackBlock block;
  ASSERT_TRUE(block.Allocate(mono, 32));  // 64 bytes
  vek::SourceFile wide = RawI16(200, 4, 3);
  int16_t out[32];
  block.Fill(wide, false, out, vek::kOutputInt16, 32);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(out[i], SampleOf(i, 3)) << "frame " << i;
  for (int i = 8; i < 32; ++i) ASSERT_EQ(out[i], 0) << "frame " << i;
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
  format.dataOffset = 44;
  format.dataSize = 20;
  vek::SourceFile r;
  r.type = vek::kTypeWave;
  r.audioStream = vek::MakeMemoryStream(bytes);
  ASSERT_TRUE(vek::SetWaveLayout(r, &format));
  r.totalLength = 100;
  vek::PlaybackBlock block;
  ASSERT_TRUE(block.Allocate(r, 16));
  int16_t out[16];
  block.Fill(r, false, out, vek::kOutputInt16, 16);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], i + 1) << "frame " << i;
  for (int i = 10; i < 16; ++i) EXPECT_EQ(out[i], 0) << "frame " << i << " is past the data";
}

TEST(WavePlayback, UndecodedSamplesWriteNothingButTheCursorMoves) {
  // A 24-bit RIFF WAVE file.
  vek::WaveFormat format;
  format.channels = 1;
  format.sampleRate = 8000;
  format.blockAlign = 3;
  format.bitsPerSample = 24;
  format.dataOffset = 44;
  format.dataSize = 300;
  vek::SourceFile r;
  r.type = vek::kTypeWave;
  r.audioStream = vek::MakeMemoryStream(Bytes(344, 0x11));
  ASSERT_TRUE(vek::SetWaveLayout(r, &format));
  r.totalLength = 99;
  vek::PlaybackBlock block;
  EXPECT_FALSE(block.Allocate(r, 10)) << "24-bit samples are not played: no frame size";
  std::vector<double> out(10, -3.0);
  block.Fill(r, false, out.data(), vek::kOutputFloat64, 10);
  EXPECT_EQ(out, std::vector<double>(10, -3.0));
  EXPECT_EQ(r.cursor, 10);
}

TEST(WavePlayback, WithoutBufferOrDataPointerOnlyTheCursorMoves) {
  vek::SourceFile r = RawI16(100, 1);
  vek::PlaybackBlock none;
  int16_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  none.Fill(r, false, out, vek::kOutputInt16, 8);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(r.cursor, 8);
  vek::PlaybackBlock block;
  ASSERT_TRUE(block.Allocate(r, 8));
  block.Fill(r, false, nullptr, vek::kOutputInt16, 8);
  EXPECT_EQ(r.cursor, 16);
  // A record with no frame size does nothing at all.
  vek::SourceFile broken = r;
  broken.channelCount = 0;
  block.Fill(broken, false, out, vek::kOutputInt16, 8);
  EXPECT_EQ(broken.cursor, 16);
}

TEST(WavePlayback, AllocationRefusesWhatMakesNoBuffer) {
  vek::SourceFile r = RawI16(10, 1);
  vek::PlaybackBlock block;
  EXPECT_FALSE(block.Allocate(r, 0));
  EXPECT_FALSE(block.Allocate(r, -256));
  EXPECT_FALSE(block.HasBuffer());
  r.channelCount = 8;
  r.type = vek::kTypeF64;
  EXPECT_FALSE(block.Allocate(r, 0x7FFFFFFF)) << "64 x 2^31 bytes do not fit an int";
  EXPECT_TRUE(block.Allocate(r, 16));
  EXPECT_EQ(block.readSize(), 8 * 8 * 16);
  block.Release();
  EXPECT_FALSE(block.HasBuffer());
  EXPECT_EQ(block.readSize(), 0);
}

}  // namespace
