// The library's application object: set up on load, torn down on unload.
#pragma once

class CVekReaderApp {
 public:
  static CVekReaderApp& Instance();
  // Initialises the window layer for this library; then the application's
  // own start-up, which adds nothing and reports success.
  bool Attach();
  void Detach();
  bool InitInstance() { return true; }
};
