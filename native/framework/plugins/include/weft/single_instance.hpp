#pragma once
// One running instance per user. The first process holds a lock file and
// listens on a Unix socket in the user's runtime folder; a later process hands
// its arguments, working folder and activation token over that socket and
// ends while plugins are still being initialised, before the platform starts.
// Both ends check that the other is a process of the same user.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "weft/app.hpp"

namespace weft {

struct SecondInstance {
  std::vector<std::string> args;
  std::string cwd;
  std::string activation_token;  // XDG_ACTIVATION_TOKEN or DESKTOP_STARTUP_ID of the second process
};

// The most one hand-over carries: one line of JSON, its newline included.
inline constexpr std::size_t kHandOverMaxBytes = 256 * 1024;

// The effective user id of the process at the other end of a connected Unix
// socket (for a connecting process: the one that listens); nullopt when the
// kernel does not say.
using PeerUid = std::function<std::optional<uid_t>(int fd)>;
std::optional<uid_t> socket_peer_uid(int fd);

// Readies the folder of the lock and the socket. The desktop's runtime folder
// is used as it is: made when missing, its mode never changed. The fallback
// folder in /tmp may have been made by anyone: it is refused unless it is a
// real folder of this user with mode 700 (one made here is set to 700).
Result<void> prepare_runtime_dir(const std::filesystem::path& dir, bool fallback);

// The hand-over line. When the whole start does not fit in `max` bytes, the
// arguments `keep_first` picks (the links) go first, then the others in
// order, as many as fit; the handed arguments keep their order.
using KeepFirst = std::function<bool(const std::string& arg)>;
std::string hand_over_line(const SecondInstance& start, const KeepFirst& keep_first,
                           std::size_t max = kHandOverMaxBytes);

class SingleInstancePlugin final : public Plugin {
 public:
  // Runs on the main thread of the first instance.
  using Callback = std::function<void(App&, const SecondInstance&)>;
  // How a second instance ends; tests replace it.
  using Exit = std::function<void(int code)>;

  struct Options {
    Exit exit;          // default: std::exit
    PeerUid peer_uid;   // default: socket_peer_uid; tests fake another user
    KeepFirst keep_first;  // what a hand-over that is too long keeps first
    // Lines for the log (default: standard error, prefixed "single-instance: ").
    std::function<void(const std::string&)> note;
  };

  SingleInstancePlugin(Callback callback, SecondInstance self, Exit exit = {});
  SingleInstancePlugin(Callback callback, SecondInstance self, Options options);
  ~SingleInstancePlugin() override;

  std::string name() const override { return "single-instance"; }
  Result<void> initialize(App& app, const Json& config) override;
  void on_run_event(App& app, RunEvent& event) override;

  // This process's own arguments, folder and token, from the environment.
  static SecondInstance from_process(int argc, char** argv);

  // For a process that opens no window of its own: hands `self` to the
  // running instance of `identifier`. True when handed over, false when no
  // instance runs; an error when one runs but cannot take it.
  static Result<bool> hand_over_to_running(const PathResolver& paths, const std::string& identifier,
                                           const SecondInstance& self, const Options& options = {});

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace weft
