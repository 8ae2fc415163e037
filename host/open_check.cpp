#include "open_check.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace host {
namespace {

constexpr size_t kListValuesBytes = 12;  // window, FFT size, overlap
constexpr size_t kPathField = 262;
constexpr size_t kRecordBytes = kPathField + 12;  // path, mask, channel count, marker
constexpr uint32_t kLastRecordMarker = 0xABCDEF;
constexpr int kMaxChannels = 8;

constexpr char kReadExtensions[] = ".wav, .i08, .i16, .i32, .f32 or .f64";

uint32_t LittleU32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
uint16_t LittleU16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

std::string Lowered(std::string text) {
  if (!text.empty()) CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// The lower-case extension after the last dot of the file name, or empty.
std::string Extension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t separator = path.find_last_of("\\/");
  if (dot == std::string::npos || dot == 0 || (separator != std::string::npos && dot < separator))
    return std::string();
  return Lowered(path.substr(dot + 1));
}

// Bytes of one sample of a raw file, or 0 for an extension the plug-in does
// not read.
int RawSampleBytes(const std::string& extension) {
  if (extension == "i08") return 1;
  if (extension == "i16") return 2;
  if (extension == "i32" || extension == "f32") return 4;
  if (extension == "f64") return 8;
  return 0;
}

// Closes the file on every way out of the header reading.
class HeaderFile {
 public:
  explicit HeaderFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
  ~HeaderFile() {
    if (file_) std::fclose(file_);
  }
  HeaderFile(const HeaderFile&) = delete;
  HeaderFile& operator=(const HeaderFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  bool Read(void* bytes, size_t count) { return std::fread(bytes, 1, count, file_) == count; }
  bool Skip(uint64_t count) { return _fseeki64(file_, static_cast<int64_t>(count), SEEK_CUR) == 0; }
  int64_t Position() { return _ftelli64(file_); }
  int64_t Length() {
    const int64_t here = Position();
    _fseeki64(file_, 0, SEEK_END);
    const int64_t length = Position();
    _fseeki64(file_, here, SEEK_SET);
    return length;
  }

 private:
  FILE* file_;
};

std::string SystemMessage(DWORD code) {
  char text[256] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 sizeof text, nullptr);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : message;
}

std::string PathProblem(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "no such file";
    return "the file cannot be read (" + SystemMessage(error) + ")";
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder, not a file";
  return std::string();
}

std::string RawProblem(HeaderFile& file, int sampleBytes) {
  const int64_t length = file.Length();
  if (length == 0) return "an empty file";
  // The plug-in plays a raw file from two bytes and one whole sample on.
  if (length < 2 || length < sampleBytes)
    return length == 1 ? "only 1 byte, less than the plug-in plays"
                       : "only " + std::to_string(length) + " bytes, less than the plug-in plays";
  return std::string();
}

// The header as the plug-in walks it: RIFF and WAVE, the first chunk taken
// as the format, then chunks up to "data".
std::string WaveProblem(HeaderFile& file) {
  const int64_t length = file.Length();
  if (length == 0) return "an empty file";
  uint8_t head[20];
  if (!file.Read(head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return "not a RIFF WAVE file";
  uint8_t format[16];
  if (!file.Read(format, sizeof format)) return "not a RIFF WAVE file (its format chunk is cut short)";
  const uint32_t formatSize = LittleU32(head + 16);
  if (formatSize > 16 && !file.Skip(formatSize - 16)) return "not a RIFF WAVE file";
  uint32_t dataSize = 0;
  for (;;) {
    uint8_t chunk[8];
    if (!file.Read(chunk, sizeof chunk)) return "not a RIFF WAVE file (it has no data chunk)";
    if (std::memcmp(chunk, "data", 4) == 0) {
      dataSize = LittleU32(chunk + 4);
      break;
    }
    if (!file.Skip(LittleU32(chunk + 4))) return "not a RIFF WAVE file (it has no data chunk)";
  }
  const int channels = LittleU16(format + 2);
  const int blockAlign = LittleU16(format + 12);
  const int bits = LittleU16(format + 14);
  if (dataSize == 0) return "no samples (its data chunk is empty)";
  if (file.Position() >= length - 1) return "no samples after its header";
  if (channels == 0) return "a format of 0 channels";
  if (blockAlign == 0) return "a format with a block align of 0";
  if (channels > kMaxChannels)
    return std::to_string(channels) + " channels, more than the " + std::to_string(kMaxChannels) +
           " the plug-in opens";
  return SampleWidthProblem(bits);
}

}  // namespace

bool StateNamesFile(const std::vector<uint8_t>& state, const std::string& path) {
  for (size_t at = kListValuesBytes; at + kRecordBytes <= state.size(); at += kRecordBytes) {
    const char* field = reinterpret_cast<const char*>(&state[at]);
    const std::string recorded(field, strnlen(field, kPathField));
    if (lstrcmpiA(recorded.c_str(), path.c_str()) == 0) return true;
    if (LittleU32(&state[at + kRecordBytes - 4]) == kLastRecordMarker) break;
  }
  return false;
}

std::string SampleWidthProblem(int bitsPerSample) {
  if (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 32) return std::string();
  return std::to_string(bitsPerSample) + "-bit samples, which the plug-in does not play";
}

std::string RefusalReason(const std::string& path) {
  const std::string pathProblem = PathProblem(path);
  if (!pathProblem.empty()) return pathProblem;
  const std::string extension = Extension(path);
  const int sampleBytes = RawSampleBytes(extension);
  if (extension != "wav" && sampleBytes == 0)
    return "not a file the plug-in reads (" + std::string(kReadExtensions) + ")";
  HeaderFile file(path);
  if (!file.IsOpen()) return "the file cannot be read";
  return extension == "wav" ? WaveProblem(file) : RawProblem(file, sampleBytes);
}

std::string NotOpenedMessage(const std::string& path) {
  const std::string reason = RefusalReason(path);
  if (reason.empty())
    return "the plug-in did not open " + path + " (the host sees nothing wrong with its path or header)";
  return "the plug-in did not open " + path + ": " + reason;
}

}  // namespace host
