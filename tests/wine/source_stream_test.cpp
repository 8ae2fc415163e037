// The Windows file stream: positional reads from several threads on one
// handle, offsets past 4 GiB, paths the record cannot hold, and the core's
// header functions on top of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "source/byte_stream.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "wine/wine_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vek_test::Pattern;
using wine_test::TempFolder;
using wine_test::WriteSparseFile;

TEST(SourceStreamWin32, ReadAtEdges) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const Bytes data = Pattern(100);
  const std::string path = dir.File("edges.bin");
  ASSERT_TRUE(WriteSparseFile(path, data.size(), {{0, data}}));
  const auto s = vek::OpenFileStream(path.c_str());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Size(), 100u);

  struct Case {
    uint64_t offset;
    size_t n;
    size_t expected;
  };
  const Case cases[] = {
      // offset        n    expected
      {0, 100, 100}, {95, 10, 5}, {100, 1, 0}, {1000, 4, 0}, {0, 0, 0}, {uint64_t{1} << 32, 4, 0},
  };
  for (const Case& c : cases) {
    Bytes out(c.n + 1, 0xCC);
    EXPECT_EQ(s->ReadAt(c.offset, out.data(), c.n), c.expected) << "offset " << c.offset;
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.expected, data.begin() + std::min<uint64_t>(c.offset, 100)))
        << "offset " << c.offset;
    EXPECT_EQ(out[c.expected], 0xCC) << "offset " << c.offset;
  }
}

// Two threads share one stream (one handle) and read at their own offsets;
// a shared file position would hand one thread the other's bytes.
TEST(SourceStreamWin32, TwoThreadsReadTheirOwnOffsets) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const Bytes data = Pattern(1 << 20);
  const std::string path = dir.File("shared.bin");
  ASSERT_TRUE(WriteSparseFile(path, data.size(), {{0, data}}));
  const std::shared_ptr<const vek::ByteStream> s = vek::OpenFileStream(path.c_str());
  ASSERT_TRUE(s);

  std::atomic<int> wrong{0};
  std::atomic<int> reads{0};
  auto reader = [&](unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(8192);
    for (int i = 0; i < 3000; ++i) {
      const uint64_t offset = random() % data.size();
      const size_t n = 1 + random() % out.size();
      const size_t got = s->ReadAt(offset, out.data(), n);
      const size_t expected = std::min<size_t>(n, data.size() - offset);
      if (got != expected || std::memcmp(out.data(), data.data() + offset, got) != 0) ++wrong;
      ++reads;
    }
  };
  std::thread a(reader, 1u), b(reader, 2u);
  a.join();
  b.join();
  EXPECT_EQ(reads.load(), 6000);
  EXPECT_EQ(wrong.load(), 0);
}

// OffsetHigh must carry the upper half of the offset.
TEST(SourceStreamWin32, OffsetsPastFourGiB) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const uint64_t length = (uint64_t{5} << 30) + 2;
  const std::string path = dir.File("big.bin");
  if (!WriteSparseFile(path, length, {{(uint64_t{1} << 32) - 1, {1, 2}}, {length - 2, {3, 4}}}))
    GTEST_SKIP() << "no 5 GiB file here";
  const auto s = vek::OpenFileStream(path.c_str());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Size(), length);
  EXPECT_EQ(vek::GetFileLength(path.c_str()), length);
  uint8_t b[4] = {};
  ASSERT_EQ(s->ReadAt((uint64_t{1} << 32) - 1, b, 2), 2u);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 2);
  ASSERT_EQ(s->ReadAt(length - 2, b, 4), 2u);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], 4);
  ASSERT_EQ(s->ReadAt(uint64_t{1} << 32, b, 1), 1u);
  EXPECT_EQ(b[0], 2) << "offset 2^32 read from 0";
}

// A path longer than the record's 262-byte fields is refused whole, also
// when what it starts with names an existing file.
TEST(SourceStreamWin32, PathOf300CharactersIsRefused) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.File("short.i16");
  ASSERT_TRUE(WriteSparseFile(path, 8, {}));
  ASSERT_TRUE(vek::OpenFileStream(path.c_str()));

  std::string longPath = path + std::string(300 - path.size(), ' ');
  ASSERT_EQ(longPath.size(), 300u);
  EXPECT_FALSE(vek::OpenFileStream(longPath.c_str()));
  EXPECT_EQ(vek::GetFileLength(longPath.c_str()), 0u);
  EXPECT_EQ(vek::CheckAudioFile(longPath.c_str()), 0);
  vek::WaveFormat format;
  EXPECT_EQ(vek::ReadWaveHeader(longPath.c_str(), &format), 0);

  const std::string missing = dir.File(std::string(300, 'm'));
  EXPECT_FALSE(vek::OpenFileStream(missing.c_str()));
  EXPECT_FALSE(vek::OpenFileStream(dir.File("not_there.i16").c_str()));
}

TEST(SourceStreamWin32, FolderIsNotAFile) {
  char temp[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
  EXPECT_FALSE(vek::OpenFileStream(temp));
}

// The header functions of the core run on this stream as on the others.
TEST(SourceStreamWin32, HeaderFunctionsOnFiles) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const Bytes wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                      1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0,
                      'd', 'a', 't', 'a', 4, 0, 0, 0, 0x80, 0x81, 0x7F, 0x00};
  const std::string path = dir.File("u8.WAV");
  ASSERT_TRUE(WriteSparseFile(path, wave.size(), {{0, wave}}));
  EXPECT_EQ(vek::CheckAudioFile(path.c_str()), 1);
  vek::WaveFormat format;
  ASSERT_EQ(vek::ReadWaveHeader(path.c_str(), &format), 1);
  EXPECT_EQ(format.dataOffset, 44u);
  EXPECT_EQ(format.dataSize, 4u);
  EXPECT_EQ(format.sampleRate, 8000u);

  const std::string notWave = dir.File("text.wav");
  ASSERT_TRUE(WriteSparseFile(notWave, 64, {}));
  EXPECT_EQ(vek::ReadWaveHeader(notWave.c_str(), &format), -1);
  EXPECT_EQ(vek::CheckAudioFile(notWave.c_str()), 0);
}

}  // namespace
