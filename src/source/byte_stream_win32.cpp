// File streams on Windows: one handle, every ReadFile names its offset in an
// OVERLAPPED record, so readers on different threads never share a file
// position. The handle is synchronous: each read completes before ReadFile
// returns, and the system serialises concurrent reads on it.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "source/byte_stream.h"

namespace vek {
namespace {

class Win32FileStream final : public ByteStream {
 public:
  explicit Win32FileStream(HANDLE file) : file_(file) {}
  ~Win32FileStream() override { CloseHandle(file_); }
  Win32FileStream(const Win32FileStream&) = delete;
  Win32FileStream& operator=(const Win32FileStream&) = delete;

  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    auto* out = static_cast<char*>(dst);
    size_t done = 0;
    while (done < n && offset <= UINT64_MAX - done) {
      const DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
      const uint64_t at = offset + done;
      OVERLAPPED where = {};
      where.Offset = static_cast<DWORD>(at);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD got = 0;
      // Reading at or past the end fails with ERROR_HANDLE_EOF: same as 0.
      if (!ReadFile(file_, out + done, want, &got, &where) || got == 0) break;
      done += got;
    }
    return done;
  }

  uint64_t Size() const override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size) || size.QuadPart < 0) return 0;
    return static_cast<uint64_t>(size.QuadPart);
  }

 private:
  const HANDLE file_;
};

}  // namespace

std::shared_ptr<ByteStream> OpenFileStream(const char* path) {
  if (!path || !*path || std::strlen(path) > kMaxPathLength) return nullptr;
  // Shared for writing too: the peak cache of a file may be rewritten while
  // an older view still reads it.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  auto stream = std::make_shared<Win32FileStream>(file);
  if (GetFileType(file) != FILE_TYPE_DISK) return nullptr;
  return stream;
}

}  // namespace vek
