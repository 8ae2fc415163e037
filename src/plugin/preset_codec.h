// Reading the preset chunk: three settings, then records of files, each a
// path field, the mask of channels that have views, the file's channel
// count and a marker (kPresetLastMarker on the last record). The bytes come
// from the host one field at a time; what a restore does with a record is
// the caller's.
//
//   MyChunkReader in;                          // a PresetReader
//   PresetSettings s = ReadPresetSettings(in);
//   ReadPresetRecords(in, pins, stopped, [&](const PresetFileRecord& r, int restored) {
//     return restored + ViewsOpenedFor(r, RestorableChannels(r));
//   });
#pragma once

#include <cstdint>
#include <functional>

namespace vek {

// One file of the preset chunk: its path (lower case, zero-padded), the
// channels that have views, the file's channel count.
constexpr int kPresetPathSize = 262;
constexpr int32_t kPresetLastMarker = 11259375;  // 0xABCDEF ends the list
constexpr int kPresetMaxChannels = 8;
constexpr int kPresetMaxRecords = 8;  // every record restores a channel at least
struct PresetFileRecord {
  char path[kPresetPathSize] = {};
  int32_t mask = 0;
  int32_t channelCount = 0;
};

// The source of the chunk's bytes. A read past the end of the chunk leaves
// the rest of dst as it was (callers hand in zeroed fields).
class PresetReader {
 public:
  virtual ~PresetReader() = default;
  virtual void Read(void* dst, int count) = 0;
};

struct PresetSettings {
  int32_t window = 0;
  int32_t fftSize = 0;
  int32_t overlap = 0;
};

int32_t ReadPresetValue(PresetReader& in);
PresetSettings ReadPresetSettings(PresetReader& in);

// The path ends inside its field and the channel count is one a file can
// have here.
bool IsUsablePresetRecord(const PresetFileRecord& record);

// The record's mask limited to the file's channels.
int RestorableChannels(const PresetFileRecord& record);

// Restores one usable record: gets the views restored so far and returns
// the new count.
using PresetRecordRestore = std::function<int(const PresetFileRecord&, int restored)>;

// Reads up to kPresetMaxRecords records and hands each usable one to
// `restore`, until `pins` views are restored, the last marker is read, a
// record has an empty path (a chunk that ended early), or `stopped` says so
// before a record. Returns the views restored.
int ReadPresetRecords(PresetReader& in, int pins, const std::function<bool()>& stopped,
                      const PresetRecordRestore& restore);

}  // namespace vek
