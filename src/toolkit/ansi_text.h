// Text in the ANSI code page, byte by byte but character-aware: in a
// double-byte code page (932, 936, 949, 950) the second byte of a
// character may be any of 0x40..0xFE, '\\' and 'A'..'Z' included, so a
// path must not be lower-cased or split at such a byte.
//
//   char path[] = "C:\\\x83\x41\\TAKE.WAV";   // "C:\ア\TAKE.WAV" in code page 932
//   tk::LowerAsciiLetters(path);               // "c:\ア\take.wav", ア kept whole
//   const size_t name = tk::FileNameOffset(path);
#pragma once

#include <cstddef>

namespace tk {

// Lowers 'A'..'Z' that are characters of their own; both bytes of a
// double-byte character stay as they are.
void LowerAsciiLetters(char* text);

// Where the file name of a path begins: after its last '\' or '/' that is
// a character of its own, 0 when there is none.
size_t FileNameOffset(const char* path);

}  // namespace tk
