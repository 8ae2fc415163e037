/*
 * Loads a plug-in library, finds its two exports and manages the object that loadEffect creates,
 * whose calls go through its function table. Load and Create first let go of what they held
 * before. An instance keeps no hold on its library, so it has to be destroyed before the library
 * is unloaded.
 */
#include "plugin_host.h"

namespace host {
namespace {

std::string SystemMessage(DWORD code) {
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                 text, sizeof text, nullptr);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace

PluginLibrary::~PluginLibrary() { Unload(); }

bool PluginLibrary::Load(const std::string& path, std::string& error) {
  Unload();
  // A bare name is left to LoadLibrary, which searches the system's folders. For a path, this
  // check tells a missing file from a missing dependency, which LoadLibrary reports with the same
  // error.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
      path.find_first_of("\\/") != std::string::npos) {
    error = "cannot load plug-in " + path + ": no such file";
    return false;
  }
  module_ = LoadLibraryA(path.c_str());
  if (!module_) {
    error = "cannot load plug-in " + path + ": " + SystemMessage(GetLastError());
    return false;
  }
  getInfoEffect =
      zel::FunctionCast<zel::GetInfoEffectFn>(GetProcAddress(module_, zel::kGetInfoEffectName));
  loadEffect = zel::FunctionCast<zel::LoadEffectFn>(GetProcAddress(module_, zel::kLoadEffectName));
  const char* missing = !getInfoEffect ? zel::kGetInfoEffectName
                        : !loadEffect  ? zel::kLoadEffectName
                                       : nullptr;
  if (missing) {
    error = path + " has no export " + missing + ": not a plug-in of this host";
    // Also clears both function pointers, so a library with one of the two exports leaves nothing
    // callable behind.
    Unload();
    return false;
  }
  return true;
}

void PluginLibrary::Unload() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  getInfoEffect = nullptr;
  loadEffect = nullptr;
}

bool PluginInstance::Create(const PluginLibrary& library, zel::HostCallbackFn callback,
                            std::string& error) {
  Destroy();
  // Host values A and B are the host's own; this host has no use for them.
  object_ = library.loadEffect ? library.loadEffect(callback, 0, 0) : nullptr;
  if (!object_ || !object_->table) {
    // Without a table there is nothing to call; a null object keeps Destroy and the bool test from
    // treating it as usable.
    object_ = nullptr;
    error = "LoadEffect created no plug-in object";
    return false;
  }
  return true;
}

void PluginInstance::Destroy() {
  if (object_) object_->table->destroy(object_, zel::kDestroyFree);
  // Cleared so that a second Destroy, such as the destructor's, does nothing.
  object_ = nullptr;
}

HWND EditorWindow(const PluginInstance& plugin) {
  // The instance is tested first because ops() reads through the object pointer.
  return plugin ? static_cast<HWND>(plugin.ops().getEditorWindow(plugin.get())) : nullptr;
}

}  // namespace host
