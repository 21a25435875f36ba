#pragma once
// Process entry of the student client: builds the context, decides how the
// front end is served, wires the plugins and runs the loop.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "weft/app.hpp"
#include "weft/single_instance.hpp"

namespace moravine {

// Set once, when the local asset server is registered; never cleared.
extern std::atomic<bool> local_server_active;

// Runs `task` on the main thread, from any thread. False before the setup
// hook has run or once the loop has ended.
bool run_on_main_thread(std::function<void()> task);

// Returns only when the loop has ended, with the exit code.
int run_shell(int argc, char** argv);

// Without a display: serves the packed front end on the local port for a
// browser (the front end's plain-browser mode) until SIGINT or SIGTERM.
int serve_for_browser();

// The setup hook: creates the window `main` (on the local server's URL when
// `port` is given) and fills the main-thread runner.
weft::Result<void> setup_shell(weft::App& app, std::optional<std::uint16_t> port);

// A second start: bring the window forward.
void on_second_instance(weft::App& app, const weft::SecondInstance& second);

}  // namespace moravine
