// The host's processing thread: one Process call per cycle with one buffer
// per output pin, under the processing lock. Runs a given number of frames
// (a render) or until stopped (the GUI), optionally paced at real time.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "handles.h"
#include "host_session.h"
#include "plugin_host.h"

namespace host {

// The buffers of one cycle: sized for the block length, refilled with the
// fill byte before every cycle so that untouched samples are recognisable.
class PinBuffers {
 public:
  void Prepare(int pins, int blockFrames, const SampleType& type, uint8_t fill, int frames);
  zel::BufferDescriptor** Outputs() { return pointers_.data(); }
  // The host's own memory of a pin, whatever the plug-in did to the record.
  const uint8_t* Data(int pin) const { return data_[pin].data(); }

 private:
  std::vector<std::vector<uint8_t>> data_;
  std::vector<zel::BufferDescriptor> descriptors_;
  std::vector<zel::BufferDescriptor*> pointers_;  // one per pin and a null after them
};

// Receives every cycle's buffers after Process returned.
class CycleSink {
 public:
  virtual ~CycleSink() = default;
  virtual void OnCycle(const PinBuffers& buffers, int pins, int frames) = 0;
};

class Processor {
 public:
  Processor(HostSession& session, PluginInstance& plugin) : session_(session), plugin_(plugin) {}
  ~Processor();
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  // frames < 0: until RequestStop. The sink may be null.
  bool Begin(int64_t frames, bool realtime, CycleSink* sink);
  void RequestStop() { stopRequested_ = true; }
  // Waits for the thread to end while running this thread's messages, so
  // the plug-in's windows and timers keep working meanwhile.
  void WaitPumping();
  bool Running() const;
  int64_t FramesDone() const { return framesDone_; }
  int64_t Cycles() const { return cycles_; }

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Loop();
  void RunCycle(int frames);
  void PaceCycle(int64_t framesSoFar);

  HostSession& session_;
  PluginInstance& plugin_;
  KernelHandle thread_;
  CycleSink* sink_ = nullptr;
  int64_t framesWanted_ = 0;
  bool realtime_ = false;
  int blockFrames_ = 0;
  const SampleType* type_ = nullptr;
  PinBuffers buffers_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<int64_t> framesDone_{0};
  std::atomic<int64_t> cycles_{0};
  LARGE_INTEGER started_{};
  LARGE_INTEGER frequency_{};
};

}  // namespace host
