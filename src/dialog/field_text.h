// Texts of the dialog's numeric fields: what the user typed, read the way
// the fields read it, and the number format of the Frequency fields.
//
//   int frame = ParseLeadingInteger("  -12abc");        // -12
//   double hz = ParseLeadingDecimal("12,75");           // 12.0: ',' ends it
//   std::string f = FrequencyFormatFor("440.125");      // "%2.3f"
//   std::string shown = FormatNumber(f, 440.125);       // "440.125"
//   int end = LastFrameOfLength(10, 2147483647, 1999);  // 1999, not a wrapped end
#pragma once

#include <cstdint>
#include <string>

namespace vek {

// A leading decimal integer: blanks, an optional sign, digits; text without
// digits gives 0. Values beyond the int range are held at its ends.
int ParseLeadingInteger(const char* text);

// The longest leading decimal number with '.' as decimal point (blanks,
// sign, digits, fraction, exponent); nothing parsable gives 0.0.
double ParseLeadingDecimal(const char* text);

// The printf format for the Frequency fields, from the text as the user
// left it: two decimals unless the text shows more after its first '.' or
// ',', with a minimum width from the digits before it.
std::string FrequencyFormatFor(const std::string& text);

// The last frame of `length` frames from `first`, counted in 64 bits so
// that a length near the int range cannot wrap round, and held at
// `lastFrame`, the file's last frame. A length below 1 gives a frame before
// `first`, which the views refuse as an end.
int LastFrameOfLength(int first, int length, int lastFrame);

// Frames from `first` to `last` inclusive, as the Length fields show them;
// 64 bits, since a range of 2^31 frames is one beyond the int range.
int64_t FramesBetween(int first, int last);

// Prints one number with a format made by FrequencyFormatFor (at most 500
// characters).
std::string FormatNumber(const std::string& format, double value);

}  // namespace vek
