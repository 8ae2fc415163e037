// Thin window layer: a Window wraps one HWND and dispatches its messages to
// typed On... handlers; everything a class does not handle goes to the
// default procedure.
//
//   class MyView : public tk::Window {
//    protected:
//     void OnPaint() override { ... }
//     void OnLButtonDown(UINT keys, POINT p) override { ... }
//   };
//   view.CreateChild(parent, 456123, WS_CHILD | WS_VISIBLE, rect);
//
// Inside a handler Default() runs the default processing of the message
// being handled, so a handler chooses whether it comes before or after.
#pragma once

#include <windows.h>

namespace tk {

class Window {
 public:
  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND hwnd() const { return hwnd_; }
  operator HWND() const { return hwnd_; }

  // A child (or popup) of this module's default window class, which
  // delivers double clicks and paints no background of its own.
  bool CreateChild(HWND parent, int id, DWORD style, const RECT& rect,
                   const char* text = "", DWORD exStyle = 0);
  bool CreateWithClass(const char* className, HWND parent, int id, DWORD style,
                       const RECT& rect, const char* text = "", DWORD exStyle = 0);
  void Destroy();

  static const char* DefaultClassName();
  // Unregisters the default class when no window of it is left (the
  // platform refuses otherwise, and the class then stays): a library's
  // classes outlive it unless it removes them, and its entry point is no
  // place for user32 calls, so the last object that used the class does.
  static void ReleaseDefaultClass();

  // Small helpers used by every window class.
  RECT ClientRect() const;
  RECT WindowRectInParent() const;
  void Invalidate(bool erase = false) const { InvalidateRect(hwnd_, nullptr, erase); }
  LRESULT SendToParent(UINT msg, WPARAM w, LPARAM l) const;

 protected:
  // The one virtual entry for every message; overrides that handle a
  // message themselves may return early and call Window::HandleMessage for
  // the rest.
  virtual LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l);
  // Default processing of the message being handled.
  LRESULT Default();
  virtual LRESULT CallDefaultProc(UINT msg, WPARAM w, LPARAM l);

  // Typed handlers; each base body runs Default().
  virtual int OnCreate(CREATESTRUCTA* create);
  virtual void OnDestroy();
  virtual void OnPaint();
  virtual BOOL OnEraseBkgnd(HDC dc);
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnMove(int x, int y);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnCommand(int id, int code, HWND control);
  virtual void OnMouseMove(UINT keys, POINT p);
  virtual void OnLButtonDown(UINT keys, POINT p);
  virtual void OnLButtonUp(UINT keys, POINT p);
  virtual void OnLButtonDblClk(UINT keys, POINT p);
  virtual void OnRButtonDown(UINT keys, POINT p);
  virtual void OnRButtonUp(UINT keys, POINT p);
  virtual BOOL OnMouseWheel(UINT keys, short delta, POINT screen);
  virtual BOOL OnSetCursor(HWND window, UINT hitTest, UINT message);
  virtual void OnKillFocus(HWND next);
  virtual void OnCaptureChanged(HWND capture);
  virtual void OnClose();

  // Called when the HWND is gone (after WM_NCDESTROY).
  virtual void OnFinalMessage() {}

  // Binds an existing HWND to this object; Subclass also routes its
  // messages here, keeping the class's own procedure as the default.
  void Attach(HWND hwnd);
  void Subclass(HWND hwnd);
  static Window* FromHandle(HWND hwnd);
  static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
  LRESULT Dispatch(UINT msg, WPARAM w, LPARAM l);

  HWND hwnd_ = nullptr;
  WNDPROC originalProc_ = nullptr;

 private:
  struct CurrentMessage {
    UINT msg;
    WPARAM w;
    LPARAM l;
  };
  CurrentMessage current_{0, 0, 0};
};

// A standard control (edit, button, combo box) bound by id inside a parent.
HWND Item(HWND parent, int id);

}  // namespace tk
