/*
 * Appends text to one file from several threads; opening, closing and writing hold the same
 * critical section, so two entries do not mix. Line formats its arguments and passes them to Text,
 * which drops them when no file is open.
 */
#include "line_log.h"

#include <cstdarg>

namespace host {

bool LineLog::Open(const std::string& path) {
  // Opened before the old file is closed, so a failed Open leaves the current log in use.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  SectionScope scope(section_);
  if (file_) std::fclose(file_);
  file_ = file;
  return true;
}

void LineLog::Close() {
  SectionScope scope(section_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void LineLog::Line(const char* format, ...) {
  char line[2048];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return;
  // vsnprintf returns the length the whole text needed: a line of 3000 characters is cut to the
  // 2047 that fit.
  if (length >= static_cast<int>(sizeof line)) length = sizeof line - 1;
  Text(line, static_cast<size_t>(length));
}

void LineLog::Text(const char* text, size_t length) {
  SectionScope scope(section_);
  if (!file_) return;
  std::fwrite(text, 1, length, file_);
  // The length is tested first, so an empty text reads nothing before its start and writes a blank
  // line.
  if (length == 0 || text[length - 1] != '\n') std::fputc('\n', file_);
  // Flushed per line: a plug-in that crashes the process must not take the
  // lines that led there with it.
  std::fflush(file_);
}

std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace host
