#pragma once
// Chromium's window on X11, as the window manager sees it: found by its
// class (the application id) and the browser's process, and given the hints
// the protocol has no command for (kept above, no close or minimise button,
// brought to the front).

#include <sys/types.h>

#include <memory>
#include <string>

#include "weft/result.hpp"

namespace weft::chromium {

class X11Window {
 public:
  // Nothing when there is no X display.
  static std::unique_ptr<X11Window> open();
  ~X11Window();

  // The top-level window of class `app_id` made by `pid`; 0 while there is
  // none (not mapped yet). Remembered once found.
  unsigned long find(const std::string& app_id, pid_t pid);
  void forget() { window_ = 0; }

  Result<void> set_keep_above(unsigned long window, bool on);
  // The window manager's close and minimise functions, as Motif hints.
  Result<void> set_functions(unsigned long window, bool closable, bool minimizable);
  Result<void> activate(unsigned long window);
  // The connection's fd, for the loop; watch() asks for the window's
  // property changes, and iconic_changes() reads what came: whether a change
  // of its ICCCM state to minimised has come since the last call.
  int fd() const;
  void watch(unsigned long window);
  bool iconic_changes();
  // Maps a minimised window again.
  Result<void> restore(unsigned long window);
  // Asks the window manager to minimise it, whatever its state (ICCCM's
  // WM_CHANGE_STATE, as a title bar's button does).
  Result<void> iconify(unsigned long window);
  // Asks the window manager to close it, as the title bar's button does.
  Result<void> request_close(unsigned long window);
  // Mapped, and which EWMH states the manager has set on it.
  bool mapped(unsigned long window);
  bool has_state(unsigned long window, const char* state);

 private:
  explicit X11Window(void* display) : display_(display) {}
  void* display_;  // Display*
  unsigned long window_ = 0;
};

}  // namespace weft::chromium
