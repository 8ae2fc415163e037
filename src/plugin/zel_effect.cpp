/*
 * Gives the host object its starting state and a default body for each table slot. Calls arrive
 * from the host through the table, with the object as first argument. The pin-count slots go
 * straight back to the host through CallHost; the others, slot 0 aside, do nothing or return a
 * constant.
 */
#include "plugin/zel_effect.h"

#include <cstring>

// The record is raw bytes, so memcpy avoids a misaligned or aliased read; it takes bytes 16 to 19.
int32_t BlockRecordFrames(const unsigned char* record) {
  int32_t frames;
  std::memcpy(&frames, record + kBlockRecordFramesOffset, sizeof frames);
  return frames;
}

// The table starts as the base one, so a derived constructor has to set its own afterwards.
ZelEffect::ZelEffect(HostCallback callback, int32_t valueA, int32_t valueB)
    : table(&kBaseTable),
      hostCallback(callback),
      flag20(0),
      reserved21{0, 0, 0},
      hostValueA(valueA),
      word28(0),
      word32(0),
      hostValueB(valueB),
      word40(2) {
  // Words 8, 12 and 16 belong to the host: left as the memory held them.
}

int ZelEffect::CallHost(int opcode, int a, intptr_t b) {
  return hostCallback ? hostCallback(this, opcode, a, b) : 0;
}

// The destructor is not virtual: only the base part is destroyed here, so a derived object with
// members needs its own slot 0. Flags 0 destroys in place, 1 also frees the memory, and then the
// returned pointer is only an address.
void* ZelEffect::BaseDeletingDestructor(ZelEffect* self, unsigned flags) {
  self->~ZelEffect();
  if (flags & 1) ::operator delete(self);
  return self;
}

void ZelEffect::BaseGetEffectName(ZelEffect*, char*) {}
void ZelEffect::BaseStart(ZelEffect*) {}
// Returns 1 without touching the outputs or the status.
int ZelEffect::BaseProcess(ZelEffect*, BufferDescriptor**, BufferDescriptor**, int*) { return 1; }
void ZelEffect::BaseStop(ZelEffect*) {}
int ZelEffect::BaseGetPinName(ZelEffect*, int, int, char*) { return 0; }
int ZelEffect::GetInputCount(ZelEffect* self) { return self->CallHost(kHostGetInputCount, 0, 0); }
int ZelEffect::GetOutputCount(ZelEffect* self) { return self->CallHost(kHostGetOutputCount, 0, 0); }
int ZelEffect::SetPinCount(ZelEffect* self, int a, int b) {
  return self->CallHost(kHostSetPinCount, a, b);
}
int ZelEffect::UpdatePinCount(ZelEffect* self, int a, int b) {
  return self->CallHost(kHostUpdatePinCount, a, b);
}
void ZelEffect::BaseOpenFileByName(ZelEffect*, int, const char*, int) {}
int ZelEffect::Slot11(ZelEffect*, int, int) { return 0; }
int ZelEffect::BaseGetStreamInfo(ZelEffect*, int, int, void*) { return 0; }
void* ZelEffect::BaseGetEditorWindow(ZelEffect*) { return nullptr; }
int ZelEffect::BaseSetDisplayState(ZelEffect*, int) { return 0; }
int ZelEffect::Slot15(ZelEffect*, int, int, int, int, int, int, int) { return 1; }
int ZelEffect::Slot16(ZelEffect*, int, int) { return 1; }
void ZelEffect::BaseSaveState(ZelEffect*) {}
void ZelEffect::BaseLoadState(ZelEffect*) {}
void ZelEffect::Slot19(ZelEffect*, int, int) {}
void ZelEffect::Slot20(ZelEffect*, int, int) {}
void ZelEffect::Slot21(ZelEffect*, int, int, int) {}
int ZelEffect::Slot22(ZelEffect*, int, int, int) { return 0; }
int ZelEffect::Slot23(ZelEffect*, int, int, int, int, int, int, int, int, int, int, int) {
  return 0;
}
int ZelEffect::Slot24(ZelEffect*, int, int, int, int) { return 0; }
void ZelEffect::Slot25(ZelEffect*) {}

// Entries are positional: two swapped slots of the same signature would still compile, and the
// host would call the wrong body.
const ZelEffectTable ZelEffect::kBaseTable = {
    &BaseDeletingDestructor, &BaseGetEffectName, &BaseStart,       &BaseProcess,
    &BaseStop,               &BaseGetPinName,    &GetInputCount,   &GetOutputCount,
    &SetPinCount,            &UpdatePinCount,    &BaseOpenFileByName, &Slot11,
    &BaseGetStreamInfo,      &BaseGetEditorWindow, &BaseSetDisplayState, &Slot15,
    &Slot16,                 &BaseSaveState,     &BaseLoadState,   &Slot19,
    &Slot20,                 &Slot21,            &Slot22,          &Slot23,
    &Slot24,                 &Slot25,
};
