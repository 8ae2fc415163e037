/*
 * Creates windows, binds them to their C++ objects and turns raw messages into calls of typed
 * handlers. The object's address sits in the window's user data: StaticWindowProc looks it up
 * there and passes the message through Dispatch to HandleMessage, which picks the handler. A
 * handler that is not overridden comes back through Default() and CallDefaultProc to the control's
 * original procedure or to DefWindowProcA. Dispatch first records the message in current_, which
 * Default() replays, and undoes the binding at WM_NCDESTROY.
 */
#include "toolkit/window.h"

#include <windowsx.h>

#include "toolkit/module.h"

namespace tk {
namespace {

constexpr char kDefaultClass[] = "VekWnd";

// The macros keep the sign: during a captured drag 5 pixels left of the client area x is -5, not
// 65531.
POINT PointFrom(LPARAM l) { return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

}  // namespace

// Derived parts are gone by now, so the messages of this destruction reach only the base handlers;
// a class that needs its own OnDestroy or OnFinalMessage calls Destroy() earlier.
Window::~Window() { Destroy(); }

const char* Window::DefaultClassName() {
  WNDCLASSA wc = {};
  // Registers only when the lookup fails, so repeated calls are harmless; a failed registration
  // shows up later as a failed CreateWindowExA.
  if (!GetClassInfoA(ModuleInstance(), kDefaultClass, &wc)) {
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Window::StaticWindowProc;
    wc.hInstance = ModuleInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kDefaultClass;
    RegisterClassA(&wc);
  }
  return kDefaultClass;
}

void Window::ReleaseDefaultClass() { UnregisterClassA(kDefaultClass, ModuleInstance()); }

bool Window::CreateChild(HWND parent, int id, DWORD style, const RECT& rect,
                         const char* text, DWORD exStyle) {
  return CreateWithClass(DefaultClassName(), parent, id, style, rect, text, exStyle);
}

bool Window::CreateWithClass(const char* className, HWND parent, int id, DWORD style,
                             const RECT& rect, const char* text, DWORD exStyle) {
  // One object holds one window: a second creation would overwrite the binding of the first.
  if (hwnd_) return false;
  // Our own class binds at WM_NCCREATE; a foreign class (a standard
  // control) is subclassed once it exists and misses only its creation.
  HWND created = CreateWindowExA(exStyle, className, text, style, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, parent,
                                 (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))
                                                    : nullptr,
                                 ModuleInstance(), this);
  if (!created) return false;
  if (!hwnd_) Subclass(created);
  return true;
}

void Window::Destroy() {
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

void Window::Attach(HWND hwnd) {
  hwnd_ = hwnd;
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void Window::Subclass(HWND hwnd) {
  // Bound before the procedure is swapped, since StaticWindowProc finds the object through the
  // user data.
  Attach(hwnd);
  originalProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::StaticWindowProc)));
}

Window* Window::FromHandle(HWND hwnd) {
  return reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

RECT Window::ClientRect() const {
  // Zeroed first, so a failed call leaves an empty rectangle.
  RECT r = {};
  GetClientRect(hwnd_, &r);
  return r;
}

RECT Window::WindowRectInParent() const {
  RECT r = {};
  GetWindowRect(hwnd_, &r);
  // Maps the rectangle as two points: with the parent's client origin at (100, 50) on the screen,
  // a corner at (130, 70) becomes (30, 20).
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

LRESULT Window::SendToParent(UINT msg, WPARAM w, LPARAM l) const {
  return SendMessageA(GetParent(hwnd_), msg, w, l);
}

LRESULT CALLBACK Window::StaticWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(l);
    // Binding here lets WM_CREATE already reach the object's handlers.
    if (auto* self = static_cast<Window*>(create->lpCreateParams)) self->Attach(hwnd);
  }
  Window* self = FromHandle(hwnd);
  // Messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object yet and get
  // the default handling.
  if (!self || self->hwnd_ != hwnd) return DefWindowProcA(hwnd, msg, w, l);
  return self->Dispatch(msg, w, l);
}

LRESULT Window::Dispatch(UINT msg, WPARAM w, LPARAM l) {
  // Handlers may send messages to their own window: keep the outer one.
  const CurrentMessage outer = current_;
  current_ = {msg, w, l};
  const LRESULT result = HandleMessage(msg, w, l);
  current_ = outer;
  // The last message of a window: unbound only after its handling, which still needs hwnd_ and
  // originalProc_. OnFinalMessage then sees a null hwnd().
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    if (originalProc_)
      SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalProc_));
    originalProc_ = nullptr;
    hwnd_ = nullptr;
    OnFinalMessage();
  }
  return result;
}

// Replays the raw parameters, so a handler that changes its typed arguments does not change what
// the default procedure gets.
LRESULT Window::Default() { return CallDefaultProc(current_.msg, current_.w, current_.l); }

LRESULT Window::CallDefaultProc(UINT msg, WPARAM w, LPARAM l) {
  if (originalProc_) return CallWindowProcA(originalProc_, hwnd_, msg, w, l);
  return DefWindowProcA(hwnd_, msg, w, l);
}

LRESULT Window::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CREATE:
      // A result of -1 from OnCreate makes the window's creation fail.
      return OnCreate(reinterpret_cast<CREATESTRUCTA*>(l));
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      return OnEraseBkgnd(reinterpret_cast<HDC>(w));
    case WM_SIZE:
      OnSize(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
      return 0;
    case WM_MOVE:
      // Positions can be negative, hence the casts: a low word of 65526 is -10.
      OnMove(static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
      return 0;
    case WM_TIMER:
      OnTimer(w);
      return 0;
    case WM_COMMAND:
      // The control handle is null when the command comes from a menu or an accelerator.
      OnCommand(LOWORD(w), HIWORD(w), reinterpret_cast<HWND>(l));
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<UINT>(w), PointFrom(l));
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(static_cast<UINT>(w), PointFrom(l));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(static_cast<UINT>(w), PointFrom(l));
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(static_cast<UINT>(w), PointFrom(l));
      return 0;
    case WM_RBUTTONDOWN:
      OnRButtonDown(static_cast<UINT>(w), PointFrom(l));
      return 0;
    case WM_RBUTTONUP:
      OnRButtonUp(static_cast<UINT>(w), PointFrom(l));
      return 0;
    case WM_MOUSEWHEEL:
      // The wheel position is in screen coordinates, unlike the client coordinates of the button
      // and move messages.
      return OnMouseWheel(GET_KEYSTATE_WPARAM(w), GET_WHEEL_DELTA_WPARAM(w), PointFrom(l));
    case WM_SETCURSOR:
      return OnSetCursor(reinterpret_cast<HWND>(w), LOWORD(l), HIWORD(l));
    case WM_KILLFOCUS:
      OnKillFocus(reinterpret_cast<HWND>(w));
      return 0;
    case WM_CAPTURECHANGED:
      OnCaptureChanged(reinterpret_cast<HWND>(l));
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    default:
      return CallDefaultProc(msg, w, l);
  }
}

int Window::OnCreate(CREATESTRUCTA*) { return static_cast<int>(Default()); }
void Window::OnDestroy() { Default(); }
// An override that skips Default() must call BeginPaint and EndPaint itself, or the update region
// stays invalid and WM_PAINT keeps coming.
void Window::OnPaint() { Default(); }
BOOL Window::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
void Window::OnSize(UINT, int, int) { Default(); }
void Window::OnMove(int, int) { Default(); }
void Window::OnTimer(UINT_PTR) { Default(); }
void Window::OnCommand(int, int, HWND) { Default(); }
void Window::OnMouseMove(UINT, POINT) { Default(); }
void Window::OnLButtonDown(UINT, POINT) { Default(); }
void Window::OnLButtonUp(UINT, POINT) { Default(); }
void Window::OnLButtonDblClk(UINT, POINT) { Default(); }
void Window::OnRButtonDown(UINT, POINT) { Default(); }
void Window::OnRButtonUp(UINT, POINT) { Default(); }
BOOL Window::OnMouseWheel(UINT, short, POINT) { return static_cast<BOOL>(Default()); }
BOOL Window::OnSetCursor(HWND, UINT, UINT) { return static_cast<BOOL>(Default()); }
void Window::OnKillFocus(HWND) { Default(); }
void Window::OnCaptureChanged(HWND) { Default(); }
// The default processing of WM_CLOSE destroys the window; an override without Default() keeps it
// open.
void Window::OnClose() { Default(); }

HWND Item(HWND parent, int id) { return GetDlgItem(parent, id); }

}  // namespace tk
