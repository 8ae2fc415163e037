// A text file that several threads append whole lines to: the host log
// and the captured debugger output.
#pragma once

#include <cstdio>
#include <string>

#include "handles.h"

namespace host {

class LineLog {
 public:
  LineLog() = default;
  ~LineLog() { Close(); }
  LineLog(const LineLog&) = delete;
  LineLog& operator=(const LineLog&) = delete;

  // Replaces the file being written; false when the path cannot be created.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }

  // One printf-style line; the newline is added here.
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Text as it came, with a newline added when it has none.
  void Text(const char* text, size_t length);

 private:
  CriticalSection section_;
  FILE* file_ = nullptr;
};

// Quotes a text for a one-line log entry: line breaks and quotes escaped.
std::string OneLine(const std::string& text);

}  // namespace host
