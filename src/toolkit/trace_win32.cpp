/*
 * Sends trace lines to the Windows debugger and reads the performance counter as microseconds.
 */
#include <windows.h>

#include "toolkit/trace.h"

namespace vek {

void WriteDebuggerOutput(const char* line) { OutputDebugStringA(line); }

double MicrosecondsNow() {
  // Queried once: 10,000,000 ticks a second give 10 per microsecond.
  static const double ticksPerMicrosecond = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart / 1e6;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart / ticksPerMicrosecond;
}

}  // namespace vek
