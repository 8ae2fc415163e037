#include "toolkit/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace vek {
namespace {

// Lines of this length or more are dropped.
constexpr int kMaxLine = 1023;

std::mutex sinkMutex;
// Whether a sink is in place: without one (the plug-in in a host) a line
// takes no lock, so a worker ended by TerminateThread in the middle of a
// line leaves no lock behind for every later line to wait for.
std::atomic<bool> sinkInstalled{false};
TraceSink currentSink = nullptr;
void* currentContext = nullptr;

}  // namespace

void Trace(const char* format, ...) {
  char line[kMaxLine + 1];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0 || length >= kMaxLine) return;

  WriteDebuggerOutput(line);
  if (!sinkInstalled.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(sinkMutex);
  if (currentSink) currentSink(line, currentContext);
}

TraceSinkScope::TraceSinkScope(TraceSink sink, void* context) {
  std::lock_guard<std::mutex> lock(sinkMutex);
  previousSink_ = currentSink;
  previousContext_ = currentContext;
  currentSink = sink;
  currentContext = context;
  sinkInstalled.store(currentSink != nullptr, std::memory_order_release);
}

TraceSinkScope::~TraceSinkScope() {
  std::lock_guard<std::mutex> lock(sinkMutex);
  currentSink = previousSink_;
  currentContext = previousContext_;
  sinkInstalled.store(currentSink != nullptr, std::memory_order_release);
}

TraceCapture::TraceCapture() : scope_(&TraceCapture::Collect, this) {}

void TraceCapture::Collect(const char* line, void* context) {
  static_cast<TraceCapture*>(context)->lines_.emplace_back(line);
}

bool TraceCapture::Contains(const std::string& line) const {
  for (const auto& l : lines_)
    if (l == line) return true;
  return false;
}

}  // namespace vek
