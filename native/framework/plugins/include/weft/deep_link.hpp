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

// What the self-registration finds for one scheme.
struct SchemeHandlers {
  std::string scheme;
  // An entry in the system's application folders ($XDG_DATA_DIRS) lists it:
  // an installed package handles the scheme.
  bool installed = false;
  // The desktop file id of the default handler in effect; empty: none is set.
  std::string default_id;
  // That id names an entry that exists.
  bool default_exists = false;
};

// `<identifier>.desktop` in the user's applications folder: absent, written by
// the self-registration (it carries its mark), or the user's own.
enum class UserEntry { None, Ours, Foreign };

struct SchemeRegistrationPlan {
  std::vector<std::string> entry_schemes;  // the schemes our user entry lists; empty: no entry
  bool remove_entry = false;               // remove the entry we wrote earlier
  std::vector<std::string> make_default;   // schemes whose user default becomes our entry
  std::vector<std::string> notes;          // what the user is told: a default replaced or left
};

// The user's folders get an entry only for schemes no installed entry
// handles; another application's working default is never replaced, and a
// default whose entry is gone is replaced with a note. The user's own entry
// under our id is left alone.
SchemeRegistrationPlan plan_scheme_registration(const std::vector<SchemeHandlers>& schemes, UserEntry entry,
                                                const std::string& entry_id);

// Registers `exec` as the handler of the schemes for this user, as the plan
// above decides: a desktop entry `<identifier>.desktop` in
// $XDG_DATA_HOME/applications with `MimeType=x-scheme-handler/<scheme>;`
// and `Exec=<exec> %u`, made the default in $XDG_CONFIG_HOME/mimeapps.list.
// Rewrites only what changed; the plan's notes go to standard error.
Result<SchemeRegistrationPlan> register_url_schemes(const PathResolver& paths, const std::string& product_name,
                                                    const std::filesystem::path& exec,
                                                    const std::vector<std::string>& schemes,
                                                    const EnvLookup& env = system_env());

}  // namespace weft
