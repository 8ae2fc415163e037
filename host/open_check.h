// What the plug-in holds, read from the state it saves, and why it did not
// take a file.
//
//   plugin.ops().saveState(plugin.get());          // the state names what is open
//   const std::vector<StateRecord> open = StateRecords(session.SavedPreset());
//   if (!NamesFile(open, path))
//     Fail(kExitFailure, NotOpenedMessage(path, PluginReason(box.caption, box.text)));
//
// The interface has no answer to "did it open?": OpenFileByName returns
// nothing and GetStreamInfo reports the same whatever is open. The state
// the plug-in saves is what the host sees of it: three 4-byte list values,
// then a 274-byte record per run of views: the file's path (262 bytes,
// lower case, zero-padded), the mask of its channels that have a view, its
// channel count and a marker (0xABCDEF in the last record).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// The most channels the plug-in opens.
constexpr int kPluginMaxChannels = 8;

struct StateRecord {
  std::string path;
  uint32_t mask = 0;
  int channelCount = 0;
};

// The records of a saved state, up to the one marked last; a record cut
// short and one with an empty path end the list.
std::vector<StateRecord> StateRecords(const std::vector<uint8_t>& state);

// True when a record holds this path (compared without regard to case, as
// the plug-in lowers it).
bool NamesFile(const std::vector<StateRecord>& records, const std::string& path);

// The channels that have a view, over all records: as many as the
// plug-in fills output pins.
int ShownChannels(const std::vector<StateRecord>& records);

// The last frame of a record's file as the plug-in lays it out (raw files
// with the record's channel count); -1 when the file has no whole frame or
// does not open.
int64_t LastFrameOf(const StateRecord& record);

// The sample rate in a WAV file's header; 0 for another file or a header
// that does not parse.
int WaveSampleRate(const std::string& path);

// The reason in the plug-in's refusal box: caption "Warning!", a headline,
// a blank line, "PATH:" and the reason on the last line. Empty for a box
// of another kind.
std::string PluginReason(const std::string& caption, const std::string& text);

// Why the plug-in does not take this file, read by the host from the path
// and, through the same portable reader the plug-in uses, the file's
// header ("cannot be opened: no such file", "no data chunk", ...); empty
// when the host sees nothing wrong with it.
std::string RefusalReason(const std::string& path);

// "the plug-in did not open PATH: REASON" with the plug-in's own reason
// when it gave one, else the host's reading, else a note that the host sees
// no reason.
std::string NotOpenedMessage(const std::string& path, const std::string& pluginReason);

}  // namespace host
