// vekhost: a reference host for effect plug-ins of the ZelEffect kind.
// The command line is taken as wide text (wmain), so that a name in any
// script reaches the path conversion whole; it is parsed as UTF-8.
#include <string>
#include <vector>

#include "commands.h"
#include "paths.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(host::Utf8FromWide(argv[i]));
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
