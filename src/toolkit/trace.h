// Diagnostics: one printf-style routine for every debug line of the plug-in.
//
//   Trace("Fine Redim interno !!!!!!!!\n");
//   Trace("OnSize Trace Cx: %d Cy: %d  -  Time: %g\n", cx, cy, us);
//
// A formatted line of 1023 characters or more is dropped whole (never cut).
// Lines go to the platform's debugger output (OutputDebugStringA on
// Windows, nothing natively) unless a sink is installed, e.g. by a test.
#pragma once

#include <string>
#include <vector>

namespace vek {

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

using TraceSink = void (*)(const char* line, void* context);

// Replaces the output of Trace for as long as it lives; lines still reach
// the debugger output too, so a host capturing it sees the same text.
class TraceSinkScope {
 public:
  TraceSinkScope(TraceSink sink, void* context);
  ~TraceSinkScope();
  TraceSinkScope(const TraceSinkScope&) = delete;
  TraceSinkScope& operator=(const TraceSinkScope&) = delete;

 private:
  TraceSink previousSink_;
  void* previousContext_;
};

// Collects every traced line while it lives (tests read the lines back).
class TraceCapture {
 public:
  TraceCapture();
  const std::vector<std::string>& lines() const { return lines_; }
  bool Contains(const std::string& line) const;

 private:
  static void Collect(const char* line, void* context);
  std::vector<std::string> lines_;
  TraceSinkScope scope_;
};

// The platform's debugger output; defined once per platform.
void WriteDebuggerOutput(const char* line);

// Microseconds from the high-resolution counter; only differences count.
double MicrosecondsNow();

}  // namespace vek
