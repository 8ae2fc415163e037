// The plug-in object that the host creates with LoadEffect and drives
// through the operation table.
#pragma once

#include <cstdint>
#include <vector>

#include "dialog/prop_dialog.h"
#include "nav/host_protocol.h"
#include "plugin/preset_codec.h"
#include "plugin/zel_effect.h"

// Busy state values: Process plays (0) or writes silence (2).
constexpr int kBusyPlaying = 0;
constexpr int kBusyChanging = 2;

class NavManager;

class PlugIn : public ZelEffect {
 public:
  PlugIn(HostCallback callback, int32_t hostValueA, int32_t hostValueB);
  ~PlugIn();
  PlugIn(const PlugIn&) = delete;
  PlugIn& operator=(const PlugIn&) = delete;

  static const ZelEffectTable kTable;

  int OutputCount() { return GetOutputCount(this); }
  // Removes output pin `index` unless it is out of range or the last one.
  void RemoveOutputPin(int index);

  bool IsStreaming() const { return streaming != 0; }
  int BusyState() const { return busyState; }
  void SetBusyState(int state) { busyState = state; }
  PropDialog& Dialog() { return dialog; }

  // The views' streaming stopped and started again with a fresh block
  // record from the host (inside the host's lock).
  void RestartStreaming();
  // The frames per cycle of a fresh block record (HostCallback 9).
  int FramesPerCycle();

  // Table bodies that replace the base ones.
  static void* VEK_THISCALL DeletingDestructor(ZelEffect*, unsigned flags);
  static void VEK_THISCALL GetEffectName(ZelEffect*, char* name);
  static void VEK_THISCALL Start(ZelEffect*);
  static int VEK_THISCALL Process(ZelEffect*, BufferDescriptor** inputs,
                                  BufferDescriptor** outputs, int* status);
  static void VEK_THISCALL Stop(ZelEffect*);
  static int VEK_THISCALL GetPinName(ZelEffect*, int index, int direction, char* text);
  static void VEK_THISCALL OpenFileByName(ZelEffect*, int flag, const char* path, int unused);
  static int VEK_THISCALL GetStreamInfo(ZelEffect*, int unused, int index, void* record);
  static void* VEK_THISCALL GetEditorWindow(ZelEffect*);
  static int VEK_THISCALL SetDisplayState(ZelEffect*, int code);
  static void VEK_THISCALL SaveState(ZelEffect*);
  static void VEK_THISCALL LoadState(ZelEffect*);

 private:
  static PlugIn* From(ZelEffect* self) { return static_cast<PlugIn*>(self); }
  void WriteSilence(BufferDescriptor** outputs);
  void WritePresetValue(int32_t value);
  void WritePresetBytes(const void* bytes, int count);
  void RestorePresetFiles(NavManager& nav, int pins);
  void SetBusyLocked(int state);

  // Destruction asked for while modal work runs waits until it has ended:
  // then at the end of the host call that started the work, or from a
  // zero-delay timer when the work started from a window's handler.
  static void Destroy(PlugIn* plugIn, unsigned flags);
  void ScheduleDeferredDestroy();
  static void FinishDeferredDestroy(PlugIn* plugIn);
  static void CALLBACK OnDeferredDestroyTimer(HWND, UINT, UINT_PTR id, DWORD);

  // The host protocol as the dialog and the navigation manager see it.
  class HostSide final : public HostProtocol {
   public:
    explicit HostSide(PlugIn& owner) : plugIn(owner) {}
    void BeginViewChange() override;
    void EndViewChange(PinFollow pins, int closedPin) override;
    void NotifyModalDialog(bool ended) override;
    void BeginModalWork() override;
    void EndModalWork() override;
    bool IsBeingDestroyed() const override { return plugIn.destroyPending; }

   private:
    PlugIn& plugIn;
  };

  HostSide host{*this};  // before the dialog, which hands it to its views
  PropDialog dialog;
  uint8_t streaming = 0;
  int busyState = kBusyPlaying;
  int modalWork = 0;
  bool destroyPending = false;
  unsigned destroyFlags = 0;
  UINT_PTR destroyTimer = 0;
};

using vek::PresetFileRecord;
using vek::kPresetLastMarker;
using vek::kPresetPathSize;
std::vector<PresetFileRecord> CollectPresetRecords(const NavManager& nav);
bool FileOpensForReading(const char* path);

// Copies "VekReader" into a 12-byte name field, zero-filling the rest.
void CopyEffectName(char* field);
