// Saving and restoring the plug-in's preset through files: the file holds
// the bytes the plug-in handed over (opcode 13), back to back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_session.h"
#include "plugin_host.h"

namespace host {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

// SaveState (slot 17) into path; the file is created before the plug-in is
// asked, so an unwritable path leaves the plug-in alone.
bool SavePresetFile(HostSession& session, PluginInstance& plugin, const std::string& path,
                    size_t& bytes, std::string& error);
// LoadState (slot 18) from path; the preset's bytes are copied to
// `preset` when given.
bool LoadPresetFile(HostSession& session, PluginInstance& plugin, const std::string& path,
                    size_t& bytes, std::string& error, std::vector<uint8_t>* preset = nullptr);

}  // namespace host
