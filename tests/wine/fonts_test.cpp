// "Palatino" as a stock Windows has it: not installed under that name, but
// as "Palatino Linotype". With a private font of that name (Liberation
// Serif renamed, which this test builds) the preview font and the helper
// take "Palatino Linotype"; with neither face installed they fall back to
// a serif of the mapper's choosing, not to the default sans serif that a
// face it does not know gives.
#include "toolkit/fonts.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialog/file_chooser.h"
#include "resources/resource.h"
#include "toolkit/handles.h"
#include "wine/open_dialog_driver.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kSerifFile[] = "Z:\\usr\\share\\fonts\\truetype\\liberation\\LiberationSerif-Regular.ttf";

uint32_t Big32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint16_t Big16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void Push16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

// A TrueType font with its naming table replaced by one that calls it
// `family` (Windows platform names only, which is what GDI reads): the new
// table goes at the end and the table directory points to it.
Bytes Renamed(Bytes font, const std::string& family) {
  const std::string names[] = {family, "Regular", family, family};  // name ids 1, 2, 4, 6
  const uint16_t ids[] = {1, 2, 4, 6};
  Bytes table;
  Push16(table, 0);
  Push16(table, 4);
  Push16(table, 6 + 4 * 12);
  Bytes strings;
  for (int i = 0; i < 4; ++i) {
    std::string text = names[i];
    if (ids[i] == 6) text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    for (uint16_t v : {uint16_t{3}, uint16_t{1}, uint16_t{0x409}, ids[i],
                       static_cast<uint16_t>(2 * text.size()), static_cast<uint16_t>(strings.size())})
      Push16(table, v);
    for (char c : text) Push16(strings, static_cast<uint8_t>(c));
  }
  table.insert(table.end(), strings.begin(), strings.end());
  while (font.size() % 4) font.push_back(0);
  const uint16_t tables = Big16(font, 4);
  for (uint16_t i = 0; i < tables; ++i) {
    const size_t entry = 12 + 16 * static_cast<size_t>(i);
    if (std::memcmp(&font[entry], "name", 4) != 0) continue;
    Put32(font, entry + 8, static_cast<uint32_t>(font.size()));
    Put32(font, entry + 12, static_cast<uint32_t>(table.size()));
  }
  font.insert(font.end(), table.begin(), table.end());
  return font;
}

std::string FaceOf(HFONT font) {
  char face[LF_FACESIZE] = {};
  tk::SelectedFace(font, face, LF_FACESIZE);
  return face;
}

LOGFONTA Logical(int height) {
  LOGFONTA logical = {};
  logical.lfHeight = height;
  logical.lfCharSet = DEFAULT_CHARSET;
  return logical;
}

// A private font named "Palatino Linotype" while it lives.
class PalatinoLinotype {
 public:
  PalatinoLinotype() {
    std::ifstream in(kSerifFile, std::ios::binary);
    const Bytes font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (font.size() < 12 || Big32(font, 0) != 0x00010000) return;
    path_ = dir_.Write("palatino_linotype.ttf", Renamed(font, "Palatino Linotype"));
    added_ = !path_.empty() && AddFontResourceExA(path_.c_str(), FR_PRIVATE, nullptr) > 0;
  }
  ~PalatinoLinotype() {
    if (added_) RemoveFontResourceExA(path_.c_str(), FR_PRIVATE, nullptr);
  }
  bool added() const { return added_; }

 private:
  wine_test::TempFolder dir_;
  std::string path_;
  bool added_ = false;
};

TEST(Palatino, WithoutEitherFaceASerifIsChosen) {
  // Under Wine neither face is installed: an unknown face gives the sans
  // serif default, the helper a serif.
  tk::GdiObject<HFONT> unknown(CreateFontA(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                                           PROOF_QUALITY, DEFAULT_PITCH, "Palatino"));
  LOGFONTA roman = Logical(15);
  roman.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
  tk::GdiObject<HFONT> serif(CreateFontIndirectA(&roman));
  tk::GdiObject<HFONT> chosen(
      tk::CreateFontOfFaces(Logical(15), {"Palatino", "Palatino Linotype"}, FF_ROMAN));
  ASSERT_TRUE(chosen);
  EXPECT_NE("Palatino Linotype", FaceOf(chosen.get()));
  EXPECT_NE(FaceOf(unknown.get()), FaceOf(chosen.get())) << "the default face of an unknown name";
  EXPECT_EQ(FaceOf(serif.get()), FaceOf(chosen.get()));
}

TEST(Palatino, PalatinoLinotypeIsTakenWhereItIsInstalled) {
  PalatinoLinotype installed;
  ASSERT_TRUE(installed.added()) << kSerifFile;
  tk::GdiObject<HFONT> chosen(
      tk::CreateFontOfFaces(Logical(-8), {"Palatino", "Palatino Linotype"}, FF_ROMAN));
  EXPECT_EQ("Palatino Linotype", FaceOf(chosen.get()));
  // The first face that is installed under its own name is taken ("Arial"
  // is not, under Wine: Liberation Sans stands in for it).
  tk::GdiObject<HFONT> sans(
      tk::CreateFontOfFaces(Logical(-8), {"Arial", "Liberation Sans", "Palatino Linotype"}, FF_SWISS));
  EXPECT_EQ("Liberation Sans", FaceOf(sans.get()));
}

class PreviewFont : public wine_test::PlugInTest {};

TEST_F(PreviewFont, TheOpenDialogPreviewIsInPalatinoLinotype) {
  PalatinoLinotype installed;
  ASSERT_TRUE(installed.added());
  ShowWindow(DialogWindow(), SW_SHOW);
  std::string face;
  wine_test::OpenDialogDriver driver({[&face](wine_test::OpenDialogDriver& d) {
    face = FaceOf(reinterpret_cast<HFONT>(SendMessageA(d.Item(IDC_OPEN_PREVIEW), WM_GETFONT, 0, 0)));
    d.Command(IDCANCEL);
    return true;
  }});
  SendMessageA(DialogWindow(), WM_COMMAND, MAKEWPARAM(IDC_OPENFILE, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(DialogWindow(), IDC_OPENFILE)));
  ASSERT_TRUE(driver.Finished()) << driver.Failure();
  EXPECT_EQ("Palatino Linotype", face);
}

}  // namespace
