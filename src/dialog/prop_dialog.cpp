#include "dialog/prop_dialog.h"

#include <iterator>

#include "resources/resource.h"
#include "toolkit/module.h"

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

constexpr int kInitialWidth = 820;
constexpr int kInitialHeight = 640;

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

}  // namespace

PropDialog::~PropDialog() { Destroy(); }

BOOL PropDialog::OnInitDialog(HWND, LPARAM) {
  const HICON icon = LoadIconA(tk::ModuleInstance(), MAKEINTRESOURCEA(IDI_VEKREADER));
  SendMessageA(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  arrowCursor = LoadCursor(nullptr, IDC_ARROW);
  sizeCursor = LoadCursor(nullptr, IDC_SIZENS);
  FillLists();
  SetWindowPos(hwnd_, nullptr, 0, 0, kInitialWidth, kInitialHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  splitY = 150;
  ComputeAreas(ClientRect());
  LayoutControls(true);
  return TRUE;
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

void PropDialog::ComputeAreas(const RECT& c) {
  spectrumArea = RECT{c.left + 10, c.top + 5, c.right - 10, c.top + splitY};
  waveArea = RECT{c.left + 10, c.top + splitY + 5, c.right - 10, c.bottom - 95};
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
  place(IDC_OPENFILE, 10, y + 10);
  place(IDC_ADDFILE, 10, y + h + 20);
  for (const ControlPlace& p : kPlaces) place(p.id, w + p.dx, y + p.dy);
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
