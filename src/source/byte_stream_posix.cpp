// File streams on POSIX: one descriptor, pread at explicit offsets, so
// readers on different threads never share a file position.
#define _FILE_OFFSET_BITS 64  // 64-bit off_t also where long is 32 bits

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "source/byte_stream.h"

namespace vek {
namespace {

class PosixFileStream final : public ByteStream {
 public:
  explicit PosixFileStream(int fd) : fd_(fd) {}
  ~PosixFileStream() override { close(fd_); }
  PosixFileStream(const PosixFileStream&) = delete;
  PosixFileStream& operator=(const PosixFileStream&) = delete;

  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
    auto* out = static_cast<char*>(dst);
    size_t done = 0;
    while (done < n && offset <= kMaxOffset - done) {
      // Some kernels cap a single read; ask in slices a ssize_t can report.
      const size_t want = std::min<size_t>(n - done, 1u << 30);
      const ssize_t got = pread(fd_, out + done, want, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }

  uint64_t Size() const override {
    struct stat st;
    if (fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<uint64_t>(st.st_size);
  }

 private:
  const int fd_;
};

}  // namespace

std::shared_ptr<ByteStream> OpenFileStream(const char* path) {
  if (!path || !*path || std::strlen(path) > kMaxPathLength) return nullptr;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto stream = std::make_shared<PosixFileStream>(fd);
  // Directories and devices open here but not on Windows: refuse them alike.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return stream;
}

}  // namespace vek
