// Process entry of the student client.
#include <cstdlib>
#include <cstring>

#include "shell.hpp"

int main(int argc, char** argv) {
  // Without a display the window cannot open; the same front end is served
  // for a browser instead.
  bool serve = argc > 1 && std::strcmp(argv[1], moravine::kServeForBrowserFlag) == 0;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (serve || ((!x11 || !*x11) && (!wayland || !*wayland))) return moravine::serve_for_browser(argc, argv);
  return moravine::run_shell(argc, argv);
}
