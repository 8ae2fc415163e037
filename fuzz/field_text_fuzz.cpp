// Arbitrary text typed into the dialog's numeric fields: parsing, the
// Frequency fields' format and printing with it, and the frame arithmetic
// fed with the parsed values.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dialog/field_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // stops at a zero byte below
  const int integer = vek::ParseLeadingInteger(text.c_str());
  const double decimal = vek::ParseLeadingDecimal(text.c_str());
  const std::string format = vek::FrequencyFormatFor(text);
  const std::string shown = vek::FormatNumber(format, decimal);
  if (shown.size() > 500) std::abort();
  const int last = vek::LastFrameOfLength(integer, integer, 2147483647);
  if (vek::FramesBetween(integer, last) > int64_t{1} << 32) std::abort();
  return 0;
}
