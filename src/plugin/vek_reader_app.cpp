#include "plugin/vek_reader_app.h"

#include "toolkit/module.h"

CVekReaderApp& CVekReaderApp::Instance() {
  static CVekReaderApp app;
  return app;
}

bool CVekReaderApp::Attach() {
  tk::InitModule();
  return InitInstance();
}

void CVekReaderApp::Detach() { tk::TeardownModule(); }
