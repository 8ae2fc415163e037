// Playback of the open files into the host's output pins: one FilePlayer
// per open file reads the file's interleaved frames at the play cursor and
// every pin of that file is filled from the same bytes; Playback holds the
// players of all open files and the hold-position flag.
//
//   vek::Playback playback;
//   playback.Start(records, framesPerCycle);          // UI thread, host's lock held
//   playback.Fill(record, {data, flags, frames});     // processing thread, per pin
//   playback.SetHoldPosition(true); ...move the cursor...; playback.SetHoldPosition(false);
//   playback.Stop();
//
// The records are the views' own copies: their cursor and selection end are
// the play position, moved on by Fill. A player reads several blocks ahead
// at a time, so most cycles read nothing; what was read ahead is dropped
// when the user moves the cursor, and players are made anew at every start
// (every file change restarts streaming).
//
// The audio stream is shared with drawing and with the scan; ReadAt keeps no
// position of its own, so no reader disturbs another.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "source/sample_codec.h"
#include "source/source_file.h"

namespace vek {

// One output pin of one cycle.
struct OutputPin {
  void* data = nullptr;
  uint32_t flags = 0;  // the host's sample-type flags
  int32_t frames = 0;
};

// Bytes a player reads at once (at least one block): a few blocks ahead,
// small enough that one read stays short on the processing thread.
constexpr int kReadAheadBytes = 32768;

class FilePlayer {
 public:
  // Takes the file's layout (stream, sample type, frame size, data range)
  // from one of its channel records.
  explicit FilePlayer(const SourceFile& file);

  // Sizes the read buffer for blocks of blockFrames frames and as many
  // whole blocks ahead as fit kReadAheadBytes. False, and no buffer, when
  // the file makes no frame, blockFrames is not positive, or the size does
  // not fit an int or cannot be had.
  bool Start(int blockFrames);
  bool HasBuffer() const { return buffer_ != nullptr; }
  int blockFrames() const { return blockFrames_; }
  // Frames held by one read (whole blocks).
  int readAheadFrames() const { return capacityFrames_; }
  // Reads made since Start.
  int64_t reads() const { return reads_; }

  // True for the records of this player's file.
  bool Plays(const SourceFile& record) const;

  // One cycle of one pin:
  //  - the block at the record's cursor comes from what was read ahead, or
  //    is read (only the sample data: whatever follows the data in the file
  //    is not sound); what the file does not hold, and a cursor at or after
  //    the file's last frame, is silence;
  //  - frames beyond the block length given at Start are silence;
  //  - unless holdPosition is set, or the cursor was moved meanwhile by
  //    another thread, the cursor and the selection end move on by
  //    pin.frames, up to the total length.
  // userMoves counts the user's cursor moves: when it differs from the
  // last one seen, what was read ahead is dropped first.
  // Samples that are not decoded (EncodingOf gives kNone) make no frame:
  // Start refuses them, and Fill writes nothing and only moves the cursor.
  void Fill(SourceFile& record, const OutputPin& pin, bool holdPosition, uint32_t userMoves);

  void DropReadAhead() { heldFrames_ = 0; }

 private:
  // The bytes of `frames` frames from `cursor` on; null for silence.
  const uint8_t* FramesAt(int cursor, int frames);
  void ReadAhead(int cursor);

  std::shared_ptr<const ByteStream> stream_;
  SampleEncoding encoding_ = SampleEncoding::kNone;
  int channelCount_ = 0;
  int64_t frameSize_ = 0;
  int64_t dataStart_ = 0;
  int64_t dataEnd_ = 0;  // inclusive
  int64_t lastFrame_ = -1;

  std::unique_ptr<uint8_t[]> buffer_;
  int blockFrames_ = 0;
  int capacityFrames_ = 0;
  // Frames [firstHeld_, firstHeld_ + heldFrames_) are in the buffer.
  int64_t firstHeld_ = 0;
  int heldFrames_ = 0;
  uint32_t seenUserMoves_ = 0;
  int64_t reads_ = 0;
};

class Playback {
 public:
  // Makes one player for every file among the records (records of one file
  // share its audio stream). Records without a usable file are skipped.
  void Start(const std::vector<const SourceFile*>& records, int blockFrames);
  void Stop();
  size_t PlayerCount() const { return players_.size(); }
  // The player of the record's file; null when it has none.
  FilePlayer* PlayerOf(const SourceFile& record) const;

  // Processing thread: fills one pin from the record's file at the record's
  // cursor and moves the cursor on (FilePlayer::Fill). A record whose file
  // has no player (attached after the start) only moves its cursor.
  void Fill(SourceFile& record, const OutputPin& pin);

  // User-interface thread, around a cursor move by the user while
  // streaming: while set, Fill leaves the cursor alone; setting it also
  // makes every player drop what it read ahead.
  void SetHoldPosition(bool hold);
  bool HoldPosition() const { return holdPosition_.load() != 0; }

 private:
  std::vector<std::unique_ptr<FilePlayer>> players_;
  std::atomic<uint8_t> holdPosition_{0};
  std::atomic<uint32_t> userMoves_{0};
};

// Moves the play cursor on after a block of `frames` frames: cursor and
// selection end both become cursor + frames, limited to the total length;
// with no frames a selection collapses onto the cursor.
void AdvancePlayCursor(SourceFile& record, int32_t frames);

}  // namespace vek
