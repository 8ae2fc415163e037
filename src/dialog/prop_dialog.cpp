#include "dialog/prop_dialog.h"

#include <shellapi.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "dialog/field_text.h"
#include "dialog/file_chooser.h"
#include "nav/host_protocol.h"
#include "nav/nav_manager.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "toolkit/handles.h"
#include "toolkit/module.h"
#include "toolkit/trace.h"
#include "wave/wave_nav.h"

namespace {

struct ListItem {
  const char* text;
  int value;
};

constexpr ListItem kWindowItems[] = {
    {"None", 0}, {"Hamming", 1}, {"Hann", 2}, {"Bartlett", 3}, {"Blackman", 4}};
constexpr ListItem kFftSizeItems[] = {{"64", 64},     {"128", 128},   {"256", 256},
                                      {"512", 512},   {"1024", 1024}, {"2048", 2048},
                                      {"4096", 4096}, {"8192", 8192}, {"16384", 16384},
                                      {"32768", 32768}};
constexpr ListItem kOverlapItems[] = {{"25%", 25}, {"50%", 50}, {"75%", 75}};

// A dropped file opens with these, whatever the lists show.
const vek::ScanSettings kDroppedFileScan = vek::ScanSettingsFromLists(4096, vek::WindowNone, 0.5);

constexpr int kInitialWidth = 820;
constexpr int kInitialHeight = 640;
constexpr int kInitialSplit = 150;
constexpr int kMinWaveHeight = 320;
constexpr int kMinSpectrumHeight = 140;
constexpr int kMinClientWidth = 800;
constexpr int kSplitter = 5;
constexpr int kMargin = 10;
constexpr int kBottomStrip = 95;
// The base units (of "MS Sans Serif" 8 at 96 DPI) the pixel offsets of the
// bottom strip were laid out for.
constexpr int kDesignUnitX = 6;
constexpr int kDesignUnitY = 13;
constexpr int kFieldChars = 500;

// Bottom controls right of the two buttons, as offsets from (W, Y): W is
// the "Open File" button's width and Y the wave area's bottom.
struct ControlPlace {
  int id;
  int dx;
  int dy;
};

constexpr ControlPlace kPlaces[] = {
    {IDC_WINDOW_LABEL, 45, 15},     {IDC_FFTSIZE_LABEL, 45, 40},
    {IDC_OVERLAP_LABEL, 45, 65},    {IDC_WINDOWLIST, 90, 12},
    {IDC_FFTSIZELIST, 90, 37},      {IDC_OVERLAPLIST, 90, 62},
    {IDC_START_LABEL, 335, 5},      {IDC_STOP_LABEL, 438, 5},
    {IDC_LENGTH_LABEL, 538, 5},     {IDC_SELECTION_LABEL, 220, 23},
    {IDC_SELSTART, 300, 20},        {IDC_SELSTOP, 403, 20},
    {IDC_SELLENGTH, 506, 20},       {IDC_SELUNIT_LABEL, 616, 25},
    {IDC_VIEW_LABEL, 220, 47},      {IDC_VIEWSTART, 300, 43},
    {IDC_VIEWSTOP, 403, 43},        {IDC_VIEWLENGTH, 506, 43},
    {IDC_VIEWUNIT_LABEL, 616, 49},  {IDC_FREQUENCY_LABEL, 220, 71},
    {IDC_FREQSTART, 300, 66},       {IDC_FREQSTOP, 403, 66},
    {IDC_FREQLENGTH, 506, 66},      {IDC_FREQUNIT_LABEL, 616, 71},
    {IDC_LOGSCALE, 635, 72},
};

// The nine fields, in the order the Return key tests them, with the trace
// line of their focus loss and their Apply routine.
struct FieldRoute {
  int id;
  const char* lostFocusTrace;
  void (PropDialog::*apply)(bool);
};

const FieldRoute kFields[] = {
    {IDC_VIEWSTART, "Lost Focus StartX\n", &PropDialog::ApplyViewStart},
    {IDC_VIEWSTOP, "Lost Focus StopX\n", &PropDialog::ApplyViewStop},
    {IDC_VIEWLENGTH, "Lost Focus Length\n", &PropDialog::ApplyViewLength},
    {IDC_SELSTART, "Lost Focus CursorPos\n", &PropDialog::ApplySelectionStart},
    {IDC_SELSTOP, "Lost Focus EndSelection\n", &PropDialog::ApplySelectionStop},
    {IDC_SELLENGTH, "Lost Focus LengthSelection\n", &PropDialog::ApplySelectionLength},
    {IDC_FREQSTOP, "Lost Focus MaxHz\n", &PropDialog::ApplyFrequencyStop},
    {IDC_FREQSTART, "Lost Focus MinHz\n", &PropDialog::ApplyFrequencyStart},
    {IDC_FREQLENGTH, "Lost Focus LengthHz\n", &PropDialog::ApplyFrequencyLength},
};

const FieldRoute* FieldFor(int id) {
  for (const FieldRoute& f : kFields)
    if (f.id == id) return &f;
  return nullptr;
}

static_assert(std::size(kFields) <= 32, "one bit per field in PropDialog::userEditedFields");

// The field's bit in PropDialog::userEditedFields; 0 for other controls.
uint32_t FieldBit(int id) {
  const FieldRoute* field = FieldFor(id);
  return field ? 1u << (field - kFields) : 0u;
}

// Live dialogs of this thread, for the keyboard hook.
std::map<HWND, PropDialog*>& LiveDialogs() {
  static std::map<HWND, PropDialog*> dialogs;
  return dialogs;
}

int Height(const RECT& r) { return r.bottom - r.top; }

// Frames count from 0: a negative position typed into a field is refused
// like any other refused change, and the field shows what stays in force.
bool IsFramePosition(int value) { return value >= 0; }

// The file's last frame (0 while nothing is open): a typed length reaches
// it at most.
int LastFrameOf(const NavManager& nav) {
  const WaveNav* first = nav.FirstView();
  return nav.IsLoaded() && first ? first->Record().totalLength : 0;
}

std::string FrameCountText(int first, int last) {
  return std::to_string(vek::FramesBetween(first, last));
}

}  // namespace

LRESULT CALLBACK PropDialogReturnKeyHook(int code, WPARAM w, LPARAM l) {
  // Runs before the host's message loop sees the message, like a
  // pre-translation step, so the field is applied before the dialog's
  // keyboard handling turns Return into the OK command.
  if (code == HC_ACTION && w == PM_REMOVE) {
    auto* msg = reinterpret_cast<MSG*>(l);
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
      auto& dialogs = LiveDialogs();
      auto it = dialogs.find(GetParent(msg->hwnd));
      if (it != dialogs.end()) {
        // A scan's modal loop must not run inside the hook.
        PropDialog::ScansDeferred deferred(*it->second);
        it->second->ApplyFieldOnReturn(msg->hwnd);
      }
    }
  }
  return CallNextHookEx(nullptr, code, w, l);
}

namespace {

// One hook serves every live dialog: with one hook per dialog, Return
// would apply a field once for each plug-in instance.
HHOOK& ReturnKeyHook() {
  static HHOOK hook = nullptr;
  return hook;
}

void RegisterLiveDialog(HWND window, PropDialog* dialog) {
  LiveDialogs()[window] = dialog;
  if (!ReturnKeyHook())
    ReturnKeyHook() = SetWindowsHookExA(WH_GETMESSAGE, &PropDialogReturnKeyHook, nullptr,
                                        GetCurrentThreadId());
}

void UnregisterLiveDialog(HWND window) {
  LiveDialogs().erase(window);
  if (LiveDialogs().empty() && ReturnKeyHook()) {
    UnhookWindowsHookEx(ReturnKeyHook());
    ReturnKeyHook() = nullptr;
  }
}

}  // namespace

PropDialog::~PropDialog() {
  tk::ModuleStateScope moduleState;
  Destroy();
  ReleaseViews();
}

// The views are children of the dialog: the manager destroys them while
// the dialog still exists, and the hook forgets the dialog before its
// handle can be reused.
void PropDialog::ReleaseViews() {
  navManager.reset();
  if (registered) UnregisterLiveDialog(registered);
  registered = nullptr;
}

void PropDialog::OnDestroy() {
  ReleaseViews();
  Default();
}

// ---- Initialisation ------------------------------------------------------------

BOOL PropDialog::OnInitDialog(HWND, LPARAM) {
  const HICON icon = LoadIconA(tk::ModuleInstance(), MAKEINTRESOURCEA(IDI_VEKREADER));
  SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  arrowCursor = LoadCursor(nullptr, IDC_ARROW);
  sizeCursor = LoadCursor(nullptr, IDC_SIZENS);
  FillLists();
  scale = tk::DialogUnitScale::Of(hwnd_, kDesignUnitX, kDesignUnitY);
  SetInitialSize();
  splitY = kInitialSplit;
  ComputeAreas(ClientRect());
  LayoutControls(true);
  navManager = std::make_unique<NavManager>(hwnd_, host, waveArea, spectrumArea);
  CheckItem(IDC_LOGSCALE, navManager->GetLogScale() != 0);

  DragAcceptFiles(hwnd_, TRUE);
  RegisterLiveDialog(hwnd_, this);
  registered = hwnd_;
  return TRUE;
}

// 820 x 640 at 96 DPI. Where the dialog's units are larger, the width grows
// with them, and the height by what the bottom strip and the frame grow:
// the views get the room they have at 96 DPI.
void PropDialog::SetInitialSize() {
  const int width = scale.X(kInitialWidth);
  SetWindowPos(hwnd_, nullptr, 0, 0, width, kInitialHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const int frame = kInitialHeight - Height(ClientRect());
  tk::ClientDC screen(nullptr);
  const int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
  const int grown = BottomStrip() - kBottomStrip + frame - MulDiv(frame, 96, dpi > 0 ? dpi : 96);
  if (grown > 0)
    SetWindowPos(hwnd_, nullptr, 0, 0, width, kInitialHeight + grown,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PropDialog::FillLists() {
  auto fill = [this](int id, const ListItem* begin, const ListItem* end, int initial) {
    for (const ListItem* item = begin; item != end; ++item) AddListItem(id, item->text, item->value);
    SelectListIndex(id, initial);
  };
  fill(IDC_WINDOWLIST, std::begin(kWindowItems), std::end(kWindowItems), 0);
  fill(IDC_FFTSIZELIST, std::begin(kFftSizeItems), std::end(kFftSizeItems), 6);
  fill(IDC_OVERLAPLIST, std::begin(kOverlapItems), std::end(kOverlapItems), 1);
}

// ---- Layout -------------------------------------------------------------------------

int PropDialog::BottomStrip() const { return scale.Y(kBottomStrip); }

void PropDialog::ComputeAreas(const RECT& c) {
  spectrumArea = RECT{c.left + kMargin, c.top + 5, c.right - kMargin, c.top + splitY};
  waveArea = RECT{c.left + kMargin, c.top + splitY + kSplitter, c.right - kMargin, c.bottom - BottomStrip()};
}

void PropDialog::LayoutControls(bool firstTime) {
  RECT button = {};
  GetClientRect(ItemHandle(IDC_OPENFILE), &button);
  const int w = button.right - button.left;
  const int h = button.bottom - button.top;
  const int y = waveArea.bottom;

  auto place = [&](int id, int x, int top) {
    HWND control = ItemHandle(id);
    if (!control) return;
    if (firstTime)
      SetWindowLongA(control, GWL_STYLE, GetWindowLongA(control, GWL_STYLE) | WS_CLIPSIBLINGS);
    SetWindowPos(control, nullptr, x, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(IDC_OPENFILE, scale.X(10), y + scale.Y(10));
  place(IDC_ADDFILE, scale.X(10), y + h + scale.Y(20));
  for (const ControlPlace& p : kPlaces) place(p.id, w + scale.X(p.dx), y + scale.Y(p.dy));
}

void PropDialog::ResetSplit() {
  splitY = kInitialSplit;
  ComputeAreas(ClientRect());
  if (navManager) navManager->Layout(waveArea, spectrumArea, false);
}

// ---- Numeric fields -------------------------------------------------------------------

int PropDialog::ParseField(int id) const {
  return vek::ParseLeadingInteger(ItemText(id, kFieldChars).c_str());
}

double PropDialog::ParseFrequencyField(int id) const {
  return vek::ParseLeadingDecimal(ItemText(id, kFieldChars).c_str());
}

void PropDialog::WriteField(int id, const std::string& text) {
  writingField = 1;
  SetItemText(id, text.c_str());
  writingField = 0;
  userEditedFields &= ~FieldBit(id);
}

void PropDialog::OnFieldChanged(int id) {
  if (!writingField) userEditedFields |= FieldBit(id);
}

void PropDialog::RewriteViewFields(bool start, bool stop) {
  const int first = navManager->GetViewStart();
  const int last = navManager->GetViewEnd();
  if (start) WriteField(IDC_VIEWSTART, std::to_string(first));
  if (stop) WriteField(IDC_VIEWSTOP, std::to_string(last));
  WriteField(IDC_VIEWLENGTH, FrameCountText(first, last));
}

void PropDialog::ApplyViewStart(bool takeInput) {
  if (!navManager) return;
  if (takeInput) {
    const int start = ParseField(IDC_VIEWSTART);
    if (IsFramePosition(start)) navManager->SetViewStart(start, true);
  }
  RewriteViewFields(true, false);
}

void PropDialog::ApplyViewStop(bool takeInput) {
  if (!navManager) return;
  if (takeInput) {
    const int end = ParseField(IDC_VIEWSTOP);
    if (IsFramePosition(end)) navManager->SetViewEnd(end, true);
  }
  RewriteViewFields(false, true);
}

void PropDialog::ApplyViewLength(bool takeInput) {
  if (!navManager) return;
  if (takeInput) {
    const int start = ParseField(IDC_VIEWSTART);
    const int length = ParseField(IDC_VIEWLENGTH);
    if (IsFramePosition(start))
      navManager->SetViewEnd(vek::LastFrameOfLength(start, length, LastFrameOf(*navManager)), true);
  }
  RewriteViewFields(true, true);
}

void PropDialog::RewriteSelectionFields() {
  const int start = navManager->GetCursorFrame();
  const int end = navManager->GetSelectionEnd();
  WriteField(IDC_SELSTART, std::to_string(start));
  WriteField(IDC_SELSTOP, std::to_string(end));
  WriteField(IDC_SELLENGTH, FrameCountText(start, end));
  if (scansDeferred > 0)
    PostAutoScanCheck();
  else
    navManager->CheckAutoScan();
}

void PropDialog::PostAutoScanCheck() {
  if (autoScanPosted) return;
  autoScanPosted = 1;
  PostMessageA(hwnd_, vek::MGR_CHECKAUTOSCAN, 0, 0);
}

void PropDialog::ApplySelectionStart(bool takeInput) {
  if (!navManager) return;
  if (takeInput) {
    const int cursor = ParseField(IDC_SELSTART);
    if (IsFramePosition(cursor)) navManager->SetCursorPosition(cursor, false);
  }
  RewriteSelectionFields();
}

void PropDialog::ApplySelectionStop(bool takeInput) {
  if (!navManager) return;
  if (takeInput) {
    const int end = ParseField(IDC_SELSTOP);
    if (IsFramePosition(end)) navManager->SetSelectionEnd(end);
  }
  RewriteSelectionFields();
}

void PropDialog::ApplySelectionLength(bool takeInput) {
  if (!navManager) return;
  if (takeInput) {
    const int length = ParseField(IDC_SELLENGTH);
    const int start = navManager->GetCursorFrame();
    if (length < 2)
      navManager->SetCursorPosition(start, true);
    else
      navManager->SetSelectionEnd(vek::LastFrameOfLength(start, length, LastFrameOf(*navManager)));
  }
  RewriteSelectionFields();
}

void PropDialog::RewriteFrequencyFields(const std::string& formatSource) {
  const std::string format = vek::FrequencyFormatFor(formatSource);
  const double low = navManager->GetFrequencyMin();
  const double high = navManager->GetFrequencyMax();
  WriteField(IDC_FREQSTART, vek::FormatNumber(format, low));
  WriteField(IDC_FREQSTOP, vek::FormatNumber(format, high));
  WriteField(IDC_FREQLENGTH, vek::FormatNumber(format, high - low));
}

void PropDialog::ApplyFrequencyStart(bool takeInput) {
  if (!navManager) return;
  const std::string text = ItemText(IDC_FREQSTART, kFieldChars);
  if (takeInput) navManager->SetFreqMin(vek::ParseLeadingDecimal(text.c_str()), true);
  RewriteFrequencyFields(text);
}

void PropDialog::ApplyFrequencyStop(bool takeInput) {
  if (!navManager) return;
  const std::string text = ItemText(IDC_FREQSTOP, kFieldChars);
  if (takeInput) navManager->SetFreqMax(vek::ParseLeadingDecimal(text.c_str()), true);
  RewriteFrequencyFields(text);
}

void PropDialog::ApplyFrequencyLength(bool takeInput) {
  if (!navManager) return;
  const std::string text = ItemText(IDC_FREQLENGTH, kFieldChars);
  if (takeInput)
    navManager->SetFreqMax(ParseFrequencyField(IDC_FREQSTART) + vek::ParseLeadingDecimal(text.c_str()),
                           true);
  RewriteFrequencyFields(text);
}

bool PropDialog::ApplyFieldOnReturn(HWND target) {
  for (const FieldRoute& f : kFields) {
    if (ItemHandle(f.id) == target) {
      (this->*f.apply)(true);
      return true;
    }
  }
  return false;
}

void PropDialog::OnFieldLostFocus(int id) {
  const FieldRoute* field = FieldFor(id);
  if (!field) return;
  vek::Trace("%s", field->lostFocusTrace);
  // Text the dialog wrote itself is no input: applied again, it would undo
  // whatever changed the values since, such as a spectrum pan that takes
  // the focus just before it reports its new range.
  if (userEditedFields & FieldBit(id)) (this->*field->apply)(true);
}

// ---- Commands -----------------------------------------------------------------------

void PropDialog::OnCommandId(int id, int code, HWND control) {
  if (code == EN_KILLFOCUS && FieldFor(id)) {
    OnFieldLostFocus(id);
    return;
  }
  if (code == EN_CHANGE && FieldFor(id)) {
    OnFieldChanged(id);
    return;
  }
  if (code == CBN_SELCHANGE &&
      (id == IDC_WINDOWLIST || id == IDC_FFTSIZELIST || id == IDC_OVERLAPLIST)) {
    OnListChanged(id);
    return;
  }
  if ((id == IDC_OPENFILE || id == IDC_ADDFILE) && code == BN_CLICKED) {
    OnFileButton(id == IDC_ADDFILE);
    return;
  }
  if (id == IDC_LOGSCALE && code == BN_CLICKED) {
    if (!navManager) return;
    navManager->SetLogScale(IsItemChecked(IDC_LOGSCALE) ? 1 : 0);
    ApplyFrequencyLength(false);
    return;
  }
  Dialog::OnCommandId(id, code, control);
}

void PropDialog::OnListChanged(int id) {
  if (!navManager) return;
  const int value = SelectedListValue(id);
  if (id == IDC_WINDOWLIST)
    navManager->SetWindowType(value);
  else if (id == IDC_FFTSIZELIST)
    navManager->SetFftSize(value);
  else
    navManager->SetOverlap(value / 100.0);
  ApplyFrequencyLength(false);
}

void PropDialog::OnClose() {
  // The close box turns into the cancel command, which hides the dialog
  // only when it follows a close request.
  closeRequested = 1;
  Default();
}

void PropDialog::OnOK() { closeRequested = 0; }

void PropDialog::OnCancel() {
  if (closeRequested) EndDialog(IDCANCEL);
  closeRequested = 0;
}

// ---- Messages of the views ---------------------------------------------------------

LRESULT PropDialog::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_SIZING) {
    OnSizing(reinterpret_cast<RECT*>(l));
    return TRUE;
  }
  if (msg == WM_DROPFILES) {
    OnDropFiles(reinterpret_cast<HDROP>(w));
    return 0;
  }
  if (msg == vek::MGR_DELETECLOSEDVIEWS) {
    if (navManager) navManager->DeleteClosedViews();
    return 0;
  }
  if (msg == vek::MGR_CHECKAUTOSCAN) {
    autoScanPosted = 0;
    if (navManager) navManager->CheckAutoScan();
    return 0;
  }
  if (msg == vek::MGR_RESETSPLIT || (msg >= vek::WV_PAN && msg <= vek::FV_FREQRANGE) ||
      msg == vek::OV_DRAGVIEW || msg == vek::OV_DRAGEND)
    return OnViewMessage(msg, w, l);
  return Dialog::HandleMessage(msg, w, l);
}

LRESULT PropDialog::OnViewMessage(UINT msg, WPARAM w, LPARAM l) {
  NavManager* nav = navManager.get();
  if (msg == vek::WV_QUERYAUTOSCAN) return nav ? nav->GetAutoScan() : 0;
  if (nav) {
    const int wi = static_cast<int>(w);
    const int li = static_cast<int>(l);
    auto d = [](WPARAM p) { return *reinterpret_cast<const double*>(p); };
    auto dl = [](LPARAM p) { return *reinterpret_cast<const double*>(p); };
    switch (msg) {
      case vek::MGR_RESETSPLIT: ResetSplit(); break;
      case vek::WV_PAN:
        nav->PanOthers(LOWORD(w), static_cast<short>(HIWORD(w)), dl(l));
        break;
      case vek::WV_PANEND:
        ApplyViewStop(false);
        ApplyViewStart(false);
        ApplyViewLength(false);
        break;
      case vek::WV_DRAGCURSOR: nav->SetCursorPosition(wi, l == 0); break;
      case vek::WV_SETCURSOR:
        nav->SetCursorPosition(wi, true);
        ApplySelectionStart(false);
        if (nav->IsStreaming()) ApplyViewLength(false);
        break;
      case vek::WV_DRAGSELECTION: nav->SetSelection(wi, li); break;
      case vek::WV_SELECTIONDONE: ApplySelectionStart(false); break;
      case vek::WV_ZOOMFRAMES:
        nav->ZoomToFrames(wi, li, true);
        ApplyViewLength(false);
        break;
      case vek::WV_ZOOMAMPLITUDES: nav->ZoomToAmplitudes(d(w), dl(l), true); break;
      case vek::WV_ZOOMOUTX: nav->ZoomOutX(true); ApplyViewLength(false); break;
      case vek::WV_ZOOMINX: nav->ZoomInX(true); ApplyViewLength(false); break;
      case vek::WV_ZOOMOUTY: nav->ZoomOutY(true); break;
      case vek::WV_ZOOMINY: nav->ZoomInY(true); break;
      case vek::WV_AMPLITUDEBAND: nav->ShowAmplitudeBand(d(w), dl(l), true); break;
      case vek::WV_ZOOMFULLY: nav->ZoomFullY(true); break;
      case vek::WV_ZOOMFULLX: nav->ZoomFullX(true); ApplyViewLength(false); break;
      case vek::WV_TIMESCALE: nav->SetTimeScale(wi); break;
      case vek::WV_SETSELECTION:
        nav->SetSelection(wi, li);
        ApplySelectionStart(false);
        break;
      case vek::WV_FFTSCAN: nav->RequestScan(wi, li, false); break;
      case vek::WV_CHANNELACTION: OnChannelAction(wi, li); break;
      case vek::WV_REALTIMESCROLL: nav->SetRealTimeScroll(wi == 1); break;
      case vek::WV_AMPLITUDESCALE: nav->SetAmplitudeScale(wi); break;
      case vek::WV_BACKGROUND: nav->SetBackground(wi != 0); break;
      case vek::WV_TOGGLEAUTOSCAN: nav->ToggleAutoScan(); break;
      case vek::FV_PANEND: ApplyFrequencyLength(false); break;
      case vek::FV_LOGSCALE:
        CheckItem(IDC_LOGSCALE, wi == 1);
        nav->SetLogScale(wi);
        ApplyFrequencyLength(false);
        break;
      case vek::FV_FREQZOOMFULL: nav->FreqZoomFull(); ApplyFrequencyLength(false); break;
      case vek::FV_FREQZOOMIN: nav->FreqZoomIn(); ApplyFrequencyLength(false); break;
      case vek::FV_FREQZOOMOUT: nav->FreqZoomOut(); ApplyFrequencyLength(false); break;
      case vek::FV_FREQRANGE:
        nav->SetFreqRange(d(w), dl(l));
        ApplyFrequencyLength(false);
        break;
      case vek::OV_DRAGVIEW: {
        const auto* range = reinterpret_cast<const vek::OverviewDragRange*>(w);
        nav->SetView(range->viewStart, range->viewEnd, range->amplitudeBottom, range->amplitudeTop,
                     true);
        break;
      }
      case vek::OV_DRAGEND: ApplyViewLength(false); break;
      default: break;
    }
  }
  return CallDefaultProc(msg, w, l);
}

void PropDialog::OnChannelAction(int value, int action) {
  if (action != vek::CHANNEL_CLOSE) {
    navManager->ChannelAction(value, action);
    return;
  }
  // Closing a view moves the selection, which may ask for a scan: it waits
  // until this change is over.
  ScansDeferred deferred(*this);
  ViewChange change(host);
  navManager->ChannelAction(value, action);
  change.AtEnd(PinFollow::kRemoveClosedPin, value);
}

// ---- Opening from outside the buttons ------------------------------------------------

void PropDialog::RefreshAfterOpen() {
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
  ApplyViewLength(false);
  ApplySelectionStart(false);
  ApplyFrequencyLength(false);
}

bool PropDialog::OpenFileBracketed(const char* path, const int* raw, const vek::ScanSettings& scan) {
  if (!navManager) return false;
  // Process must never see a half-built set of views: silence while they
  // change, and streaming restarted with read buffers for the new views.
  ViewChange change(host);
  return navManager->OpenFile(path, raw, scan);
}

vek::ScanSettings PropDialog::ListedScanSettings() const {
  // The overlap list holds percentages.
  return vek::ScanSettingsFromLists(SelectedListValue(IDC_FFTSIZELIST), SelectedListValue(IDC_WINDOWLIST),
                                    SelectedListValue(IDC_OVERLAPLIST) / 100.0);
}

void PropDialog::OnDropFiles(HDROP drop) {
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  if (count == 1) {
    // Read whole, whatever its length: a path longer than the record's
    // fields is refused by the open, which says so, rather than cut into
    // the name of another file.
    const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
    std::string path(length + 1, '\0');
    if (length > 0 && DragQueryFileA(drop, 0, &path[0], length + 1) == length) {
      path.resize(length);
      OpenFileBracketed(path.c_str(), nullptr, kDroppedFileScan);
      RefreshAfterOpen();
    }
  }
  DragFinish(drop);
}

// ---- "Open File" and "Add File" ----------------------------------------------------

void PropDialog::OnFileButton(bool add) {
  if (!navManager) return;
  FileChooser chooser(lastFilterIndex, lastRawChannels, lastRawSampleRate, add);
  // The host is told that a modal dialog runs, and our owner is disabled
  // meanwhile, as for any modal dialog.
  HWND owner = GetWindow(hwnd_, GW_OWNER);
  if (owner) EnableWindow(owner, FALSE);
  if (host) host->NotifyModalDialog(false);
  if (chooser.Run(hwnd_)) OpenChosenFile(chooser, add);
  chooser.DeletePreviewFont();
  if (host) host->NotifyModalDialog(true);
  if (owner) EnableWindow(owner, TRUE);
}

void PropDialog::OpenChosenFile(const FileChooser& chooser, bool add) {
  const RawFileParameters& chosen = chooser.Parameters();
  lastRawChannels = chosen.channels;
  lastRawSampleRate = chosen.sampleRate;
  lastFilterIndex = chooser.FilterIndex();

  ViewChange change(host);
  const vek::ScanSettings scan = ListedScanSettings();
  const int raw[2] = {chosen.channels, chosen.sampleRate};
  if (add)
    navManager->AddFile(chooser.Path(), raw, scan);
  else
    navManager->OpenFile(chooser.Path(), raw, scan);

  RefreshAfterOpen();
  if (!add) EnableItem(IDC_ADDFILE, navManager->IsLoaded());
  change.AtEnd(PinFollow::kChannelCount);
}

// ---- Streaming tick ------------------------------------------------------------------

bool PropDialog::HostHasPendingTick() const {
  MSG msg;
  return PeekMessageA(&msg, hwnd_, WM_TIMER, WM_TIMER, PM_NOREMOVE) &&
         msg.wParam == vek::TIMER_STREAMING_TICK;
}

void PropDialog::OnStreamingTick() {
  KillTimer(hwnd_, vek::TIMER_STREAMING_TICK);
  if (!navManager || !navManager->IsStreaming()) return;
  navManager->StreamingTick(1);
  ApplySelectionStart(false);
  if (navManager->IsStreaming()) ApplyViewLength(false);
  if (!HostHasPendingTick())
    SetTimer(hwnd_, vek::TIMER_STREAMING_TICK, vek::STREAMING_TICK_MS, nullptr);
}

void PropDialog::OnTimer(UINT_PTR id) {
  if (id == vek::TIMER_STREAMING_TICK) {
    OnStreamingTick();
    return;
  }
  Dialog::OnTimer(id);
}

// ---- Splitter ----------------------------------------------------------------------

void PropDialog::OnMouseMove(UINT keys, POINT p) {
  if (!splitterDragging) {
    if (navManager && navManager->IsOnSplitter(p.x, p.y))
      SetCursor(sizeCursor);
    else if (GetCursor() != arrowCursor)
      SetCursor(arrowCursor);
    Dialog::OnMouseMove(keys, p);
    return;
  }
  if (p.y == dragLastY) return;
  const double started = vek::MicrosecondsNow();
  const RECT keptWave = waveArea;
  const RECT keptSpectrum = spectrumArea;
  const int keptSplit = splitY;
  const RECT c = ClientRect();
  splitY += p.y - dragLastY;
  spectrumArea.bottom = c.top + splitY;
  waveArea = RECT{c.left + kMargin, spectrumArea.bottom + kSplitter, c.right - kMargin,
                  c.bottom - BottomStrip()};
  bool accepted = Height(waveArea) >= kMinWaveHeight && Height(spectrumArea) >= kMinSpectrumHeight;
  if (!accepted && navManager && navManager->AllCollapsed())
    accepted = Height(spectrumArea) >= kMinSpectrumHeight &&
               waveArea.bottom - navManager->StackHeight() >= spectrumArea.bottom + kSplitter;
  if (accepted) {
    navManager->Layout(waveArea, spectrumArea, false);
    dragLastY = p.y;
  } else {
    waveArea = keptWave;
    spectrumArea = keptSpectrum;
    splitY = keptSplit;
  }
  vek::Trace("Ridimensionamento in corso: Height: %d  Time: %g\n", splitY,
             vek::MicrosecondsNow() - started);
}

void PropDialog::OnLButtonDown(UINT keys, POINT p) {
  if (navManager && navManager->IsOnSplitter(p.x, p.y) && !navManager->AllCollapsed()) {
    dragLastY = p.y;
    SetCapture(hwnd_);
    splitterDragging = 1;
    SetCursor(sizeCursor);
    vek::Trace("Inizio Redim interno !!!!!!!!\n");
    return;
  }
  Dialog::OnLButtonDown(keys, p);
}

void PropDialog::OnLButtonUp(UINT keys, POINT p) {
  if (splitterDragging) {
    splitterDragging = 0;
    ReleaseCapture();
    vek::Trace("Fine Redim interno !!!!!!!!\n");
  }
  if (GetCursor() != arrowCursor) SetCursor(arrowCursor);
  Dialog::OnLButtonUp(keys, p);
}

// A drag that loses the mouse to another window ends there, so that plain
// moves afterwards do not go on moving the split.
void PropDialog::OnCaptureChanged(HWND capture) {
  if (capture != hwnd_) splitterDragging = 0;
  Dialog::OnCaptureChanged(capture);
}

// ---- Resizing ----------------------------------------------------------------------

void PropDialog::OnSizing(RECT* proposed) {
  // Before a file is open the dialog keeps its size.
  if (!navManager || !navManager->IsLoaded()) GetWindowRect(hwnd_, proposed);
}

void PropDialog::OnSize(UINT type, int cx, int cy) {
  Dialog::OnSize(type, cx, cy);
  const double started = vek::MicrosecondsNow();
  const RECT c = ClientRect();
  if (navManager && navManager->IsLoaded()) {
    const RECT spectrum = {c.left + kMargin, c.top + 5, c.right - kMargin, c.top + splitY};
    const RECT wave = {c.left + kMargin, c.top + splitY + kSplitter, c.right - kMargin,
                       c.bottom - BottomStrip()};
    bool refused;
    if (navManager->AllCollapsed())
      refused = c.bottom - BottomStrip() < navManager->StackHeight() + kSplitter + spectrum.bottom;
    else
      refused = Height(wave) < kMinWaveHeight || Height(spectrum) < kMinSpectrumHeight;
    if (c.right - c.left < scale.X(kMinClientWidth)) refused = true;
    if (!refused) {
      spectrumArea = spectrum;
      waveArea = wave;
      navManager->Layout(waveArea, spectrumArea, true);
      LayoutControls(false);
      InvalidateRect(hwnd_, nullptr, TRUE);
    }
  }
  vek::Trace("OnSize Trace Cx: %d Cy: %d  -  Time: %g\n", cx, cy, vek::MicrosecondsNow() - started);
}
