/*
 * Decodes the preset chunk in one forward pass over a PresetReader, so fields must be read in
 * chunk order. ReadPresetRecords filters the records and leaves restoring and counting to its
 * callback.
 */
#include "plugin/preset_codec.h"

#include <cstring>

namespace vek {

int32_t ReadPresetValue(PresetReader& in) {
  int32_t value = 0;
  // A chunk that has already ended leaves the 0 in place.
  in.Read(&value, sizeof value);
  return value;
}

PresetSettings ReadPresetSettings(PresetReader& in) {
  PresetSettings settings;
  // The order is the chunk's.
  settings.window = ReadPresetValue(in);
  settings.fftSize = ReadPresetValue(in);
  settings.overlap = ReadPresetValue(in);
  return settings;
}

bool IsUsablePresetRecord(const PresetFileRecord& r) {
  return std::memchr(r.path, 0, kPresetPathSize) != nullptr && r.channelCount >= 1 &&
         r.channelCount <= kPresetMaxChannels;
}

// With 2 channels the limit is 3, so mask 5 becomes 1. IsUsablePresetRecord must have passed
// first, which keeps the shift within 1 to 8.
int RestorableChannels(const PresetFileRecord& r) { return r.mask & ((1 << r.channelCount) - 1); }

int ReadPresetRecords(PresetReader& in, int pins, const std::function<bool()>& stopped,
                      const PresetRecordRestore& restore) {
  int restored = 0;
  for (int records = 0; records < kPresetMaxRecords && !stopped(); ++records) {
    PresetFileRecord r;
    in.Read(r.path, kPresetPathSize);
    r.mask = ReadPresetValue(in);
    r.channelCount = ReadPresetValue(in);
    const int32_t marker = ReadPresetValue(in);
    // A chunk that ended early reads as an empty path: nothing follows.
    if (r.path[0] == '\0') break;
    // A skipped record still uses up one of the kPresetMaxRecords turns, and its marker can still
    // end the list.
    if (IsUsablePresetRecord(r)) restored = restore(r, restored);
    if (restored >= pins || marker == kPresetLastMarker) break;
  }
  return restored;
}

}  // namespace vek
