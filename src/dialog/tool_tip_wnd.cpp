#include "dialog/tool_tip_wnd.h"

#include <cstring>

#include "resources/messages.h"
#include "toolkit/paint.h"

namespace {

constexpr RECT kInitialRect = {0, 0, 100, 30};
constexpr COLORREF kInitialBackground = RGB(0, 180, 0);
constexpr COLORREF kInitialText = RGB(60, 0, 255);
constexpr int kFontPoints = 7;

HFONT CreateTipFont() {
  return CreateFontA(tk::ViewFontHeight(kFontPoints * 10), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, "Arial");
}

}  // namespace

ToolTipWnd::ToolTipWnd(HWND parentWindow) : parent(parentWindow) {
  CreateChild(parent, vek::CHILD_ID_TOOLTIP, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
              kInitialRect);
  bufferRect = ClientRect();
  font.Reset(CreateTipFont());
  CreateBuffer(kInitialBackground, kInitialText);
}

ToolTipWnd::~ToolTipWnd() { Destroy(); }

void ToolTipWnd::CreateBuffer(COLORREF background, COLORREF textColour) {
  tk::ClientDC screen(nullptr);
  buffer.Create(screen.get(), bufferRect.right, bufferRect.bottom);
  FillBuffer(background);
  SelectObject(buffer.dc(), font.get());
  SetBkMode(buffer.dc(), TRANSPARENT);
  SetTextColor(buffer.dc(), textColour);
}

void ToolTipWnd::FillBuffer(COLORREF background) { tk::FillSolid(buffer.dc(), bufferRect, background); }

void ToolTipWnd::CopyBufferTo(HDC dc) const {
  BitBlt(dc, 0, 0, bufferRect.right, bufferRect.bottom, buffer.dc(), 0, 0, SRCCOPY);
}

int ToolTipWnd::Show(int x, int y, const RECT& limit, const char* text, COLORREF background,
                     COLORREF textColour) {
  if (!text || !*text || IsRectEmpty(&limit) || !hwnd_) return 0;
  const int length = static_cast<int>(std::strlen(text));
  SIZE extent = {0, 0};
  GetTextExtentPoint32A(buffer.dc(), text, length, &extent);
  const int w = extent.cx;
  const int h = extent.cy;

  // Right of and above the pointer; left of it at the right limit, below
  // the pointer's line at the bottom limit, never above the top.
  int left = x + 10;
  if (x + 10 + w + 1 > limit.right) left = x - w - 11;
  int top = y - 10;
  if (y - 10 + h + 1 > limit.bottom) top = y - h - 6;
  if (top < limit.top) top = limit.top;
  SetWindowPos(hwnd_, nullptr, left, top, w + 1, h + 1, SWP_NOZORDER | SWP_NOACTIVATE);

  if (bufferRect.right < w || bufferRect.bottom < h) {
    bufferRect = RECT{0, 0, w + 2, h + 2};
    CreateBuffer(background, textColour);
  } else {
    FillBuffer(background);
    SetTextColor(buffer.dc(), textColour);
  }
  // The read-outs are one line of plain text: an '&' in one is no prefix.
  RECT textRect = {1, 1, w + 1, h};
  DrawTextA(buffer.dc(), text, length, &textRect, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);

  ShowWindow(hwnd_, SW_SHOWNA);
  visible = 1;
  // Copy at once so the tooltip follows the pointer without waiting for
  // a paint cycle of the parent.
  tk::ClientDC dc(hwnd_);
  CopyBufferTo(dc.get());
  ValidateRect(hwnd_, nullptr);
  return 1;
}

int ToolTipWnd::Hide() {
  if (!visible) return 0;
  ShowWindow(hwnd_, SW_HIDE);
  visible = 0;
  return 1;
}

void ToolTipWnd::OnPaint() {
  tk::PaintDC dc(hwnd_);
  CopyBufferTo(dc.get());
}
