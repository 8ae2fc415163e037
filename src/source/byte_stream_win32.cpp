// File streams on Windows. Readers on different threads never share a file
// position: a read takes one of a few handles of the same file for its own
// use (seek and read on that handle's private position), and when all are
// taken it falls back to a read that names its offset in an OVERLAPPED
// record on a handle kept for that purpose only. Both are correct on their
// own; the private handles exist because Wine serves offset reads on a
// synchronous handle some fifty times slower than a seek and a read.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "source/byte_stream.h"

namespace vek {
namespace {

HANDLE OpenForReading(const char* path) {
  // Shared for writing too: the peak cache of a file may be rewritten while
  // an older view still reads it.
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Playback, drawing and one worker read at once at most.
constexpr int kPrivateHandles = 3;
constexpr DWORD kMaxChunk = 1u << 30;

class Win32FileStream final : public ByteStream {
 public:
  Win32FileStream(HANDLE offsetReads, const char* path) : offsetReads_(offsetReads) {
    for (Slot& slot : slots_) slot.handle = OpenForReading(path);
  }
  ~Win32FileStream() override {
    for (Slot& slot : slots_)
      if (slot.handle != INVALID_HANDLE_VALUE) CloseHandle(slot.handle);
    CloseHandle(offsetReads_);
  }
  Win32FileStream(const Win32FileStream&) = delete;
  Win32FileStream& operator=(const Win32FileStream&) = delete;

  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    for (Slot& slot : slots_) {
      if (slot.handle == INVALID_HANDLE_VALUE || slot.busy.exchange(true)) continue;
      const size_t done = ReadWithOwnPosition(slot.handle, offset, static_cast<char*>(dst), n);
      slot.busy.store(false);
      return done;
    }
    return ReadWithOffsets(offset, static_cast<char*>(dst), n);
  }

  uint64_t Size() const override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(offsetReads_, &size) || size.QuadPart < 0) return 0;
    return static_cast<uint64_t>(size.QuadPart);
  }

 private:
  struct Slot {
    std::atomic<bool> busy{false};
    HANDLE handle = INVALID_HANDLE_VALUE;
  };

  static size_t ReadWithOwnPosition(HANDLE file, uint64_t offset, char* out, size_t n) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (offset > static_cast<uint64_t>(INT64_MAX) || !SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
      return 0;
    size_t done = 0;
    while (done < n) {
      const DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, kMaxChunk));
      DWORD got = 0;
      if (!ReadFile(file, out + done, want, &got, nullptr) || got == 0) break;
      done += got;
    }
    return done;
  }

  size_t ReadWithOffsets(uint64_t offset, char* out, size_t n) const {
    size_t done = 0;
    while (done < n && offset <= UINT64_MAX - done) {
      const DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, kMaxChunk));
      const uint64_t at = offset + done;
      OVERLAPPED where = {};
      where.Offset = static_cast<DWORD>(at);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD got = 0;
      // Reading at or past the end fails with ERROR_HANDLE_EOF: same as 0.
      if (!ReadFile(offsetReads_, out + done, want, &got, &where) || got == 0) break;
      done += got;
    }
    return done;
  }

  const HANDLE offsetReads_;
  mutable Slot slots_[kPrivateHandles];
};

}  // namespace

std::shared_ptr<ByteStream> OpenFileStream(const char* path) {
  if (!path || !*path || std::strlen(path) > kMaxPathLength) return nullptr;
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return nullptr;
  }
  return std::make_shared<Win32FileStream>(file, path);
}

}  // namespace vek
