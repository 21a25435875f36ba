#pragma once
// Restarting into a freshly installed version without racing the single
// instance lock and the local port. The old process lets go of both (its App
// is gone), starts the new executable with a marker naming itself, and ends;
// the new process, before it looks for a running instance or probes the port,
// waits for the old one to end. So the new window comes back on the same port
// and keeps the same origin (and its web storage).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "weft/result.hpp"

namespace weft {

// Set in the environment of the started process: "<pid>:<start time>" of the
// old one (the start time, in clock ticks since boot, guards against a reused pid).
inline constexpr const char* kRestartMarkerEnv = "WEFT_RESTARTED_FROM";

// The marker's value for process `pid`; empty when there is no such process.
std::string restart_marker(pid_t pid);

// The executable the next restart starts; Updater::restart sets it to the one
// the last install put in place. Empty: the running executable.
void set_restart_executable(const std::filesystem::path& exe);
std::filesystem::path restart_executable();

// After App::run answered kRestartExitCode and the App has been let go of:
// starts restart_executable() with `args` (after the program name), this
// process's environment and the marker; file descriptors above 2 are not
// passed on. The caller then ends the process.
Result<void> spawn_restarted(const std::vector<std::string>& args);

enum class PredecessorWait {
  NoMarker,  // not started by a restart
  Ended,     // the old process has ended (or had already)
  TimedOut,  // it is still there after `timeout`; go on anyway
};

// First thing in main, before any thread starts (it changes the
// environment): when the marker is set, removes it from the
// environment (so children do not see it) and waits for the process it names
// to end, at most `timeout`. A marker that cannot be read counts as none.
PredecessorWait wait_for_restarted_predecessor(std::chrono::milliseconds timeout = std::chrono::seconds(15));

}  // namespace weft
