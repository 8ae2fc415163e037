// The plug-in's property window (dialog 16000): parent of every view, the
// hub of their messages, and the strip of controls at the bottom (file
// buttons, spectrum settings, the Selection / View / Frequency fields).
//
// Views never call each other: they send their requests here, the dialog
// hands them to the NavManager and then rewrites the fields the change
// touched.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <string>

#include "spectrum/scan_settings.h"
#include "toolkit/dialog.h"

class HostProtocol;
class NavManager;
class FileChooser;

class PropDialog : public tk::Dialog {
 public:
  PropDialog() = default;
  ~PropDialog() override;

  // Set by the owner before the window is created; none in a dialog that
  // no host drives.
  void SetHost(HostProtocol* owner) { host = owner; }
  NavManager* GetNavManager() const { return navManager.get(); }

  // Numeric fields: with takeInput the field is parsed and applied first;
  // the group's fields are then rewritten from the NavManager.
  void ApplyViewStart(bool takeInput);
  void ApplyViewStop(bool takeInput);
  void ApplyViewLength(bool takeInput);
  void ApplySelectionStart(bool takeInput);
  void ApplySelectionStop(bool takeInput);
  void ApplySelectionLength(bool takeInput);
  void ApplyFrequencyStart(bool takeInput);
  void ApplyFrequencyStop(bool takeInput);
  void ApplyFrequencyLength(bool takeInput);

  // Places the bottom controls below waveArea (moves, never resizes).
  void LayoutControls(bool firstTime);
  // splitY back to 150 and both areas laid out again.
  void ResetSplit();
  const RECT& WaveArea() const { return waveArea; }
  const RECT& SpectrumArea() const { return spectrumArea; }
  int SplitY() const { return splitY; }

  // Redraws the whole dialog and rewrites its fields after a file was
  // opened from outside the dialog's own buttons.
  void RefreshAfterOpen();
  // Opens a file in place of what is open, bracketed so that Process
  // writes silence while the views change (host requests, drops, presets).
  bool OpenFileBracketed(const char* path, const int* raw, const vek::ScanSettings& scan);
  // The settings that the "Window:", "FFT size:" and "Overlap:" lists show.
  vek::ScanSettings ListedScanSettings() const;

  // Remembered raw-file choices of the file dialog.
  int lastRawChannels = -1;
  int lastFilterIndex = -1;
  int lastRawSampleRate = 44100;

 protected:
  BOOL OnInitDialog(HWND focus, LPARAM init) override;
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override;
  void OnClose() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommandId(int id, int code, HWND control) override;
  void OnTimer(UINT_PTR id) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnMouseMove(UINT keys, POINT p) override;
  void OnLButtonDown(UINT keys, POINT p) override;
  void OnLButtonUp(UINT keys, POINT p) override;
  void OnCaptureChanged(HWND capture) override;
  void OnDestroy() override;

 private:
  void ReleaseViews();
  LRESULT OnViewMessage(UINT msg, WPARAM w, LPARAM l);
  void OnSizing(RECT* proposed);
  void OnDropFiles(HDROP drop);
  // "Open File" (add false) and "Add File" (add true).
  void OnFileButton(bool add);
  void OpenChosenFile(const FileChooser& chooser, bool add);
  void OnChannelAction(int value, int action);
  void OnStreamingTick();
  void OnFieldLostFocus(int id);
  void OnFieldChanged(int id);
  void WriteField(int id, const std::string& text);
  void OnListChanged(int id);
  void FillLists();
  void ComputeAreas(const RECT& client);
  void SetInitialSize();
  // The height below the wave area that holds the bottom controls.
  int BottomStrip() const;
  void RewriteViewFields(bool start, bool stop);
  void RewriteSelectionFields();
  void RewriteFrequencyFields(const std::string& formatSource);
  int ParseField(int id) const;
  double ParseFrequencyField(int id) const;
  bool HostHasPendingTick() const;
  void PostAutoScanCheck();

  // While one lives, scans that a selection change asks for are posted
  // instead of run (no modal loop inside another handler).
  class ScansDeferred {
   public:
    explicit ScansDeferred(PropDialog& dialog) : dialog_(dialog) { ++dialog_.scansDeferred; }
    ~ScansDeferred() { --dialog_.scansDeferred; }
    ScansDeferred(const ScansDeferred&) = delete;
    ScansDeferred& operator=(const ScansDeferred&) = delete;

   private:
    PropDialog& dialog_;
  };

  // The Return key in a field applies it before the dialog's keyboard
  // handling turns it into the OK command.
  friend LRESULT CALLBACK PropDialogReturnKeyHook(int code, WPARAM w, LPARAM l);
  bool ApplyFieldOnReturn(HWND target);

  // The bottom strip's pixel offsets are for 96 DPI; they grow with the
  // dialog's units. The views' areas are pixels and do not.
  tk::DialogUnitScale scale;
  std::unique_ptr<NavManager> navManager;
  HostProtocol* host = nullptr;
  uint8_t closeRequested = 0;
  RECT waveArea = {0, 0, 0, 0};
  RECT spectrumArea = {0, 0, 0, 0};
  int splitY = 150;
  uint8_t splitterDragging = 0;
  int dragLastY = 0;
  HCURSOR sizeCursor = nullptr;
  HCURSOR arrowCursor = nullptr;
  HWND registered = nullptr;  // the handle the Return-key hook knows us by
  int scansDeferred = 0;
  uint8_t autoScanPosted = 0;
  // The numeric fields whose text the user changed since the dialog last
  // wrote them (one bit per field), and whether the dialog is writing one
  // now: its own writes notify changes too.
  uint32_t userEditedFields = 0;
  uint8_t writingField = 0;
};
