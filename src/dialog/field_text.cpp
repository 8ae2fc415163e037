/*
 * Turns typed field text into numbers and numbers back into text, and does the frame arithmetic
 * behind the range fields. Parsing stops at the first character that does not fit and falls back
 * to zero instead of reporting an error. For frequencies, the format is built from the user's own
 * text and then used to print the value.
 */
#include "dialog/field_text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vek {
namespace {

constexpr size_t kFormatBuffer = 500;

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  return p;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int ParseLeadingInteger(const char* text) {
  if (!text) return 0;
  const char* p = SkipBlanks(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Holding at INT_MAX + 1 keeps long digit runs from overflowing, yet still lets "-2147483648"
    // come out exact.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<int>(value);
}

double ParseLeadingDecimal(const char* text) {
  if (!text) return 0.0;
  // Copy just the decimal number (no hex, no "inf"/"nan") and convert
  // that, so strtod's wider syntax never applies.
  const char* p = SkipBlanks(text);
  std::string number;
  if (*p == '+' || *p == '-') number += *p++;
  bool digits = false;
  for (; IsDigit(*p); ++p, digits = true) number += *p;
  if (*p == '.') {
    number += *p++;
    for (; IsDigit(*p); ++p, digits = true) number += *p;
  }
  if (!digits) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    // An exponent counts only with a digit behind it: "2e+" gives 2, "2e+1" gives 20.
    if (IsDigit(*e)) {
      number.append(p, e);
      for (; IsDigit(*e); ++e) number += *e;
    }
  }
  return std::strtod(number.c_str(), nullptr);
}

int LastFrameOfLength(int first, int length, int lastFrame) {
  const int64_t last = static_cast<int64_t>(first) + length - 1;
  // The lower bound matters for a negative length, which could carry the sum below the int range
  // before the cast.
  return static_cast<int>(std::max<int64_t>(std::min<int64_t>(last, lastFrame), INT_MIN));
}

int64_t FramesBetween(int first, int last) { return static_cast<int64_t>(last) - first + 1; }

std::string FrequencyFormatFor(const std::string& text) {
  const int n = static_cast<int>(text.size());
  const size_t separator = text.find_first_of(".,");
  // Without a separator p lands on the last character, so d is 0 and two decimals are used. For
  // "440.125" p is 3 and d is 3, giving "%2.3f". A leading separator has its own case because p -
  // 1 would put a minus sign, the left-align flag, into the format.
  const int p = separator == std::string::npos ? n - 1 : static_cast<int>(separator);
  const int d = n - p - 1;
  char format[kFormatBuffer + 1] = {};
  int written;
  if (d < 2)
    written = std::snprintf(format, kFormatBuffer, "%%1.2f");
  else if (p == 0)
    written = std::snprintf(format, kFormatBuffer, "%%0.%df", d);
  else
    written = std::snprintf(format, kFormatBuffer, "%%%d.%df", p - 1, d);
  if (written <= 0) return "%f";
  return format;
}

// Longer output is cut at 500 characters, still terminated.
std::string FormatNumber(const std::string& format, double value) {
  char text[kFormatBuffer + 12] = {};
  // The format comes from FrequencyFormatFor: one double conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(text, kFormatBuffer + 1, format.c_str(), value);
#pragma GCC diagnostic pop
  return text;
}

}  // namespace vek
