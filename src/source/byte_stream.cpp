/*
 * Serves bytes held in memory as a ByteStream and gives one reader sequential access to any
 * stream. Read first takes what the read-ahead buffer holds at the position, then FillAndCopy gets
 * the rest with a single ReadAt. Seek and Skip change only the position, so the buffer still
 * serves the stream offsets it was filled from.
 */
#include "source/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace vek {
namespace {

class MemoryByteStream final : public ByteStream {
 public:
  explicit MemoryByteStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    // Checked first so that the subtraction below cannot wrap and the offset fits a size_t.
    if (offset >= bytes_.size()) return 0;
    const size_t available = bytes_.size() - static_cast<size_t>(offset);
    const size_t count = std::min(n, available);
    if (count) std::memcpy(dst, bytes_.data() + offset, count);
    return count;
  }

  uint64_t Size() const override { return bytes_.size(); }

 private:
  const std::vector<uint8_t> bytes_;
};

}  // namespace

std::shared_ptr<ByteStream> MakeMemoryStream(std::vector<uint8_t> bytes) {
  return std::make_shared<MemoryByteStream>(std::move(bytes));
}

StreamReader::StreamReader(const ByteStream& stream, uint64_t position)
    : stream_(stream), position_(position) {}

size_t StreamReader::Read(void* dst, size_t n) {
  if (n == 0) return 0;
  size_t copied = 0;
  auto* out = static_cast<uint8_t*>(dst);

  // Whatever of the request the read-ahead buffer already holds.
  if (position_ >= bufferStart_ && position_ - bufferStart_ < bufferLength_) {
    const size_t skip = static_cast<size_t>(position_ - bufferStart_);
    // With 4096 bytes buffered from offset 0, a read of 5000 at 100 takes 3996 here and leaves
    // 1004 to FillAndCopy.
    copied = std::min(n, bufferLength_ - skip);
    std::memcpy(out, buffer_.data() + skip, copied);
    position_ += copied;
  }
  if (copied < n) copied += FillAndCopy(out + copied, n - copied);
  return copied;
}

size_t StreamReader::FillAndCopy(void* dst, size_t n) {
  // Large reads go straight to the stream; small ones refill the buffer.
  if (n >= kBufferSize) {
    const size_t got = stream_.ReadAt(position_, dst, n);
    position_ += got;
    return got;
  }
  buffer_.resize(kBufferSize);
  bufferStart_ = position_;
  bufferLength_ = stream_.ReadAt(position_, buffer_.data(), kBufferSize);
  const size_t got = std::min(n, bufferLength_);
  std::memcpy(dst, buffer_.data(), got);
  position_ += got;
  return got;
}

bool StreamReader::ReadExact(void* dst, size_t n) {
  return Read(dst, n) == n;
}

bool StreamReader::Skip(uint64_t n) {
  // Compared by subtraction because position_ + n could itself wrap; a position past the end is
  // accepted.
  if (n > UINT64_MAX - position_) return false;
  position_ += n;
  return true;
}

}  // namespace vek
