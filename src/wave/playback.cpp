#include "wave/playback.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "wave/output_convert.h"

namespace vek {

FilePlayer::FilePlayer(const SourceFile& file)
    : stream_(file.audioStream),
      encoding_(EncodingOf(file.type, file.format)),
      channelCount_(file.channelCount),
      frameSize_(FrameSize(file)),
      dataStart_(file.dataStart),
      dataEnd_(file.dataEnd),
      lastFrame_(LastFrame(file)) {}

bool FilePlayer::Start(int blockFrames) {
  buffer_.reset();
  blockFrames_ = capacityFrames_ = heldFrames_ = 0;
  reads_ = 0;
  if (!stream_ || frameSize_ <= 0 || blockFrames <= 0) return false;
  const int64_t blockBytes = frameSize_ * blockFrames;
  if (blockBytes > INT_MAX) return false;
  const int64_t blocks = std::max<int64_t>(1, kReadAheadBytes / blockBytes);
  const int64_t size = blockBytes * blocks;
  buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (!buffer_) return false;
  blockFrames_ = blockFrames;
  capacityFrames_ = static_cast<int>(blocks * blockFrames);
  return true;
}

bool FilePlayer::Plays(const SourceFile& record) const {
  return stream_ && record.audioStream == stream_;
}

void FilePlayer::ReadAhead(int cursor) {
  const size_t size = static_cast<size_t>(capacityFrames_ * frameSize_);
  const int64_t offset = dataStart_ + cursor * frameSize_;
  // The sample data ends at dataEnd; chunks after it are not sound.
  const int64_t dataLeft = dataEnd_ + 1 - offset;
  const size_t wanted = dataLeft < static_cast<int64_t>(size) ? static_cast<size_t>(dataLeft) : size;
  size_t got = stream_->ReadAt(static_cast<uint64_t>(offset), buffer_.get(), wanted);
  // Only whole frames are sound: the bytes of a frame cut short (at the end
  // of the data, or in a file shortened while it plays) would be noise.
  got -= got % static_cast<size_t>(frameSize_);
  // The end of the data or a failed read: silence.
  std::memset(buffer_.get() + got, 0, size - got);
  ++reads_;
  firstHeld_ = cursor;
  heldFrames_ = capacityFrames_;
}

const uint8_t* FilePlayer::FramesAt(int cursor, int frames) {
  // A cursor at or past the last frame plays silence (the last frame itself
  // is heard only at the end of a block that starts before it).
  if (cursor < 0 || cursor >= lastFrame_) return nullptr;
  const bool held = cursor >= firstHeld_ && int64_t{cursor} + frames <= firstHeld_ + heldFrames_;
  if (!held) ReadAhead(cursor);
  return buffer_.get() + (cursor - firstHeld_) * frameSize_;
}

void FilePlayer::Fill(SourceFile& record, const OutputPin& pin, bool holdPosition,
                      uint32_t userMoves) {
  if (userMoves != seenUserMoves_) {
    seenUserMoves_ = userMoves;
    DropReadAhead();
  }
  const int32_t count = pin.frames > 0 ? pin.frames : 0;
  // The cursor this block is played from. A cursor that the user moves
  // while the block is read (the slow part) stays where the user put it
  // rather than being moved on by a block played from the old place.
  const int readCursor = record.cursor;
  const OutputType type = OutputTypeOf(pin.flags);
  if (buffer_ && pin.data && type != OutputType::kNone && encoding_ != SampleEncoding::kNone) {
    // A longer host block than the one given at Start gets silence after
    // it instead of an overrun.
    const int played = std::min<int32_t>(count, blockFrames_);
    if (const uint8_t* frames = FramesAt(readCursor, played))
      ConvertFrames(frames, static_cast<size_t>(played * frameSize_), encoding_, channelCount_,
                    record.channelIndex, played, type, pin.data);
    else
      WriteSilence(type, pin.data, 0, static_cast<size_t>(played));
    WriteSilence(type, pin.data, static_cast<size_t>(played), static_cast<size_t>(count - played));
  }
  if (!holdPosition && record.cursor == readCursor) AdvancePlayCursor(record, count);
}

void Playback::Start(const std::vector<const SourceFile*>& records, int blockFrames) {
  Stop();
  for (const SourceFile* record : records) {
    if (!record || PlayerOf(*record)) continue;
    auto player = std::make_unique<FilePlayer>(*record);
    if (player->Start(blockFrames)) players_.push_back(std::move(player));
  }
}

void Playback::Stop() {
  players_.clear();
  holdPosition_.store(0);
}

FilePlayer* Playback::PlayerOf(const SourceFile& record) const {
  for (const auto& player : players_)
    if (player->Plays(record)) return player.get();
  return nullptr;
}

void Playback::Fill(SourceFile& record, const OutputPin& pin) {
  const bool hold = holdPosition_.load() != 0;
  if (FilePlayer* player = PlayerOf(record))
    player->Fill(record, pin, hold, userMoves_.load());
  else if (!hold && FrameSize(record) > 0)
    AdvancePlayCursor(record, pin.frames > 0 ? pin.frames : 0);
}

void Playback::SetHoldPosition(bool hold) {
  // What a player read ahead is the file's own bytes, so a cycle that runs
  // before it sees the count still plays the right frames; the count only
  // stops a player from keeping blocks around a place the user left.
  if (hold) userMoves_.fetch_add(1);
  holdPosition_.store(hold ? 1 : 0);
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
