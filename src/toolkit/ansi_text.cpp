#include "toolkit/ansi_text.h"

#include <windows.h>

namespace tk {
namespace {

// A lead byte and the trail after it (when there is one) are one character.
size_t CharacterLength(const char* at) {
  return IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(*at)) && at[1] != '\0' ? 2 : 1;
}

}  // namespace

void LowerAsciiLetters(char* text) {
  // At the start of a character a letter is a character of its own: lead
  // bytes lie above 0x80.
  for (char* at = text; *at; at += CharacterLength(at))
    if (*at >= 'A' && *at <= 'Z') *at = static_cast<char>(*at - 'A' + 'a');
}

size_t FileNameOffset(const char* path) {
  size_t name = 0;
  for (size_t at = 0; path[at]; at += CharacterLength(path + at))
    if (path[at] == '\\' || path[at] == '/') name = at + 1;
  return name;
}

}  // namespace tk
