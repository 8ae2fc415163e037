// Reading the preset chunk: the settings, the records handed to the
// restore, and where the walk over the records stops.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/preset_codec.h"

namespace {

using vek::kPresetLastMarker;
using vek::PresetFileRecord;

// A chunk under construction, little-endian as the host stores it.
class Chunk {
 public:
  // The shift works on the unsigned value, so a negative mask such as -1 becomes four 0xFF bytes,
  // and 2048 (0x800) is stored as 00 08 00 00.
  Chunk& Value(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Chunk& Settings(int32_t window, int32_t fftSize, int32_t overlap) {
    return Value(window).Value(fftSize).Value(overlap);
  }
  // Zeros pad a short path and so end it for the reader. A path of exactly kPresetPathSize
  // characters leaves no zero in its field, which is how the walk's table makes a path that has to
  // be skipped. Records have one size whatever their path.
  Chunk& Record(const std::string& path, int32_t mask, int32_t count, int32_t marker) {
    std::vector<uint8_t> field(vek::kPresetPathSize, 0);
    std::memcpy(field.data(), path.data(), std::min(path.size(), field.size()));
    bytes_.insert(bytes_.end(), field.begin(), field.end());
    return Value(mask).Value(count).Value(marker);
  }
  // The smaller size is taken because resize to a larger one would append zero bytes, making a
  // chunk longer instead of shorter.
  Chunk& Cut(size_t n) {
    bytes_.resize(std::min(n, bytes_.size()));
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Hands out the chunk like the host: what is left of it, no more.
class ChunkReader : public vek::PresetReader {
 public:
  explicit ChunkReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // A read past the end fills only the bytes that are left and reports nothing, so the rest of dst
  // keeps what it held before. As n is clipped to what is left, at_ never passes the end and the
  // subtraction cannot wrap around.
  void Read(void* dst, int count) override {
    const size_t n = std::min(static_cast<size_t>(count), bytes_.size() - at_);
    if (n) std::memcpy(dst, bytes_.data() + at_, n);
    at_ += n;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};

TEST(PresetCodec, SettingsAreReadInTheChunksOrder) {
  ChunkReader in(Chunk().Settings(3, 2048, 75).bytes());
  const vek::PresetSettings s = vek::ReadPresetSettings(in);
  EXPECT_EQ(3, s.window);
  EXPECT_EQ(2048, s.fftSize);
  EXPECT_EQ(75, s.overlap);
}

TEST(PresetCodec, SettingsOfAChunkCutShortAreZero) {
  ChunkReader in(Chunk().Settings(3, 2048, 75).Cut(6).bytes());
  const vek::PresetSettings s = vek::ReadPresetSettings(in);
  EXPECT_EQ(3, s.window);
  // Six bytes hold the window and the two low bytes of the size, 00 08, which already make 2048.
  // The expectation holds only if the value was zero before the read, since the reader leaves the
  // two missing bytes alone.
  EXPECT_EQ(2048 & 0xFFFF, s.fftSize);
  EXPECT_EQ(0, s.overlap);
}

struct WalkCase {
  const char* name;
  Chunk records;
  int pins;
  int restoredPerRecord;            // views each restore call adds
  std::vector<std::string> handed;  // paths handed to the restore, in order
  int restored;
};

std::vector<WalkCase> WalkCases() {
  const int m = kPresetLastMarker;
  // In the row of nine records each restore adds 0 views, so 16 pins are never reached, and the
  // last marker stands only on the ninth record: the limit of eight alone can end that walk.
  return {
      // name, records, pins, restored per record, paths handed, views restored
      {"one record with the last marker", Chunk().Record("c:\\a.wav", 3, 2, m), 8, 2, {"c:\\a.wav"}, 2},
      {"the last marker ends the walk",
       Chunk().Record("c:\\a.wav", 1, 1, m).Record("c:\\b.wav", 1, 1, m), 8, 1, {"c:\\a.wav"}, 1},
      {"records until the pins are restored",
       Chunk().Record("c:\\a.wav", 1, 1, 0).Record("c:\\b.wav", 1, 1, 0).Record("c:\\c.wav", 1, 1, m), 2, 1,
       {"c:\\a.wav", "c:\\b.wav"}, 2},
      {"an empty path ends the walk", Chunk().Record("", 1, 1, 0).Record("c:\\b.wav", 1, 1, m), 8, 1, {}, 0},
      // The marker is missing: the next record reads as an empty path.
      {"a chunk that ends before the marker", Chunk().Record("c:\\a.wav", 1, 1, 0).Cut(270), 8, 1,
       {"c:\\a.wav"}, 1},
      {"a chunk that ends inside the path", Chunk().Record("c:\\a.wav", 1, 1, 0).Cut(100), 8, 1, {}, 0},
      {"channel count 0 is skipped", Chunk().Record("c:\\a.wav", 1, 0, 0).Record("c:\\b.wav", 1, 1, m), 8, 1,
       {"c:\\b.wav"}, 1},
      {"channel count 9 is skipped", Chunk().Record("c:\\a.wav", 1, 9, 0).Record("c:\\b.wav", 1, 1, m), 8, 1,
       {"c:\\b.wav"}, 1},
      {"a path filling its field is skipped",
       Chunk().Record(std::string(vek::kPresetPathSize, 'x'), 1, 1, 0).Record("c:\\b.wav", 1, 1, m), 8, 1,
       {"c:\\b.wav"}, 1},
      {"at most eight records are read",
       Chunk().Record("1", 1, 1, 0).Record("2", 1, 1, 0).Record("3", 1, 1, 0).Record("4", 1, 1, 0)
           .Record("5", 1, 1, 0).Record("6", 1, 1, 0).Record("7", 1, 1, 0).Record("8", 1, 1, 0)
           .Record("9", 1, 1, m),
       16, 0, {"1", "2", "3", "4", "5", "6", "7", "8"}, 0},
  };
}

TEST(PresetCodec, WalkOverTheRecords) {
  for (const WalkCase& c : WalkCases()) {
    const std::vector<uint8_t> bytes = Chunk().Settings(0, 1024, 50).bytes();
    std::vector<uint8_t> chunk = bytes;
    chunk.insert(chunk.end(), c.records.bytes().begin(), c.records.bytes().end());
    ChunkReader in(chunk);
    // The settings come first in the chunk; reading them moves the reader to the first record.
    vek::ReadPresetSettings(in);
    std::vector<std::string> handed;
    const int restored = vek::ReadPresetRecords(
        in, c.pins, [] { return false; },
        [&](const PresetFileRecord& r, int before) {
          handed.push_back(r.path);
          // The callback returns the new total, not what it added. With 2 pins and 1 view per
          // record the total goes 0, 1, 2, and the third record is not handed over.
          return before + c.restoredPerRecord;
        });
    EXPECT_EQ(c.handed, handed) << c.name;
    EXPECT_EQ(c.restored, restored) << c.name;
  }
}

TEST(PresetCodec, StoppedBeforeARecordReadsNoMore) {
  const int m = kPresetLastMarker;
  ChunkReader in(Chunk().Record("c:\\a.wav", 1, 1, 0).Record("c:\\b.wav", 1, 1, m).bytes());
  int calls = 0;
  // The stop question turns true once the first record is restored. The second record is a valid
  // one and 7 pins are still free, so nothing else would keep it from being handed over.
  const int restored = vek::ReadPresetRecords(
      in, 8, [&] { return calls == 1; }, [&](const PresetFileRecord&, int before) {
        ++calls;
        return before + 1;
      });
  EXPECT_EQ(1, calls);
  EXPECT_EQ(1, restored);
}

TEST(PresetCodec, RestorableChannelsStayInsideTheFile) {
  struct {
    int32_t mask, count, expected;
  } cases[] = {
      // mask, channel count, restorable
      {0x3, 2, 0x3}, {0xFF, 2, 0x3}, {0x4, 2, 0}, {-1, 8, 0xFF}, {0x5, 3, 0x5},
  };
  // Only the mask's low bits, one per channel, may remain: with 2 channels 0xFF becomes 0x3, and
  // 0x4, which names a third channel, becomes 0.
  for (const auto& c : cases) {
    PresetFileRecord r;
    r.mask = c.mask;
    r.channelCount = c.count;
    EXPECT_EQ(c.expected, vek::RestorableChannels(r)) << "mask " << c.mask << " count " << c.count;
  }
}

}  // namespace
