/*
 * Turns command-line words into a list of run steps or a set of tone options, stopping at the
 * first mistake with a message in the caller's error string. Run options are looked up in a table
 * that gives the kind of value and its limits; the steps keep the order in which they were typed,
 * and a second pass checks that order. Both parsers move the argument index past each value they
 * consume, so a value is not read again as an option.
 */
#include "command_line.h"

#include <cerrno>
#include <cstdlib>

#include "sample_type.h"

namespace host {
namespace {

// Decides how many words follow the option: none for kNone, two for kFrameRange, one for the
// others.
enum class Value { kNone, kText, kInteger, kType, kFrameRange };

// low and high are inclusive and are read for kInteger and kFrameRange; other rows carry zeros
// that nothing checks.
struct OptionRule {
  const char* name;
  Action action;
  Value value;
  int64_t low, high;  // range of an integer value
};

// --out is missing here on purpose of the grammar: ParseRunOptions accepts it only directly after
// the value of --render. A new row whose action needs the plug-in must also be added to
// UsesPlugin, or the order check will not see it.
const OptionRule kRunOptions[] = {
    // name            action                 value            range
    {"--plugin", Action::kPlugin, Value::kText, 0, 0},
    {"--rate", Action::kRate, Value::kInteger, 1, 10000000},
    {"--block", Action::kBlock, Value::kInteger, 1, 1 << 20},
    {"--type", Action::kType, Value::kType, 0, 0},
    {"--pins", Action::kPins, Value::kInteger, 0, 64},
    {"--fill", Action::kFill, Value::kInteger, 0, 255},
    {"--display-state", Action::kDisplayState, Value::kInteger, INT32_MIN, INT32_MAX},
    {"--open", Action::kOpen, Value::kText, 0, 0},
    {"--load-preset", Action::kLoadPreset, Value::kText, 0, 0},
    {"--save-preset", Action::kSavePreset, Value::kText, 0, 0},
    {"--render", Action::kRender, Value::kInteger, 0, INT64_MAX / 2},
    {"--realtime", Action::kRealtime, Value::kNone, 0, 0},
    {"--debug-log", Action::kDebugLog, Value::kText, 0, 0},
    {"--host-log", Action::kHostLog, Value::kText, 0, 0},
    {"--screenshot", Action::kScreenshot, Value::kText, 0, 0},
    {"--gui", Action::kGui, Value::kNone, 0, 0},
    {"--scan", Action::kScan, Value::kFrameRange, 0, INT32_MAX},
    {"--log-scale", Action::kLogScale, Value::kNone, 0, 0},
};

// Steps that create the plug-in when it does not exist yet.
bool UsesPlugin(Action action) {
  switch (action) {
    case Action::kDisplayState:
    case Action::kOpen:
    case Action::kLoadPreset:
    case Action::kSavePreset:
    case Action::kRender:
    case Action::kScreenshot:
    case Action::kGui:
    case Action::kScan:
    case Action::kLogScale:
      return true;
    default:
      return false;
  }
}

// Matches the whole name, case included. The result points into the static table and is null for
// an unknown option.
const OptionRule* FindOption(const std::string& name) {
  for (const OptionRule& rule : kRunOptions)
    if (name == rule.name) return &rule;
  return nullptr;
}

// The whole text must be a number, so "3s" fails. NaN fails too, because both range comparisons
// are false for it. value may be overwritten even when the result is false.
bool ParseDouble(const std::string& text, double low, double high, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old error would
  // otherwise be taken for a new one.
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// START END after the option at args[i]: two frames, START before END.
bool ParseFrameRange(const std::vector<std::string>& args, size_t& i, const OptionRule& rule,
                     RunStep& step, std::string& error) {
  if (i + 2 >= args.size()) {
    error = std::string(rule.name) + " needs two values, START and END";
    return false;
  }
  const std::string& first = args[i + 1];
  const std::string& second = args[i + 2];
  // Leaves i on END; the caller's loop then steps to the next option.
  i += 2;
  if (!ParseInteger(first, rule.low, rule.high, step.number) ||
      !ParseInteger(second, rule.low, rule.high, step.last)) {
    error = std::string("bad value for ") + rule.name + ": " + first + " " + second +
            " (frames " + std::to_string(rule.low) + " to " + std::to_string(rule.high) + ")";
    return false;
  }
  // Equal frames are refused as well: 100 100 is an error, 100 101 is accepted.
  if (step.number >= step.last) {
    error = std::string("bad value for ") + rule.name + ": START " + first +
            " must come before END " + second;
    return false;
  }
  return true;
}

}  // namespace

// Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8, while "08" fails because
// parsing stops at the 8. Numbers beyond 64 bits fail through errno. As in ParseDouble, value may
// change on failure, so callers must check the result before using it.
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 0);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

// On failure steps may already hold the options read before the mistake, so the list is usable
// only when the result is true.
bool ParseRunOptions(const std::vector<std::string>& args, std::vector<RunStep>& steps,
                     std::string& error) {
  steps.clear();
  for (size_t i = 0; i < args.size(); ++i) {
    const OptionRule* rule = FindOption(args[i]);
    if (!rule) {
      error = args[i] == "--out" ? "--out belongs right after --render FRAMES"
                                 : "unknown option " + args[i];
      return false;
    }
    RunStep step{rule->action, "", 0, "", 0};
    if (rule->value == Value::kFrameRange) {
      if (!ParseFrameRange(args, i, *rule, step, error)) return false;
    } else if (rule->value != Value::kNone) {
      if (i + 1 >= args.size()) {
        error = std::string(rule->name) + " needs a value";
        return false;
      }
      // The next word is taken whatever it looks like, which lets --display-state accept a
      // negative number.
      const std::string& value = args[++i];
      if (rule->value == Value::kInteger &&
          !ParseInteger(value, rule->low, rule->high, step.number)) {
        error = std::string("bad value for ") + rule->name + ": " + value + " (" +
                std::to_string(rule->low) + " to " + std::to_string(rule->high) + ")";
        return false;
      }
      // Only checks that the name is known; the step carries the name itself as text.
      if (rule->value == Value::kType && !FindSampleType(value)) {
        error = "bad value for --type: " + value + " (f64, f32, i32, i16 or i8)";
        return false;
      }
      step.text = value;
    }
    // i stands on the frame count here. In "--render 48000 --out a.wav" it is 1, --out is word 2
    // and the path word 3, where i ends up.
    if (rule->action == Action::kRender && i + 1 < args.size() && args[i + 1] == "--out") {
      if (i + 2 >= args.size()) {
        error = "--out needs a value";
        return false;
      }
      step.out = args[i + 2];
      i += 2;
    }
    steps.push_back(step);
  }
  // Checked after parsing because it depends on the order of steps: "--open x --plugin p" is
  // refused, "--plugin p --open x" passes. Several --plugin options are accepted as long as they
  // all come before the first use.
  bool pluginInUse = false;
  for (const RunStep& step : steps) {
    if (step.action == Action::kPlugin && pluginInUse) {
      error = "--plugin must come before the options that use the plug-in";
      return false;
    }
    pluginInUse = pluginInUse || UsesPlugin(step.action);
  }
  return true;
}

// Options not given keep the values the caller put in, and a repeated option overrides the earlier
// one. options.out must come in empty, or the first path would be reported as a second one.
bool ParseToneOptions(const std::vector<std::string>& args, ToneOptions& options,
                      std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    // Words without leading dashes are the output path. Values do not get here, because the
    // branches below consume them with ++i.
    if (arg.rfind("--", 0) != 0) {
      if (!options.out.empty()) {
        error = "tone takes one output path, got another: " + arg;
        return false;
      }
      // Tested by name so that an unknown option at the end is reported as unknown and not as
      // lacking a value; the branches below can then read args[++i] without running past the end.
      options.out = arg;
    } else if (!hasValue && (arg == "--seconds" || arg == "--rate" || arg == "--channels" ||
                             arg == "--bits")) {
      error = arg + " needs a value";
      return false;
    } else if (arg == "--seconds") {
      if (!ParseDouble(args[++i], 0.0, 3600.0, options.seconds)) {
        error = "bad value for --seconds: " + args[i] + " (0 to 3600)";
        return false;
      }
    } else if (arg == "--rate") {
      if (!ParseInteger(args[++i], 1000, 384000, options.rate)) {
        error = "bad value for --rate: " + args[i] + " (1000 to 384000)";
        return false;
      }
    } else if (arg == "--channels") {
      if (!ParseInteger(args[++i], 1, 8, options.channels)) {
        error = "bad value for --channels: " + args[i] + " (1 to 8)";
        return false;
      }
    } else if (arg == "--bits") {
      options.bits = args[++i];
      // Compared as text, since the f suffix separates 32-bit float from 32-bit integer samples.
      const std::string& b = options.bits;
      if (b != "8" && b != "16" && b != "24" && b != "32" && b != "32f" && b != "64f") {
        error = "bad value for --bits: " + options.bits + " (8, 16, 24, 32, 32f or 64f)";
        return false;
      }
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (options.out.empty()) {
    error = "tone needs an output path";
    return false;
  }
  return true;
}

}  // namespace host
