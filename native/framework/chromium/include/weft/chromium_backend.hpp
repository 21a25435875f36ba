#pragma once
// A backend that shows the pages in Chromium, started as the application's
// own window (app mode, the application's profile folder and window class)
// and driven over the DevTools protocol on a pipe. The loop is a plain GLib
// main loop; the process stays the application, Chromium is only its window.
// Chromium never outlives the process, and a Chromium that ends or breaks
// the pipe ends the application.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <memory>
#include <string>

#include "weft/backend.hpp"

namespace weft {

inline constexpr const char* kDebianChromium = "/usr/bin/chromium";

struct ChromiumOptions {
  std::string program = kDebianChromium;
  // Chromium's profile: the application's own folder, kept between starts.
  // Empty: a temporary one, removed at the end.
  std::string profile_dir;
  // X11 WM_CLASS of the window, so the desktop entry and its icon match.
  std::string app_id;
  // Where new-window requests for http(s) pages go; empty: open_in_browser.
  std::function<void(const std::string& url)> open_external;
  // Each page the top frame was refused, before its request left; empty:
  // said on standard error.
  std::function<void(const std::string& url)> on_refused_page;
  // Where each finished download of the page went.
  std::function<void(const std::string& path)> on_download;
  // A page whose renderer leaves a probe unanswered this long is hung: its
  // renderer is ended and the page reloaded, as after a crash. Probes go
  // every page_probe_ms.
  unsigned hung_page_ms = 5000;
  unsigned page_probe_ms = 1000;
  // Test builds: Chromium's fake camera and microphone, and its output on
  // our standard error.
  bool fake_media = false;
  bool show_output = false;  // Test builds: answers the page's confirm dialogs in place of a person
  // (true: OK, false: Cancel) when it gives an answer; empty, or no answer:
  // the engine's own dialog.
  std::function<std::optional<bool>(const std::string& message)> answer_confirm;
};

class ChromiumBackend final : public Backend {
 public:
  static std::unique_ptr<ChromiumBackend> create(ChromiumOptions options);
  ~ChromiumBackend() override;

  Result<void> attach(BackendSink& sink, const PageSetup& page) override;
  void run(MainQueue& queue) override;
  void quit() override;
  // One window: Chromium's own app window. A second is refused.
  Result<std::unique_ptr<WindowImpl>> create_window(const WindowConfig& config) override;
  // The window has no menu bar: the menu's accelerators are keys taken on
  // Chromium's window before Chromium sees them.
  void set_menu(const std::vector<MenuItem>& items) override;

  // The browser process, while it runs; -1 otherwise.
  pid_t browser_pid() const;
  // Main thread: evaluates `script` (a function body, awaited) in the top
  // frame's page, as if the user had just acted there (tests and the test
  // control stand in for the user); `done` gets its value as JSON.
  void evaluate(const std::string& script, std::function<void(Result<Json>)> done);

  // Main thread, for the test control: the window as the window manager and
  // Chromium see it ({exists, title, width, height, mapped, minimized,
  // focused, x, y, pid: the browser's process}), a close as the title bar's button asks it, a minimise,
  // a crash of the page's renderer, a navigation, the top document's URL.
  using Done = std::function<void(Result<Json>)>;
  void window_state(Done done);
  void request_close(Done done);
  void minimize(Done done);
  void crash_page(Done done);
  void navigate(const std::string& url, Done done);
  void page_url(Done done);
  // {mapped, loaded}: wall-clock milliseconds of the window's first map and
  // its page's first load, null until then.
  void start_times(Done done);

  struct State;

 private:
  explicit ChromiumBackend(ChromiumOptions options);
  std::unique_ptr<State> s_;
};

}  // namespace weft
