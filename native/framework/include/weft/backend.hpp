#pragma once
// What the framework needs from a platform: an event loop that drains the main
// queue, and windows with one web view each. The GTK backend and the headless
// backend of the tests implement this.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "weft/invoke.hpp"
#include "weft/json.hpp"
#include "weft/main_queue.hpp"
#include "weft/menu.hpp"
#include "weft/result.hpp"
#include "weft/window_config.hpp"

namespace weft {

// Which frame of the window's page sent a call. Only the top frame's calls
// are taken: a frame below it may hold another origin's page, and the
// framework refuses what a backend cannot place.
enum class CallFrame {
  Unknown,  // the backend cannot tell
  Top,      // the page's top-level document
  Sub,      // a frame below it, at any depth
};

// An IPC call as the page sent it, before any check.
struct IncomingCall {
  std::uint64_t id = 0;  // the page's own id for the answer
  std::string key;       // the per-launch key the page was given
  std::string command;
  InvokeBody body;
  Headers headers;
  std::string url;       // URL of the window's top-level document
  CallFrame frame = CallFrame::Unknown;
};

// A request for an embedded page under the application protocol.
struct ProtocolRequest {
  std::string method;
  std::string url;
  std::string path;  // percent-decoded path, starting with "/"
  Headers headers;
};

struct ProtocolResponse {
  int status = 200;
  Headers headers;  // names as they are to be sent
  Bytes body;
  // When set, the body instead of `body`: bytes other answers hold too (a
  // file decoded once for everyone fetching it at the same time). Servers
  // send them as they are and never copy them per answer.
  std::shared_ptr<const Bytes> shared_body = nullptr;

  std::span<const std::uint8_t> body_bytes() const {
    return shared_body ? std::span<const std::uint8_t>(*shared_body) : std::span<const std::uint8_t>(body);
  }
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
  // A request under the application protocol; `finish` must be called once,
  // on the main thread.
  virtual void on_protocol_request(ProtocolRequest request,
                                   std::function<void(ProtocolResponse)> finish) = 0;
  virtual void on_menu(const std::string& id) = 0;
  // The process was asked to end (SIGTERM, SIGINT): ends the loop past every guard.
  virtual void on_terminate() = 0;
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
  // The window's X11 id; 0 when it has none (not on X11, not on screen yet).
  virtual std::uint64_t x11_window() { return 0; }
  // The process whose windows on screen are this window's own (its pop-ups
  // and menus): 0 for this process, else the browser that draws it.
  virtual std::int64_t window_process() { return 0; }
  virtual WebViewImpl& webview() = 0;
};

class Acl;

// What the backend needs to know about the pages it shows.
struct PageSetup {
  std::string ipc_key;
  const Acl* acl = nullptr;  // which pages are ours; lives as long as the app
  // Where the web view keeps its storage; empty: nothing is kept.
  std::string website_data_dir;
  std::string website_cache_dir;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Once, while the application is built, after the plugins have been
  // initialised and before any window exists. The platform starts here, so a
  // plugin may still end the process without it (a second instance does).
  virtual Result<void> attach(BackendSink& sink, const PageSetup& page) = 0;
  // Runs the loop on the calling thread until quit(); drains `queue` whenever
  // it has work.
  virtual void run(MainQueue& queue) = 0;
  // Main thread: ends the loop; run() returns soon after.
  virtual void quit() = 0;
  virtual Result<std::unique_ptr<WindowImpl>> create_window(const WindowConfig& config) = 0;
  // Main thread: the menu of every window, now and later, already checked.
  // Items have no visible bar; their accelerators work while the page has
  // focus, in submenus too.
  virtual void set_menu(const std::vector<MenuItem>& items) = 0;
};

}  // namespace weft
