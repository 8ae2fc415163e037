// Files beyond 2 GiB and 4 GiB, made sparse so they take no disk space:
// lengths and offsets stay exact in the record, and only what frame
// positions (ints) cannot count is refused rather than wrapped.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "core/source_test_support.h"
#include "source/byte_stream.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "spectrum/scan_core.h"

namespace {

using vek_test::Bytes;
using vek_test::TempDir;

constexpr uint64_t kGiB = uint64_t{1} << 30;

// Writes `pieces` at their offsets into a file of `length` bytes; the rest
// is a hole. False when the file system will not hold it.
bool MakeSparseFile(const std::string& path, uint64_t length,
                    const std::vector<std::pair<uint64_t, Bytes>>& pieces) {
  const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, static_cast<off_t>(length)) == 0;
  for (const auto& [offset, bytes] : pieces)
    ok = ok && pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                   static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && ok;
}

class SourceLargeFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  TempDir dir_;
};

TEST_F(SourceLargeFile, ReadsAndLengthsPastFourGiB) {
  const uint64_t length = 5 * kGiB + 3;
  const std::vector<std::pair<uint64_t, Bytes>> markers = {
      {2 * kGiB - 2, {1, 2, 3, 4}},      // across 2^31
      {4 * kGiB - 1, {5, 6}},            // across 2^32
      {length - 3, {7, 8, 9}},           // the last bytes
  };
  const std::string path = dir_.File("big.i16");
  if (!MakeSparseFile(path, length, markers)) GTEST_SKIP() << "no sparse 5 GiB file here";

  EXPECT_EQ(vek::GetFileLength(path.c_str()), length);
  const auto s = vek::OpenFileStream(path.c_str());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Size(), length);
  for (const auto& [offset, bytes] : markers) {
    Bytes out(bytes.size() + 2, 0xCC);
    const size_t got = s->ReadAt(offset, out.data(), out.size());
    EXPECT_EQ(got, std::min<uint64_t>(out.size(), length - offset)) << "offset " << offset;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin())) << "offset " << offset;
  }
  uint8_t b;
  EXPECT_EQ(s->ReadAt(length, &b, 1), 0u);

  vek::StreamReader in(*s, 4 * kGiB - 1);
  uint8_t two[2];
  ASSERT_TRUE(in.ReadExact(two, 2));
  EXPECT_EQ(two[0], 5);
  EXPECT_EQ(two[1], 6);
  EXPECT_EQ(in.Tell(), 4 * kGiB + 1);

  // A raw file: acceptable; mono it has more frames than an int counts, in
  // stereo it fits and its last sample lies at the end of the file.
  EXPECT_EQ(vek::CheckAudioFile(path.c_str()), 1);
  vek::SourceFile record;
  record.type = vek::kTypeI16;
  record.dataEnd = 77;
  EXPECT_FALSE(vek::SetRawLayout(record, length, 1, 44100));
  EXPECT_EQ(record.dataEnd, 77) << "a refused layout leaves the record alone";
  ASSERT_TRUE(vek::SetRawLayout(record, length, 2, 44100));
  EXPECT_EQ(record.dataEnd, static_cast<int64_t>(length) - 1);
  EXPECT_EQ(vek::LastFrame(record), static_cast<int64_t>(length / 4 - 1));
  EXPECT_EQ(vek::SampleOffset(record, vek::LastFrame(record), 1), static_cast<int64_t>(length) - 5);
}

// The data chunk sits behind a chunk of almost 4 GiB: its offset is beyond
// what 32 bits hold and comes out exact in the record.
TEST_F(SourceLargeFile, DataChunkBeyondFourGiB) {
  const uint32_t junkSize = 0xFFFFFFF0u;
  vek_test::WaveBuilder head;
  head.Format(2, 44100, 16).Chunk("JUNK", junkSize, 0);
  const uint64_t dataHeaderAt = head.size() + uint64_t{junkSize};
  Bytes dataChunk = {'d', 'a', 't', 'a', 8, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
  const std::string path = dir_.File("far.wav");
  if (!MakeSparseFile(path, dataHeaderAt + dataChunk.size(), {{0, head.bytes()}, {dataHeaderAt, dataChunk}}))
    GTEST_SKIP() << "no sparse 4 GiB file here";

  vek::WaveFormat format;
  ASSERT_EQ(vek::ReadWaveHeader(path.c_str(), &format), vek::kSourceOk);
  EXPECT_EQ(format.dataOffset, dataHeaderAt + 8);
  EXPECT_EQ(format.dataSize, 8u);
  EXPECT_EQ(vek::CheckSource(path.c_str()), vek::kSourceOk);

  vek::SourceFile record;
  record.type = vek::kTypeWave;
  record.audioStream = vek::OpenFileStream(path.c_str());
  ASSERT_TRUE(vek::SetWaveLayout(record, &format));
  EXPECT_EQ(record.format, format);
  EXPECT_EQ(record.dataStart, static_cast<int64_t>(dataHeaderAt + 8));
  EXPECT_EQ(record.dataEnd, static_cast<int64_t>(dataHeaderAt + 15));
  EXPECT_EQ(vek::LastFrame(record), 1);
  uint8_t sample[2];
  ASSERT_EQ(record.audioStream->ReadAt(static_cast<uint64_t>(vek::SampleOffset(record, 1, 1)), sample, 2), 2u);
  EXPECT_EQ(sample[0], 4);
}

// A recording of a streaming writer past 2 GiB: RIFF and data sizes are the
// 0xFFFFFFFF placeholder. The data runs to the end of the file in whole
// frames, and the last frame's samples lie just before the cut-off bytes.
TEST_F(SourceLargeFile, PlaceholderSizesPastTwoGiB) {
  vek_test::WaveBuilder head;
  head.Format(2, 48000, 16).Chunk("data", 0xFFFFFFFFu, 0);
  Bytes bytes = head.bytes();
  bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0xFF;  // RIFF size too
  const uint64_t length = 3 * kGiB + 44 + 3;         // 3 bytes of a frame cut off
  const uint64_t lastFrameAt = length - 3 - 4;
  const std::string path = dir_.File("stream.wav");
  if (!MakeSparseFile(path, length, {{0, bytes}, {lastFrameAt, {0x11, 0x22, 0x33, 0x44}}, {length - 3, {9, 9, 9}}}))
    GTEST_SKIP() << "no sparse 3 GiB file here";

  EXPECT_EQ(vek::CheckSource(path.c_str()), vek::kSourceOk);
  EXPECT_EQ(vek::CheckAudioFile(path.c_str()), 1);
  vek::SourceFile record;
  record.type = vek::kTypeWave;
  record.audioStream = vek::OpenFileStream(path.c_str());
  ASSERT_TRUE(record.audioStream);
  vek::WaveFormat format;
  ASSERT_EQ(vek::CheckWave(*record.audioStream, &format), vek::kSourceOk);
  EXPECT_EQ(format.dataSize, 0xFFFFFFFFu) << "the block keeps what the file says";
  ASSERT_TRUE(vek::SetWaveLayout(record, &format));
  EXPECT_EQ(record.dataStart, 44);
  EXPECT_EQ(record.dataEnd, static_cast<int64_t>(lastFrameAt) + 3);
  EXPECT_EQ(vek::LastFrame(record), static_cast<int64_t>(3 * kGiB / 4 - 1));
  EXPECT_EQ(vek::SampleOffset(record, vek::LastFrame(record), 0), static_cast<int64_t>(lastFrameAt));
}

// Frame positions are ints: a raw file may hold up to 2^31 frames.
TEST_F(SourceLargeFile, RawLayoutFrameLimit) {
  struct Case {
    const char* name;
    int type;
    int channels;
    uint64_t length;
    bool fits;
  };
  const Case cases[] = {
      // name                          type           ch  length               fits
      {"i16 stereo, 2 GiB", vek::kTypeI16, 2, 2 * kGiB, true},
      {"i16 mono, 2^31 frames", vek::kTypeI16, 1, 4 * kGiB, true},
      {"i16 mono, 2^31 + 1 frames", vek::kTypeI16, 1, 4 * kGiB + 2, false},
      {"i16 mono, 2^31 frames and a byte", vek::kTypeI16, 1, 4 * kGiB + 1, true},
      {"i08 mono, 2^31 + 1 frames", vek::kTypeI08, 1, 2 * kGiB + 1, false},
      {"f64 8 channels, 64 GiB", vek::kTypeF64, 8, 64 * kGiB, true},
  };
  for (const Case& c : cases) {
    vek::SourceFile record;
    record.type = c.type;
    EXPECT_EQ(vek::SetRawLayout(record, c.length, c.channels, 48000), c.fits) << c.name;
    if (!c.fits) continue;
    EXPECT_EQ(record.dataEnd, static_cast<int64_t>(c.length) - 1) << c.name;
    EXPECT_EQ(vek::LastFrame(record), static_cast<int64_t>(c.length / vek::FrameSize(record)) - 1) << c.name;
    EXPECT_LE(vek::LastFrame(record), INT_MAX) << c.name;
  }
}

// The scan reads where the record says, past 2 GiB and 4 GiB: the far end
// of each file holds constant frames (left 1000, right -500), so bin 0 of
// an unwindowed block of N frames is N times the value.
TEST_F(SourceLargeFile, ScanAtTheFarEnd) {
  struct Case {
    const char* name;
    int type;
    uint64_t dataStart;
    uint64_t length;
  };
  const Case cases[] = {
      // name                        type             data at  length
      {"placeholder wav, 3 GiB", vek::kTypeWave, 44, 44 + 3 * kGiB + 1},
      {"raw i16 stereo, 5 GiB", vek::kTypeI16, 0, 5 * kGiB},
  };
  constexpr int kTail = 4096;
  constexpr int kSize = 64;
  Bytes tail;
  for (int k = 0; k < kTail; ++k) tail.insert(tail.end(), {0xE8, 0x03, 0x0C, 0xFE});  // 1000, -500
  for (const Case& c : cases) {
    vek_test::WaveBuilder head;
    head.Format(2, 48000, 16).Chunk("data", 0xFFFFFFFFu, 0);
    const uint64_t tailAt = c.length - (c.length - c.dataStart) % 4 - 4 * kTail;
    std::vector<std::pair<uint64_t, Bytes>> pieces = {{tailAt, tail}};
    if (c.type == vek::kTypeWave) pieces.push_back({0, head.bytes()});
    const std::string path = dir_.File(std::string("far") + (c.type == vek::kTypeWave ? ".wav" : ".i16"));
    if (!MakeSparseFile(path, c.length, pieces)) GTEST_SKIP() << "no sparse file of " << c.length << " bytes here";

    vek::SourceFile record;
    record.type = c.type;
    record.audioStream = vek::OpenFileStream(path.c_str());
    ASSERT_TRUE(record.audioStream) << c.name;
    if (c.type == vek::kTypeWave) {
      vek::WaveFormat format;
      ASSERT_EQ(vek::CheckWave(*record.audioStream, &format), vek::kSourceOk) << c.name;
      ASSERT_TRUE(vek::SetWaveLayout(record, &format)) << c.name;
    } else {
      ASSERT_TRUE(vek::SetRawLayout(record, c.length, 2, 48000)) << c.name;
    }
    const int64_t last = vek::LastFrame(record);
    ASSERT_EQ(last, static_cast<int64_t>((c.length - c.dataStart) / 4) - 1) << c.name;

    std::vector<vek::SourceFile> channels = {record, record};
    channels[1].channelIndex = 1;
    vek::ScanInputs in;
    in.startFrame = static_cast<int32_t>(last - 2000);
    in.endFrame = static_cast<int32_t>(last - kSize);
    in.records = channels.data();
    in.channelCount = 2;
    in.settings = vek::ScanSettingsFromLists(kSize, vek::WindowNone, 0.5);
    struct Quiet : vek::ScanProgress {
      void InitProgress(int32_t) override {}
      void UpdateProgress(int32_t) override {}
      bool StopSignalled() override { return false; }
    } progress;
    vek::ScanState state;
    vek::RunFftScan(in, progress, state);
    ASSERT_EQ(state.result.size(), 2u) << c.name;
    ASSERT_EQ(state.result[0].size(), static_cast<size_t>(kSize / 2 + 1)) << c.name;
    EXPECT_NEAR(state.result[0][0], 1000.0 * kSize, 1e-6) << c.name;
    EXPECT_NEAR(state.result[1][0], 500.0 * kSize, 1e-6) << c.name;
    EXPECT_NEAR(state.result[0][1], 0.0, 1e-6) << c.name;
  }
}

}  // namespace
