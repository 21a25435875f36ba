// The lock's window requests under X11. The framework's GTK windows turn them
// into what the window manager reads: the EWMH states (fullscreen, above),
// the Motif functions (no close, no minimise) and an activation with the
// server's time. X11 has nothing like the application-wide presentation
// options (hiding a dock or a menu bar): a focused fullscreen window already
// covers the panels. Nor can any X11 client keep its window out of another
// client's screen capture.
#include "platform/window_ops.hpp"

namespace moravine::focus_lock::platform {

namespace {

constexpr const char* kNoCaptureBlock = "không chặn được chụp màn hình trên máy này";

class X11WindowOps final : public WindowOps {
 public:
  weft::Result<void> unminimize(weft::Window& w) override { return w.unminimize(); }
  weft::Result<void> set_fullscreen(weft::Window& w, bool on) override { return w.set_fullscreen(on); }
  weft::Result<void> set_keep_above(weft::Window& w, bool on) override { return w.set_keep_above(on); }
  weft::Result<void> set_closable(weft::Window& w, bool on) override { return w.set_closable(on); }
  weft::Result<void> set_minimizable(weft::Window& w, bool on) override { return w.set_minimizable(on); }
  weft::Result<void> focus(weft::Window& w) override { return w.focus(); }

  std::vector<std::string> capabilities() const override { return {kCapabilityFocusLock}; }

  weft::Result<void> set_capture_block(weft::Window& w, bool on) override {
    if (!w.native_handle()) return weft::Err{"không có GtkWindow"};
    if (on) return weft::Err{kNoCaptureBlock};
    return {};  // nothing was blocked, so nothing to let through again
  }
};

}  // namespace

std::unique_ptr<WindowOps> make_x11_window_ops() { return std::make_unique<X11WindowOps>(); }

}  // namespace moravine::focus_lock::platform
