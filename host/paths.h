// Paths given on the command line.
#pragma once

#include <string>

namespace host {

// A full Windows path. Under Wine a Unix path (/tmp/x.wav) is accepted too
// and turned into its DOS name (Z:\tmp\x.wav).
std::string HostPath(const std::string& path);

// A plug-in named without a folder ("kernel32.dll") is left to the
// system's library search; anything else is a path as above.
std::string PluginPath(const std::string& path);

// The folder of vekhost.exe, without a trailing separator.
std::string ExeDirectory();

}  // namespace host
