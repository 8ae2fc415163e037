// Captures everything the process writes with OutputDebugStringA (the
// plug-in's diagnostics) into a file, without a debugger: the call raises
// DBG_PRINTEXCEPTION_C, which a vectored handler sees first and continues.
#pragma once

#include <string>

#include "line_log.h"

namespace host {

class DebugCapture {
 public:
  DebugCapture() = default;
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // Starts (or moves) the capture into the file; false when it cannot be
  // created.
  bool Start(const std::string& path);
  void Stop();

 private:
  static long __stdcall OnException(EXCEPTION_POINTERS* info);

  void* handler_ = nullptr;
  LineLog log_;
};

}  // namespace host
