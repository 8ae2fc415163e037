// The host interface: the object that the host drives through a fixed table
// of 26 operations, the host's buffer records and its request function.
//
// The host is built with the platform's own compiler, so the object starts
// with a pointer to the table and each slot is a __thiscall function (object
// in ECX, callee pops). The table is spelled out as a struct of function
// pointers rather than left to g++'s virtual functions, whose destructor
// slots would not match the host's single "scalar deleting destructor"
// (slot 0, taking the flags).
#pragma once

#include <cstddef>
#include <cstdint>

#define VEK_THISCALL __attribute__((thiscall))

struct ZelEffect;

using HostCallback = int(__stdcall*)(void* plugin, int opcode, int a, intptr_t b);

// Requests to the host (HostCallback opcodes).
enum HostOpcode : int {
  kHostSetPinCount = 2,
  kHostUpdatePinCount = 3,
  kHostGetBlockRecord = 9,
  kHostGetSampleRate = 11,
  kHostWritePreset = 13,
  kHostReadPreset = 14,
  kHostRemovePin = 20,
  kHostModalDialog = 128,
  kHostGetInputCount = 129,
  kHostGetOutputCount = 130,
  kHostLock = 131,
  kHostUnlock = 132,
  kHostStarting = 142,
};

// Sample-type flag bits of a buffer.
enum SampleFlag : uint32_t {
  kSampleF64 = 0x02,
  kSampleI32 = 0x04,
  kSampleI16 = 0x08,
  kSampleI8 = 0x10,
  kSampleF32 = 0x20,
  kSampleF64Alt = 0x40,
};

// The host's record of one pin buffer; only these fields are ours to read.
struct BufferDescriptor {
  void* data;
  uint32_t flags;
  uint32_t reserved8;
  uint32_t reserved12;
  int32_t frames;
};
static_assert(offsetof(BufferDescriptor, data) == 0, "data at 0");
static_assert(offsetof(BufferDescriptor, flags) == 4, "flags at 4");
static_assert(offsetof(BufferDescriptor, frames) == 16, "frames at 16");

// The record that HostCallback 9 fills; the frames per cycle sit at 16.
constexpr int kBlockRecordSize = 60;
constexpr int kBlockRecordFramesOffset = 16;
int32_t BlockRecordFrames(const unsigned char* record);

struct ZelEffectTable {
  void*(VEK_THISCALL* deletingDestructor)(ZelEffect*, unsigned flags);      // 0
  void(VEK_THISCALL* getEffectName)(ZelEffect*, char* name);                 // 1
  void(VEK_THISCALL* start)(ZelEffect*);                                     // 2
  int(VEK_THISCALL* process)(ZelEffect*, BufferDescriptor** inputs,
                             BufferDescriptor** outputs, int* status);       // 3
  void(VEK_THISCALL* stop)(ZelEffect*);                                      // 4
  int(VEK_THISCALL* getPinName)(ZelEffect*, int index, int direction, char* text);  // 5
  int(VEK_THISCALL* getInputCount)(ZelEffect*);                              // 6
  int(VEK_THISCALL* getOutputCount)(ZelEffect*);                             // 7
  int(VEK_THISCALL* setPinCount)(ZelEffect*, int a, int b);                  // 8
  int(VEK_THISCALL* updatePinCount)(ZelEffect*, int a, int b);               // 9
  void(VEK_THISCALL* openFileByName)(ZelEffect*, int flag, const char* path, int unused);  // 10
  int(VEK_THISCALL* slot11)(ZelEffect*, int, int);                           // 11
  int(VEK_THISCALL* getStreamInfo)(ZelEffect*, int unused, int index, void* record);  // 12
  void*(VEK_THISCALL* getEditorWindow)(ZelEffect*);                          // 13
  int(VEK_THISCALL* setDisplayState)(ZelEffect*, int code);                  // 14
  int(VEK_THISCALL* slot15)(ZelEffect*, int, int, int, int, int, int, int);  // 15
  int(VEK_THISCALL* slot16)(ZelEffect*, int, int);                           // 16
  void(VEK_THISCALL* saveState)(ZelEffect*);                                 // 17
  void(VEK_THISCALL* loadState)(ZelEffect*);                                 // 18
  void(VEK_THISCALL* slot19)(ZelEffect*, int, int);                          // 19
  void(VEK_THISCALL* slot20)(ZelEffect*, int, int);                          // 20
  void(VEK_THISCALL* slot21)(ZelEffect*, int, int, int);                     // 21
  int(VEK_THISCALL* slot22)(ZelEffect*, int, int, int);                      // 22
  int(VEK_THISCALL* slot23)(ZelEffect*, int, int, int, int, int, int, int, int, int, int,
                            int);                                            // 23
  int(VEK_THISCALL* slot24)(ZelEffect*, int, int, int, int);                 // 24
  void(VEK_THISCALL* slot25)(ZelEffect*);                                    // 25
};
static_assert(sizeof(ZelEffectTable) == 26 * sizeof(void*), "26 slots, nothing else");
static_assert(offsetof(ZelEffectTable, process) == 3 * sizeof(void*), "Process is slot 3");
static_assert(offsetof(ZelEffectTable, getEditorWindow) == 13 * sizeof(void*), "slot 13");
static_assert(offsetof(ZelEffectTable, loadState) == 18 * sizeof(void*), "slot 18");
static_assert(offsetof(ZelEffectTable, slot25) == 25 * sizeof(void*), "slot 25");

// The base part of the object, shared with the host byte for byte.
struct ZelEffect {
  ZelEffect(HostCallback callback, int32_t hostValueA, int32_t hostValueB);

  // Sends a request to the host; 0 when the host gave no callback.
  int CallHost(int opcode, int a, intptr_t b);

  // Base bodies of the table, used by every slot that a derived object
  // does not replace.
  static const ZelEffectTable kBaseTable;
  static void* VEK_THISCALL BaseDeletingDestructor(ZelEffect*, unsigned flags);
  static void VEK_THISCALL BaseGetEffectName(ZelEffect*, char*);
  static void VEK_THISCALL BaseStart(ZelEffect*);
  static int VEK_THISCALL BaseProcess(ZelEffect*, BufferDescriptor**, BufferDescriptor**, int*);
  static void VEK_THISCALL BaseStop(ZelEffect*);
  static int VEK_THISCALL BaseGetPinName(ZelEffect*, int, int, char*);
  static int VEK_THISCALL GetInputCount(ZelEffect*);
  static int VEK_THISCALL GetOutputCount(ZelEffect*);
  static int VEK_THISCALL SetPinCount(ZelEffect*, int a, int b);
  static int VEK_THISCALL UpdatePinCount(ZelEffect*, int a, int b);
  static void VEK_THISCALL BaseOpenFileByName(ZelEffect*, int, const char*, int);
  static int VEK_THISCALL Slot11(ZelEffect*, int, int);
  static int VEK_THISCALL BaseGetStreamInfo(ZelEffect*, int, int, void*);
  static void* VEK_THISCALL BaseGetEditorWindow(ZelEffect*);
  static int VEK_THISCALL BaseSetDisplayState(ZelEffect*, int);
  static int VEK_THISCALL Slot15(ZelEffect*, int, int, int, int, int, int, int);
  static int VEK_THISCALL Slot16(ZelEffect*, int, int);
  static void VEK_THISCALL BaseSaveState(ZelEffect*);
  static void VEK_THISCALL BaseLoadState(ZelEffect*);
  static void VEK_THISCALL Slot19(ZelEffect*, int, int);
  static void VEK_THISCALL Slot20(ZelEffect*, int, int);
  static void VEK_THISCALL Slot21(ZelEffect*, int, int, int);
  static int VEK_THISCALL Slot22(ZelEffect*, int, int, int);
  static int VEK_THISCALL Slot23(ZelEffect*, int, int, int, int, int, int, int, int, int, int, int);
  static int VEK_THISCALL Slot24(ZelEffect*, int, int, int, int);
  static void VEK_THISCALL Slot25(ZelEffect*);

  const ZelEffectTable* table;  // 0
  HostCallback hostCallback;    // 4
  int32_t word8;                // 8, 12, 16: the host's, never set here
  int32_t word12;
  int32_t word16;
  uint8_t flag20;               // 20, then 3 reserved bytes
  uint8_t reserved21[3];
  int32_t hostValueA;           // 24
  int32_t word28;               // 28
  int32_t word32;               // 32
  int32_t hostValueB;           // 36
  int32_t word40;               // 40
};

static_assert(offsetof(ZelEffect, table) == 0, "table pointer at 0");
static_assert(offsetof(ZelEffect, hostCallback) == 4, "HostCallback at 4");
static_assert(offsetof(ZelEffect, word8) == 8, "word at 8");
static_assert(offsetof(ZelEffect, word16) == 16, "word at 16");
static_assert(offsetof(ZelEffect, flag20) == 20, "flag at 20");
static_assert(offsetof(ZelEffect, hostValueA) == 24, "host value A at 24");
static_assert(offsetof(ZelEffect, word28) == 28, "word at 28");
static_assert(offsetof(ZelEffect, word32) == 32, "word at 32");
static_assert(offsetof(ZelEffect, hostValueB) == 36, "host value B at 36");
static_assert(offsetof(ZelEffect, word40) == 40, "word at 40");
static_assert(sizeof(ZelEffect) == 44, "derived members start at 44");
