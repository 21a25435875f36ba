#pragma once
// Chromium's window on X11, as the window manager sees it: found by its
// class (the application id) and the browser's process, and given the hints
// the protocol has no command for (kept above, no close or minimise button,
// brought to the front).

#include <sys/types.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "key_grabs.hpp"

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
  // property changes, and take_events() reads what came since the last call.
  int fd() const;
  void watch(unsigned long window);
  struct Events {
    bool iconic = false;        // its ICCCM state turned to minimised
    bool normal = false;        // its ICCCM state was last seen normal (shown)
    bool icon_changed = false;  // someone set its _NET_WM_ICON
    bool title_changed = false;  // or its title
    bool hints_changed = false;  // or its size hints
    struct Key {
      std::string keysym;  // unshifted, as X names it
      unsigned state = 0;
    };
    std::vector<Key> keys;  // presses of grabbed keys
  };
  Events take_events();
  // The window's icon (_NET_WM_ICON's values); whether it has exactly that one.
  Result<void> set_icon(unsigned long window, const std::vector<unsigned long>& icon);
  bool has_icon(unsigned long window, const std::vector<unsigned long>& icon);
  // The window's title (UTF-8), for the manager and for pagers alike.
  Result<void> set_title(unsigned long window, const std::string& title);
  bool has_title(unsigned long window, const std::string& title);
  // WM_CLASS both ways `app_id`: Chromium names the instance after its first
  // page. And the smallest size the manager may give it (WM_NORMAL_HINTS),
  // the rest of Chromium's hints kept.
  void set_class(unsigned long window, const std::string& app_id);
  void set_min_size(unsigned long window, int width, int height);
  bool has_min_size(unsigned long window, int width, int height);
  // Takes these keys whenever the window has the keyboard focus, before its
  // own client sees them (a passive grab); earlier grabs of ours go.
  void grab_keys(unsigned long window, const std::vector<KeyGrab>& grabs);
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
  // Has the keyboard focus (it or a window inside it), and is the active
  // window for a manager that keeps one.
  bool focused(unsigned long window);
  // Events Xlib has read off the connection already: a reply to a request
  // reads what came before it, and the fd no longer says so.
  bool queued();

 private:
  explicit X11Window(void* display) : display_(display) {}
  void* display_;  // Display*
  unsigned long window_ = 0;
  std::vector<std::pair<unsigned, unsigned>> grabbed_;  // key code, modifiers
};

}  // namespace weft::chromium
