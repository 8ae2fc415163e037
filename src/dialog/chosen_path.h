// The path an Open dialog confirmed, completed with the extension of the
// chosen file-type filter when the typed name has none.
//
//   std::string path = vek::ChosenPathWithExtension("c:\\rec\\take", 11, 5);
//   // "c:\\rec\\take.f32": 11 is the offset of the terminating zero
#pragma once

#include <string>

namespace vek {

// The extension a filter index (1 to 6: wav, i08, i16, i32, f32, f64)
// appends, with its '.'; null for any other index.
const char* FilterExtension(int filterIndex);

// Whether the Open dialog's extension offset says the name has none. The
// dialogs disagree on how they say it: Windows reports the offset of the
// terminating zero for a name without an extension and 0 for a name
// ending in '.'; Wine reports 0 for the first and the offset of the zero
// for the second. Both mean "nothing after the last '.'".
bool ReportsNoExtension(const std::string& path, unsigned extensionOffset);

// `path` with the filter's extension appended when the dialog reports no
// extension; unchanged otherwise, and for a filter index outside 1 to 6.
std::string ChosenPathWithExtension(const std::string& path, unsigned extensionOffset,
                                    int filterIndex);

}  // namespace vek
