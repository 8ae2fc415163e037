#include "plugin/plug_in.h"

#include <cstdio>
#include <cstring>

#include "resources/resource.h"
#include "toolkit/module.h"

namespace {

constexpr char kEffectName[] = "VekReader";
constexpr int kNameFieldSize = 12;

// Width in bytes of one sample of a buffer; later flags win, 0x40 above all.
int SampleWidth(uint32_t flags) {
  int width = 0;
  if (flags & kSampleF64) width = 8;
  if (flags & kSampleI8) width = 1;
  if (flags & kSampleI16) width = 2;
  if (flags & kSampleI32) width = 4;
  if (flags & kSampleF32) width = 4;
  if (flags & kSampleF64Alt) width = 8;
  return width;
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
  dialog.SetPlugIn(this);
  // The template has no visible style: the dialog stays hidden until the
  // host shows the window that GetEditorWindow hands out.
  dialog.CreateModeless(IDD_PROPDIALOG, nullptr);
}

PlugIn::~PlugIn() {
  tk::ModuleStateScope moduleState;
  dialog.Destroy();
}

void* PlugIn::DeletingDestructor(ZelEffect* self, unsigned flags) {
  From(self)->~PlugIn();
  if (flags & 1) ::operator delete(self);
  return self;
}

void PlugIn::GetEffectName(ZelEffect*, char* name) { CopyEffectName(name); }

void PlugIn::Start(ZelEffect* self) {
  PlugIn* plugIn = From(self);
  plugIn->streaming = 1;
  plugIn->busyState = kBusyPlaying;
  unsigned char record[kBlockRecordSize] = {};
  plugIn->CallHost(kHostGetBlockRecord, 0, reinterpret_cast<intptr_t>(record));
  plugIn->CallHost(kHostStarting, 0, 0);
}

int PlugIn::Process(ZelEffect* self, BufferDescriptor**, BufferDescriptor** outputs, int* status) {
  PlugIn* plugIn = From(self);
  if (status && (*status & 1) == 0) return 1;
  if (plugIn->busyState == kBusyChanging) {
    plugIn->WriteSilence(outputs);
    return 1;
  }
  // With nothing open there is no channel to play: the buffers stay as the
  // host gave them.
  return 1;
}

void PlugIn::WriteSilence(BufferDescriptor** outputs) {
  const int count = OutputCount();
  if (count < 1 || !outputs || !outputs[0]) return;
  const int width = SampleWidth(outputs[0]->flags);
  if (width == 0) return;
  for (int i = 0; i < count; ++i) {
    BufferDescriptor* buffer = outputs[i];
    if (buffer && buffer->data && buffer->frames > 0)
      std::memset(buffer->data, 0, static_cast<size_t>(width) * buffer->frames);
  }
}

void PlugIn::Stop(ZelEffect* self) { From(self)->streaming = 0; }

int PlugIn::GetPinName(ZelEffect*, int index, int direction, char* text) {
  const char* format = direction == 0 ? "In[%d]" : direction == 1 ? "Out[%d]" : nullptr;
  if (format && text) {
    char name[32];
    std::snprintf(name, sizeof name, format, index);
    std::strcpy(text, name);
  }
  return 1;
}

void PlugIn::OpenFileByName(ZelEffect*, int flag, const char* path, int) {
  if (flag != 0 || !path || !*path) return;
  // Opening needs the navigation manager, which is not part of this build
  // yet: with nothing to open into, the request is ignored.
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

int PlugIn::SetDisplayState(ZelEffect*, int code) {
  const bool livePaint = code == 1 || code == 2 || code == 3;
  (void)livePaint;  // handed to the views once they exist
  return 0;
}

void PlugIn::RemoveOutputPin(int index) {
  const int count = OutputCount();
  if (index >= 0 && index <= count - 1 && count > 1) CallHost(kHostRemovePin, index, 0);
}

void PlugIn::WritePresetValue(int32_t value) {
  CallHost(kHostWritePreset, sizeof value, reinterpret_cast<intptr_t>(&value));
}

int32_t PlugIn::ReadPresetValue() {
  int32_t value = 0;
  CallHost(kHostReadPreset, sizeof value, reinterpret_cast<intptr_t>(&value));
  return value;
}

void PlugIn::SaveState(ZelEffect* self) {
  PlugIn* plugIn = From(self);
  PropDialog& dialog = plugIn->dialog;
  plugIn->WritePresetValue(dialog.SelectedListValue(IDC_WINDOWLIST));
  plugIn->WritePresetValue(dialog.SelectedListValue(IDC_FFTSIZELIST));
  plugIn->WritePresetValue(dialog.SelectedListValue(IDC_OVERLAPLIST));
  // File records follow only when channels are open; none can be yet.
}

void PlugIn::LoadState(ZelEffect* self) {
  PlugIn* plugIn = From(self);
  PropDialog& dialog = plugIn->dialog;
  const int32_t window = plugIn->ReadPresetValue();
  const int32_t fftSize = plugIn->ReadPresetValue();
  const int32_t overlap = plugIn->ReadPresetValue();
  dialog.SelectListValue(IDC_WINDOWLIST, window);
  dialog.SelectListValue(IDC_OVERLAPLIST, overlap);
  dialog.SelectListValue(IDC_FFTSIZELIST, fftSize);
}
