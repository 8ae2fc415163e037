// Dialogs from resource templates, modeless or modal, on top of Window.
//
//   class DlgLoad : public tk::Dialog {
//     BOOL OnInitDialog(HWND focus, LPARAM init) override;
//     void OnTimer(UINT_PTR id) override;
//   };
//   DlgLoad dlg;  INT_PTR code = dlg.DoModal(IDD_LOAD, owner);
//
// The dialog window is subclassed when it is initialised, so every message
// reaches HandleMessage first and Default() runs the platform's dialog
// processing; the result a handler returns is the message's result.
#pragma once

#include <string>

#include "toolkit/window.h"

namespace tk {

// How much larger a dialog's units are than those a layout was designed
// for, when the layout places the dialog's controls by pixel offsets: the
// controls come from dialog units, which grow with the dialog's font (and
// so with the system DPI of a DPI-aware host, not always in proportion to
// it: a bitmap font comes in few sizes), and the offsets must grow with
// them.
//
//   const tk::DialogUnitScale scale = tk::DialogUnitScale::Of(dialog, 6, 13);
//   SetWindowPos(control, nullptr, scale.X(300), scale.Y(20), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
class DialogUnitScale {
 public:
  DialogUnitScale() = default;  // 1:1
  // The dialog's base units (the pixels of 4 x 8 dialog units, halved and
  // quartered) against the design's; 1:1 when they cannot be measured.
  static DialogUnitScale Of(HWND dialog, int designX, int designY);
  // Rounded down: a label that ends where the next control begins in the
  // design does not reach into it (the controls' own sizes round).
  int X(int designPixels) const { return designPixels * unitX_ / designX_; }
  int Y(int designPixels) const { return designPixels * unitY_ / designY_; }

 private:
  int unitX_ = 1, designX_ = 1, unitY_ = 1, designY_ = 1;
};

class Dialog : public Window {
 public:
  // Creates the dialog modeless (hidden unless the template is visible).
  bool CreateModeless(int templateId, HWND parent);
  // Runs the dialog modally; the code given to EndDialog, or -1.
  INT_PTR DoModal(int templateId, HWND parent);
  bool IsModal() const { return modal_; }
  // Modal: ends the modal loop with the code. Modeless: hides the window.
  void EndDialog(INT_PTR code);

  // Data exchange with the controls, by identifier.
  HWND ItemHandle(int id) const { return GetDlgItem(hwnd_, id); }
  std::string ItemText(int id, int maxChars = 500) const;
  void SetItemText(int id, const char* text) const;
  void SetItemInt(int id, int value) const;
  void EnableItem(int id, bool enable) const;
  bool IsItemChecked(int id) const;
  void CheckItem(int id, bool checked) const;

  // Drop-down lists that carry an integer value per item.
  int AddListItem(int id, const char* text, int value) const;
  // Item value of the current selection; fallback when nothing is selected.
  int SelectedListValue(int id, int fallback = -1) const;
  // Selects the first item with that value, or the first item when none
  // has it; does not notify the dialog.
  void SelectListValue(int id, int value) const;
  void SelectListIndex(int id, int index) const;

 protected:
  virtual BOOL OnInitDialog(HWND focus, LPARAM init);
  virtual void OnOK();
  virtual void OnCancel();
  // Commands other than OK and Cancel.
  virtual void OnCommandId(int id, int code, HWND control);

  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override;
  void OnCommand(int id, int code, HWND control) override;

 private:
  static INT_PTR CALLBACK StaticDialogProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
  bool modal_ = false;
};

}  // namespace tk
