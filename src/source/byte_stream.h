// Read-only byte streams with positional reads, shared by every copy of a
// SourceFile record and read by several threads at once (playback, drawing,
// the loader and the scan). No reader ever moves a position that another
// reader depends on: each read names its own offset.
//
//   std::shared_ptr<ByteStream> s = OpenFileStream("c:\\audio\\take1.wav");
//   if (!s) return 0;                        // cannot open (or path too long)
//   uint8_t header[20];
//   if (s->ReadAt(0, header, sizeof header) != sizeof header) ...;
//
//   StreamReader in(*s);                     // one reader, its own position
//   in.Skip(36);
//   size_t n = in.Read(buffer, 4096);
//
// Offsets and sizes are 64-bit: files may pass 2 GiB and 4 GiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vek {

class ByteStream {
 public:
  virtual ~ByteStream() = default;

  // Copies up to n bytes starting at offset into dst and returns how many
  // arrived. Fewer than n only at the end of the stream or on a read error;
  // 0 for an offset at or past the end. Safe to call from several threads
  // at once.
  virtual size_t ReadAt(uint64_t offset, void* dst, size_t n) const = 0;

  // Current length of the stream in bytes.
  virtual uint64_t Size() const = 0;
};

// Longest path the record's 262-byte path fields can hold.
constexpr size_t kMaxPathLength = 261;

// Opens a file for binary reading (others may keep reading and writing it).
// Null when the file cannot be opened, is not a regular file, or the path is
// empty or longer than kMaxPathLength characters: a longer path is refused
// whole, never cut short into the name of some other file.
// Defined once per platform.
std::shared_ptr<ByteStream> OpenFileStream(const char* path);

// A stream over bytes held in memory (tests, decoded buffers).
std::shared_ptr<ByteStream> MakeMemoryStream(std::vector<uint8_t> bytes);

// Sequential reading of one stream with a position of its own; the stream
// itself stays shareable and must outlive the reader. Not for use by two
// threads at once (give each thread its own reader). Small reads are served
// from a read-ahead buffer so that walking many small chunk headers costs
// few system calls.
class StreamReader {
 public:
  explicit StreamReader(const ByteStream& stream, uint64_t position = 0);

  // Reads up to n bytes at the position and moves past them.
  size_t Read(void* dst, size_t n);
  // Reads exactly n bytes; false when fewer remain (the position then
  // stands after the bytes that were there).
  bool ReadExact(void* dst, size_t n);

  void Seek(uint64_t position) { position_ = position; }
  // Moves forward by n; false and no move when the position would wrap.
  bool Skip(uint64_t n);
  uint64_t Tell() const { return position_; }
  // The position is at or past the end of the stream.
  bool AtEnd() const { return position_ >= stream_.Size(); }
  const ByteStream& stream() const { return stream_; }

 private:
  size_t FillAndCopy(void* dst, size_t n);

  static constexpr size_t kBufferSize = 4096;
  const ByteStream& stream_;
  uint64_t position_;
  uint64_t bufferStart_ = 0;  // stream offset of buffer_[0]
  size_t bufferLength_ = 0;   // valid bytes in buffer_
  std::vector<uint8_t> buffer_;
};

}  // namespace vek
