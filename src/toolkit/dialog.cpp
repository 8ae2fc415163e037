/*
 * Ties a Dialog object to a window built from a resource template and moves values between code
 * and controls. Both creation calls pass the object as the init parameter; StaticDialogProc picks
 * it up at WM_INITDIALOG and subclasses the window, after which messages reach the virtual
 * handlers through HandleMessage. The mode stored before creation later decides how EndDialog
 * closes the window.
 */
#include "toolkit/dialog.h"

#include <cstdio>
#include <vector>

#include "toolkit/module.h"

namespace tk {

DialogUnitScale DialogUnitScale::Of(HWND dialog, int designX, int designY) {
  DialogUnitScale scale;
  RECT units = {0, 0, 4, 8};
  // The mapped rectangle is one base unit wide and high in pixels. With 8 x 16 measured against a
  // 6 x 13 design, X(300) gives 300 * 8 / 6 = 400. Returning early keeps the 1:1 scale, so X and Y
  // never divide by zero.
  if (!MapDialogRect(dialog, &units) || units.right <= 0 || units.bottom <= 0 || designX <= 0 || designY <= 0)
    return scale;
  scale.unitX_ = units.right;
  scale.unitY_ = units.bottom;
  scale.designX_ = designX;
  scale.designY_ = designY;
  return scale;
}

INT_PTR CALLBACK Dialog::StaticDialogProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // Messages that come before WM_INITDIALOG, such as WM_SETFONT, carry no object pointer and are
  // left to the platform.
  if (msg != WM_INITDIALOG) return FALSE;
  auto* self = reinterpret_cast<Dialog*>(l);
  // Once subclassed, the platform's dialog procedure calls back here for
  // every message it processes; all of them are ours already.
  if (!self || FromHandle(hwnd) == self) return FALSE;
  self->Subclass(hwnd);
  // The init parameter was only the object's own address, so handlers get 0 in its place.
  return self->Dispatch(WM_INITDIALOG, w, 0);
}

bool Dialog::CreateModeless(int templateId, HWND parent) {
  if (hwnd_) return false;
  // Set before the window exists, because OnInitDialog runs inside the creation call and may
  // already call EndDialog.
  modal_ = false;
  HWND created = CreateDialogParamA(ModuleInstance(), MAKEINTRESOURCEA(templateId), parent,
                                    &Dialog::StaticDialogProc, reinterpret_cast<LPARAM>(this));
  return created != nullptr;
}

INT_PTR Dialog::DoModal(int templateId, HWND parent) {
  if (hwnd_) return -1;
  modal_ = true;
  const INT_PTR code = DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(templateId), parent,
                                       &Dialog::StaticDialogProc, reinterpret_cast<LPARAM>(this));
  modal_ = false;
  return code;
}

void Dialog::EndDialog(INT_PTR code) {
  if (!hwnd_) return;
  // A hidden modeless dialog keeps its window, so it is shown again rather than created again.
  if (modal_)
    ::EndDialog(hwnd_, code);
  else
    ShowWindow(hwnd_, SW_HIDE);
}

LRESULT Dialog::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_INITDIALOG) return OnInitDialog(reinterpret_cast<HWND>(w), l);
  return Window::HandleMessage(msg, w, l);
}

BOOL Dialog::OnInitDialog(HWND, LPARAM) { return TRUE; }

// Other notifications from the OK and Cancel buttons, such as a focus change, go to OnCommandId
// instead of closing the dialog.
void Dialog::OnCommand(int id, int code, HWND control) {
  // Accelerator and menu commands come with no control; OK and Cancel
  // from the keyboard come as plain commands too.
  if (id == IDOK && (code == BN_CLICKED || control == nullptr)) {
    OnOK();
  } else if (id == IDCANCEL && (code == BN_CLICKED || control == nullptr)) {
    OnCancel();
  } else {
    OnCommandId(id, code, control);
  }
}

void Dialog::OnOK() { EndDialog(IDOK); }
void Dialog::OnCancel() { EndDialog(IDCANCEL); }
void Dialog::OnCommandId(int, int, HWND) { Default(); }

std::string Dialog::ItemText(int id, int maxChars) const {
  // The extra element holds the terminator; the zero fill yields an empty string when the control
  // does not exist.
  std::vector<char> buffer(static_cast<size_t>(maxChars) + 1, '\0');
  GetDlgItemTextA(hwnd_, id, buffer.data(), maxChars + 1);
  return std::string(buffer.data());
}

void Dialog::SetItemText(int id, const char* text) const { SetDlgItemTextA(hwnd_, id, text); }

void Dialog::SetItemInt(int id, int value) const {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SetItemText(id, text);
}

void Dialog::EnableItem(int id, bool enable) const { EnableWindow(ItemHandle(id), enable); }

bool Dialog::IsItemChecked(int id) const { return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED; }

void Dialog::CheckItem(int id, bool checked) const {
  CheckDlgButton(hwnd_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

int Dialog::AddListItem(int id, const char* text, int value) const {
  const auto index = static_cast<int>(SendDlgItemMessageA(hwnd_, id, CB_ADDSTRING, 0,
                                                          reinterpret_cast<LPARAM>(text)));
  // A failed add returns a negative index and stores no value. In a sorted list the index need not
  // be the last one.
  if (index >= 0) SendDlgItemMessageA(hwnd_, id, CB_SETITEMDATA, index, value);
  return index;
}

int Dialog::SelectedListValue(int id, int fallback) const {
  const auto index = SendDlgItemMessageA(hwnd_, id, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return fallback;
  return static_cast<int>(SendDlgItemMessageA(hwnd_, id, CB_GETITEMDATA, index, 0));
}

void Dialog::SelectListValue(int id, int value) const {
  const auto count = static_cast<int>(SendDlgItemMessageA(hwnd_, id, CB_GETCOUNT, 0, 0));
  // Stays at the first item when no value matches; on an empty list the selection call then has no
  // effect.
  int chosen = 0;
  for (int i = 0; i < count; ++i) {
    if (static_cast<int>(SendDlgItemMessageA(hwnd_, id, CB_GETITEMDATA, i, 0)) == value) {
      chosen = i;
      break;
    }
  }
  SelectListIndex(id, chosen);
}

void Dialog::SelectListIndex(int id, int index) const {
  SendDlgItemMessageA(hwnd_, id, CB_SETCURSEL, index, 0);
}

}  // namespace tk
