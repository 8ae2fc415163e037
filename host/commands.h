// The commands of vekhost.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace host {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the host could not do what was asked
constexpr int kExitUsage = 2;    // bad command line

int InfoCommand(const std::vector<std::string>& args);
int RunCommand(const std::vector<std::string>& args);
int ToneCommand(const std::vector<std::string>& args);
int AnalyzeCommand(const std::vector<std::string>& args);
void PrintUsage(FILE* out);

// "vekhost: <message>" on standard error; returns code.
int Fail(int code, const std::string& message);

}  // namespace host
