// Paths given on the command line. The command line is taken as wide text
// and held as UTF-8 while it is parsed; a path becomes what the plug-in
// takes, a full Windows path in the system's 8-bit code page (CP_ACP).
//
//   std::string path, error;
//   if (!ToHostPath(args[1], path, error)) return Fail(kExitUsage, error);
//   plugin.ops().openFileByName(plugin.get(), 0, path.c_str(), 0);
#pragma once

#include <string>

namespace host {

std::string Utf8FromWide(const wchar_t* text);

// A full Windows path in the 8-bit code page. Under Wine a Unix path
// (/tmp/x.wav, any characters) is accepted too and turned into its DOS name
// (Z:\tmp\x.wav). False, with the reason in error, for a name that has
// characters the code page cannot hold, or that Wine cannot map. (given is
// a copy: path may be the same string.)
bool ToHostPath(std::string given, std::string& path, std::string& error);

// A plug-in named without a folder ("kernel32.dll") is left to the
// system's library search; anything else is a path as above.
bool ToPluginPath(std::string given, std::string& path, std::string& error);

// Whether two host paths name one file as the file system sees it: the
// same file when both exist, otherwise the same full name compared
// without regard to case (a file created under either name would be the
// other's).
bool SamePath(const std::string& a, const std::string& b);

// The folder of vekhost.exe, without a trailing separator.
std::string ExeDirectory();

}  // namespace host
