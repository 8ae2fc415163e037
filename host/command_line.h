// The command line of vekhost: the run options as a list of actions in the
// order given, and the options of info and tone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class Action {
  kPlugin,
  kRate,
  kBlock,
  kType,
  kPins,
  kFill,
  kDisplayState,
  kOpen,
  kLoadPreset,
  kSavePreset,
  kRender,
  kRealtime,
  kDebugLog,
  kHostLog,
  kScreenshot,
  kGui,
  kScan,
  kLogScale,
};

struct RunStep {
  Action action;
  std::string text;    // path or type name
  int64_t number = 0;  // numeric value
  std::string out;     // --render: the --out path that follows it, if any
  int64_t last = 0;    // --scan: the end frame (number is the start frame)
};

// false with a message for an unknown option, a missing or bad value.
bool ParseRunOptions(const std::vector<std::string>& args, std::vector<RunStep>& steps,
                     std::string& error);

struct ToneOptions {
  std::string out;
  double seconds = 3.0;
  int64_t rate = 44100;
  int64_t channels = 2;
  std::string bits = "16";
};
bool ParseToneOptions(const std::vector<std::string>& args, ToneOptions& options,
                      std::string& error);

bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value);

}  // namespace host
