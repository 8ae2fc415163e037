/*
 * Start opens the log, publishes it through g_capture and installs one vectored exception handler.
 * OnException then passes each debug-print exception to CaptureNarrow or CaptureWide, which write
 * the text to that log. Other exceptions go on to the next handler.
 */
#include "debug_capture.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace host {
namespace {

// One capture per process: the handler is a plain function.
LineLog* g_capture = nullptr;

// A debug text is at most this long; a bad length must not make us read on.
constexpr size_t kMaxDebugText = 1 << 16;

void CaptureNarrow(const ULONG_PTR* info) {
  const char* text = reinterpret_cast<const char*>(info[1]);
  if (!text) return;
  // A length of zero falls back to the cap. The scan stops at the terminator, so "abc" announced
  // with length 4 logs 3 characters.
  size_t limit = info[0] ? static_cast<size_t>(info[0]) : kMaxDebugText;
  if (limit > kMaxDebugText) limit = kMaxDebugText;
  g_capture->Text(text, strnlen(text, limit));
}

void CaptureWide(const ULONG_PTR* info) {
  const wchar_t* text = reinterpret_cast<const wchar_t*>(info[1]);
  if (!text) return;
  size_t limit = info[0] ? static_cast<size_t>(info[0]) : kMaxDebugText;
  if (limit > kMaxDebugText) limit = kMaxDebugText;
  const int length = static_cast<int>(wcsnlen(text, limit));
  // The first call measures and the second converts. Empty text measures 0, and the one-byte
  // buffer keeps data() usable.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::vector<char> narrow(bytes > 0 ? bytes : 1);
  WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), bytes, nullptr, nullptr);
  g_capture->Text(narrow.data(), bytes > 0 ? bytes : 0);
}

}  // namespace

DebugCapture::~DebugCapture() { Stop(); }

bool DebugCapture::Start(const std::string& path) {
  if (!log_.Open(path)) return false;
  g_capture = &log_;
  if (!handler_) handler_ = AddVectoredExceptionHandler(1, &DebugCapture::OnException);
  return true;
}

void DebugCapture::Stop() {
  // The handler goes first, so that no later debug text reaches a closed log.
  if (handler_) RemoveVectoredExceptionHandler(handler_);
  handler_ = nullptr;
  g_capture = nullptr;
  log_.Close();
}

long __stdcall DebugCapture::OnException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  // The text's length and address are parameters 0 and 1.
  if (!g_capture || record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  if (record->ExceptionCode == DBG_PRINTEXCEPTION_C) {
    CaptureNarrow(record->ExceptionInformation);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (record->ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C) {
    CaptureWide(record->ExceptionInformation);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace host
