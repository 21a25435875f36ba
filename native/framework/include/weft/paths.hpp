#pragma once
// Per-application folders named by the application identifier.
// Linux: data in $XDG_DATA_HOME/<id> (default ~/.local/share/<id>), logs in
// $XDG_STATE_HOME/<id>/logs (default ~/.local/state/<id>/logs).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "weft/result.hpp"

namespace weft {

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// The process environment.
EnvLookup system_env();

class PathResolver {
 public:
  // `tmp`: where the per-user runtime fallback lives; tests move it.
  explicit PathResolver(std::string identifier, EnvLookup env = system_env(),
                        std::filesystem::path tmp = "/tmp");

  Result<std::filesystem::path> home_dir() const;
  Result<std::filesystem::path> app_data_dir() const;
  Result<std::filesystem::path> app_log_dir() const;
  // $XDG_CACHE_HOME/<id>, default ~/.cache/<id>.
  Result<std::filesystem::path> app_cache_dir() const;
  // The user's runtime folder ($XDG_RUNTIME_DIR), else runtime_fallback_dir().
  Result<std::filesystem::path> runtime_dir() const;
  // /tmp/weft-<uid>: unlike the desktop's runtime folder anyone may have made
  // it, so whoever uses it checks its owner and mode first.
  std::filesystem::path runtime_fallback_dir() const;
  // $XDG_CACHE_HOME/<id>/run, default ~/.cache/<id>/run: where the runtime
  // files go when another user got to runtime_fallback_dir() first.
  Result<std::filesystem::path> private_runtime_dir() const;

  const std::string& identifier() const { return identifier_; }

 private:
  // An XDG base folder: the variable when it holds an absolute path, else the
  // fallback under the home folder.
  Result<std::filesystem::path> xdg_dir(const char* var, const char* home_fallback) const;

  std::string identifier_;
  EnvLookup env_;
  std::filesystem::path tmp_;
};

}  // namespace weft
