// Helpers of the Windows tests: a temporary folder, audio files written
// from samples, message boxes answered headlessly, and a small host that
// drives a PlugIn object in-process with a real processing lock.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/file_bytes.h"
#include "wine/wave_builder.h"

namespace wine_test {

// A fresh folder under the temporary folder, removed with its files.
class TempFolder {
 public:
  TempFolder() {
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    path_ = std::string(base) + "vek_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(++counter);
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~TempFolder() {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((path_ + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          DeleteFileA((path_ + "\\" + found.cFileName).c_str());
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    RemoveDirectoryA(path_.c_str());
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  bool ok() const {
    const DWORD attributes = GetFileAttributesA(path_.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  std::string File(const std::string& name) const { return path_ + "\\" + name; }
  // Writes a file of the folder: its path, or "" when it cannot be written.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::string path_;
};

using vek_test::ReadBytes;
using vek_test::WriteBytes;

inline std::string TempFolder::Write(const std::string& name, const Bytes& bytes) const {
  const std::string path = File(name);
  return WriteBytes(path, bytes) ? path : "";
}

// A file of `length` bytes holding `pieces` at their offsets, holes
// elsewhere. False when the file system will not hold it.
inline bool WriteSparseFile(const std::string& path, uint64_t length,
                     const std::vector<std::pair<uint64_t, Bytes>>& pieces) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  auto seek = [&](uint64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
  };
  bool ok = seek(length) && SetEndOfFile(file);
  for (const auto& [offset, bytes] : pieces) {
    DWORD written = 0;
    ok = ok && seek(offset) &&
         WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
  }
  return CloseHandle(file) && ok;
}

inline bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A hook on this thread's windows, removed when the object goes.
class ThreadHook {
 public:
  ThreadHook(int kind, HOOKPROC procedure)
      : hook_(SetWindowsHookExA(kind, procedure, nullptr, GetCurrentThreadId())) {}
  ~ThreadHook() {
    if (hook_) UnhookWindowsHookEx(hook_);
  }
  ThreadHook(const ThreadHook&) = delete;
  ThreadHook& operator=(const ThreadHook&) = delete;
  bool installed() const { return hook_ != nullptr; }

 private:
  HHOOK hook_;
};

// Answers every message box of this thread with OK while it lives and
// records caption, text and owner. The innermost of nested recorders
// answers.
class MessageBoxRecorder {
 public:
  struct Box {
    std::string caption;
    std::string text;
    HWND owner = nullptr;
  };
  MessageBoxRecorder() : outer_(current()) { current() = this; }
  ~MessageBoxRecorder() { current() = outer_; }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
  const std::vector<Box>& boxes() const { return boxes_; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Box& b : boxes_) texts.push_back(b.text);
    return texts;
  }
  void Clear() { boxes_.clear(); }

 private:
  static MessageBoxRecorder*& current() {
    static MessageBoxRecorder* recorder = nullptr;
    return recorder;
  }
  static LRESULT CALLBACK OnCbt(int code, WPARAM w, LPARAM l) {
    if (code == HCBT_ACTIVATE && current()) {
      HWND window = reinterpret_cast<HWND>(w);
      char cls[32] = {};
      GetClassNameA(window, cls, sizeof cls);
      HWND text = GetDlgItem(window, 0xFFFF);
      if (std::strcmp(cls, "#32770") == 0 && text) {
        char caption[256] = {}, body[1024] = {};
        GetWindowTextA(window, caption, sizeof caption);
        GetWindowTextA(text, body, sizeof body);
        current()->boxes_.push_back({caption, body, GetWindow(window, GW_OWNER)});
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      }
    }
    return CallNextHookEx(nullptr, code, w, l);
  }
  MessageBoxRecorder* outer_;
  ThreadHook hook_{WH_CBT, &MessageBoxRecorder::OnCbt};
  std::vector<Box> boxes_;
};

// A shown top-level window to hold the views under test as children.
struct ParentWindow {
  HWND hwnd = CreateWindowExA(0, "STATIC", "parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                              900, 700, nullptr, nullptr, nullptr, nullptr);
  ParentWindow() { ShowWindow(hwnd, SW_SHOWNOACTIVATE); }
  ~ParentWindow() { DestroyWindow(hwnd); }
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;
};

// A dialog of this thread by caption (any caption when null). Wine shares
// one desktop among processes, so FindWindow may return another test's
// dialog when tests run side by side.
struct DialogSearch {
  const char* caption;
  HWND found;
};

inline BOOL CALLBACK MatchDialog(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<DialogSearch*>(context);
  char name[16] = "", text[256] = "";
  GetClassNameA(window, name, sizeof name);
  GetWindowTextA(window, text, sizeof text);
  if (lstrcmpA(name, "#32770") != 0) return TRUE;
  if (search->caption && lstrcmpA(text, search->caption) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

inline HWND FindThreadDialog(const char* caption) {
  DialogSearch search{caption, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), &MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The opcodes of recorded host calls, in their order.
template <typename Call>
std::vector<int> OpcodesOf(const std::vector<Call>& calls) {
  std::vector<int> opcodes;
  for (const Call& call : calls) opcodes.push_back(call.opcode);
  return opcodes;
}

// An in-process host: pin counts that follow the plug-in's requests, a
// block record, a sample rate, preset bytes, and a real processing lock
// (opcodes 131/132) shared with a processing thread the test may run.
struct TestHost {
  struct Call {
    int opcode;
    int a;
  };
  std::recursive_mutex processingLock;
  std::mutex callsMutex;
  std::vector<Call> calls;
  int outputs = 2;
  int blockFrames = 256;
  int sampleRate = 44100;
  Bytes presetOut;
  Bytes presetIn;
  size_t presetRead = 0;

  std::vector<int> Opcodes() {
    std::lock_guard<std::mutex> lock(callsMutex);
    return OpcodesOf(calls);
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> lock(callsMutex);
    calls.clear();
  }
  int Answer(int opcode, int a, intptr_t b) {
    {
      std::lock_guard<std::mutex> lock(callsMutex);
      calls.push_back({opcode, a});
    }
    switch (opcode) {
      case 2:
      case 3:
        outputs = a;
        return 0;
      case 20:
        if (outputs > 0) --outputs;
        return 0;
      case 9:
        std::memcpy(reinterpret_cast<uint8_t*>(b) + 16, &blockFrames, 4);
        return 0;
      case 11:
        return sampleRate;
      case 13: {
        const auto* bytes = reinterpret_cast<const uint8_t*>(b);
        presetOut.insert(presetOut.end(), bytes, bytes + a);
        return 0;
      }
      case 14: {
        auto* dst = reinterpret_cast<uint8_t*>(b);
        for (int i = 0; i < a; ++i)
          dst[i] = presetRead < presetIn.size() ? presetIn[presetRead++] : 0;
        return 0;
      }
      case 129:
        return 0;
      case 130:
        return outputs;
      case 131:
        processingLock.lock();
        return 0;
      case 132:
        processingLock.unlock();
        return 0;
      default:
        return 0;
    }
  }
};

// The one TestHost the plug-in under test talks to.
inline TestHost*& CurrentHost() {
  static TestHost* host = nullptr;
  return host;
}

inline int __stdcall TestHostCallback(void*, int opcode, int a, intptr_t b) {
  return CurrentHost() ? CurrentHost()->Answer(opcode, a, b) : 0;
}

}  // namespace wine_test
