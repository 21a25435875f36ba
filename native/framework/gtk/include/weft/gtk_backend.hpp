#pragma once
// The GTK 3 + WebKitGTK 4.1 backend: a plain GLib main loop, one GtkWindow with
// one WebKitWebView per window, IPC through WebKit's script messages with
// reply, the application protocol as a secure custom scheme.

#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "weft/backend.hpp"

namespace weft {

// Opens an outside link in the user's browser: `xdg-open` with the URL as its
// only argument, no shell; the child is reaped.
Result<void> open_in_browser(const std::string& url);

struct GtkOptions {
  // Console messages to stdout and the web inspector; test builds only.
  bool test_build = false;
  // Where new-window requests for http(s) pages go; empty: open_in_browser.
  std::function<void(const std::string& url)> open_external;
  // How long a page may stay unresponsive, after WebKit has found it so (no
  // answer to input for 3 s), before its web process is ended and the page
  // reloaded.
  unsigned hung_page_ms = 5000;
  // The program's name and class (X11's WM_CLASS, Wayland's app id): what a
  // desktop entry's StartupWMClass and file name match. Empty: GTK's own.
  std::string app_id;
  // Test builds: WebKit's stand-in cameras, microphones and screens, so that
  // permission requests are raised on machines without devices.
  bool mock_capture_devices = false;
  // Test builds: WebKit's pop-up blocker off, so that new-window requests
  // without a gesture reach the backend's own check.
  bool unblock_script_windows = false;  // Test builds: answers the page's confirm dialogs in place of a person
  // (true: OK, false: Cancel) when it gives an answer; empty, or no answer:
  // the engine's own dialog.
  std::function<std::optional<bool>(const std::string& message)> answer_confirm;
};

class GtkBackend final : public Backend {
 public:
  // The display is opened when the application is built (attach), so that
  // nothing of GTK starts in a process that a plugin ends early.
  static std::unique_ptr<GtkBackend> create(GtkOptions options = {});
  ~GtkBackend() override;

  Result<void> attach(BackendSink& sink, const PageSetup& page) override;
  void run(MainQueue& queue) override;
  void quit() override;
  Result<std::unique_ptr<WindowImpl>> create_window(const WindowConfig& config) override;
  void set_menu(const std::vector<MenuItem>& items) override;

  // Display-capture requests of a page are handed here (window label, URL
  // of the committed page, and the decision to call once on the main
  // thread). Without a hook they are refused, and so are requests of pages
  // not trusted with devices, or while a frame of another origin is in the
  // page: WebKit does not say which frame asks.
  using DisplayCaptureHook =
      std::function<void(const std::string& window, const std::string& url, std::function<void(bool)> decide)>;
  void set_display_capture_hook(DisplayCaptureHook hook);

  struct State;

 private:
  explicit GtkBackend(GtkOptions options);
  std::unique_ptr<State> s_;
};

// "CmdOrCtrl+Shift+Q" in GTK's accelerator syntax ("<Control><Shift>q"); empty when unusable.
std::string gtk_accelerator_of(const std::string& accelerator);

}  // namespace weft
