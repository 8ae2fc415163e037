// Why a file is not opened, in the words the user reads in the plug-in's
// warning and on the reference host's standard error.
//
//   SourceVerdict v = InspectSource(path);
//   if (v.check != kSourceOk) Warn(path, RefusalReason(v));   // "no data chunk", ...
//
// The reasons name no file and end without a full stop: the caller puts
// them after the file's name.
#pragma once

#include <cstdint>
#include <string>

#include "source/wave_format.h"

namespace vek {

// What CheckSource finds about a file, with what its reason needs.
struct SourceVerdict {
  SourceCheck check = kSourceCannotOpen;
  int type = 0;                                    // the extension's type code
  WaveHeaderFault fault = WaveHeaderFault::kNone;  // why kSourceNotRiffWave
  WaveFormat format;                               // a ".wav" whose header parsed
};

// CheckSource with the findings behind its answer.
SourceVerdict InspectSource(const char* path);

// The reason for a verdict other than kSourceOk ("no data chunk", "IMA
// ADPCM samples, which VekReader does not decode", ...); empty for
// kSourceOk. kSourceCannotOpen gives "cannot be opened": the system's own
// reason is the caller's to add.
std::string RefusalReason(const SourceVerdict& verdict);

// The reason for a format block whose samples are not decoded.
std::string SamplesRefusal(const WaveFormat& format);

// The reason for a file of `channels` channels where at most `limit` fit.
std::string ChannelsRefusal(int channels, int limit);

}  // namespace vek
