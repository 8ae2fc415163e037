// Byte streams: positional reads at the edges, the sequential reader over
// its read-ahead buffer, path refusals and reads from several threads.
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/source_test_support.h"
#include "source/byte_stream.h"

namespace {

using vek::ByteStream;
using vek::StreamReader;
using vek_test::Bytes;
using vek_test::Pattern;
using vek_test::TempDir;

struct ReadAtCase {
  uint64_t offset;
  size_t n;
  size_t expected;  // bytes that must arrive
};

// 100 bytes of data.
const ReadAtCase kReadAtCases[] = {
    // offset               n     expected
    {0, 0, 0},
    {0, 10, 10},
    {90, 10, 10},
    {95, 10, 5},            // straddles the end
    {99, 1, 1},
    {100, 1, 0},            // at the end
    {101, 5, 0},            // past the end
    {0, 1000, 100},         // more than there is
    {uint64_t{1} << 32, 4, 0},
    {UINT64_MAX, 16, 0},    // must not wrap back to the start
    {UINT64_MAX - 3, 8, 0},
};

void CheckReadAt(const ByteStream& stream, const Bytes& data, const char* kind) {
  for (const ReadAtCase& c : kReadAtCases) {
    Bytes out(c.n + 1, 0xCC);
    const size_t got = stream.ReadAt(c.offset, out.data(), c.n);
    EXPECT_EQ(got, c.expected) << kind << " offset " << c.offset << " n " << c.n;
    for (size_t i = 0; i < got && i < c.expected; ++i)
      ASSERT_EQ(out[i], data[c.offset + i]) << kind << " offset " << c.offset << " byte " << i;
    EXPECT_EQ(out[got], 0xCC) << kind << ": wrote past what it reported, offset " << c.offset;
  }
}

TEST(SourceStream, ReadAtEdgesInMemoryAndOnDisk) {
  const Bytes data = Pattern(100);
  const auto memory = vek::MakeMemoryStream(data);
  EXPECT_EQ(memory->Size(), 100u);
  CheckReadAt(*memory, data, "memory");

  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.File("data.bin");
  ASSERT_TRUE(vek_test::WriteBytes(path, data));
  const auto file = vek::OpenFileStream(path.c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 100u);
  CheckReadAt(*file, data, "file");
}

TEST(SourceStream, EmptyAndOneByteFiles) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  for (size_t length : {size_t{0}, size_t{1}}) {
    const std::string path = dir.File("f" + std::to_string(length));
    ASSERT_TRUE(vek_test::WriteBytes(path, Bytes(length, 0x5A)));
    const auto s = vek::OpenFileStream(path.c_str());
    ASSERT_TRUE(s) << "length " << length;
    EXPECT_EQ(s->Size(), length);
    uint8_t b[4] = {};
    EXPECT_EQ(s->ReadAt(0, b, 4), length);
    StreamReader in(*s);
    EXPECT_EQ(in.AtEnd(), length == 0);
    EXPECT_EQ(in.ReadExact(b, 2), false) << "length " << length;
    EXPECT_TRUE(in.AtEnd());
  }
}

// The reader must give the same bytes as direct reads whatever mix of small
// reads, large reads, seeks and skips runs over its buffer.
TEST(SourceStream, ReaderMatchesDirectReads) {
  const Bytes data = Pattern(20000);
  const auto s = vek::MakeMemoryStream(data);
  StreamReader in(*s);
  std::mt19937 random(7);
  uint64_t expectedPosition = 0;
  for (int step = 0; step < 3000; ++step) {
    const int action = random() % 4;
    if (action == 0) {
      expectedPosition = random() % 21000;
      in.Seek(expectedPosition);
    } else if (action == 1) {
      const uint64_t n = random() % 300;
      ASSERT_TRUE(in.Skip(n));
      expectedPosition += n;
    } else {
      const size_t n = action == 2 ? random() % 20 : random() % 9000;
      Bytes out(n);
      const size_t got = in.Read(out.data(), n);
      const size_t available = expectedPosition < data.size() ? data.size() - expectedPosition : 0;
      ASSERT_EQ(got, std::min(n, available)) << "step " << step;
      for (size_t i = 0; i < got; ++i)
        ASSERT_EQ(out[i], data[expectedPosition + i]) << "step " << step << " byte " << i;
      expectedPosition += got;
    }
    ASSERT_EQ(in.Tell(), expectedPosition) << "step " << step;
    ASSERT_EQ(in.AtEnd(), expectedPosition >= data.size()) << "step " << step;
  }
}

TEST(SourceStream, SkipRefusesToWrap) {
  const auto s = vek::MakeMemoryStream(Pattern(10));
  StreamReader in(*s, 5);
  EXPECT_FALSE(in.Skip(UINT64_MAX - 2));
  EXPECT_EQ(in.Tell(), 5u);
  EXPECT_TRUE(in.Skip(UINT64_MAX - 5));
  EXPECT_EQ(in.Tell(), UINT64_MAX);
  uint8_t b;
  EXPECT_EQ(in.Read(&b, 1), 0u);
}

TEST(SourceStream, RefusedPaths) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string existing = dir.File("exists.i16");
  ASSERT_TRUE(vek_test::WriteBytes(existing, Bytes(8, 1)));
  ASSERT_EQ(mkdir(dir.File("folder.i16").c_str(), 0700), 0);

  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"empty path", ""},
      {"missing file", dir.File("missing.i16")},
      {"directory", dir.File("folder.i16")},
      {"300 characters", existing + "/" + std::string(300, 'a')},
  };
  EXPECT_FALSE(vek::OpenFileStream(nullptr));
  for (const Case& c : cases) EXPECT_FALSE(vek::OpenFileStream(c.path.c_str())) << c.what;
  EXPECT_TRUE(vek::OpenFileStream(existing.c_str()));
}

// A path longer than the record's fields must not open the file that its
// first 261 characters happen to name.
TEST(SourceStream, LongPathIsNotCutIntoAnotherName) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  // Folders of 100 characters until the file's path is exactly 261 long.
  std::string path = dir.File("");
  while (path.size() + 101 < vek::kMaxPathLength) {
    path += std::string(100, 'd');
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    path += "/";
  }
  path += std::string(vek::kMaxPathLength - path.size(), 'f');
  ASSERT_EQ(path.size(), vek::kMaxPathLength);
  ASSERT_TRUE(vek_test::WriteBytes(path, Bytes(4, 9)));

  EXPECT_TRUE(vek::OpenFileStream(path.c_str())) << "261 characters fit";
  for (const char* tail : {"x", ".wav", "/"}) {
    const std::string longer = path + tail;
    EXPECT_FALSE(vek::OpenFileStream(longer.c_str())) << "tail " << tail;
  }
}

// Several threads read one shared file stream at once, each at its own
// offsets; every read must return the bytes at the offset it named.
TEST(SourceStream, ConcurrentPositionalReads) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const Bytes data = Pattern(1 << 20);
  const std::string path = dir.File("shared.bin");
  ASSERT_TRUE(vek_test::WriteBytes(path, data));
  const std::shared_ptr<const ByteStream> s = vek::OpenFileStream(path.c_str());
  ASSERT_TRUE(s);

  std::atomic<int> wrong{0};
  auto reader = [&](unsigned seed) {
    std::mt19937 random(seed);
    Bytes out(4096);
    for (int i = 0; i < 4000; ++i) {
      const uint64_t offset = random() % data.size();
      const size_t n = 1 + random() % out.size();
      const size_t got = s->ReadAt(offset, out.data(), n);
      const size_t expected = std::min<size_t>(n, data.size() - offset);
      if (got != expected || std::memcmp(out.data(), data.data() + offset, got) != 0) ++wrong;
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) threads.emplace_back(reader, 11 + t);
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
