/*
 * Builds the one application object on the first Instance call.
 */
#include "plugin/vek_reader_app.h"

CVekReaderApp& CVekReaderApp::Instance() {
  static CVekReaderApp app;
  return app;
}
