#include "paths.h"

#include <windows.h>

#include "zel_abi.h"

namespace host {
namespace {

using DosNameFn = wchar_t*(__cdecl*)(const char*);

std::string DosNameOfUnixPath(const std::string& path) {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto dosName =
      kernel ? zel::FunctionCast<DosNameFn>(GetProcAddress(kernel, "wine_get_dos_file_name"))
             : nullptr;
  if (!dosName) return path;
  wchar_t* wide = dosName(path.c_str());
  if (!wide) return path;
  char narrow[MAX_PATH * 4] = "";
  const int length =
      WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
  HeapFree(GetProcessHeap(), 0, wide);
  return length > 0 ? std::string(narrow) : path;
}

}  // namespace

std::string HostPath(const std::string& path) {
  std::string windowsPath = !path.empty() && path[0] == '/' ? DosNameOfUnixPath(path) : path;
  char full[MAX_PATH * 4] = "";
  const DWORD length = GetFullPathNameA(windowsPath.c_str(), sizeof full, full, nullptr);
  return length > 0 && length < sizeof full ? std::string(full) : windowsPath;
}

std::string PluginPath(const std::string& path) {
  return path.find_first_of("\\/:") == std::string::npos ? path : HostPath(path);
}

std::string ExeDirectory() {
  char path[MAX_PATH * 4] = "";
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string exe(path, length < sizeof path ? length : 0);
  const size_t slash = exe.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

}  // namespace host
