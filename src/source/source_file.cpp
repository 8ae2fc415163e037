/*
 * Recognises audio files by extension and works out where their samples lie. SetWaveLayout and
 * SetRawLayout fill a record's channel count, rate and inclusive byte range, and LastFrame and
 * SampleOffset compute from those fields later, so a layout must be set first. Sample widths come
 * from the codec's EncodingOf by way of BytesPerSample, which keeps layout and decoding in step.
 */
#include "source/source_file.h"

#include <climits>
#include <cstring>

#include "source/refusal.h"
#include "source/sample_codec.h"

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

// Only text is folded, so lower must already be lower case. Both strings must end together: "wave"
// does not match "wav".
bool EqualsLowered(const char* text, const char* lower) {
  for (; *text && *lower; ++text, ++lower)
    if (LowerAscii(*text) != *lower) return false;
  return *text == 0 && *lower == 0;
}


// Sample bytes a record of this layout holds: the data size, or what the
// file still has behind the data offset when that is less (cut short, or a
// placeholder size) in whole frames: the bytes of a frame the writer never
// finished are not played, drawn or cached.
uint64_t WaveDataBytes(const WaveFormat& format, int64_t frameSize,
                       const std::shared_ptr<const ByteStream>& stream) {
  if (!stream) return format.dataSize;
  const uint64_t length = stream->Size();
  // Comparing first keeps the unsigned subtraction from wrapping when the offset lies past the
  // end.
  const uint64_t available = length > format.dataOffset ? length - format.dataOffset : 0;
  if (format.dataSize <= available) return format.dataSize;
  if (frameSize <= 0) return available;
  // With 1003 bytes left and 4-byte frames, 1003 % 4 = 3 bytes are dropped and 1000 remain.
  return available - available % static_cast<uint64_t>(frameSize);
}

// Frames of dataBytes; too many when the last one is no int.
bool TooManyFrames(uint64_t dataBytes, int64_t frameSize) {
  // Exactly 2^31 frames still pass, since the last index is then INT_MAX.
  return frameSize > 0 && dataBytes / static_cast<uint64_t>(frameSize) > static_cast<uint64_t>(kMaxFrames);
}

}  // namespace

int FindExtensionDot(const char* path) {
  if (!path) return -1;
  const size_t length = std::strlen(path);
  if (length > INT_MAX) return -1;
  // The test sees i before the decrement, so the body runs from length - 1 down to 1, and not at
  // all for an empty path.
  for (size_t i = length; i-- > 1;)
    if (path[i] == '.') return static_cast<int>(i);
  return -1;
}

int TypeFromExtension(const char* path) {
  const int dot = FindExtensionDot(path);
  if (dot <= 0) return kTypeNone;
  // A dot in a folder name is found too, but the text after it then includes the separator and
  // matches no entry.
  const char* extension = path + dot + 1;
  for (const ExtensionType& e : kExtensions)
    if (EqualsLowered(extension, e.extension)) return e.type;
  return kTypeNone;
}

uint64_t GetFileLength(const char* path) {
  const std::shared_ptr<ByteStream> stream = OpenFileStream(path);
  return stream ? stream->Size() : 0;
}

SourceCheck CheckSource(const char* path) { return InspectSource(path).check; }

int CheckAudioFile(const char* path) {
  const SourceCheck check = CheckSource(path);
  return check == kSourceOk || check == kSourceBadFormatBlock ? 1 : 0;
}

bool SetPathField(char (&field)[kPathFieldSize], const char* path) {
  if (!path) return false;
  const void* end = std::memchr(path, 0, kPathFieldSize);
  if (!end) return false;  // longer than kMaxPathLength
  const size_t length = static_cast<const char*>(end) - path;
  // Clearing the whole field removes the rest of a longer earlier path and supplies the
  // terminator, which the copy below leaves out. The path must therefore not point into the field
  // itself.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, path, length);
  return true;
}

int BytesPerSample(int type, const WaveFormat* format) {
  return EncodingSize(EncodingOf(type, format));
}

int64_t FrameSize(const SourceFile& record) {
  return static_cast<int64_t>(record.channelCount) * BytesPerSample(record.type, &record.format);
}

int64_t LastFrame(const SourceFile& record) {
  const int64_t frameSize = FrameSize(record);
  if (frameSize <= 0) return -1;
  // The end is inclusive, hence the + 1. Bytes 44 to 1043 are 1000 bytes, or 250 frames of 4, so
  // the last frame is 249; an empty range gives -1.
  const int64_t dataBytes = record.dataEnd - record.dataStart + 1;
  return dataBytes / frameSize - 1;
}

// Does no range check. For 16-bit stereo data starting at 44, frame 10, channel 1 is at 44 + 40 +
// 2 = 86.
int64_t SampleOffset(const SourceFile& record, int64_t frame, int channel) {
  return record.dataStart + frame * FrameSize(record) +
         static_cast<int64_t>(channel) * BytesPerSample(record.type, &record.format);
}

bool SetWaveLayout(SourceFile& record, const WaveFormat* format) {
  if (!format || format->sampleRate > INT_MAX) return false;
  // A width that is not decoded makes this 0. The layout is still set, and LastFrame then reports
  // -1.
  const int64_t frameSize = int64_t{format->channels} * BytesPerSample(kTypeWave, format);
  const uint64_t dataBytes = WaveDataBytes(*format, frameSize, record.audioStream);
  if (TooManyFrames(dataBytes, frameSize)) return false;
  record.channelCount = format->channels;
  record.sampleRate = static_cast<int>(format->sampleRate);
  record.dataStart = static_cast<int64_t>(format->dataOffset);
  record.dataEnd = record.dataStart + static_cast<int64_t>(dataBytes) - 1;
  // The copy keeps the data size the header declared, even where dataEnd was shortened to fit the
  // file.
  record.format = *format;
  return true;
}

bool SetRawLayout(SourceFile& record, uint64_t fileLength, int channelCount, int sampleRate) {
  if (fileLength > static_cast<uint64_t>(INT64_MAX)) return false;
  const int channels = channelCount > 0 ? channelCount : kDefaultRawChannels;
  // Raw types take their width from the type code alone, so no block is needed.
  const int64_t frameSize = int64_t{channels} * BytesPerSample(record.type, nullptr);
  if (TooManyFrames(fileLength, frameSize)) return false;
  record.channelCount = channels;
  record.sampleRate = sampleRate > 0 ? sampleRate : kDefaultRawSampleRate;
  record.dataStart = 0;
  // An unfinished last frame stays inside this range; the division in LastFrame leaves it out. An
  // empty file gives -1 here.
  record.dataEnd = static_cast<int64_t>(fileLength) - 1;
  record.format = WaveFormat{};
  return true;
}

}  // namespace vek
