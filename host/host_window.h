// The host's own window for an interactive run: the plug-in's editor inside
// it, under a row of buttons (Start, Stop, Load Preset, Save Preset) and a
// status line. Returns when the window is closed.
#pragma once

#include "host_session.h"
#include "plugin_host.h"
#include "processor.h"

namespace host {

// Window class and control ids, also used by tests that drive the window.
constexpr char kHostWindowClass[] = "VekHostFrame";
constexpr int kIdStart = 101;
constexpr int kIdStop = 102;
constexpr int kIdLoadPreset = 103;
constexpr int kIdSavePreset = 104;
constexpr int kIdStatus = 105;

// With followDisplay, the window tells the plug-in whether its editor is
// seen: shown while the window is on the screen, hidden while it is
// minimized and when it closes. Without, the code the run gave stays.
int RunHostWindow(HostSession& session, PluginInstance& plugin, Processor& processor,
                  bool followDisplay);

}  // namespace host
