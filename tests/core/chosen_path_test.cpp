// Completing the path the Open dialog confirmed with the extension of the
// chosen file type.
#include <gtest/gtest.h>

#include <string>

#include "dialog/chosen_path.h"

namespace {

TEST(ChosenPath, FilterExtensions) {
  struct Row {
    int filterIndex;
    const char* extension;
  };
  const Row rows[] = {
      // index  extension
      {1, ".wav"}, {2, ".i08"}, {3, ".i16"}, {4, ".i32"}, {5, ".f32"}, {6, ".f64"},
  };
  for (const Row& row : rows)
    EXPECT_STREQ(vek::FilterExtension(row.filterIndex), row.extension) << row.filterIndex;
  for (int index : {-1, 0, 7, 100}) EXPECT_EQ(vek::FilterExtension(index), nullptr) << index;
}

TEST(ChosenPath, TheExtensionIsAppendedWhateverWayTheDialogSaysThereIsNone) {
  struct Row {
    const char* path;
    unsigned extensionOffset;  // as the Open dialog reports it
    int filterIndex;
    const char* chosen;
  };
  const Row rows[] = {
      // path               offset  filter  chosen
      // No extension: Windows gives the offset of the terminating zero,
      // Wine gives 0.
      {"c:\\rec\\take", 11, 5, "c:\\rec\\take.f32"},
      {"c:\\rec\\take", 0, 5, "c:\\rec\\take.f32"},
      {"c:\\rec\\take", 11, 1, "c:\\rec\\take.wav"},
      // A name ending in '.': Windows gives 0, Wine the offset of the zero.
      {"c:\\rec\\take.", 0, 3, "c:\\rec\\take..i16"},
      {"c:\\rec\\take.", 12, 3, "c:\\rec\\take..i16"},
      // An extension of its own, whichever it is, stays alone.
      {"c:\\rec\\take.f32", 12, 5, "c:\\rec\\take.f32"},
      {"c:\\rec\\take.wav", 12, 5, "c:\\rec\\take.wav"},
      {"c:\\rec\\a.b", 9, 2, "c:\\rec\\a.b"},
      // Filter indexes outside the list append nothing.
      {"c:\\rec\\take", 11, 0, "c:\\rec\\take"},
      {"c:\\rec\\take", 0, 7, "c:\\rec\\take"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(vek::ChosenPathWithExtension(row.path, row.extensionOffset, row.filterIndex),
              row.chosen)
        << row.path << " offset " << row.extensionOffset << " filter " << row.filterIndex;
  }
}

}  // namespace
