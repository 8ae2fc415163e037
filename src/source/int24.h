// A 24-bit signed sample as it lies in a file: three little-endian bytes,
// no padding and no alignment, so that an array of Int24 has the file's
// layout and the templates that read typed samples take it like int16_t.
//
//   Int24 s(-5);                 // bytes FB FF FF
//   int32_t v = s;               // -5, sign-extended
//   if (a < b) ...               // compares as int32_t
#pragma once

#include <cstdint>

namespace vek {

struct Int24 {
  uint8_t bytes[3];

  Int24() = default;
  explicit constexpr Int24(int32_t v)
      : bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)} {}

  constexpr operator int32_t() const {
    // Sign-extended from bit 23 without shifting a negative number.
    const uint32_t u = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16;
    return static_cast<int32_t>(u ^ 0x800000u) - 0x800000;
  }
};

static_assert(sizeof(Int24) == 3, "an Int24 array must have the file's layout");
static_assert(alignof(Int24) == 1, "Int24 samples lie at any byte");

constexpr int32_t kInt24Min = -(1 << 23);
constexpr int32_t kInt24Max = (1 << 23) - 1;

}  // namespace vek
