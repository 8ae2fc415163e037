// What the dialog and the navigation manager ask of the host, without
// knowing the plug-in object that talks to it: the busy bracket around a
// change of the view set, the notice of a modal dialog, and the guard of
// modal work during which the plug-in must not be freed. The plug-in
// implements it; the navigation and the dialog only call it.
//
//   {
//     ViewChange change(host);            // 131, busy 2, 132: Process writes silence
//     nav.OpenFile(...);
//     change.AtEnd(PinFollow::kChannelCount);
//   }  // 131, pins follow the views, streaming restarted, busy 0, 132
//
// A null host (a dialog without a plug-in, as in some tests) makes every
// scope a no-op.
#pragma once

// What the end of a view change does with the host's output pins before
// streaming restarts.
enum class PinFollow {
  kKeep,              // the pins stay as they are
  kRemoveClosedPin,   // one view closed: its pin goes when the counts differ
  kChannelCount,      // the pin count becomes the number of open channels
};

class HostProtocol {
 public:
  // Process writes silence from here on: 131, busy 2, 132.
  virtual void BeginViewChange() = 0;
  // 131, the pins as `pins` says (`closedPin` for kRemoveClosedPin), the
  // views' streaming restarted with a fresh block record when the host
  // streams, busy 0, 132.
  virtual void EndViewChange(PinFollow pins, int closedPin) = 0;

  // 128 with 0 before and 1 after a modal dialog that the host should know of.
  virtual void NotifyModalDialog(bool ended) = 0;

  // Modal work (the loader, the scan) runs its own message loop, inside
  // which the host may call in. While it runs the plug-in is not freed: a
  // destruction the host asks for then waits until the work has ended.
  virtual void BeginModalWork() = 0;
  virtual void EndModalWork() = 0;
  // The host has asked for the plug-in's destruction: no new work starts.
  virtual bool IsBeingDestroyed() const = 0;

 protected:
  ~HostProtocol() = default;
};

// The busy bracket around one change of the view set.
class ViewChange {
 public:
  explicit ViewChange(HostProtocol* host) : host_(host) {
    if (host_) host_->BeginViewChange();
  }
  ~ViewChange() {
    if (host_) host_->EndViewChange(pins_, closedPin_);
  }
  ViewChange(const ViewChange&) = delete;
  ViewChange& operator=(const ViewChange&) = delete;

  void AtEnd(PinFollow pins, int closedPin = -1) {
    pins_ = pins;
    closedPin_ = closedPin;
  }

 private:
  HostProtocol* host_;
  PinFollow pins_ = PinFollow::kKeep;
  int closedPin_ = -1;
};

// Modal work for the scope (see HostProtocol::BeginModalWork).
class ModalWork {
 public:
  explicit ModalWork(HostProtocol* host) : host_(host) {
    if (host_) host_->BeginModalWork();
  }
  ~ModalWork() {
    if (host_) host_->EndModalWork();
  }
  ModalWork(const ModalWork&) = delete;
  ModalWork& operator=(const ModalWork&) = delete;

 private:
  HostProtocol* host_;
};
