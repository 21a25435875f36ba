#pragma once
// What the framework needs from a platform: an event loop that drains the main
// queue, and windows with one web view each. The GTK backend and the headless
// backend of the tests implement this.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "weft/invoke.hpp"
#include "weft/json.hpp"
#include "weft/main_queue.hpp"
#include "weft/result.hpp"
#include "weft/window_config.hpp"

namespace weft {

// An IPC call as the page sent it, before any check.
struct IncomingCall {
  std::uint64_t id = 0;  // the page's own id for the answer
  std::string key;       // the per-launch key the page was given
  std::string command;
  InvokeBody body;
  Headers headers;
  std::string url;       // URL of the calling document
  bool main_frame = true;
};

// Everything a backend reports back, on the main thread.
class BackendSink {
 public:
  virtual ~BackendSink() = default;
  virtual void on_ipc(const std::string& window, IncomingCall call) = 0;
  // The user asked to close the window (title bar, window manager).
  virtual void on_close_requested(const std::string& window) = 0;
  // The native window is gone, whoever destroyed it.
  virtual void on_destroyed(const std::string& window) = 0;
  // A new document was committed in the window's web view.
  virtual void on_document_committed(const std::string& window, const std::string& url) = 0;
};

class WebViewImpl {
 public:
  virtual ~WebViewImpl() = default;
  virtual void send_answer(std::uint64_t call_id, const Answer& answer) = 0;
  // Delivers an event to the page's listeners with these ids.
  virtual void send_event(const std::string& event, const Json& payload,
                          const std::vector<std::uint32_t>& listener_ids) = 0;
  virtual void eval(const std::string& script) = 0;
  virtual void navigate(const std::string& url) = 0;
  virtual void reload() = 0;
  virtual std::string url() const = 0;
  virtual void* native_handle() = 0;
};

class WindowImpl {
 public:
  virtual ~WindowImpl() = default;
  virtual Result<void> set_title(const std::string& title) = 0;
  // Destroys the native window; the backend must not call on_destroyed from
  // inside this call.
  virtual void destroy() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> focus() = 0;
  virtual Result<void> set_fullscreen(bool on) = 0;
  virtual Result<void> set_keep_above(bool on) = 0;
  virtual Result<void> set_closable(bool on) = 0;
  virtual Result<void> set_minimizable(bool on) = 0;
  virtual std::vector<Monitor> monitors() = 0;
  virtual void* native_handle() = 0;
  virtual WebViewImpl& webview() = 0;
};

// The page-side glue the backend injects needs these.
struct PageSetup {
  std::string ipc_key;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Runs the loop on the calling thread until quit(); drains `queue` whenever
  // it has work.
  virtual void run(MainQueue& queue) = 0;
  // Main thread: ends the loop; run() returns soon after.
  virtual void quit() = 0;
  virtual Result<std::unique_ptr<WindowImpl>> create_window(const WindowConfig& config,
                                                            const PageSetup& page,
                                                            BackendSink& sink) = 0;
};

}  // namespace weft
