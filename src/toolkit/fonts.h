// Fonts by face name where a face may be installed under another name:
// "Palatino" is not on a stock Windows, which installs "Palatino
// Linotype". Asked for a face it does not have, the font mapper picks by
// character set, pitch and family alone, which for DEFAULT_PITCH |
// FF_DONTCARE is the default sans serif (Arial).
//
//   LOGFONTA logical = {};
//   logical.lfHeight = 15;
//   HFONT font = tk::CreateFontOfFaces(logical, {"Palatino", "Palatino Linotype"}, FF_ROMAN);
#pragma once

#include <windows.h>

#include <initializer_list>

namespace tk {

// The first of the faces that is installed, with the other attributes of
// `logical`; when none is, the first face with `fallbackFamily` (an FF_
// value) as its family and variable pitch, so that the mapper's choice is
// at least of that family. NULL when no font can be made.
HFONT CreateFontOfFaces(LOGFONTA logical, std::initializer_list<const char*> faces, BYTE fallbackFamily);

// The face a font gives when it is selected: what the mapper chose.
bool SelectedFace(HFONT font, char* face, int size);

}  // namespace tk
