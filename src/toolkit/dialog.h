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
