// A small borderless child window that shows one line of text in a
// coloured box next to the mouse pointer, kept inside a limit rectangle.
// Each view that shows read-outs creates its own, as a child of itself.
//
//   ToolTipWnd tip(viewHwnd);                       // hidden until Show
//   tip.Show(x, y, plotRect, "1234: 0.25", RGB(0, 180, 0), RGB(60, 0, 255));
//   tip.Hide();
//
// The text is drawn once per Show into a memory image that only grows;
// painting copies that image to the window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/handles.h"
#include "toolkit/window.h"

class ToolTipWnd : public tk::Window {
 public:
  // Creates the window at once: hidden, (0, 0, 100, 30), id 12349.
  explicit ToolTipWnd(HWND parent);
  ~ToolTipWnd() override;

  // x, y: the pointer in the parent's client coordinates. 0 (nothing
  // shown) for a missing or empty text or an empty limit; otherwise 1.
  int Show(int x, int y, const RECT& limit, const char* text, COLORREF background,
           COLORREF textColour);
  // 1 when the tooltip was visible and is now hidden, else 0.
  int Hide();

  bool IsShown() const { return visible != 0; }
  const RECT& BufferRect() const { return bufferRect; }
  HBITMAP BufferBitmap() const { return buffer.bitmap(); }

 protected:
  void OnPaint() override;

 private:
  void CreateBuffer(COLORREF background, COLORREF textColour);
  void FillBuffer(COLORREF background);
  void CopyBufferTo(HDC dc) const;

  HWND parent;
  tk::GdiObject<HFONT> font;  // outlives the buffer it is selected into
  tk::MemoryImage buffer;
  RECT bufferRect = {0, 0, 0, 0};
  uint8_t visible = 0;
};
