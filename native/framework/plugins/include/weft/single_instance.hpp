#pragma once
// One running instance per user. The first process holds a lock file and
// listens on a Unix socket in the user's runtime folder; a later process hands
// its arguments, working folder and activation token over that socket and
// ends while plugins are still being initialised, before the platform starts.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "weft/app.hpp"

namespace weft {

struct SecondInstance {
  std::vector<std::string> args;
  std::string cwd;
  std::string activation_token;  // XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID of the second process
};

class SingleInstancePlugin final : public Plugin {
 public:
  // Runs on the main thread of the first instance.
  using Callback = std::function<void(App&, const SecondInstance&)>;
  // How a second instance ends; tests replace it.
  using Exit = std::function<void(int code)>;

  SingleInstancePlugin(Callback callback, SecondInstance self, Exit exit = {});
  ~SingleInstancePlugin() override;

  std::string name() const override { return "single-instance"; }
  Result<void> initialize(App& app, const Json& config) override;
  void on_run_event(App& app, RunEvent& event) override;

  // This process's own arguments, folder and token, from the environment.
  static SecondInstance from_process(int argc, char** argv);

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace weft
