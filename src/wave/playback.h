// The playback side of one waveform view: a read buffer of one block of
// frames, filled from the audio file at the record's cursor with a single
// positional read, converted into the host's output buffer, and the cursor
// moved on by the block.
//
//   PlaybackBlock block;
//   block.Allocate(record, framesPerCycle);                // when streaming starts
//   block.Fill(record, hold, buffer.data, buffer.flags, buffer.frames);
//   block.Release();                                       // when it stops
//
// The audio stream is shared with drawing and with the scan; ReadAt keeps no
// position of its own, so no reader disturbs another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "source/source_file.h"

namespace vek {

class PlaybackBlock {
 public:
  // Sizes the read buffer for blockFrames frames of the record (read size =
  // frame size x blockFrames). False, and no buffer, when the record makes
  // no frame, blockFrames is not positive, or the size does not fit an int
  // or cannot be had.
  bool Allocate(const SourceFile& record, int blockFrames);
  void Release();
  bool HasBuffer() const { return buffer_ != nullptr; }
  int readSize() const { return readSize_; }

  // One cycle of playback into an output buffer of `frames` frames with
  // the given sample-type flags:
  //  - the block at the cursor is read (only the sample data: whatever
  //    follows the data in the file is not sound); what the file does not
  //    hold, and a cursor at or after the file's last frame, is silence;
  //  - frames beyond what the read buffer holds are written as silence;
  //  - unless holdPosition is set, or the cursor was moved meanwhile by
  //    another thread, the cursor and the selection end move on by
  //    `frames`, up to the total length.
  // A 24-bit RIFF WAVE file writes nothing but still moves the cursor.
  void Fill(SourceFile& record, bool holdPosition, void* data, uint32_t flags,
            int32_t frames);

 private:
  // Reads the block at the cursor; the unread part of the buffer is zeroed.
  void ReadBlock(const SourceFile& record, int64_t frameSize);

  std::unique_ptr<uint8_t[]> buffer_;
  int readSize_ = 0;
};

// Moves the play cursor on after a block of `frames` frames: cursor and
// selection end both become cursor + frames, limited to the total length;
// with no frames a selection collapses onto the cursor.
void AdvancePlayCursor(SourceFile& record, int32_t frames);

}  // namespace vek
