// vekhost: a reference host for effect plug-ins of the ZelEffect kind.
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    host::PrintUsage(stderr);
    return host::kExitUsage;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    host::PrintUsage(stdout);
    return host::kExitOk;
  }
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      host::PrintUsage(stdout);
      return host::kExitOk;
    }
  }
  if (command == "info") return host::InfoCommand(args);
  if (command == "run") return host::RunCommand(args);
  if (command == "tone") return host::ToneCommand(args);
  if (command == "analyze") return host::AnalyzeCommand(args);
  host::Fail(host::kExitUsage, "unknown command " + command + " (try vekhost --help)");
  return host::kExitUsage;
}
