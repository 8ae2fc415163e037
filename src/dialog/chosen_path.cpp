/*
 * Completes a path from the Open dialog by looking up the filter's extension and appending it only
 * when the dialog's offset says the name has none.
 */
#include "dialog/chosen_path.h"

#include <iterator>

namespace vek {
namespace {

constexpr const char* kFilterExtensions[] = {".wav", ".i08", ".i16", ".i32", ".f32", ".f64"};

}  // namespace

const char* FilterExtension(int filterIndex) {
  // Filter indexes count from 1, so 5 reads element 4, ".f32"; 0 and 7 give null.
  if (filterIndex < 1 || filterIndex > static_cast<int>(std::size(kFilterExtensions))) return nullptr;
  return kFilterExtensions[filterIndex - 1];
}

bool ReportsNoExtension(const std::string& path, unsigned extensionOffset) {
  return extensionOffset == 0 || extensionOffset >= path.size();
}

std::string ChosenPathWithExtension(const std::string& path, unsigned extensionOffset,
                                    int filterIndex) {
  const char* extension = FilterExtension(filterIndex);
  if (!extension || !ReportsNoExtension(path, extensionOffset)) return path;
  return path + extension;
}

}  // namespace vek
