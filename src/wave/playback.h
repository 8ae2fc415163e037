// Playback of the open files into the host's output pins: one FilePlayer
// per open file reads the file's interleaved frames at the play position
// and every pin of that file is filled from the same bytes; Playback holds
// the players of all open files and the play position.
//
//   vek::Playback playback;
//   playback.Start(records, framesPerCycle);        // UI thread, no cycle running
//   playback.BeginCycle();                          // processing thread, every cycle,
//   playback.Fill(record, {data, flags, frames});   //   then once per pin
//   playback.RequestPosition(frame);                // UI thread: the user moved the cursor
//   if (playback.TakeNewPosition(&frame)) ...       // UI thread, every tick: to the views
//   playback.Stop();
//
// The play position has one writer, the processing thread: every pin of a
// cycle plays from the position at the cycle's start, which then moves on
// by the block. The user's moves do not write it: the latest one waits as
// a request that the next cycle takes up, so a move made while a block is
// being read is never lost, and the views take the play position over
// only once every move they asked for has been taken up (until then they
// show the user's cursor). A player reads several blocks ahead at a time,
// so most cycles read nothing; what was read ahead is dropped when a move
// is taken up, and players are made anew at every start (every file change
// restarts streaming).
//
// The records are the views' own copies, only read here. The audio stream
// is shared with drawing and with the scan; ReadAt keeps no position of
// its own, so no reader disturbs another.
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

  // One cycle of one pin, played from frame `position`:
  //  - the block at the position comes from what was read ahead, or is
  //    read (only the sample data: whatever follows the data in the file
  //    is not sound); what the file does not hold, and a position at or
  //    after the file's last frame, is silence;
  //  - frames beyond the block length given at Start are silence.
  // Samples that are not decoded (EncodingOf gives kNone) make no frame:
  // Start refuses them, and Fill writes nothing.
  void Fill(const SourceFile& record, const OutputPin& pin, int position);

  void DropReadAhead() { heldFrames_ = 0; }

 private:
  // The bytes of `frames` frames from `position` on; null for silence.
  const uint8_t* FramesAt(int position, int frames);
  void ReadAhead(int position);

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
  int64_t reads_ = 0;
};

class Playback {
 public:
  // User-interface thread, while no cycle runs (the host's lock is held,
  // or the host does not stream): makes one player for every file among
  // the records (records of one file share its audio stream; records
  // without a usable file are skipped) and asks for the first record's
  // cursor as the play position.
  void Start(const std::vector<const SourceFile*>& records, int blockFrames);
  void Stop();
  size_t PlayerCount() const { return players_.size(); }
  // The player of the record's file; null when it has none.
  FilePlayer* PlayerOf(const SourceFile& record) const;

  // Processing thread, once per host cycle before its pins: takes up the
  // latest move asked for since the last cycle, if any (what the players
  // read ahead is dropped then).
  void BeginCycle();
  // Processing thread, once per pin: fills the pin from the record's file
  // at the cycle's play position (FilePlayer::Fill); the play position
  // becomes that plus pin.frames, up to the record's total length. A
  // record whose file has no player (attached after the start) only moves
  // the position; one without a frame size does nothing at all.
  void Fill(const SourceFile& record, const OutputPin& pin);

  // User-interface thread: the user put the cursor at `frame`; the next
  // cycle plays from there.
  void RequestPosition(int frame);
  // User-interface thread: the play position, when it moved since the last
  // call that gave one and every move asked for has been taken up; false
  // otherwise (the views keep the cursor they have).
  bool TakeNewPosition(int* frame);

 private:
  void MovePosition(int frame);

  // Changed only while no cycle runs (Start, Stop).
  std::vector<std::unique_ptr<FilePlayer>> players_;
  // Written by the processing thread only.
  std::atomic<int> position_{0};
  std::atomic<uint32_t> positionMoves_{0};  // counts the stores of position_
  std::atomic<uint32_t> requestsTakenUp_{0};
  int cycleStart_ = 0;
  // Written by the user-interface thread only: the number of the latest
  // request in the high half, its frame in the low half, in one value so
  // that a cycle never takes a frame with the number of another request.
  std::atomic<uint64_t> request_{0};
  uint32_t requestsMade_ = 0;
  uint32_t positionMovesSeen_ = 0;
};

}  // namespace vek
