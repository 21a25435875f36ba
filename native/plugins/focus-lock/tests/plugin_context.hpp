#pragma once
// The application context of the plugin tests: one "main" window that may
// call the given plugin commands (and any other command keys given whole).
#include <initializer_list>
#include <string>
#include <utility>

#include "focus_lock.hpp"

namespace moravine::focus_lock {

inline weft::Context plugin_test_context(std::string identifier, std::initializer_list<const char*> commands,
                                         std::initializer_list<const char*> other_keys = {}) {
  weft::Context ctx;
  ctx.product_name = "Test";
  ctx.identifier = std::move(identifier);
  weft::WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  ctx.windows = {w};
  weft::Capability cap;
  cap.windows = {"main"};
  for (const char* c : commands) cap.commands.insert(weft::plugin_command_key(kPluginName, c));
  for (const char* key : other_keys) cap.commands.insert(key);
  ctx.acl = weft::Acl({cap});
  return ctx;
}

}  // namespace moravine::focus_lock
