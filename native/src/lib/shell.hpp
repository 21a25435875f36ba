#pragma once
// Process entry of the student client: builds the context, decides how the
// front end is served, wires the plugins and runs the loop.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "weft/app.hpp"
#include "weft/single_instance.hpp"

namespace moravine {

// Set once, when the local asset server is registered; never cleared.
extern std::atomic<bool> local_server_active;

// A cell written once: the first value stored wins, a later one is dropped.
// Any thread may read it once it has seen it set.
template <class T>
class SetOnce {
 public:
  // Whether this value was the one kept.
  bool store(T value) {
    bool kept = false;
    std::call_once(once_, [&] {
      value_ = std::move(value);
      set_.store(true, std::memory_order_release);
      kept = true;
    });
    return kept;
  }
  // Null until set.
  const T* get() const { return set_.load(std::memory_order_acquire) ? &value_ : nullptr; }

 private:
  std::once_flag once_;
  std::atomic<bool> set_{false};
  T value_{};
};

// Posts a task to the main thread; false once the loop has ended.
using MainThreadRunner = std::function<bool(std::function<void()>)>;

// Filled by the setup hook with a runner that owns a handle of the
// application; read from worker threads (the capture bridge's timers).
extern SetOnce<MainThreadRunner> main_thread_runner;

// Runs `task` on the main thread, from any thread. False before the setup
// hook has run or once the loop has ended.
bool run_on_main_thread(std::function<void()> task);

// Returns only when the loop has ended, with the exit code.
int run_shell(int argc, char** argv);

inline constexpr const char* kServeForBrowserFlag = "--serve-for-browser";

// Serves the packed front end on the local port for a browser (the front
// end's plain-browser mode) until SIGINT or SIGTERM. When the window of a
// running instance exists, the start goes to it instead, as a second start
// would, and this returns 0 at once.
int serve_for_browser(int argc, char** argv);

// Arguments that are links of our scheme: a second start whose arguments do
// not all fit in one hand-over keeps these first.
bool is_our_link(const std::string& arg);

// The setup hook: creates the window `main` (on the local server's URL when
// `port` is given) and fills the main-thread runner.
weft::Result<void> setup_shell(weft::App& app, std::optional<std::uint16_t> port);

// A second start: bring the window forward.
void on_second_instance(weft::App& app, const weft::SecondInstance& second);

}  // namespace moravine
