/*
 * Carries preset bytes between a file and the plug-in by way of the session. Saving collects in
 * the session what saveState hands over and then writes it out; loading gives the session the
 * file's bytes before loadState runs.
 */
#include "preset_file.h"

#include <cstdio>

namespace host {

// When the open fails, bytes keeps its old contents; after a read error it holds what arrived
// before it.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes.clear();
  uint8_t chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

bool SavePresetFile(HostSession& session, PluginInstance& plugin, const std::string& path,
                    size_t& bytes, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write preset " + path;
    return false;
  }
  session.BeginPresetSave();
  session.Log().Line("call SaveState");
  plugin.ops().saveState(plugin.get());
  const std::vector<uint8_t>& saved = session.SavedPreset();
  bytes = saved.size();
  // An empty preset counts as written and leaves an empty file.
  const bool written = saved.empty() || std::fwrite(saved.data(), 1, saved.size(), file) == saved.size();
  // Closing comes first in the condition, so the file is closed even after a short write, and a
  // failed final flush is reported too.
  if (std::fclose(file) != 0 || !written) {
    error = "cannot write preset " + path;
    return false;
  }
  return true;
}

bool LoadPresetFile(HostSession& session, PluginInstance& plugin, const std::string& path,
                    size_t& bytes, std::string& error, std::vector<uint8_t>* preset) {
  std::vector<uint8_t> read;
  if (!ReadWholeFile(path, read)) {
    error = "cannot read preset " + path;
    return false;
  }
  // Counted before read is moved into the session.
  bytes = read.size();
  if (preset) *preset = read;
  session.BeginPresetRestore(std::move(read));
  session.Log().Line("call LoadState bytes=%u", static_cast<unsigned>(bytes));
  plugin.ops().loadState(plugin.get());
  return true;
}

}  // namespace host
