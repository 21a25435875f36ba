#pragma once
// Links of the application's URL schemes: the ones the process was started
// with (`get_current`) and the ones that arrive later through a second
// instance (event "deep-link://new-url" with the list of URLs).

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "weft/app.hpp"

namespace weft {

inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

class DeepLinkPlugin final : public Plugin {
 public:
  // `args`: the process arguments after the program name.
  explicit DeepLinkPlugin(std::vector<std::string> args);

  std::string name() const override { return "deep-link"; }
  // Reads {"desktop": {"schemes": [...]}}.
  Result<void> initialize(App& app, const Json& config) override;
  bool on_invoke(App& app, const std::string& command, Invoke& call) override;

  // Main thread: the arguments of a second start; emits the links among them.
  void handle_args(App& app, const std::vector<std::string>& args);
  // The links among `args`, in order.
  std::vector<std::string> links_in(const std::vector<std::string>& args) const;
  const std::vector<std::string>& schemes() const { return schemes_; }

 private:
  std::vector<std::string> schemes_;
  std::vector<std::string> start_args_;
  std::mutex mu_;
  std::optional<std::vector<std::string>> current_;
};

// Registers `exec` as the handler of the schemes for this user: a desktop
// entry `<identifier>.desktop` in $XDG_DATA_HOME/applications with
// `MimeType=x-scheme-handler/<scheme>;` and `Exec=<exec> %u`, made the
// default in $XDG_CONFIG_HOME/mimeapps.list. Rewrites only what changed.
Result<void> register_url_schemes(const PathResolver& paths, const std::string& product_name,
                                  const std::filesystem::path& exec, const std::vector<std::string>& schemes,
                                  const EnvLookup& env = system_env());

}  // namespace weft
