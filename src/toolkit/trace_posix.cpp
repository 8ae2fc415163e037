// Native builds have no debugger output: lines reach only installed sinks.
#include <time.h>

#include "toolkit/trace.h"

namespace vek {

void WriteDebuggerOutput(const char*) {}

double MicrosecondsNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

}  // namespace vek
