// Loading the plug-in library and owning the object it creates.
#pragma once

#include <windows.h>

#include <string>

#include "zel_abi.h"

namespace host {

class PluginLibrary {
 public:
  PluginLibrary() = default;
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the library and finds both exports; on failure error says why.
  bool Load(const std::string& path, std::string& error);
  void Unload();

  zel::GetInfoEffectFn getInfoEffect = nullptr;
  zel::LoadEffectFn loadEffect = nullptr;

 private:
  HMODULE module_ = nullptr;
};

// The plug-in object; destroyed through slot 0 with the free flag.
class PluginInstance {
 public:
  PluginInstance() = default;
  ~PluginInstance() { Destroy(); }
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  bool Create(const PluginLibrary& library, zel::HostCallbackFn callback, std::string& error);
  void Destroy();

  zel::Object* get() const { return object_; }
  const zel::Table& ops() const { return *object_->table; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  zel::Object* object_ = nullptr;
};

// The editor window the plug-in hands out (slot 13), or null.
HWND EditorWindow(const PluginInstance& plugin);

}  // namespace host
