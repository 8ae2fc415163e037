// A last frame cut short, in the file from the start or by a file shortened
// while it plays, is never heard: a frame's samples come whole or not at
// all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "source/byte_stream.h"
#include "source/source_file.h"
#include "wave/output_convert.h"
#include "wave/playback.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Float samples frame + 1, then `extra` bytes of a frame that never ends.
Bytes FloatFrames(int frames, int extra) {
  Bytes bytes;
  for (int i = 0; i < frames; ++i) {
    const float v = static_cast<float>(i + 1);
    uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
  }
  const float next = static_cast<float>(frames + 1);
  uint8_t raw[4];
  std::memcpy(raw, &next, 4);
  bytes.insert(bytes.end(), raw, raw + extra);
  return bytes;
}

// A stream that another party shortens while it is read.
class ShrinkingStream final : public vek::ByteStream {
 public:
  explicit ShrinkingStream(Bytes bytes) : bytes_(std::move(bytes)) {}
  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (offset >= bytes_.size()) return 0;
    const size_t got = std::min<size_t>(n, bytes_.size() - offset);
    std::memcpy(dst, bytes_.data() + offset, got);
    return got;
  }
  uint64_t Size() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
  }
  void CutTo(size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.resize(size);
  }

 private:
  mutable std::mutex mutex_;
  Bytes bytes_;
};

vek::SourceFile RawF32(std::shared_ptr<const vek::ByteStream> stream) {
  vek::SourceFile r;
  r.type = vek::kTypeF32;
  r.audioStream = stream;
  EXPECT_TRUE(vek::SetRawLayout(r, stream->Size(), 1, 44100));
  r.totalLength = static_cast<int>(vek::LastFrame(r));
  return r;
}

// Plays whole blocks from frame 0 and returns every sample heard.
std::vector<float> PlayAll(vek::FilePlayer& player, const vek::SourceFile& r, int blocks,
                           const std::function<void(int)>& beforeBlock = nullptr) {
  std::vector<float> heard;
  for (int b = 0; b < blocks; ++b) {
    if (beforeBlock) beforeBlock(b);
    std::vector<float> out(64, -1.0f);
    player.Fill(r, {out.data(), vek::kOutputFloat32, 64}, b * 64);
    heard.insert(heard.end(), out.begin(), out.end());
  }
  return heard;
}

TEST(PlaybackCutFrame, TheBytesOfAFrameCutShortAreSilence) {
  // frames, bytes of the cut frame: 100 whole frames, then 1 to 3 bytes.
  for (int extra = 0; extra < 4; ++extra) {
    vek::SourceFile r = RawF32(vek::MakeMemoryStream(FloatFrames(100, extra)));
    ASSERT_EQ(99, vek::LastFrame(r)) << extra;
    vek::FilePlayer player(r);
    ASSERT_TRUE(player.Start(64));
    const std::vector<float> heard = PlayAll(player, r, 2);
    for (size_t i = 0; i < heard.size(); ++i) {
      const float want = i < 100 ? static_cast<float>(i + 1) : 0.0f;
      ASSERT_EQ(want, heard[i]) << "extra bytes " << extra << " frame " << i;
    }
  }
}

TEST(PlaybackCutFrame, AFileShortenedWhilePlayingGoesSilentAtAWholeFrame) {
  // The file is cut to 10000 frames and 2 bytes after the first block,
  // beyond what the first read-ahead holds; the player was made for 20000
  // frames.
  auto stream = std::make_shared<ShrinkingStream>(FloatFrames(20000, 0));
  vek::SourceFile r = RawF32(stream);
  vek::FilePlayer player(r);
  ASSERT_TRUE(player.Start(64));
  ASSERT_LT(player.readAheadFrames(), 10000);
  const int blocks = 200;
  const std::vector<float> heard =
      PlayAll(player, r, blocks, [&](int b) { if (b == 1) stream->CutTo(10000 * 4 + 2); });
  for (size_t i = 0; i < heard.size(); ++i) {
    const float v = heard[i];
    ASSERT_TRUE(v == 0.0f || v == static_cast<float>(i + 1)) << "frame " << i << " = " << v;
  }
  EXPECT_EQ(10000.0f, heard[9999]) << "the last whole frame";
  EXPECT_EQ(0.0f, heard[10000]) << "the frame cut short";
}

}  // namespace
