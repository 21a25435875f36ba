#pragma once
// The application object: plugins, managed state, windows, the command
// handler, run events and the main-thread queue, around a platform backend.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/acl.hpp"
#include "weft/backend.hpp"
#include "weft/events.hpp"
#include "weft/invoke.hpp"
#include "weft/json.hpp"
#include "weft/paths.hpp"
#include "weft/result.hpp"
#include "weft/state.hpp"
#include "weft/window_config.hpp"

namespace weft {

// The exit code with which the process asks to be started again.
inline constexpr int kRestartExitCode = 2147483647;

// Everything the application knows about itself, fixed at build time.
struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  Json plugins = Json::object();  // plugin name -> its configuration section
  Acl acl;
};

struct RunEvent {
  enum class Kind {
    Ready,                  // the loop runs; windows with `create` exist, setup has run
    ExitRequested,          // preventable; `code` is the requested exit code
    WindowCloseRequested,   // preventable; `window` names it
    WindowDestroyed,
    MenuActivated,          // `menu_id` names the item
    Exit,                   // the loop has ended
  };
  explicit RunEvent(Kind k, int exit_code = 0, std::string label = {})
      : kind(k), code(exit_code), window(std::move(label)) {}

  Kind kind;
  int code = 0;
  std::string window;
  std::string menu_id;

  void prevent() { prevented_ = true; }
  bool prevented() const { return prevented_; }

 private:
  bool prevented_ = false;
};

class App;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  // During build, in registration order. `config` is the plugin's section of
  // the context, or null.
  virtual Result<void> initialize(App& app, const Json& config) {
    (void)app;
    (void)config;
    return {};
  }
  // A call of "plugin:<name>|<command>"; return false when the command is not
  // this plugin's.
  virtual bool on_invoke(App& app, const std::string& command, Invoke& call) {
    (void)app;
    (void)command;
    (void)call;
    return false;
  }
  virtual void on_run_event(App& app, RunEvent& event) {
    (void)app;
    (void)event;
  }
  virtual void on_page_load(App& app, const std::string& window, const std::string& url) {
    (void)app;
    (void)window;
    (void)url;
  }
};

// A handle to one window. Operations run on the main thread: called from
// another thread they are posted there and answer success when posted.
class Window {
 public:
  const std::string& label() const;
  const WindowConfig& config() const;
  bool alive() const;

  Result<void> set_title(const std::string& title);
  Result<void> destroy();
  Result<void> unminimize();
  Result<void> focus();
  Result<void> set_fullscreen(bool on);
  Result<void> set_keep_above(bool on);
  Result<void> set_closable(bool on);
  Result<void> set_minimizable(bool on);
  // Main thread only; empty when destroyed.
  std::vector<Monitor> monitors();
  void* native_handle();
  // Main thread only; as WindowImpl's, 0 when destroyed.
  std::uint64_t x11_window();
  std::int64_t window_process();
  // Runs `fn` with the platform web view on the main thread.
  Result<void> with_webview(std::function<void(void* native_webview)> fn);
  Result<void> eval(const std::string& script);

  struct Record;  // the framework's own

 private:
  friend class App;
  explicit Window(std::shared_ptr<Record> r) : r_(std::move(r)) {}
  std::shared_ptr<Record> r_;
};

using SetupHook = std::function<Result<void>(App&)>;
// Serves the application protocol; runs on the blocking pool.
using ProtocolHandler = std::function<ProtocolResponse(const ProtocolRequest&)>;
using InvokeHandler = std::function<bool(App&, Invoke&)>;
using RunEventHandler = std::function<void(App&, RunEvent&)>;

class Builder;

// A copyable handle; every copy is the same application.
class App {
 public:
  // Runs the loop until exit and answers the exit code. Call once, on the
  // thread that is to be the main thread.
  int run();

  const Context& context() const;
  const PathResolver& paths() const;
  bool on_main_thread() const;

  // Any thread. False once the loop has ended.
  bool post(std::function<void()> task) const;
  // Any thread: the async pool (waiting work) and the blocking pool (file work).
  bool spawn(std::function<void()> task) const;
  bool spawn_blocking(std::function<void()> task) const;

  template <class T>
  T& state() const { return states().get<T>(); }
  template <class T>
  T* try_state() const { return states().try_get<T>(); }
  template <class T>
  T& manage(T value) const { return states().manage<T>(std::move(value)); }
  // The same for values that cannot move (mutexes, atomics): built in place.
  template <class T, class... Args>
  T& emplace_state(Args&&... args) const { return states().emplace<T>(std::forward<Args>(args)...); }

  // Any thread. Sends the event to every page listening for it.
  Result<void> emit(const std::string& event, Json payload) const;
  Result<void> emit_to(const std::string& window, const std::string& event, Json payload) const;

  // Any thread. Asks to exit with `code`; plugins may prevent it.
  void exit(int code) const;
  void restart() const { exit(kRestartExitCode); }

  // Main thread.
  Result<Window> create_window(const WindowConfig& config) const;
  std::optional<Window> window(std::string_view label) const;
  std::vector<Window> windows() const;
  // The user asked to close `label`: guards, then the page's close handler
  // when it listens, else the window closes.
  void request_close(const std::string& label) const;
  // Any thread: the menu of every window (accelerators only, no bar). A menu
  // that check_menu refuses is not set, and its error answered.
  Result<void> set_menu(std::vector<MenuItem> items) const;

  const std::string& ipc_key() const;

  struct Inner;

 private:
  friend class Builder;
  friend class Window;
  explicit App(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
  StateRegistry& states() const;
  std::shared_ptr<Inner> inner_;
};

class Builder {
 public:
  explicit Builder(std::unique_ptr<Backend> backend);
  ~Builder();
  Builder(Builder&&) noexcept;

  // Initialised during build, in the order registered.
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  // Runs once on the main thread when the loop is ready; an error ends the
  // process with "Failed to setup app: " and the error. Only one hook.
  Builder& setup(SetupHook hook);
  // Sees every permitted call first; returns whether it handled it.
  Builder& invoke_handler(InvokeHandler handler);
  Builder& on_run_event(RunEventHandler handler);
  // Answers requests for embedded pages; without one they get 404.
  Builder& app_protocol(ProtocolHandler handler);
  // A second value of one type is fatal.
  template <class T>
  Builder& manage(T value) {
    states_->manage<T>(std::move(value));
    return *this;
  }
  template <class T, class... Args>
  Builder& emplace_state(Args&&... args) {
    states_->emplace<T>(std::forward<Args>(args)...);
    return *this;
  }
  Builder& paths(PathResolver resolver);
  Builder& pool_sizes(std::size_t async_threads, std::size_t blocking_threads);

  Result<App> build(Context context);

 private:
  std::unique_ptr<Backend> backend_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::optional<SetupHook> setup_;
  InvokeHandler handler_;
  std::vector<RunEventHandler> run_handlers_;
  ProtocolHandler protocol_;
  std::unique_ptr<StateRegistry> states_;
  std::optional<PathResolver> paths_;
  std::size_t async_threads_ = 4;
  std::size_t blocking_threads_ = 16;
};

}  // namespace weft
