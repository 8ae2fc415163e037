/*
 * Drives the plug-in's process call from a thread of its own. Begin stores the run's settings and
 * start time before creating the thread; Loop then sizes each cycle, waits until it is due if
 * paced, and has RunCycle fill the buffers, call the plug-in and pass the result to the sink. The
 * stop flag and counters are atomics shared with the controlling thread.
 */
#include "processor.h"

#include <cstring>

namespace host {

void PinBuffers::Prepare(int pins, int blockFrames, const SampleType& type, uint8_t fill,
                         int frames) {
  const size_t bytes = static_cast<size_t>(blockFrames) * type.width;
  data_.resize(pins);
  // Sized before the loop takes addresses of its elements: growing it later could move them and
  // leave pointers_ dangling.
  descriptors_.resize(pins);
  pointers_.assign(pins + 1, nullptr);
  for (int i = 0; i < pins; ++i) {
    data_[i].resize(bytes);
    std::memset(data_[i].data(), fill, bytes);
    zel::BufferDescriptor& descriptor = descriptors_[i];
    std::memset(&descriptor, 0, sizeof descriptor);
    descriptor.data = data_[i].data();
    descriptor.flags = type.flags;
    descriptor.frames = frames;
    pointers_[i] = &descriptor;
  }
}

Processor::~Processor() {
  // The thread works on this object's members, so it must have ended before they are destroyed.
  RequestStop();
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
}

bool Processor::Begin(int64_t frames, bool realtime, CycleSink* sink) {
  if (Running()) return false;
  framesWanted_ = frames;
  realtime_ = realtime;
  sink_ = sink;
  blockFrames_ = session_.BlockFrames();
  type_ = &session_.Type();
  stopRequested_ = false;
  framesDone_ = 0;
  cycles_ = 0;
  QueryPerformanceFrequency(&frequency_);
  QueryPerformanceCounter(&started_);
  thread_.Reset(CreateThread(nullptr, 0, &Processor::ThreadMain, this, 0, nullptr));
  return static_cast<bool>(thread_);
}

bool Processor::Running() const {
  return thread_ && WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT;
}

void Processor::WaitPumping() {
  if (!thread_) return;
  HANDLE handle = thread_.get();
  bool quit = false;
  WPARAM quitCode = 0;
  for (;;) {
    // Gives WAIT_OBJECT_0 once the thread has ended and WAIT_OBJECT_0 + 1 for new messages, which
    // are drained before waiting again.
    const DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) break;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        quitCode = message.wParam;
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  thread_.Reset();
  // The quit belongs to the message loop further up: taken here, it would
  // leave that loop waiting for ever.
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

DWORD WINAPI Processor::ThreadMain(void* self) {
  static_cast<Processor*>(self)->Loop();
  return 0;
}

void Processor::Loop() {
  // Named before the first request, so the host log tells the threads apart.
  session_.SetProcessingThread(GetCurrentThreadId());
  while (!stopRequested_) {
    int64_t frames = blockFrames_;
    if (framesWanted_ >= 0) {
      // With 1000 frames wanted and blocks of 512, the cycles take 512 and 488 frames; then left
      // is 0 and the loop ends.
      const int64_t left = framesWanted_ - framesDone_;
      if (left <= 0) break;
      if (left < frames) frames = left;  // the last cycle is shorter
    }
    if (realtime_) PaceCycle(framesDone_);
    RunCycle(static_cast<int>(frames));
    framesDone_ += frames;
    ++cycles_;
  }
}

void Processor::RunCycle(int frames) {
  int pins;
  {
    // Pin count, buffers and process call share one hold of the lock, so a pin change made under
    // it falls between cycles.
    SectionScope scope(session_.ProcessingLock());
    pins = session_.OutputPins();
    buffers_.Prepare(pins, blockFrames_, *type_, session_.FillByte(), frames);
    session_.Log().Line("process frames=%d pins=%d", frames, pins);
    zel::BufferDescriptor* noInputs[1] = {nullptr};
    int status = 1;
    plugin_.ops().process(plugin_.get(), noInputs, buffers_.Outputs(), &status);
  }
  // The buffers are this thread's own: handed on outside the lock.
  if (sink_) sink_->OnCycle(buffers_, pins, frames);
}

// Sleeps until the cycle that starts at this frame is due.
void Processor::PaceCycle(int64_t framesSoFar) {
  // Counted from the start of the run, so oversleeping does not add up: at 44100 Hz, frame 22050
  // is due at 0.5 s.
  const double dueSeconds = static_cast<double>(framesSoFar) / session_.SampleRate();
  for (;;) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const double elapsed =
        static_cast<double>(now.QuadPart - started_.QuadPart) / frequency_.QuadPart;
    const double wait = dueSeconds - elapsed;
    if (wait <= 0 || stopRequested_) return;
    // Cut to whole milliseconds, so 10.5 ms sleeps 10 and is measured again; from 2 ms down it
    // sleeps 1, as a wait cut to 0 would spin.
    Sleep(wait > 0.002 ? static_cast<DWORD>(wait * 1000) : 1);
  }
}

}  // namespace host
