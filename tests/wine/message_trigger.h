// Runs a test's action once, on the UI thread, when a window of this thread
// first receives a given message, sent (another thread waits for the
// answer) or posted. This reaches inside a modal loop that the code under
// test runs, at a known moment of its worker:
//
//   MessageTrigger during(vek::DS_INITPRG, [&] { host call ... });
//   ... start the scan ...
//   ASSERT_TRUE(during.fired());
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "wine/wine_support.h"

namespace wine_test {

class MessageTrigger {
 public:
  MessageTrigger(UINT message, std::function<void()> action)
      : message_(message), action_(std::move(action)) {
    current() = this;
  }
  ~MessageTrigger() { current() = nullptr; }
  MessageTrigger(const MessageTrigger&) = delete;
  MessageTrigger& operator=(const MessageTrigger&) = delete;
  bool fired() const { return fired_; }

 private:
  static MessageTrigger*& current() {
    static MessageTrigger* trigger = nullptr;
    return trigger;
  }
  static void See(UINT message) {
    MessageTrigger* self = current();
    if (!self || self->fired_ || message != self->message_) return;
    self->fired_ = true;
    self->action_();
  }
  static LRESULT CALLBACK OnSent(int code, WPARAM w, LPARAM l) {
    if (code == HC_ACTION) See(reinterpret_cast<CWPSTRUCT*>(l)->message);
    return CallNextHookEx(nullptr, code, w, l);
  }
  static LRESULT CALLBACK OnPosted(int code, WPARAM w, LPARAM l) {
    if (code == HC_ACTION && w == PM_REMOVE) See(reinterpret_cast<MSG*>(l)->message);
    return CallNextHookEx(nullptr, code, w, l);
  }

  UINT message_;
  std::function<void()> action_;
  bool fired_ = false;
  ThreadHook sent_{WH_CALLWNDPROC, &OnSent};
  ThreadHook posted_{WH_GETMESSAGE, &OnPosted};
};

}  // namespace wine_test
