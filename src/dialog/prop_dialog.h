// The plug-in's property window (dialog 16000): parent of every view, the
// hub of their messages, and the strip of controls at the bottom.
#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/dialog.h"

class PlugIn;
class NavManager;

class PropDialog : public tk::Dialog {
 public:
  PropDialog() = default;
  ~PropDialog() override;

  // Set by the owner before the window is created.
  void SetPlugIn(PlugIn* owner) { plugIn = owner; }
  NavManager* GetNavManager() const { return navManager; }

  // Places the bottom controls below waveArea (moves, never resizes).
  void LayoutControls(bool firstTime);
  const RECT& WaveArea() const { return waveArea; }
  const RECT& SpectrumArea() const { return spectrumArea; }

 protected:
  BOOL OnInitDialog(HWND focus, LPARAM init) override;
  void OnClose() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void FillLists();
  void ComputeAreas(const RECT& client);

  NavManager* navManager = nullptr;
  PlugIn* plugIn = nullptr;
  uint8_t closeRequested = 0;
  RECT waveArea = {0, 0, 0, 0};
  RECT spectrumArea = {0, 0, 0, 0};
  int splitY = 150;
  uint8_t splitterDragging = 0;
  int dragLastY = 0;
  HCURSOR sizeCursor = nullptr;
  HCURSOR arrowCursor = nullptr;
  int lastRawChannels = -1;
  int lastFilterIndex = -1;
  int lastRawSampleRate = 44100;
};
