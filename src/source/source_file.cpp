#include "source/source_file.h"

#include <climits>
#include <cstring>

namespace vek {
namespace {

struct ExtensionType {
  const char* extension;  // lower case, without the dot
  int type;
};

constexpr ExtensionType kExtensions[] = {
    {"wav", kTypeWave}, {"i16", kTypeI16}, {"f64", kTypeF64},
    {"i08", kTypeI08},  {"i32", kTypeI32}, {"f32", kTypeF32},
};

// ASCII only: the byte strings are ANSI paths, and the locale must not
// change which extensions match.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsLowered(const char* text, const char* lower) {
  for (; *text && *lower; ++text, ++lower)
    if (LowerAscii(*text) != *lower) return false;
  return *text == 0 && *lower == 0;
}

bool IsRawType(int type) { return type >= kTypeI16 && type <= kTypeF32; }

// A ".wav" passes when its header parses and sample bytes follow it.
bool AcceptWave(const ByteStream& stream) {
  StreamReader in(stream);
  WaveFormat format;
  if (ParseWaveHeader(in, &format) != 1) return false;
  const uint64_t length = stream.Size();
  return !in.AtEnd() && format.dataSize > 0 && format.dataOffset + 1 < length;
}

}  // namespace

int FindExtensionDot(const char* path) {
  if (!path) return -1;
  const size_t length = std::strlen(path);
  if (length > INT_MAX) return -1;
  for (size_t i = length; i-- > 1;)
    if (path[i] == '.') return static_cast<int>(i);
  return -1;
}

int TypeFromExtension(const char* path) {
  const int dot = FindExtensionDot(path);
  if (dot <= 0) return kTypeNone;
  const char* extension = path + dot + 1;
  for (const ExtensionType& e : kExtensions)
    if (EqualsLowered(extension, e.extension)) return e.type;
  return kTypeNone;
}

uint64_t GetFileLength(const char* path) {
  const std::shared_ptr<ByteStream> stream = OpenFileStream(path);
  return stream ? stream->Size() : 0;
}

int CheckAudioFile(const char* path) {
  const std::shared_ptr<ByteStream> stream = OpenFileStream(path);
  if (!stream) return 0;
  const int type = TypeFromExtension(path);
  if (type == kTypeWave) return AcceptWave(*stream) ? 1 : 0;
  if (IsRawType(type)) return stream->Size() > 0 ? 1 : 0;
  return 0;
}

bool SetPathField(char (&field)[kPathFieldSize], const char* path) {
  if (!path) return false;
  const void* end = std::memchr(path, 0, kPathFieldSize);
  if (!end) return false;  // longer than kMaxPathLength
  const size_t length = static_cast<const char*>(end) - path;
  std::memset(field, 0, sizeof field);
  std::memcpy(field, path, length);
  return true;
}

int BytesPerSample(int type, const WaveFormat* format) {
  switch (type) {
    case kTypeWave: return format ? format->bitsPerSample / 8 : 0;
    case kTypeI16: return 2;
    case kTypeF64: return 8;
    case kTypeI08: return 1;
    case kTypeI32: return 4;
    case kTypeF32: return 4;
    default: return 0;
  }
}

int64_t FrameSize(const SourceFile& record) {
  return static_cast<int64_t>(record.channelCount) * BytesPerSample(record.type, record.format);
}

int64_t LastFrame(const SourceFile& record) {
  const int64_t frameSize = FrameSize(record);
  if (frameSize <= 0) return -1;
  const int64_t dataBytes = static_cast<int64_t>(record.dataEnd) - record.dataStart + 1;
  return dataBytes / frameSize - 1;
}

int64_t SampleOffset(const SourceFile& record, int64_t frame, int channel) {
  return record.dataStart + frame * FrameSize(record) +
         static_cast<int64_t>(channel) * BytesPerSample(record.type, record.format);
}

bool SetWaveLayout(SourceFile& record, WaveFormat* format) {
  if (!format || format->dataOffset > INT_MAX || format->sampleRate > INT_MAX) return false;
  const int64_t dataEnd = static_cast<int64_t>(format->dataOffset) + format->dataSize - 1;
  if (dataEnd > INT_MAX) return false;
  record.channelCount = format->channels;
  record.sampleRate = static_cast<int>(format->sampleRate);
  record.dataStart = static_cast<int>(format->dataOffset);
  record.dataEnd = static_cast<int>(dataEnd);
  record.format = format;
  return true;
}

bool SetRawLayout(SourceFile& record, uint64_t fileLength, int channelCount, int sampleRate) {
  if (fileLength > static_cast<uint64_t>(INT_MAX) + 1) return false;
  record.channelCount = channelCount > 0 ? channelCount : kDefaultRawChannels;
  record.sampleRate = sampleRate > 0 ? sampleRate : kDefaultRawSampleRate;
  record.dataStart = 0;
  record.dataEnd = static_cast<int>(static_cast<int64_t>(fileLength) - 1);
  record.format = nullptr;
  return true;
}

}  // namespace vek
