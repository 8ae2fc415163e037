// A long stress run: a processing thread streams 32-frame blocks while the
// user interface opens, adds and closes files, scans (while stopped),
// drags, zooms, resizes and restores presets through messages. Every
// sample heard must be silence or the file's own sample at its position:
// files hold frame + 1 + channel / 8 as 32-bit floats, so a value names its
// frame and channel, and within a block the frames run consecutively.
// Kernel handles, GDI objects, windows and menus must end where they were.
//
// The threading runtime gives a lock an event the first time a thread has
// to wait for it and keeps it while the lock lives, so a lock that lives
// through the run gains one handle whenever its first contention happens,
// which may be late in the run (the test host's call-record lock, rarely
// contended, did so after minutes). The warm-up therefore makes each of
// the test host's locks wait once before the start counts are taken, and
// a new Event is named after the lock whose record holds it: one of the
// host's locks, or a lock with static storage (the runtime's own, the
// plug-in's), none of which is ever destroyed, so each makes one event
// at most. Any other growth fails the run.
//
//   vb_stress_run.exe                       # about 10 minutes
//   vb_stress_run.exe --seconds 120
//   vb_stress_run.exe --no-lock-warm-up     # shows what that warm-up settles
//
// Prints the cycles streamed, the UI actions done and the handles that
// came; exits 1 on a bad sample or growth.
#include <windows.h>

#include <cxxabi.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "wine/resource_counts.h"
#include "wine/wine_support.h"

namespace {

constexpr int kBlock = 32;
constexpr int kMaxPins = 16;
constexpr DWORD kCheckpointMs = 30000;
// The spectrum settings every open and add of the run uses.
const vek::ScanSettings kRunScan = vek::ScanSettingsFromLists(1024, vek::WindowNone, 0.5);

std::string Hex(uintptr_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
  return text;
}

// The event in the runtime's record of a lock: winpthreads keeps a
// pointer to the record in the lock, and the record holds its state (0-2),
// its kind (0-3) and then the event handle; null before the lock's first
// use (the lock then holds a small negative initializer) and before its
// first contention.
HANDLE EventOfRecord(uintptr_t record) {
  if (record < 0x10000 || record >= static_cast<uintptr_t>(-16)) return nullptr;
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(reinterpret_cast<void*>(record), &region, sizeof region) == 0 ||
      region.State != MEM_COMMIT || (region.Protect & (PAGE_READWRITE | PAGE_WRITECOPY)) == 0 ||
      (region.Protect & PAGE_GUARD) != 0 ||
      record + 3 * sizeof(uintptr_t) > reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize)
    return nullptr;
  const uintptr_t* words = reinterpret_cast<const uintptr_t*>(record);
  if (words[0] > 2 || words[1] > 3) return nullptr;
  return reinterpret_cast<HANDLE>(words[2]);
}

template <typename Mutex>
HANDLE EventOf(Mutex& mutex) {
  return EventOfRecord(static_cast<uintptr_t>(*mutex.native_handle()));
}

// Holds the lock while another thread waits for it, until the runtime has
// made the lock's event (or a second has passed).
template <typename Mutex>
void MakeWait(Mutex& mutex) {
  for (int attempt = 0; attempt < 20 && EventOf(mutex) == nullptr; ++attempt) {
    std::unique_lock<Mutex> hold(mutex);
    std::thread waiter([&mutex] { std::lock_guard<Mutex> lock(mutex); });
    Sleep(50);
    hold.unlock();
    waiter.join();
  }
}

// The program's own image: the writable sections hold every lock with
// static storage (the runtime's, the plug-in's, the test host's).
const IMAGE_NT_HEADERS* ImageHeaders() {
  const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

// The address of a lock with static storage whose record holds `event`,
// or 0. A static lock is never destroyed, so it makes at most one event
// in the life of the process.
uintptr_t StaticLockHolding(HANDLE event) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
  const IMAGE_NT_HEADERS* headers = ImageHeaders();
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
  for (int i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
    if ((section->Characteristics & IMAGE_SCN_MEM_WRITE) == 0) continue;
    const auto* word = reinterpret_cast<const uintptr_t*>(base + section->VirtualAddress);
    const size_t words = section->Misc.VirtualSize / sizeof(uintptr_t);
    for (size_t k = 0; k < words; ++k)
      if (word[k] != 0 && EventOfRecord(word[k]) == event) return reinterpret_cast<uintptr_t>(&word[k]);
  }
  return 0;
}

// The name of the symbol at or just below `address`, from the image's own
// symbol table on disk (MinGW keeps it); "" when the image has none.
std::string SymbolAt(uintptr_t address) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return "";
  std::vector<unsigned char> image;
  unsigned char chunk[65536];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    image.insert(image.end(), chunk, chunk + got);
  std::fclose(file);
  const IMAGE_NT_HEADERS* headers = ImageHeaders();
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(headers);
  const size_t table = headers->FileHeader.PointerToSymbolTable;
  const size_t count = headers->FileHeader.NumberOfSymbols;
  const size_t strings = table + count * IMAGE_SIZEOF_SYMBOL;
  if (table == 0 || strings > image.size()) return "";
  const uintptr_t base = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
  std::string best;
  uintptr_t bestAddress = 0;
  for (size_t i = 0; i < count; ++i) {
    IMAGE_SYMBOL symbol;
    std::memcpy(&symbol, &image[table + i * IMAGE_SIZEOF_SYMBOL], sizeof symbol);
    const int number = symbol.SectionNumber;
    if (number > 0 && number <= headers->FileHeader.NumberOfSections) {
      const uintptr_t at = base + sections[number - 1].VirtualAddress + symbol.Value;
      const char* shortName = reinterpret_cast<const char*>(symbol.N.ShortName);
      const char* longName = reinterpret_cast<const char*>(&image[strings + symbol.N.Name.Long]);
      const std::string name =
          symbol.N.Name.Short != 0 ? std::string(shortName, strnlen(shortName, 8)) : std::string(longName);
      if (at <= address && at >= bestAddress && !name.empty() && name[0] != '.') {
        best = name;
        bestAddress = at;
      }
    }
    i += symbol.NumberOfAuxSymbols;
  }
  // i686 names carry a leading underscore before the C++ mangling.
  const std::string mangled = best.compare(0, 3, "__Z") == 0 ? best.substr(1) : best;
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  if (status == 0 && readable != nullptr) best = readable;
  std::free(readable);
  return best;
}

// Whether the lock records read right on this runtime: a static probe
// lock made to wait gains a new Event handle, its record names that
// handle, and the search of the image finds the probe as the static lock
// holding it. The probe's event stays: it is listed with the others.
bool LockEventsReadable() {
  static std::mutex probe;
  probe.lock();
  probe.unlock();
  const std::vector<wine_test::HandleEntry> before = wine_test::ListHandles();
  MakeWait(probe);
  const HANDLE event = EventOf(probe);
  if (event == nullptr || StaticLockHolding(event) != reinterpret_cast<uintptr_t>(probe.native_handle()))
    return false;
  for (const wine_test::HandleEntry& old : before)
    if (old.value == reinterpret_cast<uintptr_t>(event)) return false;
  for (const wine_test::HandleEntry& entry : wine_test::ListHandles())
    if (entry.value == reinterpret_cast<uintptr_t>(event)) return entry.type == "Event";
  return false;
}

std::string FloatFile(const wine_test::TempFolder& dir, const std::string& name, int channels,
                      int frames) {
  std::vector<float> samples;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) samples.push_back(static_cast<float>(i + 1 + c / 8.0));
  return dir.Write(name, wine_test::SampleBytes(samples));
}

// Checks the pins of one cycle; returns a description of the first bad
// sample, or "".
std::string CheckCycle(const std::vector<std::vector<double>>& pins, int count) {
  for (int p = 0; p < count; ++p) {
    double previous = 0.0;
    for (int k = 0; k < kBlock; ++k) {
      const double v = pins[p][k];
      if (v == 0.0) {
        previous = 0.0;
        continue;
      }
      const double frame = std::floor(v) - 1;
      const double channel = (v - std::floor(v)) * 8;
      const bool wellFormed = frame >= 0 && std::fabs(channel - std::round(channel)) < 1e-6;
      const bool consecutive = previous == 0.0 || v == previous + 1.0;
      if (!wellFormed || !consecutive)
        return "pin " + std::to_string(p) + " sample " + std::to_string(k) + " = " + std::to_string(v) +
               " after " + std::to_string(previous);
      previous = v;
    }
  }
  return "";
}

class StressRun {
 public:
  StressRun() {
    wine_test::CurrentHost() = &host_;
    host_.blockFrames = kBlock;
    plugIn_ = new PlugIn(&wine_test::TestHostCallback, 0, 0);
    files_[0] = FloatFile(dir_, "a.f32", 2, 20000);
    files_[1] = FloatFile(dir_, "b.f32", 3, 12000);
    files_[2] = FloatFile(dir_, "c.f32", 1, 30000);
    channels_[0] = 2;
    channels_[1] = 3;
    channels_[2] = 1;
  }
  ~StressRun() {
    plugIn_->table->deletingDestructor(plugIn_, 1);
    wine_test::CurrentHost() = nullptr;
  }

  int Run(double seconds, bool lockWarmUp) {
    lockEventsReadable_ = LockEventsReadable();
    std::printf("lock events %s\n", lockEventsReadable_ ? "readable from the runtime's lock records"
                                                       : "not readable: no handle is explained as one");
    PropDialog& dialog = plugIn_->Dialog();
    ShowWindow(dialog.hwnd(), SW_SHOW);
    Open(0);
    // One round of every action first: what lives as long as the plug-in
    // exists before the counts are taken.
    StartStreaming();
    for (int i = 0; i < 12; ++i) Action(i);
    if (lockWarmUp) {
      MakeWait(host_.processingLock);
      MakeWait(host_.callsMutex);
    }
    std::printf("warm-up: one round of every action%s\n",
                lockWarmUp ? ", and each of the host's locks made to wait once" : "");
    const Snapshot before = Settle();
    std::printf("handles at the start:\n");
    for (const wine_test::HandleEntry& entry : before.handles)
      std::printf("  %s%s\n", entry.Describe().c_str(), LockNote(entry).c_str());
    std::fflush(stdout);
    StartStreaming();

    const DWORD start = GetTickCount();
    const DWORD length = static_cast<DWORD>(seconds * 1000);
    DWORD nextCheckpoint = kCheckpointMs;
    int step = 12;
    while (GetTickCount() - start < length && bad_.load() == 0) {
      Action(step++);
      wine_test::PumpMessages();
      if (GetTickCount() - start >= nextCheckpoint) {
        Checkpoint(before, (GetTickCount() - start) / 1000.0);
        nextCheckpoint += kCheckpointMs;
      }
    }
    // The last round ends as the first began.
    const Snapshot after = Settle();

    std::printf("stress: %.0f s, %d cycles of %d frames, %d UI actions (%d opens, %d adds, %d closes, "
                "%d scans, %d drags, %d zooms, %d resizes, %d preset restores)\n",
                (GetTickCount() - start) / 1000.0, cycles_.load(), kBlock, actions_, opens_, adds_, closes_,
                scans_, drags_, zooms_, resizes_, presets_);
    std::printf("cycles with sound: %d\n", soundCycles_.load());
    std::printf("before: %s\nafter:  %s\n", before.counts.Describe().c_str(), after.counts.Describe().c_str());
    const std::string change = wine_test::DescribeHandleChange(before.handles, after.handles);
    std::printf("handle change: %s\n", change.empty() ? "none" : change.c_str());
    const int lockEvents = NewLockEvents(before.handles, after.handles);
    int status = 0;
    if (bad_.load() != 0) {
      std::printf("FAIL: %d bad cycles, first: %s\n", bad_.load(), firstBad_.c_str());
      status = 1;
    }
    const wine_test::ResourceCounts& b = before.counts;
    const wine_test::ResourceCounts& a = after.counts;
    if (lockEvents > 0)
      std::printf("explained: %d new Event%s made once by the first contention of a lock that lives "
                  "through the run%s\n",
                  lockEvents, lockEvents == 1 ? "" : "s",
                  NewLockEventNotes(before.handles, after.handles).c_str());
    if (a.probedHandles - lockEvents > b.probedHandles || a.probedGdi > b.probedGdi ||
        a.probedWindows > b.probedWindows || a.probedMenus > b.probedMenus) {
      std::printf("FAIL: resources grew\n");
      status = 1;
    } else {
      std::printf("no growth\n");
    }
    if (soundCycles_.load() == 0) {
      std::printf("FAIL: nothing was heard\n");
      status = 1;
    }
    if (status == 0) std::printf("stress: ok\n");
    return status;
  }

 private:
  struct Snapshot {
    wine_test::ResourceCounts counts;
    std::vector<wine_test::HandleEntry> handles;
  };

  // Counted in the state the run ends in: the first file, stopped.
  Snapshot Settle() {
    Open(0);
    StopStreaming();
    wine_test::PumpMessages();
    return {wine_test::CountResources(), wine_test::ListHandles()};
  }

  // Settles, prints what differs from the start, and streams on.
  void Checkpoint(const Snapshot& start, double second) {
    const Snapshot now = Settle();
    const std::string change = wine_test::DescribeHandleChange(start.handles, now.handles);
    std::printf("checkpoint %.0f s: %d actions, %s; handles since the start: %s%s\n", second, actions_,
                now.counts.Describe().c_str(), change.empty() ? "none" : change.c_str(),
                NewLockEventNotes(start.handles, now.handles).c_str());
    std::fflush(stdout);
    StartStreaming();
  }

  // " (the event of the host's processing lock)" when the handle is the
  // event a lock that lives through the run holds: one of the host's, or
  // a static one, named by its symbol; else "".
  std::string LockNote(const wine_test::HandleEntry& entry) {
    if (!lockEventsReadable_ || entry.type != "Event") return "";
    const HANDLE handle = reinterpret_cast<HANDLE>(entry.value);
    if (handle == EventOf(host_.processingLock)) return " (the event of the host's processing lock)";
    if (handle == EventOf(host_.callsMutex)) return " (the event of the host's call-record lock)";
    if (const uintptr_t lock = StaticLockHolding(handle))
      return " (the event of the static lock " + SymbolAt(lock) + " at 0x" + Hex(lock) + ")";
    return "";
  }

  // The handles of `after` that `before` lacks.
  static std::vector<wine_test::HandleEntry> NewHandles(const std::vector<wine_test::HandleEntry>& before,
                                                        const std::vector<wine_test::HandleEntry>& after) {
    std::vector<wine_test::HandleEntry> added;
    for (const wine_test::HandleEntry& entry : after) {
      bool known = false;
      for (const wine_test::HandleEntry& old : before)
        known = known || (old.value == entry.value && old.type == entry.type && old.name == entry.name);
      if (!known) added.push_back(entry);
    }
    return added;
  }

  int NewLockEvents(const std::vector<wine_test::HandleEntry>& before,
                    const std::vector<wine_test::HandleEntry>& after) {
    int count = 0;
    for (const wine_test::HandleEntry& entry : NewHandles(before, after))
      if (!LockNote(entry).empty()) ++count;
    return count;
  }

  std::string NewLockEventNotes(const std::vector<wine_test::HandleEntry>& before,
                                const std::vector<wine_test::HandleEntry>& after) {
    std::string notes;
    for (const wine_test::HandleEntry& entry : NewHandles(before, after)) {
      const std::string note = LockNote(entry);
      if (!note.empty()) notes += "; 0x" + Hex(entry.value) + note;
    }
    return notes;
  }

  NavManager* Nav() { return plugIn_->Dialog().GetNavManager(); }
  HWND DialogWindow() { return plugIn_->Dialog().hwnd(); }

  void SetOutputs() {
    std::lock_guard<std::recursive_mutex> lock(host_.processingLock);
    host_.outputs = std::min(Nav()->GetChannelCount(), kMaxPins);
  }

  void Open(int file) {
    const int raw[2] = {channels_[file], 44100};
    plugIn_->Dialog().OpenFileBracketed(files_[file].c_str(), raw, kRunScan);
    SetOutputs();
    if (streaming_) plugIn_->RestartStreaming();
    ++opens_;
  }

  void Add(int file) {
    if (Nav()->GetChannelCount() + channels_[file] > 8) return;
    const int raw[2] = {channels_[file], 44100};
    plugIn_->CallHost(kHostLock, 0, 0);
    plugIn_->SetBusyState(kBusyChanging);
    plugIn_->CallHost(kHostUnlock, 0, 0);
    Nav()->AddFile(files_[file].c_str(), raw, kRunScan);
    plugIn_->CallHost(kHostLock, 0, 0);
    host_.outputs = Nav()->GetChannelCount();
    if (streaming_) plugIn_->RestartStreaming();
    plugIn_->SetBusyState(kBusyPlaying);
    plugIn_->CallHost(kHostUnlock, 0, 0);
    ++adds_;
  }

  void CloseLast() {
    const int count = Nav()->GetChannelCount();
    if (count < 2) return;
    SendMessageA(DialogWindow(), vek::WV_CHANNELACTION, count - 1, vek::CHANNEL_CLOSE);
    SetOutputs();
    ++closes_;
  }

  void Scan(int step) {
    StopStreaming();
    const int first = step * 131 % 5000;
    SendMessageA(DialogWindow(), vek::WV_FFTSCAN, first, first + 2000 + step % 3000);
    StartStreaming();
    ++scans_;
  }

  void Drag(int step) {
    const HWND d = DialogWindow();
    for (int i = 0; i < 8; ++i) SendMessageA(d, vek::WV_DRAGCURSOR, (step * 97 + i * 211) % 11000, 1);
    SendMessageA(d, vek::WV_DRAGSELECTION, step * 53 % 5000, 5000 + step * 71 % 5000);
    SendMessageA(d, vek::WV_SELECTIONDONE, 0, 0);
    SendMessageA(d, vek::WV_SETCURSOR, step * 17 % 11000, 0);
    ++drags_;
  }

  void Zoom(int step) {
    const HWND d = DialogWindow();
    SendMessageA(d, vek::WV_ZOOMFRAMES, step * 29 % 4000, 4000 + step * 37 % 7000);
    SendMessageA(d, vek::WV_ZOOMINX, 0, 0);
    SendMessageA(d, vek::WV_ZOOMOUTX, 0, 0);
    SendMessageA(d, vek::WV_ZOOMINY, 0, 0);
    SendMessageA(d, vek::WV_ZOOMFULLY, 0, 0);
    if (step % 4 == 0) SendMessageA(d, vek::WV_ZOOMFULLX, 0, 0);
    ++zooms_;
  }

  void Resize(int step) {
    const int width = 700 + step * 37 % 500, height = 500 + step * 53 % 400;
    SetWindowPos(DialogWindow(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ++resizes_;
  }

  void RestorePreset() {
    {
      std::lock_guard<std::recursive_mutex> lock(host_.processingLock);
      host_.presetOut.clear();
    }
    plugIn_->table->saveState(plugIn_);
    host_.presetIn = host_.presetOut;
    host_.presetRead = 0;
    plugIn_->table->loadState(plugIn_);
    SetOutputs();
    if (streaming_) plugIn_->RestartStreaming();
    ++presets_;
  }

  void Action(int step) {
    // The test host records every call; a long run must not keep them.
    host_.ClearCalls();
    switch (step % 12) {
      case 0: Open(step / 12 % 3); break;
      case 1: Add((step / 12 + 1) % 3); break;
      case 2: Drag(step); break;
      case 3: Zoom(step); break;
      case 4: Resize(step); break;
      case 5: CloseLast(); break;
      case 6: Add(step / 12 % 3); break;
      case 7: RestorePreset(); break;
      case 8: Drag(step); break;
      case 9: Scan(step); break;
      case 10: Zoom(step); break;
      default: CloseLast(); break;
    }
    ++actions_;
  }

  void StartStreaming() {
    if (streaming_) return;
    SetOutputs();
    plugIn_->table->start(plugIn_);
    stop_.store(false);
    processing_ = std::thread([this] { Stream(); });
    streaming_ = true;
  }

  void StopStreaming() {
    if (!streaming_) return;
    stop_.store(true);
    processing_.join();
    plugIn_->table->stop(plugIn_);
    streaming_ = false;
  }

  void Stream() {
    std::vector<std::vector<double>> pins(kMaxPins, std::vector<double>(kBlock));
    while (!stop_.load()) {
      BufferDescriptor descriptors[kMaxPins];
      BufferDescriptor* outputs[kMaxPins];
      {
        std::lock_guard<std::recursive_mutex> lock(host_.processingLock);
        const int count = host_.outputs;
        for (int i = 0; i < kMaxPins; ++i) {
          std::fill(pins[i].begin(), pins[i].end(), 0.0);
          descriptors[i] = {pins[i].data(), 0x02, 0, 0, kBlock};
          outputs[i] = &descriptors[i];
        }
        plugIn_->table->process(plugIn_, nullptr, outputs, nullptr);
        const std::string fault = CheckCycle(pins, count);
        for (int p = 0; p < count; ++p)
          if (pins[p][0] != 0.0 || pins[p][kBlock - 1] != 0.0) {
            soundCycles_.fetch_add(1);
            break;
          }
        if (!fault.empty() && bad_.fetch_add(1) == 0) firstBad_ = fault;
      }
      cycles_.fetch_add(1);
      // About the pace of a host: a block of 32 frames per millisecond.
      Sleep(1);
    }
  }

  wine_test::TestHost host_;
  wine_test::TempFolder dir_;
  wine_test::MessageBoxRecorder boxes_;
  PlugIn* plugIn_ = nullptr;
  std::string files_[3];
  int channels_[3] = {};
  std::thread processing_;
  bool streaming_ = false;
  bool lockEventsReadable_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> cycles_{0};
  std::atomic<int> soundCycles_{0};  // cycles in which some pin was not silent
  std::atomic<int> bad_{0};
  std::string firstBad_;
  int actions_ = 0, opens_ = 0, adds_ = 0, closes_ = 0, scans_ = 0, drags_ = 0, zooms_ = 0, resizes_ = 0,
      presets_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 600;
  bool lockWarmUp = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
    if (std::strcmp(argv[i], "--no-lock-warm-up") == 0) lockWarmUp = false;
  }
  StressRun run;
  return run.Run(seconds, lockWarmUp);
}
