// The host side of the plug-in's requests: everything HostCallback answers
// (pins, block length, sample rate, preset bytes, the processing lock),
// the settings the command line changes, and the host log.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "handles.h"
#include "line_log.h"
#include "sample_type.h"
#include "zel_abi.h"

namespace host {

constexpr int kMaxPins = 64;

class HostSession {
 public:
  HostSession();
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // The function handed to LoadEffect; it answers for the live session.
  static int __stdcall Callback(void* plugin, int opcode, int a, intptr_t b);

  // Settings.
  void SetSampleRate(int rate) { sampleRate_ = rate; }
  int SampleRate() const { return sampleRate_; }
  void SetBlockFrames(int frames) { blockFrames_ = frames; }
  int BlockFrames() const { return blockFrames_; }
  void SetSampleType(const SampleType& type) { sampleType_ = &type; }
  const SampleType& Type() const { return *sampleType_; }
  void SetFillByte(uint8_t fill) { fill_ = fill; }
  uint8_t FillByte() const { return fill_; }

  // Output pins; changes wait for the processing lock.
  void SetOutputPins(int pins);
  int OutputPins() const { return pins_; }

  // Presets: what opcode 13 appends to, and what opcode 14 reads from.
  void BeginPresetSave() { saved_.clear(); }
  const std::vector<uint8_t>& SavedPreset() const { return saved_; }
  void BeginPresetRestore(std::vector<uint8_t> bytes);

  // The processing lock: held by the processing thread around Process and
  // by the plug-in between opcodes 131 and 132.
  CriticalSection& ProcessingLock() { return lock_; }

  LineLog& Log() { return log_; }
  void SetProcessingThread(DWORD id) { processingThread_ = id; }

 private:
  int Answer(int opcode, int a, intptr_t b);
  int ChangePins(int pins);
  int RemovePin(int index);
  int FillBlockRecord(intptr_t record);
  int AppendPreset(int count, intptr_t bytes);
  int ReadPreset(int count, intptr_t destination);
  int EnterLock();
  int LeaveLock();
  const char* ThreadName() const;

  int sampleRate_ = 44100;
  int blockFrames_ = 512;
  const SampleType* sampleType_;
  uint8_t fill_ = 0;
  std::atomic<int> pins_{2};

  std::vector<uint8_t> saved_;
  std::vector<uint8_t> restore_;
  size_t restoreOffset_ = 0;
  uint64_t readPastEnd_ = 0;

  CriticalSection lock_;
  LineLog log_;
  DWORD uiThread_;
  std::atomic<DWORD> processingThread_{0};
};

}  // namespace host
