#include "host_session.h"

#include <cstdio>
#include <cstring>

namespace host {
namespace {

HostSession* g_session = nullptr;

// Depth of the plug-in's 131 brackets on the calling thread: an unbalanced
// 132 must not release a lock the thread does not hold.
thread_local int t_lockDepth = 0;

// Larger requests than any preset item are refused.
constexpr int kMaxPresetItem = 1 << 20;

// A plug-in that keeps reading a preset long past its end would never
// return; the host ends the run instead of hanging.
constexpr uint64_t kMaxReadPastEnd = 1 << 16;

}  // namespace

HostSession::HostSession() : sampleType_(&DefaultSampleType()), uiThread_(GetCurrentThreadId()) {
  g_session = this;
}

HostSession::~HostSession() { g_session = nullptr; }

int __stdcall HostSession::Callback(void*, int opcode, int a, intptr_t b) {
  return g_session ? g_session->Answer(opcode, a, b) : 0;
}

void HostSession::SetOutputPins(int pins) {
  SectionScope scope(lock_);
  pins_ = pins;
}

void HostSession::BeginPresetRestore(std::vector<uint8_t> bytes) {
  restore_ = std::move(bytes);
  restoreOffset_ = 0;
  readPastEnd_ = 0;
}

int HostSession::Answer(int opcode, int a, intptr_t b) {
  int answer = 0;
  bool known = true;
  switch (opcode) {
    case zel::kOpSetPinCount:
    case zel::kOpUpdatePinCount:
      answer = ChangePins(a);
      break;
    case zel::kOpRemovePin:
      answer = RemovePin(a);
      break;
    case zel::kOpGetBlockRecord:
      answer = FillBlockRecord(b);
      break;
    case zel::kOpGetSampleRate:
      answer = sampleRate_;
      break;
    case zel::kOpWritePreset:
      answer = AppendPreset(a, b);
      break;
    case zel::kOpReadPreset:
      answer = ReadPreset(a, b);
      break;
    case zel::kOpGetInputCount:
      answer = 0;  // an input plug-in: the host gives it no input pins
      break;
    case zel::kOpGetOutputCount:
      answer = pins_;
      break;
    case zel::kOpLock:
      answer = EnterLock();
      break;
    case zel::kOpUnlock:
      answer = LeaveLock();
      break;
    case zel::kOpModalDialog:
    case zel::kOpStarting:
      answer = 0;
      break;
    default:
      known = false;
      break;
  }
  log_.Line("opcode=%d a=%d b=0x%08lx answer=%d thread=%s%s", opcode, a,
            static_cast<unsigned long>(b), answer, ThreadName(), known ? "" : " unknown");
  return answer;
}

int HostSession::ChangePins(int pins) {
  if (pins < 0 || pins > kMaxPins) return 0;
  SetOutputPins(pins);
  return 1;
}

int HostSession::RemovePin(int index) {
  SectionScope scope(lock_);
  if (index < 0 || index >= pins_) return 0;
  pins_ = pins_ - 1;
  return 1;
}

int HostSession::FillBlockRecord(intptr_t record) {
  if (!record) return 0;
  const int32_t frames = blockFrames_;
  std::memcpy(reinterpret_cast<uint8_t*>(record) + zel::kBlockRecordFramesOffset, &frames, 4);
  return 1;
}

int HostSession::AppendPreset(int count, intptr_t bytes) {
  if (!bytes || count < 0 || count > kMaxPresetItem) return 0;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes);
  saved_.insert(saved_.end(), data, data + count);
  return 1;
}

// Copies the next bytes of the preset; past its end the destination is
// filled with zeros. The answer is the number of preset bytes copied.
int HostSession::ReadPreset(int count, intptr_t destination) {
  if (!destination || count < 0 || count > kMaxPresetItem) return 0;
  auto* out = reinterpret_cast<uint8_t*>(destination);
  const size_t left = restore_.size() - restoreOffset_;
  const size_t copied = static_cast<size_t>(count) < left ? static_cast<size_t>(count) : left;
  if (copied) std::memcpy(out, restore_.data() + restoreOffset_, copied);
  std::memset(out + copied, 0, count - copied);
  restoreOffset_ += copied;
  readPastEnd_ += count - copied;
  if (readPastEnd_ > kMaxReadPastEnd) {
    std::fprintf(stderr,
                 "vekhost: the plug-in read %llu bytes past the end of the preset; "
                 "stopping the run\n",
                 static_cast<unsigned long long>(readPastEnd_));
    log_.Line("abort reason=\"preset read past its end\"");
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  return static_cast<int>(copied);
}

int HostSession::EnterLock() {
  lock_.Enter();
  ++t_lockDepth;
  return 0;
}

int HostSession::LeaveLock() {
  if (t_lockDepth == 0) {
    log_.Line("note unbalanced opcode 132 ignored");
    return 0;
  }
  --t_lockDepth;
  lock_.Leave();
  return 0;
}

const char* HostSession::ThreadName() const {
  const DWORD id = GetCurrentThreadId();
  if (id == uiThread_) return "ui";
  if (id == processingThread_) return "processing";
  return "other";
}

}  // namespace host
