#pragma once
// Starting programs that outlive their use here (the browser through xdg-open).
#include <string>
#include <vector>

#include "weft/result.hpp"

namespace moravine {

// Starts argv[0], looked up on PATH, with `argv`: no shell, not waited for,
// reaped on a thread of its own. The child keeps only standard input, output
// and error: every other descriptor is closed in it whatever its close-on-exec
// flag, since libraries of ours (WebKit, GLib) open some without it. It starts
// in a session of its own with the default signal mask and SIGPIPE handling,
// so a browser it starts lives on after us and away from our terminal.
weft::Result<void> spawn_detached(const std::vector<std::string>& argv);

}  // namespace moravine
