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

void FilePlayer::ReadAhead(int position) {
  const size_t size = static_cast<size_t>(capacityFrames_ * frameSize_);
  const int64_t offset = dataStart_ + position * frameSize_;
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
  firstHeld_ = position;
  heldFrames_ = capacityFrames_;
}

const uint8_t* FilePlayer::FramesAt(int position, int frames) {
  // A position at or past the last frame plays silence (the last frame
  // itself is heard only at the end of a block that starts before it).
  if (position < 0 || position >= lastFrame_) return nullptr;
  const bool held = position >= firstHeld_ && int64_t{position} + frames <= firstHeld_ + heldFrames_;
  if (!held) ReadAhead(position);
  return buffer_.get() + (position - firstHeld_) * frameSize_;
}

void FilePlayer::Fill(const SourceFile& record, const OutputPin& pin, int position) {
  const OutputType type = OutputTypeOf(pin.flags);
  if (!buffer_ || !pin.data || type == OutputType::kNone || encoding_ == SampleEncoding::kNone) return;
  const int32_t count = pin.frames > 0 ? pin.frames : 0;
  // A longer host block than the one given at Start gets silence after it
  // instead of an overrun.
  const int played = std::min<int32_t>(count, blockFrames_);
  if (const uint8_t* frames = FramesAt(position, played))
    ConvertFrames(frames, static_cast<size_t>(played * frameSize_), encoding_, channelCount_,
                  record.channelIndex, played, type, pin.data);
  else
    WriteSilence(type, pin.data, 0, static_cast<size_t>(played));
  WriteSilence(type, pin.data, static_cast<size_t>(played), static_cast<size_t>(count - played));
}

void Playback::Start(const std::vector<const SourceFile*>& records, int blockFrames) {
  Stop();
  const SourceFile* first = nullptr;
  for (const SourceFile* record : records) {
    if (!record) continue;
    if (!first) first = record;
    if (PlayerOf(*record)) continue;
    auto player = std::make_unique<FilePlayer>(*record);
    if (player->Start(blockFrames)) players_.push_back(std::move(player));
  }
  // The views' cursor is where playing starts.
  if (first) RequestPosition(first->cursor);
}

void Playback::Stop() { players_.clear(); }

FilePlayer* Playback::PlayerOf(const SourceFile& record) const {
  for (const auto& player : players_)
    if (player->Plays(record)) return player.get();
  return nullptr;
}

// The play position is handed over by release and acquire: a thread that
// sees a count sees what was stored before it. No lock on the processing
// thread's path, also for the 64-bit request on a 32-bit processor.
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "play position atomics");

void Playback::BeginCycle() {
  const uint64_t request = request_.load(std::memory_order_acquire);
  const uint32_t number = static_cast<uint32_t>(request >> 32);
  if (number != requestsTakenUp_.load(std::memory_order_relaxed)) {
    // What was read ahead is the file's own bytes, so it would still play
    // right; it only stops a player from keeping blocks around a place the
    // user left.
    for (const auto& player : players_) player->DropReadAhead();
    MovePosition(static_cast<int>(static_cast<uint32_t>(request)));
    // Stored after the position: a tick that sees the request taken up
    // reads the position it led to.
    requestsTakenUp_.store(number, std::memory_order_release);
  }
  cycleStart_ = position_.load(std::memory_order_relaxed);
}

void Playback::Fill(const SourceFile& record, const OutputPin& pin) {
  FilePlayer* player = PlayerOf(record);
  if (player)
    player->Fill(record, pin, cycleStart_);
  else if (FrameSize(record) <= 0)
    return;
  const int64_t next = int64_t{cycleStart_} + (pin.frames > 0 ? pin.frames : 0);
  MovePosition(static_cast<int>(std::min<int64_t>(next, record.totalLength)));
}

void Playback::MovePosition(int frame) {
  // One writer: no read-modify-write needed, plain stores on the processing
  // thread's path.
  position_.store(frame, std::memory_order_release);
  positionMoves_.store(positionMoves_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void Playback::RequestPosition(int frame) {
  ++requestsMade_;
  request_.store(uint64_t{requestsMade_} << 32 | static_cast<uint32_t>(frame), std::memory_order_release);
}

bool Playback::TakeNewPosition(int* frame) {
  if (requestsTakenUp_.load(std::memory_order_acquire) != requestsMade_) return false;
  const uint32_t moves = positionMoves_.load(std::memory_order_acquire);
  if (moves == positionMovesSeen_) return false;
  positionMovesSeen_ = moves;
  *frame = position_.load(std::memory_order_acquire);
  return true;
}

}  // namespace vek
