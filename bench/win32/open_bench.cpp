// Opening a long file as users wait for it: the real VekReader.dll loaded
// beside this program as a host loads it, a fresh plug-in object each
// round, OpenFileByName of the file (its editor hidden, as vekhost run
// --open leaves it), against a plain 1 MiB-block read of the same file in
// the same round. Page cache warm.
//
// The open's stages come from the plug-in's own debug lines and the load
// dialog's creation, each stamped with the performance counter as it
// happens: the file checks up to the load dialog's creation; the dialog
// coming up, its fixed 100 ms start timer and the loader thread's start
// (which truncates the old cache file); the peak cache pass; and what
// follows it (views, their first redraws, overview, spectrum, fields) up to
// the return of OpenFileByName and the handling of the messages it left
// queued.
//
// Two ratios against the plain read, both per round (worst and best
// printed): the loader pass plus the first redraws (everything from the
// pass's first message to the open's end), and the whole wall-clock open,
// the start timer included.
//
//   wine build/win32/bin/vb_open.exe [--rounds N] [--lines] FILE   (a Windows path)
//       --lines: also every debug line of the last round but the progress
//       ones, with its moment.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "../../host/zel_abi.h"
#include "bench_clock.h"

namespace {

constexpr double kTargetRatio = 2.0;
constexpr DWORD kDebugPrintException = 0x40010006;  // DBG_PRINTEXCEPTION_C

// The moments of one open, in seconds of the performance counter; 0 until
// seen.
struct OpenStamps {
  double call = 0;          // OpenFileByName called
  double dialogMade = 0;    // the load dialog's window created
  double passStart = 0;     // "Init Progress Load ."
  double passEnd = 0;       // "End Load ."
  double returned = 0;      // OpenFileByName returned
  double settled = 0;       // the messages it left are handled
  double moveXUs = 0;       // the views' own "MoveX Time" figures, summed
  int moveXLines = 0;
  int progressLines = 0;
};

OpenStamps* g_stamps = nullptr;  // the open being timed; UI thread and loader thread write

// With --lines: every debug line of the open, with its moment.
struct StampedLine {
  double at;
  std::string text;
};
bool g_keepLines = false;
std::mutex g_linesMutex;
std::vector<StampedLine> g_lines;

void OnPluginLine(const char* line) {
  OpenStamps* s = g_stamps;
  if (!s) return;
  const double now = vek_bench::Now();
  if (g_keepLines) {
    const std::lock_guard<std::mutex> lock(g_linesMutex);
    g_lines.push_back({now, line});
  }
  if (std::strcmp(line, "Init Progress Load .\n") == 0) {
    s->passStart = now;
  } else if (std::strcmp(line, "End Load .\n") == 0) {
    s->passEnd = now;
  } else if (std::strncmp(line, "Update Progress Load ", 21) == 0) {
    ++s->progressLines;
  } else if (const char* figure = std::strstr(line, "MoveX Time : ")) {
    s->moveXUs += std::atof(figure + 13);
    ++s->moveXLines;
  }
}

// The plug-in's OutputDebugStringA lines, seen in-process before any
// debugger would see them (vekhost's --debug-log does the same).
LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  if (r->ExceptionCode != kDebugPrintException || r->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  if (const char* text = reinterpret_cast<const char*>(r->ExceptionInformation[1])) OnPluginLine(text);
  return EXCEPTION_CONTINUE_EXECUTION;
}

// The load dialog's creation, on this thread: the first window the open
// creates. (A computer-based-training hook sees only such rare events; a
// hook on every message would slow the dialog's progress steps down.)
LRESULT CALLBACK OnCbt(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND && g_stamps && g_stamps->dialogMade == 0) g_stamps->dialogMade = vek_bench::Now();
  return CallNextHookEx(nullptr, code, w, l);
}

// What a host answers; the processing lock needs no holding here, since
// nothing processes.
int __stdcall HostCallback(void*, int opcode, int, intptr_t b) {
  switch (opcode) {
    case zel::kOpGetBlockRecord:
      if (b) *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(b) + zel::kBlockRecordFramesOffset) = 512;
      return 1;
    case zel::kOpGetSampleRate:
      return 44100;
    case zel::kOpGetInputCount:
      return 0;
    case zel::kOpGetOutputCount:
      return 2;
    case zel::kOpSetPinCount:
    case zel::kOpUpdatePinCount:
    case zel::kOpLock:
    case zel::kOpUnlock:
      return 1;
    default:
      return 0;
  }
}

void PumpQueued() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// The reference: 1 MiB reads into a page-aligned buffer, as the peak
// benchmark's plain read.
double PlainReadSeconds(const char* path, unsigned* sum) {
  constexpr size_t kBlock = 1 << 20;
  static std::vector<uint8_t> storage(kBlock + 4096);
  uint8_t* buffer = storage.data() + (4096 - reinterpret_cast<uintptr_t>(storage.data()) % 4096) % 4096;
  const double t0 = vek_bench::Now();
  FILE* f = std::fopen(path, "rb");
  if (!f) return -1;
  size_t n;
  while ((n = std::fread(buffer, 1, kBlock, f)) > 0) *sum += buffer[n / 2];
  std::fclose(f);
  return vek_bench::Now() - t0;
}

class Plugin {
 public:
  bool Load(const std::string& dll) {
    module_ = LoadLibraryA(dll.c_str());
    if (!module_) return false;
    load_ = reinterpret_cast<zel::LoadEffectFn>(
        reinterpret_cast<void*>(GetProcAddress(module_, zel::kLoadEffectName)));
    return load_ != nullptr;
  }
  ~Plugin() {
    if (module_) FreeLibrary(module_);
  }
  zel::Object* Create() const { return load_(&HostCallback, 0, 0); }

 private:
  HMODULE module_ = nullptr;
  zel::LoadEffectFn load_ = nullptr;
};

// One open by a fresh object; false when a stage was not seen.
bool TimeOneOpen(const Plugin& plugin, const char* path, OpenStamps* out) {
  zel::Object* effect = plugin.Create();
  if (!effect) return false;
  PumpQueued();
  *out = OpenStamps();
  g_stamps = out;
  out->call = vek_bench::Now();
  effect->table->openFileByName(effect, 0, path, 0);
  out->returned = vek_bench::Now();
  PumpQueued();
  out->settled = vek_bench::Now();
  g_stamps = nullptr;
  effect->table->destroy(effect, zel::kDestroyFree);
  PumpQueued();
  return out->dialogMade > 0 && out->passStart > 0 && out->passEnd > 0 && out->moveXLines > 0;
}

struct Range {
  double worst = 0, best = 1e300;
  void Add(double v) {
    worst = std::max(worst, v);
    best = std::min(best, v);
  }
};

std::string BesideThisProgram(const char* name) {
  char exe[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string dir(exe, n);
  const size_t slash = dir.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : dir.substr(0, slash + 1)) + name;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--lines") == 0)
      g_keepLines = true;
    else
      path = argv[i];
  }
  if (!path) {
    std::fprintf(stderr, "usage: vb_open [--rounds N] [--lines] FILE\n");
    return 2;
  }
  Plugin plugin;
  if (!plugin.Load(BesideThisProgram("VekReader.dll"))) {
    std::fprintf(stderr, "cannot load VekReader.dll\n");
    return 2;
  }
  AddVectoredExceptionHandler(1, &OnException);
  HHOOK cbtHook = SetWindowsHookExA(WH_CBT, &OnCbt, nullptr, GetCurrentThreadId());

  unsigned sum = 0;
  PlainReadSeconds(path, &sum);  // into the page cache
  OpenStamps warm;
  if (!TimeOneOpen(plugin, path, &warm)) {  // the first open also loads code and fonts
    std::fprintf(stderr, "the open of %s was not seen whole\n", path);
    return 1;
  }

  double plainBest = 1e300;
  Range checks, start, pass, after, moveX, work, wall, workRatio, wallRatio;
  int progress = 0, views = 0;
  OpenStamps last;
  for (int round = 0; round < rounds; ++round) {
    const double plain = PlainReadSeconds(path, &sum);
    g_lines.clear();
    OpenStamps& s = last;
    if (plain <= 0 || !TimeOneOpen(plugin, path, &s)) {
      std::fprintf(stderr, "round %d failed\n", round);
      return 1;
    }
    plainBest = std::min(plainBest, plain);
    checks.Add(s.dialogMade - s.call);
    start.Add(s.passStart - s.dialogMade);
    pass.Add(s.passEnd - s.passStart);
    after.Add(s.settled - s.passEnd);
    moveX.Add(s.moveXUs * 1e-6);
    work.Add(s.settled - s.passStart);
    wall.Add(s.settled - s.call);
    workRatio.Add((s.settled - s.passStart) / plain);
    wallRatio.Add((s.settled - s.call) / plain);
    progress = s.progressLines;
    views = s.moveXLines;
  }
  UnhookWindowsHookEx(cbtHook);

  if (g_keepLines) {
    std::printf("debug lines of the last round [ms from OpenFileByName]:\n");
    for (const StampedLine& line : g_lines)
      if (std::strncmp(line.text.c_str(), "Update Progress Load ", 21) != 0)
        std::printf("%9.3f  %s", (line.at - last.call) * 1e3, line.text.c_str());
    std::printf("%9.3f  (OpenFileByName returned)\n%9.3f  (its queued messages handled)\n",
                (last.returned - last.call) * 1e3, (last.settled - last.call) * 1e3);
  }

  const auto row = [](const char* what, const Range& r) {
    std::printf("  %-52s %8.1f ms best %8.1f ms worst\n", what, r.best * 1e3, r.worst * 1e3);
  };
  std::printf("file: %s; %d rounds, a fresh plug-in object each (checksum %u)\n", path, rounds, sum & 0xFF);
  std::printf("plain read (1 MiB freads):                             %8.1f ms best\n", plainBest * 1e3);
  std::printf("stages of the open:\n");
  row("file checks, up to the load dialog's creation", checks);
  row("the dialog up, its start timer (100 ms), the thread", start);
  row("peak cache pass (Init Progress to End Load)", pass);
  row("after the pass, up to the open's end", after);
  std::printf("  %-52s %8.1f ms best %8.1f ms worst  (%d views, %d progress lines)\n",
              "  of which the views' MoveX (their own figures)", moveX.best * 1e3, moveX.worst * 1e3, views,
              progress);
  row("loader pass plus the first redraws", work);
  row("whole open (OpenFileByName to its queued messages)", wall);
  std::printf("ratio loader pass plus first redraws / plain read: %6.2f worst round, %.2f best   (target <= %.2f): %s\n",
              workRatio.worst, workRatio.best, kTargetRatio, workRatio.worst <= kTargetRatio ? "met" : "NOT met");
  std::printf("ratio whole open / plain read:                     %6.2f worst round, %.2f best\n", wallRatio.worst,
              wallRatio.best);
  return 0;
}
