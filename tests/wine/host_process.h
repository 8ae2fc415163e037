// vekhost.exe run as a separate process by the Windows tests: its place
// beside the test program, a command line built from arguments (UTF-8
// text, handed over as wide characters, so that any name gets through),
// and its standard output and error caught in files of a temporary folder.
//
//   wine_test::HostProcess process({"info", "--pins", "3"});
//   const wine_test::HostOutcome outcome = process.Wait();
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wine/wine_support.h"

namespace wine_test {

inline std::string ExeDirectory() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  const std::string exe = path;
  return exe.substr(0, exe.find_last_of('\\'));
}

inline std::string HostExe() { return ExeDirectory() + "\\vekhost.exe"; }

// The temporary folder of this test program's runs.
inline TempFolder& Temp() {
  static TempFolder folder;
  return folder;
}

// Text as written, without the carriage returns of text-mode output.
inline std::string ReadText(const std::string& path) {
  std::string text;
  for (uint8_t byte : ReadBytes(path))
    if (byte != '\r') text += static_cast<char>(byte);
  return text;
}

inline std::string Quote(const std::string& arg) {
  return arg.find_first_of(" \t\"") == std::string::npos ? arg : "\"" + arg + "\"";
}

// A file handle the child process inherits, closed when the object goes.
class InheritedFile {
 public:
  explicit InheritedFile(const std::string& path, bool forWriting) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    handle_ = CreateFileA(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
  }
  ~InheritedFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  InheritedFile(const InheritedFile&) = delete;
  InheritedFile& operator=(const InheritedFile&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

inline std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

struct HostOutcome {
  DWORD exitCode = 0xFFFFFFFF;
  bool finished = false;
  std::string out, err;
};

// A started vekhost; Wait ends it, by force after the timeout. Its output
// files are named after `stem` and a serial number.
class HostProcess {
 public:
  explicit HostProcess(const std::vector<std::string>& args, const std::string& stem = "run") {
    static int serial = 0;
    const std::string path = Temp().File(stem + std::to_string(++serial));
    outPath_ = path + ".out";
    errPath_ = path + ".err";
    commandLine_ = Quote(HostExe());
    for (const std::string& arg : args) commandLine_ += " " + Quote(arg);
    InheritedFile in("NUL", false), out(outPath_, true), err(errPath_, true);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    std::wstring writable = WideFromUtf8(commandLine_);
    writable.push_back(L'\0');
    started_ = CreateProcessW(nullptr, &writable[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                              &startup, &info_) != FALSE;
  }
  ~HostProcess() {
    if (!started_) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return info_.dwProcessId; }
  const std::string& commandLine() const { return commandLine_; }

  HostOutcome Wait(DWORD timeoutMs = 60000) {
    HostOutcome outcome;
    if (!started_) return outcome;
    outcome.finished = WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0;
    if (!outcome.finished) {
      TerminateProcess(info_.hProcess, 99);
      WaitForSingleObject(info_.hProcess, INFINITE);
    }
    GetExitCodeProcess(info_.hProcess, &outcome.exitCode);
    outcome.out = ReadText(outPath_);
    outcome.err = ReadText(errPath_);
    return outcome;
  }

 private:
  PROCESS_INFORMATION info_ = {};
  bool started_ = false;
  std::string commandLine_, outPath_, errPath_;
};

}  // namespace wine_test
