// Reading the dialog's numeric fields and the number format of the
// Frequency fields.
#include <gtest/gtest.h>

#include <string>

#include "dialog/field_text.h"

namespace {

// Blanks and one sign may precede the digits, and reading stops at the first other character. A
// sign must touch its digits, so "- 5" gives 0, and values out of range clamp to the int limits.
TEST(FieldText, LeadingIntegers) {
  struct Row {
    const char* text;
    int value;
  };
  const Row rows[] = {
      // text          value
      {"100", 100},      {"  -12abc", -12}, {"+7", 7},     {"abc", 0},
      {"", 0},           {"- 5", 0},        {"3.9", 3},    {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const Row& row : rows) EXPECT_EQ(vek::ParseLeadingInteger(row.text), row.value) << row.text;
  EXPECT_EQ(vek::ParseLeadingInteger(nullptr), 0);
}

// Only a point separates decimals, so "12,5" ends at the comma. An exponent without digits is
// dropped, and "inf", "nan" and hex forms are not recognised.
TEST(FieldText, LeadingDecimals) {
  struct Row {
    const char* text;
    double value;
  };
  const Row rows[] = {
      // text        value
      {"8000", 8000.0},    {"8000.125", 8000.125}, {"12,5", 12.0}, {".125", 0.125},
      {"  -3.5x", -3.5},   {"1e3", 1000.0},        {"2e", 2.0},    {"0x10", 0.0},
      {"inf", 0.0},        {"nan", 0.0},           {"", 0.0},      {".", 0.0},
  };
  for (const Row& row : rows) EXPECT_DOUBLE_EQ(vek::ParseLeadingDecimal(row.text), row.value) << row.text;
}

// With two or more decimals after a point, the precision is their count and the width is one less
// than the digits before the point, not below 0: "440.125" gives %2.3f. The other rows get %1.2f.
TEST(FieldText, FrequencyFormatFollowsTheTypedText) {
  struct Row {
    const char* typed;
    const char* format;
    // Independent of the typed text, so one format can meet shorter numbers: at width 5, 22.5
    // fills the field and 1.5 gets a leading blank.
    double value;
    const char* shown;
  };
  const Row rows[] = {
      // typed        format    value      shown
      {"1000", "%1.2f", 1000.0, "1000.00"},
      {"5.5", "%1.2f", 5.5, "5.50"},
      {"", "%1.2f", 0.0, "0.00"},
      {"8000", "%1.2f", 8000.0, "8000.00"},
      {"8000.125", "%3.3f", 8000.125, "8000.125"},
      {"440.125", "%2.3f", 440.125, "440.125"},
      {".125", "%0.3f", 0.125, "0.125"},
      {"123456.12", "%5.2f", 22.5, "22.50"},
      {"123456.12", "%5.2f", 1.5, " 1.50"},
      {"12,75", "%1.2f", 12.0, "12.00"},
      {"12,5", "%1.2f", 12.0, "12.00"},
  };
  for (const Row& row : rows) {
    const std::string format = vek::FrequencyFormatFor(row.typed);
    EXPECT_EQ(format, row.format) << row.typed;
    EXPECT_EQ(vek::FormatNumber(format, row.value), row.shown) << row.typed;
  }
}

// The end is first + length - 1, capped at lastFrame: 10 + 50 - 1 = 59. Length 0 ends one before
// first, and sums beyond int must saturate.
TEST(FieldText, LengthsEndAtTheLastFrameWithoutWrapping) {
  struct Row {
    int first;
    int length;
    int lastFrame;
    int end;
  };
  const Row rows[] = {
      // first        length        lastFrame    end
      {10, 50, 1999, 59},
      {10, 1990, 1999, 1999},
      {10, 1991, 1999, 1999},
      {10, 2147483647, 1999, 1999},
      {2147483647, 2147483647, 2147483647, 2147483647},
      {0, 2147483647, 2147483647, 2147483646},
      {10, 1, 1999, 10},
      {10, 0, 1999, 9},
      {0, -2147483647 - 1, 1999, -2147483647 - 1},
  };
  for (const Row& row : rows)
    EXPECT_EQ(vek::LastFrameOfLength(row.first, row.length, row.lastFrame), row.end)
        << row.first << " + " << row.length << " in " << row.lastFrame;
}

TEST(FieldText, FrameCountsBeyondTheIntRange) {
  EXPECT_EQ(vek::FramesBetween(100, 149), 50);
  EXPECT_EQ(vek::FramesBetween(7, 7), 1);
  // Both ends count, so this is 2147483647 + 1, which needs a 64-bit result.
  EXPECT_EQ(vek::FramesBetween(0, 2147483647), int64_t{2147483648});
}

TEST(FieldText, LongTextsStayInsideTheBuffers) {
  const std::string typed = "1." + std::string(498, '0');
  const std::string format = vek::FrequencyFormatFor(typed);
  EXPECT_EQ(format, "%0.498f");
  // Untruncated, the text is "1." plus 498 zeros, exactly 500 characters.
  EXPECT_LE(vek::FormatNumber(format, 1.0).size(), 500u);
}

}  // namespace
