#include "wave/playback.h"

#include <climits>
#include <cstring>
#include <new>

#include "source/sample_codec.h"
#include "wave/output_convert.h"

namespace vek {

bool PlaybackBlock::Allocate(const SourceFile& record, int blockFrames) {
  Release();
  const int64_t frameSize = FrameSize(record);
  if (frameSize <= 0 || blockFrames <= 0) return false;
  const int64_t size = frameSize * blockFrames;
  if (size > INT_MAX) return false;
  buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (!buffer_) return false;
  readSize_ = static_cast<int>(size);
  return true;
}

void PlaybackBlock::Release() {
  buffer_.reset();
  readSize_ = 0;
}

void PlaybackBlock::ReadBlock(const SourceFile& record, int64_t frameSize) {
  uint8_t* bytes = buffer_.get();
  const size_t size = static_cast<size_t>(readSize_);
  size_t got = 0;
  const int64_t lastFrame = LastFrame(record);
  if (record.cursor >= 0 && record.cursor < lastFrame) {
    const int64_t offset = record.dataStart + record.cursor * frameSize;
    // The sample data ends at dataEnd; chunks after it are not sound.
    const int64_t dataLeft = int64_t{record.dataEnd} + 1 - offset;
    const size_t wanted = dataLeft < static_cast<int64_t>(size) ? static_cast<size_t>(dataLeft) : size;
    got = record.audioStream->ReadAt(static_cast<uint64_t>(offset), bytes, wanted);
  }
  // A cursor at or past the last frame, the end of the data, or a failed
  // read: silence.
  std::memset(bytes + got, 0, size - got);
}

void PlaybackBlock::Fill(SourceFile& record, bool holdPosition, void* data, uint32_t flags,
                         int32_t frames) {
  const int32_t count = frames > 0 ? frames : 0;
  // The cursor this block is read at. A cursor that the user moves while
  // the block is read (the slow part) stays where the user put it rather
  // than being moved on by a block played from the old place.
  const int readCursor = record.cursor;
  if (buffer_ && record.audioStream && data) {
    const int64_t frameSize = FrameSize(record);
    if (frameSize <= 0) return;
    ReadBlock(record, frameSize);
    const OutputType type = OutputTypeOf(flags);
    const SampleEncoding encoding = EncodingOf(record.type, record.format);
    // The buffer holds the block length given when streaming started; a
    // longer host block gets silence after it instead of an overrun.
    const int held = static_cast<int>(readSize_ / frameSize);
    const int converted = count < held ? count : held;
    if (type != OutputType::kNone && encoding != SampleEncoding::kNone) {
      ConvertFrames(buffer_.get(), static_cast<size_t>(readSize_), encoding, record.channelCount,
                    record.channelIndex, converted, type, data);
      WriteSilence(type, data, static_cast<size_t>(converted),
                   static_cast<size_t>(count - converted));
    }
  }
  if (!holdPosition && record.cursor == readCursor) AdvancePlayCursor(record, count);
}

void AdvancePlayCursor(SourceFile& record, int32_t frames) {
  if (frames == 0) {
    record.selectionEnd = record.cursor;
    return;
  }
  int64_t p = int64_t{record.cursor} + frames;
  if (p > record.totalLength) p = record.totalLength;
  record.cursor = static_cast<int>(p);
  record.selectionEnd = static_cast<int>(p);
}

}  // namespace vek
