// After OpenFileByName the host checks whether the plug-in took the file,
// and when it did not, tells the user why as far as the host can see.
//
//   plugin.ops().saveState(plugin.get());          // the state names what is open
//   if (!StateNamesFile(session.SavedPreset(), path))
//     Fail(kExitFailure, NotOpenedMessage(path));
//
// The interface has no answer to "did it open?": OpenFileByName returns
// nothing and GetStreamInfo reports the same whatever is open. The state
// the plug-in saves is what the host sees of it: three 4-byte list values,
// then a 274-byte record per run of views, the file's path (262 bytes,
// lower case, zero-padded) first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// True when a file record of the saved state holds this path (compared
// without regard to case, as the plug-in lowers it).
bool StateNamesFile(const std::vector<uint8_t>& state, const std::string& path);

// Why the plug-in does not play this file, read from the path and the
// file's header alone ("no such file", "24-bit samples, which the plug-in
// does not play", ...); empty when the host sees nothing wrong with it.
std::string RefusalReason(const std::string& path);

// "the plug-in did not open PATH: REASON", or a note that the host sees no
// reason when RefusalReason has none.
std::string NotOpenedMessage(const std::string& path);

// The reason for a WAV sample width the plug-in does not play, or empty for
// 8, 16 and 32 bits.
std::string SampleWidthProblem(int bitsPerSample);

}  // namespace host
