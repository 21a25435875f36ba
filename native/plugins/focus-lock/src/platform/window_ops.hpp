#pragma once
// The platform's side of the focus lock: the window requests that put the
// class window into its locked state and take it out again, and what the
// platform can do against screen capture.

#include <memory>
#include <string>
#include <vector>

#include "weft/app.hpp"

namespace moravine::focus_lock::platform {

inline constexpr const char* kCapabilityFocusLock = "FOCUS_LOCK";
inline constexpr const char* kCapabilityCaptureBlock = "CAPTURE_BLOCK";

// Main thread. Each request answers the platform's error text.
class WindowOps {
 public:
  virtual ~WindowOps() = default;
  virtual weft::Result<void> unminimize(weft::Window& w) = 0;
  // Covers the window's whole screen in place.
  virtual weft::Result<void> set_fullscreen(weft::Window& w, bool on) = 0;
  virtual weft::Result<void> set_keep_above(weft::Window& w, bool on) = 0;
  virtual weft::Result<void> set_closable(weft::Window& w, bool on) = 0;
  virtual weft::Result<void> set_minimizable(weft::Window& w, bool on) = 0;
  // Gives the window the keyboard and brings the application forward.
  virtual weft::Result<void> focus(weft::Window& w) = 0;

  // What this platform's lock can do, in the page's names, in order.
  virtual std::vector<std::string> capabilities() const = 0;
  // Keeps the window out of screen captures (on) or lets them see it again.
  virtual weft::Result<void> set_capture_block(weft::Window& w, bool on) = 0;
};

// Linux under X11.
std::unique_ptr<WindowOps> make_x11_window_ops();

}  // namespace moravine::focus_lock::platform
