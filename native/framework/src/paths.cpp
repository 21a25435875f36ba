/*
 * Works out where the application keeps its data, logs, cache and runtime files, from environment
 * variables with fallbacks under the home folder. PathResolver reads variables only through the
 * EnvLookup it is given, so the results can be steered without touching the real environment.
 * Paths are only computed here; no folder is created or checked.
 */
#include "weft/paths.hpp"

#include <unistd.h>

#include <cstdlib>

namespace weft {

EnvLookup system_env() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    // Constructing a string from a null pointer is undefined, so an unset variable has to leave
    // here; a variable set to nothing comes back as an empty string.
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
}

PathResolver::PathResolver(std::string identifier, EnvLookup env, std::filesystem::path tmp)
    : identifier_(std::move(identifier)), env_(std::move(env)), tmp_(std::move(tmp)) {}

Result<std::filesystem::path> PathResolver::home_dir() const {
  auto home = env_("HOME");
  if (!home || home->empty() || (*home)[0] != '/') return Err{"the home folder is not known"};
  return std::filesystem::path(*home);
}

Result<std::filesystem::path> PathResolver::xdg_dir(const char* var,
                                                    const char* home_fallback) const {
  // Relative values are invalid by the XDG rules and are ignored.
  if (auto v = env_(var); v && !v->empty() && (*v)[0] == '/') return std::filesystem::path(*v);
  auto home = home_dir();
  if (!home) return home;
  // The fallback must be relative, because joining an absolute path would replace the home folder.
  return home.value() / home_fallback;
}

Result<std::filesystem::path> PathResolver::app_data_dir() const {
  auto base = xdg_dir("XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return base.value() / identifier_;
}

Result<std::filesystem::path> PathResolver::app_log_dir() const {
  auto base = xdg_dir("XDG_STATE_HOME", ".local/state");
  if (!base) return base;
  return base.value() / identifier_ / "logs";
}

Result<std::filesystem::path> PathResolver::app_cache_dir() const {
  auto base = xdg_dir("XDG_CACHE_HOME", ".cache");
  if (!base) return base;
  return base.value() / identifier_;
}

// Unlike the other folders, this one does not end in the identifier, and it cannot fail: without a
// usable variable it takes the fallback.
Result<std::filesystem::path> PathResolver::runtime_dir() const {
  if (auto v = env_("XDG_RUNTIME_DIR"); v && !v->empty() && (*v)[0] == '/')
    return std::filesystem::path(*v);
  return runtime_fallback_dir();
}

// The user id keeps users of one temporary folder apart: user 1000 with /tmp gets /tmp/weft-1000.
std::filesystem::path PathResolver::runtime_fallback_dir() const { return tmp_ / ("weft-" + std::to_string(getuid())); }

// Lies under the cache folder, so it fails when that does: no absolute XDG_CACHE_HOME and no known
// home.
Result<std::filesystem::path> PathResolver::private_runtime_dir() const {
  auto cache = app_cache_dir();
  if (!cache) return cache;
  return cache.value() / "run";
}

}  // namespace weft
