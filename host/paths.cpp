/*
 * Carries paths between UTF-8, wide text and the 8-bit code page, with wide text as the form in
 * between. ToHostPath widens the name, through Wine if it starts with a slash, makes it a full
 * path and narrows it, refusing a name that would change on the way. ToPluginPath does the same
 * but leaves a bare file name without a folder. SamePath widens two finished paths again and
 * compares the files behind them, or their names if that fails.
 */
#include "paths.h"

#include <windows.h>

#include <vector>

#include "handles.h"
#include "zel_abi.h"

namespace host {
namespace {

// Wine's own conversion of a Unix path (UTF-8, as Unix names are) to its
// DOS name; a wide string on the process heap, or null.
using DosNameFn = wchar_t*(__cdecl*)(const char*);

// Looked up at run time because Windows' own kernel32 has no such export; a null result is how
// WideDosName knows that it is not under Wine.
DosNameFn WineDosName() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  return kernel ? zel::FunctionCast<DosNameFn>(GetProcAddress(kernel, "wine_get_dos_file_name"))
                : nullptr;
}

bool WideFromUtf8(const std::string& text, std::wstring& wide) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) {
    wide.clear();
    return true;
  }
  // The flag makes malformed UTF-8 fail instead of turning into replacement characters, which
  // would name another file.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return false;
  wide.assign(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      &wide[0], length);
  return true;
}

std::wstring WideFromCodePage(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

// The text in the 8-bit code page, when every character has its own byte
// there: a name that only converts with a stand-in ('?', or a look-alike
// without its accent) would name another file or none.
bool CodePageFromWide(const std::wstring& wide, std::string& text) {
  text.clear();
  if (wide.empty()) return true;
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  text.assign(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &text[0], length,
                      nullptr, nullptr);
  // The way back shows any loss: a character that became '?' returns as '?', which differs from
  // the original.
  return WideFromCodePage(text) == wide;
}

bool WideDosName(const std::string& unixPath, std::wstring& wide) {
  const DosNameFn dosName = WineDosName();
  if (!dosName) return WideFromUtf8(unixPath, wide);  // not Wine: a path on this drive
  wchar_t* name = dosName(unixPath.c_str());
  if (!name) return false;
  wide = name;
  // The name was copied above; Wine's buffer is on the process heap and is the caller's to free.
  HeapFree(GetProcessHeap(), 0, name);
  return true;
}

// The first call returns the size with the terminating zero, the second the length without it: for
// C:\a.wav 9, then 8. A second result above the first means that the path grew in between, and the
// path is returned as given.
std::wstring FullPath(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::vector<wchar_t> full(length + 1);
  const DWORD written = GetFullPathNameW(path.c_str(), length + 1, full.data(), nullptr);
  return written > 0 && written <= length ? std::wstring(full.data(), written) : path;
}

// The name with every short (8.3) part spelled out, for a file that exists.
std::wstring LongPath(const std::wstring& path) {
  const DWORD length = GetLongPathNameW(path.c_str(), nullptr, 0);
  // The call fails for a file that does not exist; the name then stays as it is.
  if (length == 0) return path;
  std::vector<wchar_t> full(length + 1);
  const DWORD written = GetLongPathNameW(path.c_str(), full.data(), length + 1);
  return written > 0 && written <= length ? std::wstring(full.data(), written) : path;
}

struct FileIdentity {
  DWORD volume = 0, high = 0, low = 0;
};

// Volume serial number and file index together identify a file, whatever name it was opened by.
// The backup flag lets folders be opened too. On failure identity is left as it was.
bool IdentityOf(const std::wstring& path, FileIdentity& identity) {
  // No access asked for: this only looks, whoever holds the file.
  KernelHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION information;
  if (!file || !GetFileInformationByHandle(file.get(), &information)) return false;
  identity.volume = information.dwVolumeSerialNumber;
  identity.high = information.nFileIndexHigh;
  identity.low = information.nFileIndexLow;
  return true;
}

}  // namespace

std::string Utf8FromWide(const wchar_t* text) {
  if (!text || !*text) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The length includes the terminating zero, so "ab" gives 3 and a result of 1 would be empty
  // text.
  if (length <= 1) return std::string();
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], length, nullptr, nullptr);
  utf8.pop_back();  // the terminating zero
  return utf8;
}

bool ToHostPath(std::string given, std::string& path, std::string& error) {
  std::wstring wide;
  // Just a leading slash marks a Unix path; dir/x.wav goes the other way and is completed from the
  // current folder.
  const bool unixPath = !given.empty() && given[0] == '/';
  if (!(unixPath ? WideDosName(given, wide) : WideFromUtf8(given, wide))) {
    error = given + ": not a path " + (unixPath ? "Wine can map to a Windows name" : "in UTF-8 text");
    return false;
  }
  if (!CodePageFromWide(FullPath(wide), path)) {
    error = given + ": the name has characters that the system's 8-bit code page (" +
            std::to_string(GetACP()) + "), in which the plug-in takes paths, cannot hold";
    return false;
  }
  return true;
}

bool ToPluginPath(std::string given, std::string& path, std::string& error) {
  // A colon counts too, so a name with a drive, such as C:x.dll, is made a full path.
  if (given.find_first_of("\\/:") != std::string::npos) return ToHostPath(given, path, error);
  std::wstring wide;
  if (!WideFromUtf8(given, wide) || !CodePageFromWide(wide, path)) {
    error = given + ": the name has characters that the system's 8-bit code page cannot hold";
    return false;
  }
  return true;
}

bool SamePath(const std::string& a, const std::string& b) {
  const std::wstring wideA = WideFromCodePage(a), wideB = WideFromCodePage(b);
  FileIdentity first, second;
  // Two hard links to one file are the same here although their names differ. If either file
  // cannot be looked up, the names decide.
  if (IdentityOf(wideA, first) && IdentityOf(wideB, second))
    return first.volume == second.volume && first.high == second.high && first.low == second.low;
  const std::wstring longA = LongPath(FullPath(wideA)), longB = LongPath(FullPath(wideB));
  // An ordinal comparison does not depend on the user's language; TRUE makes it ignore case.
  return CompareStringOrdinal(longA.data(), static_cast<int>(longA.size()), longB.data(),
                              static_cast<int>(longB.size()), TRUE) == CSTR_EQUAL;
}

std::string ExeDirectory() {
  char path[MAX_PATH * 4] = "";
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A result equal to the buffer size means that the path was cut off; it is dropped, and the
  // function then returns ".".
  std::string exe(path, length < sizeof path ? length : 0);
  const size_t slash = exe.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

}  // namespace host
