#include "plugin/plug_in.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "nav/nav_manager.h"
#include "resources/resource.h"
#include "source/byte_stream.h"
#include "toolkit/ansi_text.h"
#include "toolkit/module.h"
#include "toolkit/trace.h"
#include "wave/output_convert.h"

// The pins reach the players with the host's flag bits, which the portable
// conversion names itself.
static_assert(vek::kOutputFloat64 == kSampleF64 && vek::kOutputInt32 == kSampleI32 &&
                  vek::kOutputInt16 == kSampleI16 && vek::kOutputInt8 == kSampleI8 &&
                  vek::kOutputFloat32 == kSampleF32 && vek::kOutputFloat64Alt == kSampleF64Alt,
              "sample-type flags");

namespace {

constexpr char kEffectName[] = "VekReader";
constexpr int kNameFieldSize = 12;

// Plug-ins whose destruction waits for a zero-delay thread timer, by the
// timer's id.
// Plug-in objects alive, all on the host's user-interface thread: the
// last one to go takes the window class with it.
int& LiveObjects() {
  static int count = 0;
  return count;
}

std::map<UINT_PTR, PlugIn*>& DeferredDestroys() {
  static std::map<UINT_PTR, PlugIn*> pending;
  return pending;
}

}  // namespace

void CopyEffectName(char* field) {
  std::memset(field, 0, kNameFieldSize);
  std::memcpy(field, kEffectName, sizeof kEffectName - 1);
}

const ZelEffectTable PlugIn::kTable = {
    &PlugIn::DeletingDestructor,   // 0
    &PlugIn::GetEffectName,        // 1
    &PlugIn::Start,                // 2
    &PlugIn::Process,              // 3
    &PlugIn::Stop,                 // 4
    &PlugIn::GetPinName,           // 5
    &ZelEffect::GetInputCount,     // 6
    &ZelEffect::GetOutputCount,    // 7
    &ZelEffect::SetPinCount,       // 8
    &ZelEffect::UpdatePinCount,    // 9
    &PlugIn::OpenFileByName,       // 10
    &ZelEffect::Slot11,            // 11
    &PlugIn::GetStreamInfo,        // 12
    &PlugIn::GetEditorWindow,      // 13
    &PlugIn::SetDisplayState,      // 14
    &ZelEffect::Slot15,            // 15
    &ZelEffect::Slot16,            // 16
    &PlugIn::SaveState,            // 17
    &PlugIn::LoadState,            // 18
    &ZelEffect::Slot19,            // 19
    &ZelEffect::Slot20,            // 20
    &ZelEffect::Slot21,            // 21
    &ZelEffect::Slot22,            // 22
    &ZelEffect::Slot23,            // 23
    &ZelEffect::Slot24,            // 24
    &ZelEffect::Slot25,            // 25
};

PlugIn::PlugIn(HostCallback callback, int32_t valueA, int32_t valueB)
    : ZelEffect(callback, valueA, valueB) {
  table = &kTable;
  tk::ModuleStateScope moduleState;
  streaming = 0;
  busyState = kBusyPlaying;
  ++LiveObjects();
  dialog.SetHost(&host);
  // The template has no visible style: the dialog stays hidden until the
  // host shows the window that GetEditorWindow hands out.
  dialog.CreateModeless(IDD_PROPDIALOG, nullptr);
}

PlugIn::~PlugIn() {
  tk::ModuleStateScope moduleState;
  if (destroyTimer) {
    KillTimer(nullptr, destroyTimer);
    DeferredDestroys().erase(destroyTimer);
  }
  // The dialog takes the views, the last windows of our class, with it.
  dialog.Destroy();
  if (--LiveObjects() == 0) tk::Window::ReleaseDefaultClass();
}

void* PlugIn::DeletingDestructor(ZelEffect* self, unsigned flags) {
  PlugIn* plugIn = From(self);
  // The loader thread or the scan worker reads the views' records while a
  // modal loop runs, and that loop's callers still hold them: the object
  // goes when the work has ended.
  if (plugIn->modalWork > 0) {
    plugIn->destroyPending = true;
    plugIn->destroyFlags = flags;
    return self;
  }
  Destroy(plugIn, flags);
  return self;
}

void PlugIn::Destroy(PlugIn* plugIn, unsigned flags) {
  plugIn->~PlugIn();
  if (flags & 1) ::operator delete(plugIn);
}

void PlugIn::ScheduleDeferredDestroy() {
  if (destroyTimer) return;
  destroyTimer = SetTimer(nullptr, 0, 0, &PlugIn::OnDeferredDestroyTimer);
  if (destroyTimer) {
    DeferredDestroys()[destroyTimer] = this;
    return;
  }
  // Destroyed now, the object would go under the callers that are still
  // returning through it: without a timer it stays, unused, until the
  // process ends.
  vek::Trace("Deferred destruction without a timer: %lu\n", GetLastError());
}

void PlugIn::FinishDeferredDestroy(PlugIn* plugIn) {
  if (plugIn->destroyPending && plugIn->modalWork == 0) Destroy(plugIn, plugIn->destroyFlags);
}

void CALLBACK PlugIn::OnDeferredDestroyTimer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto& pending = DeferredDestroys();
  auto it = pending.find(id);
  if (it == pending.end()) return;
  PlugIn* plugIn = it->second;
  pending.erase(it);
  plugIn->destroyTimer = 0;
  FinishDeferredDestroy(plugIn);
}

// ---- Host protocol --------------------------------------------------------------

void PlugIn::SetBusyLocked(int state) {
  CallHost(kHostLock, 0, 0);
  busyState = state;
  CallHost(kHostUnlock, 0, 0);
}

int PlugIn::FramesPerCycle() {
  unsigned char record[kBlockRecordSize] = {};
  CallHost(kHostGetBlockRecord, 0, reinterpret_cast<intptr_t>(record));
  return BlockRecordFrames(record);
}

void PlugIn::RestartStreaming() {
  NavManager* nav = dialog.GetNavManager();
  if (!nav) return;
  nav->SetStreaming(false, 0);
  nav->SetStreaming(true, FramesPerCycle());
}

// Once the host has asked for the destruction it hears nothing more from
// this object: what it knew of it may be gone.
void PlugIn::HostSide::BeginViewChange() {
  if (!plugIn.destroyPending) plugIn.SetBusyLocked(kBusyChanging);
}

void PlugIn::HostSide::EndViewChange(PinFollow pins, int closedPin) {
  if (plugIn.destroyPending) return;
  NavManager* nav = plugIn.dialog.GetNavManager();
  const int channels = nav ? nav->GetChannelCount() : 0;
  plugIn.CallHost(kHostLock, 0, 0);
  if (pins == PinFollow::kRemoveClosedPin && plugIn.OutputCount() != channels)
    plugIn.RemoveOutputPin(closedPin);
  if (pins == PinFollow::kChannelCount && channels != plugIn.OutputCount())
    UpdatePinCount(&plugIn, channels, 0);
  if (plugIn.streaming) plugIn.RestartStreaming();
  plugIn.busyState = kBusyPlaying;
  plugIn.CallHost(kHostUnlock, 0, 0);
}

void PlugIn::HostSide::NotifyModalDialog(bool ended) {
  if (!plugIn.destroyPending) plugIn.CallHost(kHostModalDialog, ended ? 1 : 0, 0);
}

void PlugIn::HostSide::BeginModalWork() { ++plugIn.modalWork; }

void PlugIn::HostSide::EndModalWork() {
  if (--plugIn.modalWork == 0 && plugIn.destroyPending) plugIn.ScheduleDeferredDestroy();
}

void PlugIn::GetEffectName(ZelEffect*, char* name) { CopyEffectName(name); }

void PlugIn::Start(ZelEffect* self) {
  PlugIn* plugIn = From(self);
  plugIn->streaming = 1;
  plugIn->busyState = kBusyPlaying;
  const int framesPerCycle = plugIn->FramesPerCycle();
  if (NavManager* nav = plugIn->dialog.GetNavManager()) nav->SetStreaming(true, framesPerCycle);
  plugIn->CallHost(kHostStarting, 0, 0);
}

int PlugIn::Process(ZelEffect* self, BufferDescriptor**, BufferDescriptor** outputs, int* status) {
  PlugIn* plugIn = From(self);
  if (status && (*status & 1) == 0) return 1;
  if (plugIn->busyState == kBusyChanging) {
    plugIn->WriteSilence(outputs);
    return 1;
  }
  NavManager* nav = plugIn->dialog.GetNavManager();
  if (!nav || !outputs) return 1;
  // Pins and channels out of step (the host has not adapted its pins yet):
  // the buffers stay as the host gave them.
  const int count = plugIn->OutputCount();
  if (count != nav->GetChannelCount()) return 1;
  for (int i = 0; i < count; ++i)
    if (const BufferDescriptor* pin = outputs[i])
      nav->FillChannel(i, vek::OutputPin{pin->data, pin->flags, pin->frames});
  return 1;
}

void PlugIn::WriteSilence(BufferDescriptor** outputs) {
  const int count = OutputCount();
  if (count < 1 || !outputs || !outputs[0]) return;
  const int width = vek::OutputTypeSize(vek::OutputTypeOf(outputs[0]->flags));
  if (width == 0) return;
  for (int i = 0; i < count; ++i) {
    BufferDescriptor* buffer = outputs[i];
    if (buffer && buffer->data && buffer->frames > 0)
      std::memset(buffer->data, 0, static_cast<size_t>(width) * buffer->frames);
  }
}

void PlugIn::Stop(ZelEffect* self) {
  PlugIn* plugIn = From(self);
  if (NavManager* nav = plugIn->dialog.GetNavManager()) nav->SetStreaming(false, 0);
  plugIn->streaming = 0;
}

int PlugIn::GetPinName(ZelEffect*, int index, int direction, char* text) {
  const char* format = direction == 0 ? "In[%d]" : direction == 1 ? "Out[%d]" : nullptr;
  if (format && text) {
    char name[32];
    std::snprintf(name, sizeof name, format, index);
    std::strcpy(text, name);
  }
  return 1;
}

void PlugIn::OpenFileByName(ZelEffect* self, int flag, const char* path, int) {
  if (flag != 0 || !path || !*path) return;
  PlugIn* plugIn = From(self);
  PropDialog& dialog = plugIn->dialog;
  NavManager* nav = dialog.GetNavManager();
  // Inside a load or a scan the records in use must stay: refused, like
  // an open started from the load dialog's own loop.
  if (!nav || nav->InModalWork() || plugIn->destroyPending) return;
  dialog.OpenFileBracketed(path, nullptr, dialog.ListedScanSettings());
  if (plugIn->destroyPending) {
    FinishDeferredDestroy(plugIn);
    return;
  }
  dialog.RefreshAfterOpen();
  dialog.EnableItem(IDC_ADDFILE, true);
}

int PlugIn::GetStreamInfo(ZelEffect* self, int, int index, void* record) {
  if (index != 0 && index != 1) return -1;
  if (record) {
    auto* bytes = static_cast<unsigned char*>(record);
    const int32_t two = 2;
    const int32_t rate = From(self)->CallHost(kHostGetSampleRate, 0, 1);
    std::memcpy(bytes + 4, &two, 4);
    bytes[8] = 0;
    std::memcpy(bytes + 12, &rate, 4);
    std::memcpy(bytes + 16, &rate, 4);
  }
  return index;
}

void* PlugIn::GetEditorWindow(ZelEffect* self) {
  tk::ModuleStateScope moduleState;
  return From(self)->dialog.hwnd();
}

int PlugIn::SetDisplayState(ZelEffect* self, int code) {
  const bool livePaint = code == 1 || code == 2 || code == 3;
  if (NavManager* nav = From(self)->dialog.GetNavManager()) nav->SetLivePaint(livePaint);
  return 0;
}

void PlugIn::RemoveOutputPin(int index) {
  const int count = OutputCount();
  if (index >= 0 && index <= count - 1 && count > 1) CallHost(kHostRemovePin, index, 0);
}

void PlugIn::WritePresetValue(int32_t value) {
  CallHost(kHostWritePreset, sizeof value, reinterpret_cast<intptr_t>(&value));
}

void PlugIn::WritePresetBytes(const void* bytes, int count) {
  CallHost(kHostWritePreset, count, reinterpret_cast<intptr_t>(bytes));
}

void PlugIn::SaveState(ZelEffect* self) {
  PlugIn* plugIn = From(self);
  PropDialog& dialog = plugIn->dialog;
  plugIn->WritePresetValue(dialog.SelectedListValue(IDC_WINDOWLIST));
  plugIn->WritePresetValue(dialog.SelectedListValue(IDC_FFTSIZELIST));
  plugIn->WritePresetValue(dialog.SelectedListValue(IDC_OVERLAPLIST));
  NavManager* nav = dialog.GetNavManager();
  if (!nav) return;
  const std::vector<PresetFileRecord> records = CollectPresetRecords(*nav);
  for (size_t i = 0; i < records.size(); ++i) {
    const PresetFileRecord& r = records[i];
    plugIn->WritePresetBytes(r.path, kPresetPathSize);
    plugIn->WritePresetValue(r.mask);
    plugIn->WritePresetValue(r.channelCount);
    plugIn->WritePresetValue(i + 1 == records.size() ? kPresetLastMarker : 0);
  }
}

std::vector<PresetFileRecord> CollectPresetRecords(const NavManager& nav) {
  // One record for each run of views that show channels of one file in
  // increasing channel order. The whole field is used for the path, so a
  // path the record could hold is never cut short into another name.
  std::vector<PresetFileRecord> records;
  const int n = nav.GetChannelCount();
  PresetFileRecord group;
  int groupIndex = -1;
  for (int v = 0; v < n; ++v) {
    PresetFileRecord current;
    int index = 0;
    int count = 0;
    nav.GetChannelFile(v, current.path, kPresetPathSize, &index, &count);
    tk::LowerAsciiLetters(current.path);
    if (v > 0 && std::memcmp(current.path, group.path, kPresetPathSize) == 0 && groupIndex < index) {
      group.mask |= 1 << index;
      continue;
    }
    if (v > 0) records.push_back(group);
    group = current;
    group.mask = 1 << index;
    group.channelCount = count;
    groupIndex = index;
  }
  if (n > 0) records.push_back(group);
  return records;
}

namespace {

// The chunk as the host hands it out, one field per call.
class HostPresetReader : public vek::PresetReader {
 public:
  explicit HostPresetReader(PlugIn* plugIn) : plugIn_(plugIn) {}
  void Read(void* dst, int count) override {
    plugIn_->CallHost(kHostReadPreset, count, reinterpret_cast<intptr_t>(dst));
  }

 private:
  PlugIn* plugIn_;
};

}  // namespace

void PlugIn::LoadState(ZelEffect* self) {
  PlugIn* plugIn = From(self);
  PropDialog& dialog = plugIn->dialog;
  NavManager* nav = dialog.GetNavManager();
  // Inside a load or a scan neither the settings nor the files change.
  if ((nav && nav->InModalWork()) || plugIn->destroyPending) return;
  HostPresetReader in(plugIn);
  const vek::PresetSettings settings = vek::ReadPresetSettings(in);
  dialog.SelectListValue(IDC_WINDOWLIST, settings.window);
  dialog.SelectListValue(IDC_OVERLAPLIST, settings.overlap);
  dialog.SelectListValue(IDC_FFTSIZELIST, settings.fftSize);
  if (!nav) return;
  const int pins = plugIn->OutputCount();
  {
    // The views change: Process writes silence meanwhile.
    ViewChange change(&plugIn->host);
    plugIn->RestorePresetFiles(*nav, pins);
  }
  if (plugIn->destroyPending) {
    FinishDeferredDestroy(plugIn);
    return;
  }
  dialog.RefreshAfterOpen();
  if (nav->GetChannelCount() != pins) SetPinCount(plugIn, nav->GetChannelCount(), 0);
}

// Opens the files of the preset's records until as many views as the host
// has pins are restored.
void PlugIn::RestorePresetFiles(NavManager& nav, int pins) {
  // The lists hold the preset's settings by now.
  const vek::ScanSettings scan = dialog.ListedScanSettings();
  HostPresetReader in(this);
  vek::ReadPresetRecords(
      in, pins, [this] { return destroyPending; },
      [&](const PresetFileRecord& r, int restored) {
        if (!FileOpensForReading(r.path)) return restored;
        const int mask = vek::RestorableChannels(r);
        bool opened = false;
        if (mask != 0) {
          const int raw[2] = {r.channelCount, CallHost(kHostGetSampleRate, 1, 1)};
          opened = restored <= 0 ? nav.OpenFile(r.path, raw, scan) : nav.AddFile(r.path, raw, scan);
        }
        // Only the views of a file that did open are this record's: closing
        // views after a refused file would close another file's channels.
        for (int j = 0; opened && j < r.channelCount; ++j) {
          if (mask & (1 << j))
            ++restored;
          else
            nav.ChannelAction(restored, 1);
        }
        return restored;
      });
}

bool FileOpensForReading(const char* path) { return vek::OpenFileStream(path) != nullptr; }
