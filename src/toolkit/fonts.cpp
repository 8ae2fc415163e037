/*
 * Finds out which face the font mapper really delivers by selecting a font into a scratch DC, and
 * uses that to try face names in order.
 */
#include "toolkit/fonts.h"

#include "toolkit/handles.h"

namespace tk {
namespace {

void SetFace(LOGFONTA* logical, const char* face) { lstrcpynA(logical->lfFaceName, face, LF_FACESIZE); }

}  // namespace

bool SelectedFace(HFONT font, char* face, int size) {
  const HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  const HGDIOBJ previous = SelectObject(dc, font);
  const bool named = previous && GetTextFaceA(dc, size, face) > 0;
  // A font still selected into a DC cannot be deleted, so it is taken out first.
  if (previous) SelectObject(dc, previous);
  DeleteDC(dc);
  return named;
}

HFONT CreateFontOfFaces(LOGFONTA logical, std::initializer_list<const char*> faces, BYTE fallbackFamily) {
  for (const char* face : faces) {
    SetFace(&logical, face);
    GdiObject<HFONT> font(CreateFontIndirectA(&logical));
    char chosen[LF_FACESIZE] = {};
    // Creation succeeds even for a missing face, so only the name comparison proves it is
    // installed.
    if (font && SelectedFace(font.get(), chosen, LF_FACESIZE) && lstrcmpiA(chosen, face) == 0)
      return font.Release();
  }
  // The loop left the last face in the structure.
  if (faces.size() > 0) SetFace(&logical, *faces.begin());
  logical.lfPitchAndFamily = static_cast<BYTE>(VARIABLE_PITCH | fallbackFamily);
  return CreateFontIndirectA(&logical);
}

}  // namespace tk
