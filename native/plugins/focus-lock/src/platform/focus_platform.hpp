#pragma once
// What the focus check asks of the platform: which application is in front,
// where the keyboard and the pointer are, which windows lie over the class
// window and who owns them, whether the class window is minimised, how many
// monitors there are, and scrolls that go to other applications.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "weft/app.hpp"

namespace moravine::focus_lock::platform {

// Screen coordinates: x to the right, y down, in pixels.
struct Rect {
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A window above the class window, as the overlap test reads it.
struct StackedWindow {
  Rect bounds;
  std::optional<std::int64_t> pid;         // the owning process; absent: nobody could tell
  std::string process;                     // the owning program's file name
  std::string wm_class;                    // the window's class and instance names
  std::string wm_instance;
  std::vector<std::string> types;          // the window's declared kinds (atom names)
  double alpha = 1.0;
};

// One check's questions about the class window, on the main thread.
class FocusView {
 public:
  virtual ~FocusView() = default;
  // An application of ours holds the front (the active window is one of
  // this process's).
  virtual bool front() = 0;
  // The keyboard focus lies in one of our windows.
  virtual bool key_window() = 0;
  // The pointer lies on the monitor that holds the class window, edges
  // included; true when no monitor holds it.
  virtual bool pointer_on_window_monitor() = 0;
  // The class window on the screen; absent: the overlap test is skipped.
  virtual std::optional<Rect> bounds() = 0;
  // Shown windows above the class window, the top one first. Those that
  // cannot overlap `ours` may be left out.
  virtual std::vector<StackedWindow> windows_above(const Rect& ours) = 0;
  // Absent when the question failed.
  virtual std::optional<bool> minimized() = 0;
};

using Post = std::function<bool(std::function<void()>)>;

class FocusPlatform {
 public:
  virtual ~FocusPlatform() = default;
  // Main thread. Null when the window has no native window or the display
  // cannot be reached: the check then stops.
  virtual std::unique_ptr<FocusView> view(weft::Window& w) = 0;
  // Main thread. Absent when the monitors cannot be listed.
  virtual std::optional<std::uint32_t> monitor_count(weft::Window& w) = 0;
  // Main thread. Installs the scroll listener for `w` (replacing one that is
  // installed): `on_scroll` then runs on the main thread, through `post`,
  // for every wheel step that goes to a window not ours. A null window
  // removes it.
  virtual void set_scroll_listener(weft::Window* w, Post post, std::function<void()> on_scroll) = 0;
};

// Linux under X11.
std::shared_ptr<FocusPlatform> make_x11_focus_platform();
// The same about a given X window instead of the framework's, for the
// benchmark, which has no GTK window.
std::shared_ptr<FocusPlatform> make_x11_focus_platform_on(std::uint32_t xid);

}  // namespace moravine::focus_lock::platform
