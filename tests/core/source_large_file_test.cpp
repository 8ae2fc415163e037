// Files beyond 2 GiB and 4 GiB, made sparse so they take no disk space:
// lengths and offsets stay exact, and what the record's int fields cannot
// hold is refused rather than wrapped.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "core/source_test_support.h"
#include "source/byte_stream.h"
#include "source/source_file.h"
#include "source/wave_format.h"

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

  // A raw file: acceptable, but its last byte offset does not fit the record.
  EXPECT_EQ(vek::CheckAudioFile(path.c_str()), 1);
  vek::SourceFile record;
  record.dataEnd = 77;
  EXPECT_FALSE(vek::SetRawLayout(record, length, 1, 44100));
  EXPECT_EQ(record.dataEnd, 77) << "a refused layout leaves the record alone";
}

// The data chunk sits behind a chunk of almost 4 GiB: its offset is beyond
// what 32 bits hold and must come out exact, then be refused by the record.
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
  ASSERT_EQ(vek::ReadWaveHeader(path.c_str(), &format), 1);
  EXPECT_EQ(format.dataOffset, dataHeaderAt + 8);
  EXPECT_EQ(format.dataSize, 8u);
  EXPECT_EQ(vek::CheckAudioFile(path.c_str()), 1);

  vek::SourceFile record;
  EXPECT_FALSE(vek::SetWaveLayout(record, &format));
  EXPECT_EQ(record.format, nullptr);
  EXPECT_EQ(record.dataStart, 0);
}

// Just below the limit the int fields hold the exact values.
TEST_F(SourceLargeFile, RawLayoutAtTheIntLimit) {
  const uint64_t length = 2 * kGiB;  // last byte at INT_MAX
  vek::SourceFile record;
  ASSERT_TRUE(vek::SetRawLayout(record, length, 2, 48000));
  EXPECT_EQ(record.dataEnd, 2147483647);
  record.type = vek::kTypeI16;
  EXPECT_EQ(vek::LastFrame(record), static_cast<int64_t>(length / 4 - 1));
  EXPECT_FALSE(vek::SetRawLayout(record, length + 1, 2, 48000));
}

}  // namespace
