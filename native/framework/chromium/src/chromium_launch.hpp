#pragma once
// Starting Chromium as the application's window: its command line, and a
// child that can never outlive us. The child leads a process group of its
// own (Chromium's helpers join it), is killed by the kernel when we die, and
// speaks the DevTools protocol on its fds 3 (commands in) and 4 (out).

#include <sys/types.h>

#include <string>
#include <vector>

#include "weft/result.hpp"

namespace weft::chromium {

struct LaunchSettings {
  std::string program;      // e.g. /usr/bin/chromium
  std::string profile_dir;  // the application's own, never the user's browser profile
  std::string app_id;       // X11 WM_CLASS: what the desktop entry's StartupWMClass matches
  // Shown until the shell has set up the page and navigates; app mode takes
  // no about:blank.
  std::string first_url = "data:text/html,";
  int width = 1280;
  int height = 800;
  // Test builds: Chromium's fake camera and microphone.
  bool fake_media = false;
  // Chromium refuses to start its sandbox as root (containers, CI); only
  // then is it run without one.
  bool as_root = false;
  // Chromium's own output to our standard error, instead of nowhere.
  bool show_output = false;
};

// Settings of the profile that have no switch, merged into its preferences
// before each start: no guesses ahead of a navigation (a preconnect would
// reach a server the shell refuses before the request is even asked for),
// no offer to translate our pages.
Result<void> prepare_profile(const std::string& profile_dir);

// argv, program first.
std::vector<std::string> chromium_argv(const LaunchSettings& settings);

struct Child {
  pid_t pid = -1;   // also the id of its process group
  int commands = -1;  // we write here
  int events = -1;    // we read here
};

// Non-blocking, close-on-exec ends for us.
Result<Child> spawn_with_pipe(const std::vector<std::string>& argv, bool show_output);

// Kills the child's whole process group and reaps the child; safe to call twice.
void kill_group(Child& child);

}  // namespace weft::chromium
