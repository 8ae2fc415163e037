// The SourceFile record (one channel of one open audio file), the file types
// and their recognition, and the layout arithmetic of the sample data.
//
//   if (!CheckAudioFile(path)) return false;              // or CheckSource: why not
//   SourceFile record;
//   record.type = TypeFromExtension(path);
//   if (!SetPathField(record.audioPath, path)) return false;     // > 261 chars
//   record.audioStream = OpenFileStream(path);
//   if (record.type == kTypeWave) { ...CheckWave...; SetWaveLayout(record, &format); }
//   else SetRawLayout(record, GetFileLength(path), channels, rate);
//   int64_t last = LastFrame(record);
//   int64_t at = SampleOffset(record, frame, channel);
//
// The record is a plain value: copy it with = (never memcpy: the streams are
// shared_ptrs, and every copy shares the same open files). It holds its own
// copy of the format block. Byte offsets are 64-bit (files pass 2 GiB and,
// raw, 4 GiB); frame positions are ints, so a file has at most 2^31 frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "source/byte_stream.h"
#include "source/peak_levels.h"
#include "source/wave_format.h"

namespace vek {

// Type codes stored in SourceFile::type.
enum SourceType : int {
  kTypeNone = 0,  // not an accepted extension
  kTypeWave = 1,  // ".wav": RIFF WAVE, sample size from the format block
  kTypeI16 = 2,   // ".i16": 16-bit signed
  kTypeF64 = 3,   // ".f64": 64-bit float
  kTypeI08 = 4,   // ".i08": 8-bit unsigned 0 ... 255
  kTypeI32 = 5,   // ".i32": 32-bit signed
  kTypeF32 = 6,   // ".f32": 32-bit float
};

// Path fields: at most kMaxPathLength characters and a terminating zero.
constexpr size_t kPathFieldSize = kMaxPathLength + 1;

struct SourceFile {
  int type = kTypeNone;
  std::shared_ptr<const ByteStream> audioStream;  // shared by every copy
  std::shared_ptr<const ByteStream> peakStream;   // the ".vpk" cache, once written
  // The cache's entries and their coarser levels, kept since the load:
  // read-only, shared by every copy, freed with the last.
  std::shared_ptr<const PeakLevels> peakLevels;
  int channelCount = 0;
  int channelIndex = 0;   // channel of each frame this record stands for
  int sampleRate = 0;
  int64_t dataStart = 0;  // byte offset of the first sample
  int64_t dataEnd = 0;    // byte offset of the last sample byte (inclusive)
  int viewEnd = 0;
  int viewStart = 0;
  int totalLength = 0;    // largest last frame of all open channels
  int cursor = 0;         // also the selection start and the play position
  int selectionEnd = 0;
  double amplitudeTop = 0.0;
  double amplitudeBottom = 0.0;
  WaveFormat format;      // type 1: the file's block; all zero for raw files
  char peakPath[kPathFieldSize] = {};
  char audioPath[kPathFieldSize] = {};
  double viewStartExact = 0.0;
  double viewEndExact = 0.0;
};

// Index of the last '.' of the path, searching down to index 1; -1 when
// there is none (a '.' at index 0 does not count).
int FindExtensionDot(const char* path);

// Type code for the path's extension (compared in lower case); kTypeNone
// when the path has no extension or another one.
int TypeFromExtension(const char* path);

// Length of the file in bytes; 0 when it cannot be opened.
uint64_t GetFileLength(const char* path);

// Whether the file can be opened, and if not why: kSourceCannotOpen,
// kSourceUnknownType, and for ".wav" what CheckWave finds, for raw files
// kSourceNoSampleData when empty.
SourceCheck CheckSource(const char* path);

// 1 when the file passes the checks that refuse without a word: it opens,
// and it is a ".wav" whose header parses with sample data behind it, or a
// raw file of at least one byte. A format block the open warns about
// (kSourceBadFormatBlock) passes here: the warning belongs to the open.
int CheckAudioFile(const char* path);

// Copies a path into a record field, zero-padded. A path longer than
// kMaxPathLength is refused (false, field untouched): cutting it would name
// another file.
bool SetPathField(char (&field)[kPathFieldSize], const char* path);

// Bytes of one sample as it is played, drawn, cached and scanned: the size
// of EncodingOf (type 1: 1, 2 or 4 for 8, 16 or 32 bits); 0 for a sample
// size that is not played (e.g. 24 bits), no block, or an unknown type.
int BytesPerSample(int type, const WaveFormat* format);

// channelCount x bytes per sample; 0 or less when the record has no frames
// that are played.
int64_t FrameSize(const SourceFile& record);

// (dataEnd - dataStart + 1) / frame size - 1; -1 when the frame size is not
// positive.
int64_t LastFrame(const SourceFile& record);

// The most frames a record may hold: positions are ints.
constexpr int64_t kMaxFrames = int64_t{1} << 31;

// Byte offset of sample `channel` of frame `frame` in the file.
int64_t SampleOffset(const SourceFile& record, int64_t frame, int channel);

// RIFF WAVE layout: channelCount, sampleRate, dataStart, dataEnd and a copy
// of the block. The data ends where the data chunk says, unless that lies
// beyond the end of the record's audio stream (a recording cut short, or
// the 0xFFFFFFFF that streaming writers leave): the data then runs to the
// end of the file in whole frames. Set audioStream first.
// False, record untouched, without a block, for a sample rate above INT_MAX
// or more than kMaxFrames frames.
bool SetWaveLayout(SourceFile& record, const WaveFormat* format);

// Raw layout: the whole file is sample data. A channel count or sample rate
// that is not positive becomes 1 channel and 44100 Hz. False, record
// untouched, when the file holds more than kMaxFrames frames of
// record.type (set it first).
bool SetRawLayout(SourceFile& record, uint64_t fileLength, int channelCount, int sampleRate);

constexpr int kDefaultRawChannels = 1;
constexpr int kDefaultRawSampleRate = 44100;

}  // namespace vek
