// The library's application object: set up on load, torn down on unload.
#pragma once

class CVekReaderApp {
 public:
  static CVekReaderApp& Instance();
  // From the entry point, under the loader lock: the application's own
  // start-up, which adds nothing and reports success. The window layer
  // needs no set-up (tk/module.h), and nothing is torn down on unload:
  // the window class goes with the last plug-in object.
  bool Attach() { return InitInstance(); }
  void Detach() {}
  bool InitInstance() { return true; }
};
