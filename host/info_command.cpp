// vekhost info: what the library says about itself and its pins.
#include <cstdio>
#include <cstring>

#include "command_line.h"
#include "dialog_answerer.h"
#include "commands.h"
#include "host_session.h"
#include "paths.h"
#include "plugin_host.h"

namespace host {
namespace {

// Room for one pin name with its terminating zero; getPinName is called without a size.
constexpr int kPinNameSize = 256;

void PrintPins(const PluginInstance& plugin, int direction, int count, const char* label) {
  for (int i = 0; i < count; ++i) {
    // Set up afresh for each pin, so a refused pin does not show the name of the one before it.
    char name[kPinNameSize] = "";
    const int result = plugin.ops().getPinName(plugin.get(), i, direction, name);
    // Ends the text inside the buffer even when a name fills all 256 bytes.
    name[kPinNameSize - 1] = '\0';
    std::printf("%s %d: %s%s\n", label, i, name, result ? "" : " (refused)");
  }
}

}  // namespace

int InfoCommand(const std::vector<std::string>& args) {
  // The library beside the program is the default; --plugin replaces it.
  std::string pluginPath = ExeDirectory() + "\\VekReader.dll";
  HostSession session;
  for (size_t i = 0; i < args.size(); ++i) {
    int64_t value = 0;
    // The options here all take a value, so a last argument with nothing after it stops the run.
    // The branches below can therefore read args[i + 1].
    if (i + 1 >= args.size()) return Fail(kExitUsage, "unknown option or missing value: " + args[i]);
    if (args[i] == "--plugin") {
      std::string error;
      if (!ToPluginPath(args[++i], pluginPath, error)) return Fail(kExitUsage, error);
    } else if (args[i] == "--pins" && ParseInteger(args[i + 1], 0, kMaxPins, value)) {
      session.SetOutputPins(static_cast<int>(value));
      ++i;
    } else if (args[i] == "--rate" && ParseInteger(args[i + 1], 1, 10000000, value)) {
      session.SetSampleRate(static_cast<int>(value));
      ++i;
    } else {
      // A known option whose number ParseInteger turns down also ends up here, so the message
      // gives both the option and its value.
      return Fail(kExitUsage, "unknown option or bad value: " + args[i] + " " + args[i + 1]);
    }
  }

  PluginLibrary library;
  std::string error;
  if (!library.Load(pluginPath, error)) return Fail(kExitFailure, error);

  // One byte longer than the field and zeroed, so a name that fills the whole field still ends in
  // a zero.
  char name[zel::kNameFieldSize + 1] = {};
  int32_t kind = 0;
  zel::EffectInfo info = {};
  library.getInfoEffect(name, &kind, &info);
  std::printf("plugin: %s\n", pluginPath.c_str());
  std::printf("name: %s\n", name);
  std::printf("kind: %d\n", static_cast<int>(kind));
  std::printf("info word 0: %u\n", info.word0);
  std::printf("info word 4: %u\n", info.word4);
  std::printf("info word 16: %u\n", info.word16);

  {
    // Nothing here may wait for a person either.
    DialogAnswerer answerer(session.Log());
    // Declared after the library and the answerer, so it is destroyed before them: the plug-in's
    // destroy call runs while its code is still loaded and dialogs are still being answered.
    PluginInstance plugin;
    if (!plugin.Create(library, &HostSession::Callback, error)) return Fail(kExitFailure, error);
    char effectName[zel::kNameFieldSize + 1] = {};
    plugin.ops().getEffectName(plugin.get(), effectName);
    std::printf("effect name: %s\n", effectName);
    const int inputs = plugin.ops().getInputCount(plugin.get());
    const int outputs = plugin.ops().getOutputCount(plugin.get());
    std::printf("input pins: %d\n", inputs);
    PrintPins(plugin, zel::kPinInput, inputs, "input");
    std::printf("output pins: %d\n", outputs);
    PrintPins(plugin, zel::kPinOutput, outputs, "output");
  }
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace host
