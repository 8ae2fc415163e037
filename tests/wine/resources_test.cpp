// The plug-in's resources, loaded for real: every dialog template is
// created as a window and read back control by control, every menu is
// loaded and walked, the icon and the version block are read from the
// module. This program links VekReader.rc itself, so its own module
// (GetModuleHandle(NULL)) holds the same resources as VekReader.dll; the
// last group checks that the DLL carries them byte for byte.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "resources/messages.h"
#include "resources/resource.h"

namespace {

// ---------------------------------------------------------------------------
// Small owners

struct WindowCloser {
  // DestroyWindow works only on the thread that created the window, so a WindowPtr has to be
  // released on that thread. unique_ptr skips this call when it holds null, so a failed creation
  // needs no special handling.
  void operator()(HWND hwnd) const { DestroyWindow(hwnd); }
};
using WindowPtr = std::unique_ptr<std::remove_pointer_t<HWND>, WindowCloser>;

// DestroyMenu also destroys the popups attached to the menu. Own just the handle from LoadMenuA
// this way; a handle from GetSubMenu belongs to its parent menu and stays a plain HMENU.
struct MenuCloser {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using MenuPtr = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuCloser>;

// For icons the caller owns, such as one from LoadImageA without LR_SHARED. The icon LoadIconA
// returns is shared and must not be destroyed, so the tests keep that one as a bare HICON.
struct IconCloser {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconPtr = std::unique_ptr<std::remove_pointer_t<HICON>, IconCloser>;

// Releases code modules and modules mapped as data alike. Function pointers and resource pointers
// taken from the module die with it, so they must not outlive the LibraryPtr.
struct LibraryCloser {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryCloser>;

// GetModuleHandleA adds no reference to the module, so its result must not be put into a
// LibraryPtr, which would release a reference nobody took.
HINSTANCE OwnModule() { return GetModuleHandleA(nullptr); }

// Text beyond 1023 characters is cut off. The zeroed buffer makes a window without text, or a
// failed read, come back as "".
std::string WindowText(HWND hwnd) {
  char text[1024] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

std::string ClassOf(HWND hwnd) {
  char name[256] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

// Formats style bits for failure messages: WS_CHILD gives "0x40000000". The ten characters and the
// terminator fit the 16-byte buffer.
std::string Hex(DWORD value) {
  char text[16];
  wsprintfA(text, "0x%08lX", value);
  return text;
}

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the initial focus; FALSE for the
// rest leaves the message to its default handling. Nothing here fills or changes a control, so
// what the tests read back comes from the template.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

// Dialog-unit rectangle of a control, mapped with the dialog's own base units.
RECT DialogUnitsToPixels(HWND dialog, int x, int y, int cx, int cy) {
  // MapDialogRect scales x by the dialog's horizontal base unit over 4 and y by its vertical one
  // over 8. With base units of 6 by 13, x 130 becomes 195 and y 36 becomes 58.5, rounded to 59.
  // The dialog must already have its font, since the base units come from it.
  RECT rect = {x, y, x + cx, y + cy};
  MapDialogRect(dialog, &rect);
  return rect;
}

// The rectangle in the parent's client coordinates, the system in which the dialog manager places
// controls. GetWindowRect answers in screen coordinates; MapWindowPoints then converts the RECT as
// two points, its top left and bottom right corners, hence the count of 2.
RECT ClientRectOfChild(HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Walks the direct children in z-order. Windows that a control creates inside itself are not
// visited, so the size of the result can be compared with the number of controls in a template.
std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

// ---------------------------------------------------------------------------
// Dialog templates

constexpr int kUnset = -10000;  // position or size the design leaves open

// What one control of a template must look like. The first field finds the control through
// GetDlgItem, the others are compared with the live window in EveryControlAsDesigned. A control's
// kind is a number held in some style bits, not a flag, so it needs a mask and a value:
// BS_AUTOCHECKBOX is 3, and testing its bits singly would also accept kinds 1 and 2 as part of it.
struct ControlRow {
  int id;
  const char* className;
  const char* text;
  DWORD kindMask;  // style bits that select the control's kind
  DWORD kind;
  // Each bit given here must be present in the window's style, and each bit in stylesClear must be
  // absent. A style bit named in neither is left unchecked.
  DWORD stylesSet;
  DWORD stylesClear;
  // x and y are checked together whenever x is set, so a row that fixes x must fix y too. cx and
  // cy are checked independently of each other.
  int x, y, cx, cy;  // dialog units, kUnset when not fixed by the design
};

// The low four bits of a button's style hold its kind, so push buttons (0) and automatic check
// boxes (3) are told apart by value.
constexpr DWORD kButtonKind = 0x0F;
constexpr DWORD kStaticKind = SS_TYPEMASK;
// Simple, drop-down and drop-down list are 1, 2 and 3 in the two lowest bits. CBS_DROPDOWNLIST
// therefore has to match both bits.
constexpr DWORD kComboKind = 0x03;
// As a mask of 0 with a kind of 0 it turns the kind check into 0 == 0, which suits classes such as
// Edit and the progress bar whose rows claim no kind.
constexpr DWORD kNoKind = 0;
// The same bit as kShown; the column it stands in gives it its meaning. In stylesClear it demands
// a hidden control, in stylesSet a visible one.
constexpr DWORD kHidden = WS_VISIBLE;  // as stylesClear
constexpr DWORD kShown = WS_VISIBLE;   // as stylesSet

// id, class, text, kind mask, kind, styles set, styles clear, position (dialog units)
const ControlRow kPropDialogControls[] = {
    {IDC_OPENFILE, "Button", "Open File", kButtonKind, BS_PUSHBUTTON, kShown, WS_DISABLED, kUnset, kUnset, kUnset, kUnset},
    {IDC_ADDFILE, "Button", "Add File", kButtonKind, BS_PUSHBUTTON, kShown | WS_DISABLED, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_WINDOWLIST, "ComboBox", "", kComboKind, CBS_DROPDOWNLIST, kShown, WS_DISABLED, kUnset, kUnset, kUnset, kUnset},
    {IDC_FFTSIZELIST, "ComboBox", "", kComboKind, CBS_DROPDOWNLIST, kShown, WS_DISABLED, kUnset, kUnset, kUnset, kUnset},
    {IDC_OVERLAPLIST, "ComboBox", "", kComboKind, CBS_DROPDOWNLIST, kShown, WS_DISABLED, kUnset, kUnset, kUnset, kUnset},
    {IDC_WINDOW_LABEL, "Static", "Window:", kStaticKind, SS_LEFT, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_FFTSIZE_LABEL, "Static", "FFT Size:", kStaticKind, SS_LEFT, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_OVERLAP_LABEL, "Static", "Overlap:", kStaticKind, SS_LEFT, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_SELSTART, "Edit", "", kNoKind, 0, kShown, WS_DISABLED | ES_READONLY, kUnset, kUnset, kUnset, kUnset},
    {IDC_SELSTOP, "Edit", "", kNoKind, 0, kShown, WS_DISABLED | ES_READONLY, kUnset, kUnset, kUnset, kUnset},
    {IDC_SELLENGTH, "Edit", "", kNoKind, 0, kShown, WS_DISABLED | ES_READONLY, kUnset, kUnset, kUnset, kUnset},
    {IDC_VIEWSTART, "Edit", "", kNoKind, 0, kShown, WS_DISABLED | ES_READONLY, kUnset, kUnset, kUnset, kUnset},
    {IDC_VIEWSTOP, "Edit", "", kNoKind, 0, kShown, WS_DISABLED | ES_READONLY, kUnset, kUnset, kUnset, kUnset},
    {IDC_VIEWLENGTH, "Edit", "", kNoKind, 0, kShown, WS_DISABLED | ES_READONLY, kUnset, kUnset, kUnset, kUnset},
    {IDC_FREQSTART, "Edit", "", kNoKind, 0, kShown, WS_DISABLED | ES_READONLY, kUnset, kUnset, kUnset, kUnset},
    {IDC_FREQSTOP, "Edit", "", kNoKind, 0, kShown, WS_DISABLED | ES_READONLY, kUnset, kUnset, kUnset, kUnset},
    {IDC_FREQLENGTH, "Edit", "", kNoKind, 0, kShown, WS_DISABLED | ES_READONLY, kUnset, kUnset, kUnset, kUnset},
    {IDC_SELECTION_LABEL, "Static", "Selection", kStaticKind, SS_CENTER, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_VIEW_LABEL, "Static", "View", kStaticKind, SS_CENTER, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_FREQUENCY_LABEL, "Static", "Frequency", kStaticKind, SS_CENTER, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_START_LABEL, "Static", "Start", kStaticKind, SS_CENTER, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_STOP_LABEL, "Static", "Stop", kStaticKind, SS_CENTER, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_LENGTH_LABEL, "Static", "Length", kStaticKind, SS_CENTER, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_SELUNIT_LABEL, "Static", "Samples", kStaticKind, SS_LEFT, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_VIEWUNIT_LABEL, "Static", "Samples", kStaticKind, SS_LEFT, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_FREQUNIT_LABEL, "Static", "Hz", kStaticKind, SS_LEFT, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_LOGSCALE, "Button", "LogScale", kButtonKind, BS_AUTOCHECKBOX, kShown, WS_DISABLED, kUnset, kUnset, kUnset, kUnset},
};

// id, class, text, kind mask, kind, styles set, styles clear, position (dialog units)
const ControlRow kScanControls[] = {
    {IDC_SCAN_STOP, "Button", "Stop", kButtonKind, BS_PUSHBUTTON, kShown, WS_DISABLED, 130, 36, 50, 14},
    {IDC_SCAN_PROGRESS, PROGRESS_CLASSA, "", kNoKind, 0, kShown, 0, 7, 17, 173, 12},
    {IDC_STATIC, "Static", "Total:", kStaticKind, SS_LEFT, kShown, 0, 7, 7, kUnset, kUnset},
};

// id, class, text, kind mask, kind, styles set, styles clear, position (dialog units)
const ControlRow kLoadControls[] = {
    {IDC_LOAD_PROGRESS, PROGRESS_CLASSA, "", kNoKind, 0, kShown, 0, kUnset, kUnset, kUnset, kUnset},
    {IDC_LOAD_TOTAL, "Static", "Total: ", kStaticKind, SS_LEFT, kShown, 0, kUnset, kUnset, kUnset, kUnset},
};

// The closed height of a drop-down list is the platform's, so its 196 is
// only the height of the dropped list: the row leaves cy open.
// id, class, text, kind mask, kind, styles set, styles clear, position (dialog units)
const ControlRow kOpenPreviewControls[] = {
    {IDC_OPEN_STC32, "Static", "", kStaticKind, SS_CENTER, kShown, 0, 0, 9, 60, 122},
    {IDC_OPEN_PREVIEW, "Static",
     "File Name: \n\nType File: \nNumChannel: \nSampleRate: \nBytePerSample: \nLength: 00:00:00\n",
     kStaticKind, SS_LEFT, kShown, 0, 73, 9, 113, 84},
    {IDC_OPEN_CHANNELS_LABEL, "Static", "Channel Number:", kStaticKind, SS_LEFT, 0, kHidden, 76, 100, 56, 10},
    {IDC_OPEN_CHANNELS, "ComboBox", "", kComboKind, CBS_DROPDOWNLIST, WS_DISABLED, kHidden, 138, 97, 49, kUnset},
    {IDC_OPEN_SAMPLERATE_LABEL, "Static", "Sample Rate:", kStaticKind, SS_LEFT, 0, kHidden, 76, 112, 50, 8},
    {IDC_OPEN_SAMPLERATE, "Edit", "", kNoKind, 0, WS_DISABLED | ES_AUTOHSCROLL, kHidden, 138, 112, 49, 12},
};

// One dialog template and the expectations for it. Each row becomes a parameter of
// DialogTemplates, so a new row runs through all of that fixture's tests without further code.
struct DialogRow {
  const char* name;
  int id;
  // Compared exactly with the window text. The preview template has no caption, so its row expects
  // "".
  const char* caption;
  const char* fontFace;
  int fontPoints;
  DWORD stylesSet;
  DWORD stylesClear;
  // The client area, without frame and caption. kUnset in cx switches off the check of both
  // dimensions.
  int cx, cy;  // design size in dialog units
  // A window with WS_CHILD cannot be created without a parent, so SetUp makes one for rows that
  // set this.
  bool child;  // needs a parent window
  // Points at a static table, which outlives the copies of the row that the test framework makes.
  const ControlRow* controls;
  // Also the exact number of child windows the dialog must have: a control added to the template
  // without a row in the table fails the test, as does a row without its control.
  size_t controlCount;
};

// Takes the array by reference so that its length is deduced at compile time. Passing a pointer
// does not compile, which prevents a wrong count in kDialogs.
template <size_t N>
constexpr size_t Count(const ControlRow (&)[N]) { return N; }

// name, id, caption, font, points, styles set, styles clear, design size, child, controls
const DialogRow kDialogs[] = {
    {"main", IDD_PROPDIALOG, "Finestra di dialogo", "MS Sans Serif", 8,
     WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
     WS_VISIBLE | WS_CHILD | WS_MINIMIZEBOX, 668, 374, false,
     kPropDialogControls, Count(kPropDialogControls)},
    {"scan", IDD_SCAN, "Scanning ...", "MS Shell Dlg", 8,
     WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_CHILD, 187, 58, false,
     kScanControls, Count(kScanControls)},
    {"load", IDD_LOAD, "Loading File ...", "MS Shell Dlg", 8,
     WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_CHILD, kUnset, kUnset, false,
     kLoadControls, Count(kLoadControls)},
    {"open preview", IDD_OPENPREVIEW, "", "MS Shell Dlg", 8,
     WS_CHILD | WS_CLIPSIBLINGS | DS_CONTROL | DS_3DLOOK, WS_POPUP | WS_CAPTION, 193, 144, true,
     kOpenPreviewControls, Count(kOpenPreviewControls)},
};

// The test framework finds this by argument-dependent lookup, so it has to stay in the namespace
// of DialogRow. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const DialogRow& row, std::ostream* out) { *out << "dialog " << row.id; }

// Creates the dialog of the current row afresh for each test, so no test sees changes made by
// another. The tests read the live window through dialog(), and the handles are destroyed with the
// fixture.
class DialogTemplates : public ::testing::TestWithParam<DialogRow> {
 protected:
  // Runs once before the first dialog of the suite. The scan and load templates contain a progress
  // bar, and creating a dialog fails when the class of one of its controls is not registered.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&init);
  }

  void SetUp() override {
    const DialogRow& row = GetParam();
    if (row.child) {
      // A popup without WS_VISIBLE: it is there to be a parent and does not appear on the screen.
      parent_.reset(CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr,
                                    OwnModule(), nullptr));
      ASSERT_TRUE(parent_);
    }
    // For rows that are not children parent_ is empty, and get() passes null as the owner.
    dialog_.reset(CreateDialogParamA(OwnModule(), MAKEINTRESOURCEA(row.id), parent_.get(),
                                     PlainDialogProc, 0));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use dialog()
    // without checking it for null.
    ASSERT_TRUE(dialog_) << "dialog " << row.id << " error " << GetLastError();
  }

  HWND dialog() const { return dialog_.get(); }

 private:
  // Members are destroyed in reverse order of declaration. Were this one declared last, destroying
  // the parent would take the dialog with it, and dialog_ would then be left to destroy a window
  // that no longer exists.
  WindowPtr parent_;  // destroyed after the dialog
  WindowPtr dialog_;
};

TEST_P(DialogTemplates, CaptionStylesAndDesignSize) {
  const DialogRow& row = GetParam();
  EXPECT_EQ(WindowText(dialog()), row.caption);
  const DWORD style = GetWindowLongA(dialog(), GWL_STYLE);
  // Masking and comparing with the whole mask demands all the listed bits. A plain test for
  // non-zero would pass with just one of them.
  EXPECT_EQ(style & row.stylesSet, row.stylesSet)
      << "style " << Hex(style) << ", expected set " << Hex(row.stylesSet);
  EXPECT_EQ(style & row.stylesClear, 0u)
      << "style " << Hex(style) << ", expected clear " << Hex(row.stylesClear);
  if (row.cx != kUnset) {
    RECT client;
    // The left and top of a client rectangle are 0, so right and bottom are the width and height.
    GetClientRect(dialog(), &client);
    // Maps the design size with this dialog's own base units, so the check holds for whatever font
    // the system picks. With units of 6 by 13, the scan dialog's 187 x 58 becomes 281 x 94 pixels
    // after rounding.
    const RECT design = DialogUnitsToPixels(dialog(), 0, 0, row.cx, row.cy);
    EXPECT_EQ(client.right, design.right) << "client " << RectText(client) << ", design " << RectText(design);
    EXPECT_EQ(client.bottom, design.bottom) << "client " << RectText(client) << ", design " << RectText(design);
  }
}

TEST_P(DialogTemplates, Font) {
  const DialogRow& row = GetParam();
  // The font belongs to the dialog and must not be deleted here. A null answer would mean that the
  // dialog uses the system font instead of the template's.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog(), WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTA logFont = {};
  ASSERT_NE(GetObjectA(font, sizeof logFont, &logFont), 0);
  // A LOGFONT read back from a font holds the face name that was asked for, so this compares the
  // template's name even where the system draws it with another face.
  EXPECT_STREQ(logFont.lfFaceName, row.fontFace);
  HDC screen = GetDC(nullptr);
  // A point is 1/72 inch, so 8 points at 96 dots per inch are 10.67, which MulDiv rounds to 11.
  // The expected lfHeight is then -11: a negative height asks for the character height, without
  // the internal leading.
  const int pixels = MulDiv(row.fontPoints, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(logFont.lfHeight, -pixels) << "font height for " << row.fontPoints << " points";
}

TEST_P(DialogTemplates, EveryControlAsDesigned) {
  const DialogRow& row = GetParam();
  // Catches controls that the table does not list; the loop below catches the ones that the
  // template lacks.
  EXPECT_EQ(ChildrenOf(dialog()).size(), row.controlCount) << "controls in dialog " << row.id;
  for (size_t i = 0; i < row.controlCount; ++i) {
    const ControlRow& c = row.controls[i];
    // Adds the control's id and text to each failure reported inside the loop body, whose own
    // messages don't name the control.
    SCOPED_TRACE("control " + std::to_string(c.id) + " \"" + c.text + "\"");
    HWND control = GetDlgItem(dialog(), c.id);
    // Fatal, because each check that follows needs a valid handle.
    ASSERT_NE(control, nullptr);
    // Window class names are not case-sensitive, so "Button" and "BUTTON" have to count as the
    // same class.
    EXPECT_EQ(lstrcmpiA(ClassOf(control).c_str(), c.className), 0)
        << "got class " << ClassOf(control) << ", expected " << c.className;
    EXPECT_EQ(WindowText(control), c.text);
    const DWORD style = GetWindowLongA(control, GWL_STYLE);
    EXPECT_EQ(style & WS_CHILD, static_cast<DWORD>(WS_CHILD));
    // Compares the masked value as a whole. SS_CENTER is 1 within SS_TYPEMASK, so a label of kind
    // SS_LEFT, which is 0, fails here although no bit is missing from it.
    EXPECT_EQ(style & c.kindMask, c.kind) << "style " << Hex(style);
    EXPECT_EQ(style & c.stylesSet, c.stylesSet) << "style " << Hex(style) << ", expected set " << Hex(c.stylesSet);
    EXPECT_EQ(style & c.stylesClear, 0u) << "style " << Hex(style) << ", expected clear " << Hex(c.stylesClear);

    // The dialog manager maps position and size separately, so map them
    // the same way: right - left is the mapped width, not mapped (x + cx).
    const RECT got = ClientRectOfChild(control);
    const std::string gotText = "got " + RectText(got);
    if (c.x != kUnset) {
      // With a horizontal base unit of 6, the scan progress bar's x of 7 maps to 10.5, rounded to
      // 11, and its width of 173 to 259.5, rounded to 260. Mapping the right edge, 180, gives 270
      // and a width of only 259, one pixel short of the real control.
      const RECT origin = DialogUnitsToPixels(dialog(), c.x, c.y, 0, 0);
      EXPECT_EQ(got.left, origin.left) << gotText << ", expected x " << c.x << " dialog units";
      EXPECT_EQ(got.top, origin.top) << gotText << ", expected y " << c.y << " dialog units";
    }
    if (c.cx != kUnset) {
      // A rectangle that starts at 0 makes its right edge the mapped width itself.
      const RECT size = DialogUnitsToPixels(dialog(), 0, 0, c.cx, 0);
      EXPECT_EQ(got.right - got.left, size.right) << gotText << ", expected width " << c.cx << " dialog units";
    }
    if (c.cy != kUnset) {
      const RECT size = DialogUnitsToPixels(dialog(), 0, 0, 0, c.cy);
      EXPECT_EQ(got.bottom - got.top, size.bottom) << gotText << ", expected height " << c.cy << " dialog units";
    }
  }
}

// Positions the design leaves open still have to make a usable form: every
// control inside the design size, none on top of another.
TEST_P(DialogTemplates, ControlsFitAndDoNotOverlap) {
  const DialogRow& row = GetParam();
  RECT client;
  GetClientRect(dialog(), &client);
  const std::vector<HWND> children = ChildrenOf(dialog());
  for (HWND child : children) {
    const RECT r = ClientRectOfChild(child);
    // Right and bottom edges are exclusive, so a control may end exactly at the client area's
    // edge.
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
        << "control " << GetDlgCtrlID(child) << " at " << RectText(r) << " outside " << RectText(client);
  }
  for (size_t i = 0; i < children.size(); ++i) {
    // Starting at i + 1 compares each pair once and no control with itself.
    for (size_t j = i + 1; j < children.size(); ++j) {
      const RECT a = ClientRectOfChild(children[i]);
      const RECT b = ClientRectOfChild(children[j]);
      RECT both;
      // IntersectRect reports no overlap when the rectangles merely touch: one control ending at
      // pixel 60 and another starting at 60 pass.
      EXPECT_FALSE(IntersectRect(&both, &a, &b))
          << "dialog " << row.id << ": control " << GetDlgCtrlID(children[i]) << " " << RectText(a)
          << " overlaps control " << GetDlgCtrlID(children[j]) << " " << RectText(b);
    }
  }
}

// Labels and buttons whose size the form chooses must show their whole text
// in the dialog's font; multi-line texts are measured line by line. Sizes
// fixed by the design are left out: they were made for the platform's own
// fonts, and Wine draws "MS Shell Dlg" with a wider Tahoma.
bool DesignFixesWidth(const DialogRow& row, int id) {
  for (size_t i = 0; i < row.controlCount; ++i)
    if (row.controls[i].id == id) return row.controls[i].cx != kUnset;
  // An id without a row counts as not fixed, so its text is still measured.
  return false;
}

TEST_P(DialogTemplates, TextsFitTheirControls) {
  // A new device context holds the system font. The dialog's font has to be selected before
  // measuring, or the widths would belong to a different face.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog(), WM_GETFONT, 0, 0));
  HDC dc = GetDC(dialog());
  HGDIOBJ previous = SelectObject(dc, font);
  for (HWND child : ChildrenOf(dialog())) {
    const std::string cls = ClassOf(child);
    // Edit fields, lists and progress bars carry no fixed text of their own, so only labels and
    // buttons are measured.
    if (lstrcmpiA(cls.c_str(), "Static") != 0 && lstrcmpiA(cls.c_str(), "Button") != 0) continue;
    // Skips the height check as well as the width check.
    if (DesignFixesWidth(GetParam(), GetDlgCtrlID(child))) continue;
    const std::string text = WindowText(child);
    RECT client;
    GetClientRect(child, &client);
    int room = client.right;
    const DWORD kind = GetWindowLongA(child, GWL_STYLE) & 0x0F;
    // The text of a check box shares the client area with the box; the text of a push button loses
    // an edge on either side. With SM_CXEDGE at 2, a button 75 pixels wide leaves 71 for its text.
    // Labels keep their full width.
    if (lstrcmpiA(cls.c_str(), "Button") == 0 && kind == BS_AUTOCHECKBOX)
      room -= GetSystemMetrics(SM_CXMENUCHECK) + 2;  // the box and its gap
    else if (lstrcmpiA(cls.c_str(), "Button") == 0)
      room -= 2 * GetSystemMetrics(SM_CXEDGE);
    int lines = 0;
    // The condition includes start == size, so an empty text counts as one empty line and the loop
    // still ends, since start moves past end on each pass. For "a\nb" start takes the values 0 and
    // 2, and at 4 the loop stops with two lines.
    for (size_t start = 0; start <= text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      SIZE extent = {};
      GetTextExtentPoint32A(dc, text.c_str() + start, static_cast<int>(end - start), &extent);
      EXPECT_LE(extent.cx, room) << "control " << GetDlgCtrlID(child) << " line \""
                                 << text.substr(start, end - start) << "\"";
      ++lines;
      start = end + 1;
    }
    // A final newline makes the loop count an empty line after it: "a\n" yields 2. Taking one off
    // leaves the lines that really hold text.
    if (!text.empty() && text.back() == '\n') --lines;
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    // Allows a text to be one pixel taller than its control, such as a 13-pixel line in a 12-pixel
    // label.
    EXPECT_LE(lines * metrics.tmHeight, client.bottom + 1)
        << "control " << GetDlgCtrlID(child) << ": " << lines << " lines of " << metrics.tmHeight << " px";
  }
  // Puts the old font back before the context is released, so that the context no longer holds the
  // dialog's font when the dialog is destroyed.
  SelectObject(dc, previous);
  ReleaseDC(dialog(), dc);
}

INSTANTIATE_TEST_SUITE_P(Resources, DialogTemplates, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogRow>& info) {
                           // Generated test names may contain only letters, digits and
                           // underscores, so "open preview" becomes "open_preview". The names must
                           // also differ between rows.
                           std::string name = info.param.name;
                           for (char& ch : name) if (ch == ' ') ch = '_';
                           return name;
                         });

// The main dialog's bottom controls are laid out at run time relative to
// the "Open File" button; the rows, captions and units must still line up
// in the form as Selection above View above Frequency.
TEST(PropDialogForm, RowsReadSelectionViewFrequency) {
  WindowPtr dialog(CreateDialogParamA(OwnModule(), MAKEINTRESOURCEA(IDD_PROPDIALOG), nullptr,
                                      PlainDialogProc, 0));
  ASSERT_TRUE(dialog);
  // Both helpers answer in the dialog's client pixels, so positions of different controls can be
  // compared directly. They look the control up on each call and expect its id to exist.
  auto top = [&](int id) { return ClientRectOfChild(GetDlgItem(dialog.get(), id)).top; };
  auto left = [&](int id) { return ClientRectOfChild(GetDlgItem(dialog.get(), id)).left; };
  // row caption, its three fields, its unit
  const int rows[3][5] = {
      {IDC_SELECTION_LABEL, IDC_SELSTART, IDC_SELSTOP, IDC_SELLENGTH, IDC_SELUNIT_LABEL},
      {IDC_VIEW_LABEL, IDC_VIEWSTART, IDC_VIEWSTOP, IDC_VIEWLENGTH, IDC_VIEWUNIT_LABEL},
      {IDC_FREQUENCY_LABEL, IDC_FREQSTART, IDC_FREQSTOP, IDC_FREQLENGTH, IDC_FREQUNIT_LABEL},
  };
  const int columnLabels[3] = {IDC_START_LABEL, IDC_STOP_LABEL, IDC_LENGTH_LABEL};
  // Column 0 of a row is the caption, columns 1 to 3 the fields and column 4 the unit. The fields
  // of a row share one top edge, and the five run strictly from left to right.
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(top(rows[r][1]), top(rows[r][2]));
    EXPECT_EQ(top(rows[r][1]), top(rows[r][3]));
    EXPECT_LT(left(rows[r][0]), left(rows[r][1]));
    EXPECT_LT(left(rows[r][1]), left(rows[r][2]));
    EXPECT_LT(left(rows[r][2]), left(rows[r][3]));
    EXPECT_LT(left(rows[r][3]), left(rows[r][4]));
    // Row 0 has none above it; each later row must start lower than the one before.
    if (r > 0) {
      EXPECT_LT(top(rows[r - 1][1]), top(rows[r][1]));
    }
    // The column heading c belongs to field 1 + c, as the caption takes index 0. The heading must
    // lie above the field in each row and may not begin left of the field in the first row, which
    // lets a narrower heading sit centred over it.
    for (int c = 0; c < 3; ++c) {
      EXPECT_LT(top(columnLabels[c]), top(rows[r][1 + c]));
      EXPECT_LE(left(rows[0][1 + c]), left(columnLabels[c]));
    }
  }
}

// ---------------------------------------------------------------------------
// Menus

struct MenuItemRow {
  UINT id;  // 0 for a separator or a popup
  const char* text;  // nullptr for a separator
  // The expected items of the popup, or nullptr for a plain command. ExpectMenuItems follows this
  // pointer recursively, so the tables form a tree of the same shape as the menu.
  const MenuItemRow* popup;
  size_t popupCount;
};

// These macros fill the fields that a kind of item doesn't use, so the tables below show just what
// is compared. They are undefined again after the last table.
#define VEK_ITEM(id, text) {id, text, nullptr, 0}
#define VEK_SEPARATOR {0, nullptr, nullptr, 0}
// Needs the array itself, not a pointer, because the count comes from sizeof: kBackgroundItems
// gives 2. The id stays 0, as ExpectMenuItems does not compare ids of popups.
#define VEK_POPUP(text, items) {0, text, items, sizeof(items) / sizeof(items[0])}

// Used in both the spectrum menu and the wave area menu, so the two popups have to keep the same
// texts, order and command ids.
const MenuItemRow kBackgroundItems[] = {
    VEK_ITEM(ID_BACKGROUND_BLACK, "Black"),
    VEK_ITEM(ID_BACKGROUND_WHITE, "White"),
};
// The order matters beyond this table: "Add All" at position 3 and the separator at position 4 are
// what the SpectrumMenu test builds on when it appends channel items from position 5.
const MenuItemRow kSpectrumItems[] = {
    VEK_ITEM(ID_REALTIME_FFT, "Real-Time FFT"),
    VEK_POPUP("Background Color", kBackgroundItems),
    VEK_ITEM(ID_SPECTRUM_REMOVE_ALL, "Remove All"),
    VEK_ITEM(ID_SPECTRUM_ADD_ALL, "Add All"),
    VEK_SEPARATOR,
};
// "Linear" carries the same command id here as in kAmpScaleItems, so the id alone does not say
// which axis it was chosen for.
const MenuItemRow kFreqScaleItems[] = {
    VEK_ITEM(ID_SCALE_LINEAR, "Linear"),
    VEK_ITEM(ID_FREQ_SCALE_LOG, "Log"),
};
const MenuItemRow kSpectrumFreqAxisItems[] = {
    VEK_ITEM(ID_FREQ_ZOOM_IN, "Zoom In"),
    VEK_ITEM(ID_FREQ_ZOOM_OUT, "Zoom Out"),
    VEK_ITEM(ID_FREQ_ZOOM_FULL, "Zoom Full"),
    VEK_SEPARATOR,
    VEK_POPUP("Scale", kFreqScaleItems),
};
const MenuItemRow kSpectrumDbAxisItems[] = {
    VEK_ITEM(ID_DB_ZOOM_IN, "Zoom In"),
    VEK_ITEM(ID_DB_ZOOM_OUT, "Zoom Out"),
    VEK_ITEM(ID_DB_ZOOM_FULL, "Zoom Full"),
};
const MenuItemRow kWaveAreaItems[] = {
    VEK_ITEM(ID_SELECT_ALL_FILE, "Select All File"),
    VEK_ITEM(ID_SELECT_ALL_VIEW, "Select All View"),
    VEK_ITEM(ID_DESELECT, "Deselect"),
    VEK_SEPARATOR,
    VEK_ITEM(ID_FFT_SCAN, "FFT Scan"),
    VEK_ITEM(ID_AUTO_FFT_SCAN, "Auto FFT Scan"),
    VEK_ITEM(ID_ZOOM_SELECTION, "Zoom Selection"),
    VEK_SEPARATOR,
    VEK_ITEM(ID_REALTIME_SCROLL, "Real-Time Scroll"),
    VEK_POPUP("Background Color", kBackgroundItems),
};
const MenuItemRow kTimeScaleItems[] = {
    VEK_ITEM(ID_TIME_SCALE_HMS, "hh:mm:ss.ms"),
    VEK_ITEM(ID_TIME_SCALE_MS, "ms"),
    VEK_ITEM(ID_TIME_SCALE_SAMPLES, "Samples"),
};
const MenuItemRow kWaveTimeAxisItems[] = {
    VEK_ITEM(ID_TIME_ZOOM_IN, "Zoom In"),
    VEK_ITEM(ID_TIME_ZOOM_OUT, "Zoom Out"),
    VEK_ITEM(ID_TIME_ZOOM_FULL, "Zoom Full"),
    VEK_SEPARATOR,
    VEK_POPUP("Scale", kTimeScaleItems),
};
// Texts are compared character for character, so "8-bits" and "16-bit" each have to match the
// resource script exactly.
const MenuItemRow kDbReferenceItems[] = {
    VEK_ITEM(ID_DBREF_NONE, "No Reference"),
    VEK_ITEM(ID_DBREF_8BIT, "8-bits"),
    VEK_ITEM(ID_DBREF_16BIT, "16-bit"),
    VEK_ITEM(ID_DBREF_32BIT, "32-bit"),
};
// "dB" is a popup inside the "Scale" popup, which makes this the most deeply nested menu:
// MenuWaveV, Scale, dB, then the references.
const MenuItemRow kAmpScaleItems[] = {
    VEK_ITEM(ID_SCALE_LINEAR, "Linear"),
    VEK_POPUP("dB", kDbReferenceItems),
};
const MenuItemRow kWaveAmpAxisItems[] = {
    VEK_ITEM(ID_AMP_ZOOM_IN, "Zoom In"),
    VEK_ITEM(ID_AMP_ZOOM_OUT, "Zoom Out"),
    VEK_ITEM(ID_AMP_ZOOM_FULL, "Zoom Full"),
    VEK_SEPARATOR,
    VEK_POPUP("Scale", kAmpScaleItems),
};

// One menu resource. It is expected to hold a single top-level entry, and the name becomes part of
// the test's name.
struct MenuRow {
  const char* name;
  int id;
  MenuItemRow top;  // the one popup that the views track as sub-menu 0
};

// name, menu id, popup title and its items
const MenuRow kMenus[] = {
    {"spectrum", IDR_MENU_SPECTRUM, VEK_POPUP("MenuFFT", kSpectrumItems)},
    {"spectrum_freq_axis", IDR_MENU_SPECTRUM_FREQ_AXIS, VEK_POPUP("MenuFFTX", kSpectrumFreqAxisItems)},
    {"spectrum_db_axis", IDR_MENU_SPECTRUM_DB_AXIS, VEK_POPUP("MenuFFTY", kSpectrumDbAxisItems)},
    {"wave_area", IDR_MENU_WAVE_AREA, VEK_POPUP("MenuWave", kWaveAreaItems)},
    {"wave_time_axis", IDR_MENU_WAVE_TIME_AXIS, VEK_POPUP("MenuWaveS", kWaveTimeAxisItems)},
    {"wave_amplitude_axis", IDR_MENU_WAVE_AMP_AXIS, VEK_POPUP("MenuWaveV", kWaveAmpAxisItems)},
};

#undef VEK_ITEM
#undef VEK_SEPARATOR
#undef VEK_POPUP

// The views set check marks and grey states just before they track a menu;
// the templates themselves carry none, so every item starts plain.
void ExpectMenuItems(HMENU menu, const MenuItemRow* items, size_t count, const std::string& path) {
  // Also fails for an invalid menu handle, for which the count is -1. Being fatal, it leaves this
  // function before the loop reads positions that don't exist; an enclosing call carries on with
  // its next item.
  ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(count)) << "items in " << path;
  for (size_t i = 0; i < count; ++i) {
    const MenuItemRow& want = items[i];
    const std::string where = path + "[" + std::to_string(i) + "]";
    char text[256] = {};
    // Set up anew for each item, because GetMenuItemInfoA overwrites cch with the length of the
    // text it returned. Reusing that value would shorten the room for the next item.
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    // TRUE makes i a position. Separators and popups have no command id of their own to look them
    // up by.
    ASSERT_TRUE(GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) << where;
    // A row without text stands for a separator, which has no text, id or popup to compare, so the
    // remaining checks are skipped.
    if (!want.text) {
      EXPECT_TRUE(info.fType & MFT_SEPARATOR) << where << " is not a separator";
      continue;
    }
    EXPECT_EQ(info.fState & (MFS_CHECKED | MFS_GRAYED | MFS_DEFAULT), 0u) << where << " state " << Hex(info.fState);
    EXPECT_FALSE(info.fType & MFT_SEPARATOR) << where << " is a separator";
    EXPECT_STREQ(text, want.text) << where;
    if (want.popup) {
      ASSERT_NE(info.hSubMenu, nullptr) << where << " \"" << want.text << "\" has no popup";
      // The path grows with the depth so that a failure names its place. The second item of the
      // spectrum menu's popup is reported as "MenuFFT[0] MenuFFT[1]".
      ExpectMenuItems(info.hSubMenu, want.popup, want.popupCount, where + " " + want.text);
    } else {
      EXPECT_EQ(info.hSubMenu, nullptr) << where << " \"" << want.text << "\" has a popup";
      EXPECT_EQ(info.wID, want.id) << where << " \"" << want.text << "\"";
    }
  }
}

void PrintTo(const MenuRow& row, std::ostream* out) { *out << "menu " << row.id; }

// Needs no members: the single test loads and releases the menu itself.
class MenuTemplates : public ::testing::TestWithParam<MenuRow> {};

TEST_P(MenuTemplates, ItemsTextsOrderAndPopups) {
  const MenuRow& row = GetParam();
  MenuPtr menu(LoadMenuA(OwnModule(), MAKEINTRESOURCEA(row.id)));
  ASSERT_TRUE(menu) << "menu " << row.id;
  // Passes the address of the one top entry with a count of 1, so the menu bar is checked by the
  // same code as its popups and must hold exactly that entry.
  ExpectMenuItems(menu.get(), &row.top, 1, row.top.text);
}

INSTANTIATE_TEST_SUITE_P(Resources, MenuTemplates, ::testing::ValuesIn(kMenus),
                         [](const ::testing::TestParamInfo<MenuRow>& info) { return std::string(info.param.name); });

// The spectrum view appends one "FFT [i]" item per channel after the
// separator, with command ids following "Add All" (its base is the id at
// position 3 plus 1), and strips everything from position 5 on before the
// next popup. Do that on the real menu and check what the view relies on.
TEST(SpectrumMenu, ChannelItemsFollowAddAll) {
  MenuPtr menu(LoadMenuA(OwnModule(), MAKEINTRESOURCEA(IDR_MENU_SPECTRUM)));
  ASSERT_TRUE(menu);
  // The popup belongs to the loaded menu and is destroyed with it.
  HMENU popup = GetSubMenu(menu.get(), 0);
  ASSERT_NE(popup, nullptr);
  // Read by position, as the view does, so moving "Add All" in the template changes the base and
  // shows up in the next check.
  const UINT base = GetMenuItemID(popup, 3) + 1;
  // Ties the resource ids together: the number after "Add All" must be ID_FREQ_ZOOM_IN, so the
  // first channel item carries that same number. Inserting an id between the two breaks this.
  EXPECT_EQ(base, static_cast<UINT>(ID_FREQ_ZOOM_IN));
  // The first round starts from the bare template and strips nothing. The second starts with seven
  // items, strips two and appends again, which shows that repeated popups do not pile up channel
  // items.
  for (int round = 0; round < 2; ++round) {
    while (GetMenuItemCount(popup) > 5) DeleteMenu(popup, 5, MF_BYPOSITION);
    for (UINT channel = 0; channel < 2; ++channel) {
      char text[32];
      wsprintfA(text, "FFT [%d]", channel);
      ASSERT_TRUE(AppendMenuA(popup, MF_STRING, base + channel, text));
    }
    // Five template items, at positions 0 to 4, and two channels.
    ASSERT_EQ(GetMenuItemCount(popup), 7) << "round " << round;
    // Position 6 is the second channel, since the first one goes directly after the separator at
    // position 4.
    char text[32] = {};
    GetMenuStringA(popup, 6, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "FFT [1]");
    EXPECT_EQ(GetMenuItemID(popup, 5), static_cast<UINT>(ID_FREQ_ZOOM_IN));
  }
}

// ---------------------------------------------------------------------------
// Icon

// Size of the icon image the module offers for a requested size: the group
// must hold a real 16x16 and 32x32 image, not one scaled from the other.
SIZE IconImageSizeFor(HMODULE module, int size) {
  // The group resource is a directory of the images in the icon. A missing group or image makes
  // the function answer 0 x 0, which matches no requested size and so fails the caller's checks.
  HRSRC group = FindResourceA(module, MAKEINTRESOURCEA(IDI_VEKREADER), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  if (!group) return {0, 0};
  auto* directory = static_cast<BYTE*>(LockResource(LoadResource(module, group)));
  // Picks the best match rather than insisting on an exact one. If the group held just a 32x32
  // image, a request for 16 would return that image, and its header would reveal the size 32.
  const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
  HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3));  // RT_ICON
  if (!image) return {0, 0};
  const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(module, image)));
  // The header of an icon image gives the height of the colour image and the mask stacked
  // together: a 32x32 image says 64, and half of that is the real height.
  return {header->biWidth, header->biHeight / 2};  // colour image and mask
}

TEST(Icon, LoadsAsResourceFive) {
  // A shared icon that the system manages, so it is not destroyed here.
  HICON shared = LoadIconA(OwnModule(), MAKEINTRESOURCEA(IDI_VEKREADER));
  EXPECT_NE(shared, nullptr);
}

TEST(Icon, HoldsBothSizes) {
  for (int size : {16, 32}) {
    const SIZE got = IconImageSizeFor(OwnModule(), size);
    EXPECT_EQ(got.cx, size) << "requested " << size;
    EXPECT_EQ(got.cy, size) << "requested " << size;
  }
}

// Drawn over a white page, the 32x32 image shows a transparent corner, the
// dark tile and the green waveform across the middle.
TEST(Icon, DrawsWaveformOnDarkTile) {
  // Loaded without LR_SHARED, so this handle is the test's own and IconPtr may destroy it.
  IconPtr icon(static_cast<HICON>(LoadImageA(OwnModule(), MAKEINTRESOURCEA(IDI_VEKREADER), IMAGE_ICON, 32, 32, 0)));
  ASSERT_TRUE(icon);
  BITMAPINFO info = {};
  // The negative height makes the bitmap top-down: row 0 is the top row, and pixel (x, y) lies at
  // y * 32 + x. At 32 bits a row needs no padding.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  // Paints the page white before drawing. Pixels that the icon leaves transparent keep this value,
  // which is what the corner check looks for.
  std::memset(bits, 0xFF, 32 * 32 * 4);
  ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon.get(), 32, 32, 0, nullptr, DI_NORMAL));
  // GDI may hold drawing calls back in a batch. Flushing makes sure the icon has reached the
  // bitmap before its memory is read directly.
  GdiFlush();
  const auto* pixels = static_cast<const DWORD*>(bits);
  // Drops the top byte, which carries no colour and whose value after drawing is not relied on.
  auto at = [&](int x, int y) { return pixels[y * 32 + x] & 0xFFFFFF; };
  int green = 0;
  int dark = 0;
  for (int i = 0; i < 32 * 32; ++i) {
    const DWORD p = pixels[i] & 0xFFFFFF;
    // Pixels of this format read as 0xRRGGBB. For 0x20E040 red is 32, green 224 and blue 64, which
    // counts as green below.
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (g > 180 && r < 120 && b < 140) ++green;
    if (r < 60 && g < 60 && b < 60) ++dark;
  }
  EXPECT_EQ(at(0, 0), 0xFFFFFFu) << "corner should be transparent";
  // Both limits are lower bounds out of 1024 pixels, so small changes to the drawing pass while an
  // empty or single-coloured icon fails.
  EXPECT_GT(green, 40) << "waveform pixels";
  EXPECT_GT(dark, 300) << "tile pixels";
  // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
  // first, then the bitmap and the context are deleted.
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// ---------------------------------------------------------------------------
// Version block

// version.dll is not among the test's link libraries: bind it at run time.
template <typename Fn>
Fn Procedure(HMODULE module, const char* name) {
  // The name must be the exported one, including the A suffix. A missing export stays null through
  // both casts, and VersionString checks for that before it calls anything.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Reads one string from a file's version block. Failures come back as a text in angle brackets, so
// the caller's comparison fails and prints which step went wrong.
std::string VersionString(const std::string& file, const char* key) {
  using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
  using InfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
  using QueryFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);
  // Keeps the library loaded until the function returns; the three function pointers are valid for
  // just that long.
  LibraryPtr version(LoadLibraryA("version.dll"));
  if (!version) return "<no version.dll>";
  auto size = Procedure<SizeFn>(version.get(), "GetFileVersionInfoSizeA");
  auto info = Procedure<InfoFn>(version.get(), "GetFileVersionInfoA");
  auto query = Procedure<QueryFn>(version.get(), "VerQueryValueA");
  if (!size || !info || !query) return "<no version functions>";
  DWORD ignored = 0;
  // A file without version information reports size 0, which gives an empty block and is caught by
  // the next check before data() is used.
  std::vector<char> block(size(file.c_str(), &ignored));
  if (block.empty() || !info(file.c_str(), 0, static_cast<DWORD>(block.size()), block.data()))
    return "<no version block>";
  char* value = nullptr;
  UINT length = 0;
  // The block files its strings under language and code page in hexadecimal: 0409 is US English
  // and 04E4 is 1252, the Windows Latin code page. Strings stored under another pair would not be
  // found.
  const std::string path = std::string("\\StringFileInfo\\040904E4\\") + key;
  if (!query(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
    return "<no " + std::string(key) + ">";
  // value points into block, so the text has to be copied into the returned string before block is
  // destroyed.
  return value;
}

std::string OwnPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

TEST(VersionInfo, NamesVekReader) {
  // The version resource is read from the test program's own file, which is why the names of the
  // DLL are expected here.
  const std::string file = OwnPath();
  EXPECT_EQ(VersionString(file, "ProductName"), "VekReader");
  EXPECT_EQ(VersionString(file, "InternalName"), "VekReader");
  EXPECT_EQ(VersionString(file, "OriginalFilename"), "VekReader.dll");
}

// ---------------------------------------------------------------------------
// The plug-in DLL beside this program carries the same resources.

std::string DllPath() {
  std::string path = OwnPath();
  // Keeps the path up to and including its last separator. Without a separator, find_last_of
  // returns npos, which plus 1 wraps to 0, and the result is the bare file name.
  return path.substr(0, path.find_last_of("\\/") + 1) + "VekReader.dll";
}

// type is an integer resource type packed into a pointer by MAKEINTRESOURCEA, not readable text;
// printing it as a string would read from an invalid address.
struct ResourceKey {
  const char* type;
  int id;
};

TEST(PluginDll, CarriesTheSameResources) {
  // Mapped as data, the DLL's resources can be read without running its entry point or loading
  // what it imports.
  LibraryPtr dll(LoadLibraryExA(DllPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(dll) << DllPath() << " error " << GetLastError();
  const ResourceKey keys[] = {
      {MAKEINTRESOURCEA(5), IDD_PROPDIALOG},  // RT_DIALOG
      {MAKEINTRESOURCEA(5), IDD_SCAN},
      {MAKEINTRESOURCEA(5), IDD_LOAD},
      {MAKEINTRESOURCEA(5), IDD_OPENPREVIEW},
      {MAKEINTRESOURCEA(4), IDR_MENU_SPECTRUM},  // RT_MENU
      {MAKEINTRESOURCEA(4), IDR_MENU_SPECTRUM_FREQ_AXIS},
      {MAKEINTRESOURCEA(4), IDR_MENU_SPECTRUM_DB_AXIS},
      {MAKEINTRESOURCEA(4), IDR_MENU_WAVE_AREA},
      {MAKEINTRESOURCEA(4), IDR_MENU_WAVE_TIME_AXIS},
      {MAKEINTRESOURCEA(4), IDR_MENU_WAVE_AMP_AXIS},
      {MAKEINTRESOURCEA(14), IDI_VEKREADER},  // RT_GROUP_ICON
  };
  for (const ResourceKey& key : keys) {
    SCOPED_TRACE("resource " + std::to_string(key.id));
    HRSRC mine = FindResourceA(OwnModule(), MAKEINTRESOURCEA(key.id), key.type);
    HRSRC theirs = FindResourceA(dll.get(), MAKEINTRESOURCEA(key.id), key.type);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr) << "missing in VekReader.dll";
    const DWORD size = SizeofResource(OwnModule(), mine);
    // Fatal, so that memcmp runs only when both resources have the same size and does not read
    // past the shorter one.
    ASSERT_EQ(SizeofResource(dll.get(), theirs), size);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(OwnModule(), mine)),
                          LockResource(LoadResource(dll.get(), theirs)), size), 0);
  }
}

// ---------------------------------------------------------------------------
// The Open dialog accepts 16003 as its child template: the hook sees the
// template's window inside the Open dialog, with the preview and the
// raw-file fields, and stc32 makes room for the dialog's own controls.

struct OpenDialogProbe {
  // Each answer starts as false, so a hook that is not called, or that cannot find a control,
  // shows up as a failed expectation.
  bool initialised = false;
  bool previewFound = false;
  bool rawFieldsFound = false;
  bool childOfOpenDialog = false;
  bool stc32HoldsStandardControls = false;
};

// How the test and ProbeHook share the results. It must point at a live probe before the Open
// dialog starts, as the hook uses it without a check, and is cleared once the dialog has returned.
OpenDialogProbe* g_probe = nullptr;

// For an Explorer-style dialog the hook receives the window of the child template, not the Open
// dialog itself; that one is its parent. The hook answers in two steps: the template's controls on
// WM_INITDIALOG, the layout on CDN_INITDONE.
UINT_PTR CALLBACK ProbeHook(HWND templ, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    g_probe->initialised = true;
    g_probe->previewFound = GetDlgItem(templ, IDC_OPEN_PREVIEW) != nullptr;
    g_probe->rawFieldsFound = GetDlgItem(templ, IDC_OPEN_CHANNELS) && GetDlgItem(templ, IDC_OPEN_SAMPLERATE);
    g_probe->childOfOpenDialog = (GetWindowLongA(templ, GWL_STYLE) & WS_CHILD) && GetParent(templ);
  } else if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == CDN_INITDONE) {
    // CDN_INITDONE comes after the Open dialog has arranged its controls around the template, so
    // positions are final enough to compare. At WM_INITDIALOG they would not be.
    HWND openDialog = GetParent(templ);
    // The Open dialog's own list sits left of the preview, where stc32 was.
    HWND list = GetDlgItem(openDialog, 0x0461);  // lst2, the shell view's placeholder
    // Where the placeholder has no window, the shell view itself is looked up by its class name.
    if (!list) list = FindWindowExA(openDialog, nullptr, "SHELLDLL_DefView", nullptr);
    HWND preview = GetDlgItem(templ, IDC_OPEN_PREVIEW);
    if (list && preview) {
      RECT listRect, previewRect;
      // Both rectangles are in screen coordinates, so windows with different parents can be
      // compared without mapping.
      GetWindowRect(list, &listRect);
      GetWindowRect(preview, &previewRect);
      g_probe->stc32HoldsStandardControls = listRect.right <= previewRect.left;
    }
    // Cancels the dialog, which would otherwise wait for a user and hold up the test run. Posting
    // lets the current notification finish before the dialog starts to close.
    PostMessageA(openDialog, WM_COMMAND, IDCANCEL, 0);
  }
  // Zero passes the message on to the default handling.
  return 0;
}

TEST(OpenPreviewTemplate, WorksAsOpenDialogTemplate) {
  OpenDialogProbe probe;
  g_probe = &probe;
  char file[260] = {};
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hInstance = OwnModule();
  // Pairs of display text and pattern, ended by an empty string. The literal's own terminator
  // supplies the second zero at the end.
  ofn.lpstrFilter = "Wave Files (*.wav)\0*.wav\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "Load File";
  // OFN_ENABLETEMPLATE makes the dialog use hInstance and lpTemplateName, and OFN_ENABLEHOOK makes
  // it use lpfnHook. OFN_EXPLORER makes the template a child window, which the hook relies on.
  // OFN_NOCHANGEDIR protects the working directory of the tests that follow.
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLESIZING | OFN_HIDEREADONLY |
              OFN_NOCHANGEDIR;
  ofn.lpfnHook = ProbeHook;
  ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_OPENPREVIEW);
  // FALSE is expected because the hook cancels, but a failure gives FALSE as well. The extended
  // error on the next line separates them: 0 means cancelled, another value means that the dialog
  // could not be shown.
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "the Open dialog refused the template";
  g_probe = nullptr;
  EXPECT_TRUE(probe.initialised);
  EXPECT_TRUE(probe.previewFound);
  EXPECT_TRUE(probe.rawFieldsFound);
  EXPECT_TRUE(probe.childOfOpenDialog);
  EXPECT_TRUE(probe.stc32HoldsStandardControls);
}

// ---------------------------------------------------------------------------
// Messages to the main dialog come from different senders but share one
// window procedure: no two may share a number, and none may fall outside
// the application's private range.

TEST(DialogMessages, DistinctAndPrivate) {
  // A message takes part in the checks only when it is listed here, so a new one has to be added
  // to this table too.
  const unsigned messages[] = {
      vek::MGR_RESETSPLIT, vek::MGR_DELETECLOSEDVIEWS, vek::MGR_CHECKAUTOSCAN, vek::WV_PAN, vek::WV_PANEND, vek::WV_DRAGCURSOR, vek::WV_SETCURSOR,
      vek::WV_DRAGSELECTION, vek::WV_SELECTIONDONE, vek::WV_ZOOMFRAMES, vek::WV_ZOOMAMPLITUDES,
      vek::WV_ZOOMOUTX, vek::WV_ZOOMINX, vek::WV_ZOOMOUTY, vek::WV_ZOOMINY, vek::WV_AMPLITUDEBAND,
      vek::WV_ZOOMFULLY, vek::WV_ZOOMFULLX, vek::WV_TIMESCALE, vek::WV_SETSELECTION, vek::WV_FFTSCAN,
      vek::WV_CHANNELACTION, vek::WV_REALTIMESCROLL, vek::WV_AMPLITUDESCALE, vek::WV_BACKGROUND,
      vek::WV_TOGGLEAUTOSCAN, vek::WV_QUERYAUTOSCAN, vek::FV_PANEND, vek::FV_LOGSCALE,
      vek::FV_FREQZOOMFULL, vek::FV_FREQZOOMIN, vek::FV_FREQZOOMOUT, vek::FV_FREQRANGE,
      vek::OV_DRAGVIEW, vek::OV_DRAGEND,
  };
  for (size_t i = 0; i < sizeof messages / sizeof messages[0]; ++i) {
    EXPECT_GE(messages[i], static_cast<unsigned>(WM_APP)) << "message " << messages[i];
    // The private range runs from WM_APP, 0x8000, to 0xBFFF. Numbers from 0xC000 on are handed out
    // by RegisterWindowMessage and could collide with those of other programs.
    EXPECT_LT(messages[i], 0xC000u) << "message " << messages[i];
    for (size_t j = i + 1; j < sizeof messages / sizeof messages[0]; ++j)
      EXPECT_NE(messages[i], messages[j]) << "entries " << i << " and " << j;
  }
}

}  // namespace
