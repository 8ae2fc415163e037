// The host's view of an effect plug-in's binary interface, written from the
// interface description alone. The plug-in's own headers are never included
// here: a host built elsewhere knows only these layouts, so calling through
// them is what tests the interface.
//
//   HMODULE dll = LoadLibraryA("VekReader.dll");
//   auto load = reinterpret_cast<zel::LoadEffectFn>(GetProcAddress(dll, "LoadEffect"));
//   zel::Object* effect = load(&MyCallback, 0, 0);
//   effect->table->start(effect);
//   ...
//   effect->table->destroy(effect, zel::kDestroyFree);
//
// Calling conventions: the exports and HostCallback are __stdcall; every
// table slot is __thiscall (object in ECX, stack arguments popped by the
// callee), as the platform compiler's C++ member functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel {

struct Object;

using HostCallbackFn = int(__stdcall*)(void* plugin, int opcode, int a, intptr_t b);
using GetInfoEffectFn = void(__stdcall*)(char* name, int32_t* kind, void* info);
using LoadEffectFn = Object*(__stdcall*)(HostCallbackFn callback, int32_t hostValueA,
                                         int32_t hostValueB);

constexpr char kGetInfoEffectName[] = "GetInfoEffect";
constexpr char kLoadEffectName[] = "LoadEffect";
constexpr int kNameFieldSize = 12;

// Requests a plug-in sends through HostCallback.
enum Opcode : int {
  kOpSetPinCount = 2,       // a: new output pin count
  kOpUpdatePinCount = 3,    // a: new output pin count
  kOpGetBlockRecord = 9,    // b: zeroed 60-byte record to fill
  kOpGetSampleRate = 11,    // answer: sample rate in Hz
  kOpWritePreset = 13,      // append a bytes from b to the preset being saved
  kOpReadPreset = 14,       // copy the next a bytes of the preset into b
  kOpRemovePin = 20,        // a: index of the output pin to remove
  kOpModalDialog = 128,     // a: 0 before a modal file dialog, 1 after
  kOpGetInputCount = 129,
  kOpGetOutputCount = 130,
  kOpLock = 131,            // hold the processing lock ...
  kOpUnlock = 132,          // ... until this
  kOpStarting = 142,        // sent by Start; the answer is not used
};

// Sample-type flag bits of a buffer and the width of one sample.
enum SampleFlag : uint32_t {
  kSampleF64 = 0x02,
  kSampleI32 = 0x04,
  kSampleI16 = 0x08,
  kSampleI8 = 0x10,
  kSampleF32 = 0x20,
  kSampleF64Alt = 0x40,
};

// One pin buffer handed to Process. Only data, flags and frames are read by
// the plug-in; the rest is the host's.
struct BufferDescriptor {
  void* data;           // 0
  uint32_t flags;       // 4
  uint32_t hostWord8;   // 8
  uint32_t hostWord12;  // 12
  int32_t frames;       // 16
  uint32_t hostWords[3];
};
static_assert(offsetof(BufferDescriptor, data) == 0, "data pointer at 0");
static_assert(offsetof(BufferDescriptor, flags) == 4, "flags at 4");
static_assert(offsetof(BufferDescriptor, frames) == 16, "frame count at 16");

// The record HostCallback 9 fills: frames per processing cycle at 16.
constexpr int kBlockRecordSize = 60;
constexpr int kBlockRecordFramesOffset = 16;

// What GetInfoEffect may fill; the plug-in writes the words at 0, 4 and 16.
struct EffectInfo {
  uint32_t word0;
  uint32_t word4;
  uint32_t word8;
  uint32_t word12;
  uint32_t word16;
  uint32_t hostWords[11];
};
static_assert(offsetof(EffectInfo, word16) == 16, "EffectInfo word at 16");

// The record GetStreamInfo fills: a word at 4, a byte at 8, the sample rate
// in the words at 12 and 16.
struct StreamInfo {
  uint32_t word0;
  uint32_t word4;
  uint8_t byte8;
  uint8_t bytes9[3];
  uint32_t rate12;
  uint32_t rate16;
  uint32_t hostWords[3];
};
static_assert(offsetof(StreamInfo, byte8) == 8, "StreamInfo byte at 8");
static_assert(offsetof(StreamInfo, rate12) == 12, "StreamInfo rate at 12");
static_assert(offsetof(StreamInfo, rate16) == 16, "StreamInfo rate at 16");

// Slot 0 flags: bit 0 asks the object to free its memory after destruction.
constexpr unsigned kDestroyFree = 1;
constexpr unsigned kDestroyKeep = 0;

// Pin directions of GetPinName.
constexpr int kPinInput = 0;
constexpr int kPinOutput = 1;

// The 26 operations, in slot order. The first argument is the object.
struct Table {
  void*(__thiscall* destroy)(Object*, unsigned flags);                       // 0
  void(__thiscall* getEffectName)(Object*, char* name);                      // 1
  void(__thiscall* start)(Object*);                                          // 2
  int(__thiscall* process)(Object*, BufferDescriptor** inputs,
                           BufferDescriptor** outputs, int* status);         // 3
  void(__thiscall* stop)(Object*);                                           // 4
  int(__thiscall* getPinName)(Object*, int index, int direction, char* text);  // 5
  int(__thiscall* getInputCount)(Object*);                                   // 6
  int(__thiscall* getOutputCount)(Object*);                                  // 7
  int(__thiscall* setPinCount)(Object*, int a, int b);                       // 8
  int(__thiscall* updatePinCount)(Object*, int a, int b);                    // 9
  void(__thiscall* openFileByName)(Object*, int flag, const char* path, int unused);  // 10
  int(__thiscall* slot11)(Object*, int, int);                                // 11
  int(__thiscall* getStreamInfo)(Object*, int unused, int index, StreamInfo* record);  // 12
  void*(__thiscall* getEditorWindow)(Object*);                               // 13
  int(__thiscall* setDisplayState)(Object*, int code);                       // 14
  int(__thiscall* slot15)(Object*, int, int, int, int, int, int, int);       // 15
  int(__thiscall* slot16)(Object*, int, int);                                // 16
  void(__thiscall* saveState)(Object*);                                      // 17
  void(__thiscall* loadState)(Object*);                                      // 18
  void(__thiscall* slot19)(Object*, int, int);                               // 19
  void(__thiscall* slot20)(Object*, int, int);                               // 20
  void(__thiscall* slot21)(Object*, int, int, int);                          // 21
  int(__thiscall* slot22)(Object*, int, int, int);                           // 22
  int(__thiscall* slot23)(Object*, int, int, int, int, int, int, int, int, int, int,
                          int);                                              // 23
  int(__thiscall* slot24)(Object*, int, int, int, int);                      // 24
  void(__thiscall* slot25)(Object*);                                         // 25
};
constexpr int kSlotCount = 26;
static_assert(sizeof(Table) == kSlotCount * sizeof(void*), "26 slots and nothing else");
static_assert(offsetof(Table, process) == 3 * 4, "Process in slot 3");
static_assert(offsetof(Table, getPinName) == 5 * 4, "GetPinName in slot 5");
static_assert(offsetof(Table, openFileByName) == 10 * 4, "OpenFileByName in slot 10");
static_assert(offsetof(Table, getEditorWindow) == 13 * 4, "GetEditorWindow in slot 13");
static_assert(offsetof(Table, saveState) == 17 * 4, "SaveState in slot 17");
static_assert(offsetof(Table, slot25) == 25 * 4, "last slot is 25");

// The object's fixed base part. Only the table pointer and HostCallback
// matter to the host; the rest is listed so that tests can check it.
struct Object {
  const Table* table;            // 0
  HostCallbackFn hostCallback;   // 4
  int32_t words8[3];             // 8, 12, 16
  uint8_t flag20;                // 20
  uint8_t reserved21[3];
  int32_t hostValueA;            // 24
  int32_t words28[2];            // 28, 32
  int32_t hostValueB;            // 36
  int32_t word40;                // 40
};
static_assert(offsetof(Object, hostCallback) == 4, "HostCallback at 4");
static_assert(offsetof(Object, flag20) == 20, "flag byte at 20");
static_assert(offsetof(Object, hostValueA) == 24, "host value A at 24");
static_assert(offsetof(Object, hostValueB) == 36, "host value B at 36");
static_assert(offsetof(Object, word40) == 40, "word at 40");

// GetProcAddress hands out a generic function pointer; this gives it the
// export's real type (through void(*)(void), the type that matches all).
template <typename Fn, typename Proc>
Fn FunctionCast(Proc proc) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)(void)>(proc));
}

// Sample types the host can ask for, with the width of one sample.
inline int SampleWidth(uint32_t flag) {
  switch (flag) {
    case kSampleF64:
    case kSampleF64Alt:
      return 8;
    case kSampleI32:
    case kSampleF32:
      return 4;
    case kSampleI16:
      return 2;
    case kSampleI8:
      return 1;
    default:
      return 0;
  }
}

}  // namespace zel
