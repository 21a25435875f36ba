/*
 * Runs the application: windows, calls from pages, events, menus and shutdown. Builder::build()
 * assembles an App::Inner, queues its ready() step, initializes the plugins and attaches the
 * backend; App::run() then makes the calling thread the main thread and runs the loop. Window and
 * App are thin handles on shared records. Window implementations and listeners belong to the main
 * thread, so operations from other threads are posted to the queue, and their later outcome is not
 * reported back. Worker threads return their results by the same queue.
 */
#include "weft/app.hpp"

#include <atomic>
#include <mutex>
#include <thread>

#include "weft/events.hpp"
#include "weft/fatal.hpp"
#include "weft/ipc_gate.hpp"
#include "weft/random.hpp"
#include "weft/thread_pool.hpp"

namespace weft {

// Shared by the Window handles and the application's list. The link to the application is weak, so
// a Window that is kept does not keep the application alive. `impl` becomes null when the native
// window goes, while the record may live on in handles; code must test it before use.
struct Window::Record {
  std::string label;
  WindowConfig config;
  std::weak_ptr<App::Inner> app;
  // Main thread only.
  std::unique_ptr<WindowImpl> impl;
  ListenerRegistry listeners;
  std::uint64_t generation = 0;  // counts committed documents
  std::atomic<bool> alive{true};
};

// The shared core behind App, and the receiver of the backend's callbacks. Those callbacks touch
// `impl`, the listeners and `quitting` without a lock, so they have to arrive on the main thread.
// Queued tasks and pool jobs hold it weakly and do nothing once it is gone.
struct App::Inner : BackendSink, std::enable_shared_from_this<App::Inner> {
  Inner(std::unique_ptr<Backend> b, Context c, PathResolver p, std::size_t async_threads,
        std::size_t blocking_threads)
      : backend(std::move(b)),
        context(std::move(c)),
        paths(std::move(p)),
        async_pool("weft-async", async_threads),
        blocking_pool("weft-blocking", blocking_threads) {}

  std::unique_ptr<Backend> backend;
  const Context context;
  const PathResolver paths;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::optional<SetupHook> setup;
  InvokeHandler handler;
  std::vector<RunEventHandler> run_handlers;
  ProtocolHandler protocol;
  std::unique_ptr<StateRegistry> states;
  MainQueue queue;
  ThreadPool async_pool;
  ThreadPool blocking_pool;
  std::string ipc_key;
  RefusalLog refusals;  // main thread

  // No thread is the main thread until run() starts: calls made before then
  // from any thread are posted, and run first thing on the loop.
  std::atomic<std::thread::id> main_thread{std::thread::id()};
  std::atomic<bool> ran{false};
  int exit_code = 0;
  // Set once an exit is settled; later requests return at once, so the first exit code stands.
  // Main thread only, like exit_code.
  bool quitting = false;

  // Guards the list alone, not the contents of the records.
  mutable std::mutex windows_mu;
  std::vector<std::shared_ptr<Window::Record>> windows;  // alive ones, in creation order

  App handle() { return App(shared_from_this()); }
  // False on every thread before run(), since a default id matches no running thread.
  bool on_main() const { return std::this_thread::get_id() == main_thread.load(); }

  std::shared_ptr<Window::Record> find(std::string_view label) const {
    std::lock_guard lock(windows_mu);
    for (const auto& r : windows)
      if (r->label == label) return r;
    return nullptr;
  }

  // Gives a copy, so callers can walk it without the lock while handlers open or destroy windows,
  // which takes the same mutex.
  std::vector<std::shared_ptr<Window::Record>> snapshot() const {
    std::lock_guard lock(windows_mu);
    return windows;
  }

  // Plugins come before the application's handlers, each in order of registration. All get the
  // same event object, and the caller reads prevented() only after the last of them.
  void dispatch_run_event(RunEvent& ev) {
    App app = handle();
    for (auto& p : plugins) p->on_run_event(app, ev);
    for (auto& h : run_handlers) h(app, ev);
  }

  // The first task on the loop: configured windows, then the setup hook, then the Ready event. The
  // hook can therefore look up those windows. A failure in either of the first two ends the
  // program.
  void ready() {
    for (const WindowConfig& cfg : context.windows) {
      if (!cfg.create) continue;
      auto w = handle().create_window(cfg);
      if (!w) fatal("Failed to create window " + cfg.label + ": " + w.error());
    }
    if (setup) {
      App app = handle();
      auto r = (*setup)(app);
      if (!r) fatal("Failed to setup app: " + r.error());
    }
    RunEvent ev{RunEvent::Kind::Ready};
    dispatch_run_event(ev);
  }

  // Handlers may veto the exit through the event; then nothing changes and a later request asks
  // again.
  void request_exit(int code) {
    if (quitting) return;
    RunEvent ev{RunEvent::Kind::ExitRequested, code};
    dispatch_run_event(ev);
    if (ev.prevented()) return;
    quitting = true;
    exit_code = code;
    backend->quit();
    queue.interrupt();
  }

  // Bookkeeping after a native window is gone; callers have already emptied rec->impl. The record
  // leaves the list before the event goes out, so a handler that looks up the label finds nothing
  // and may reuse it. The lock is released for the dispatch, as handlers may need it.
  void forget(const std::shared_ptr<Window::Record>& rec) {
    rec->alive = false;
    rec->listeners.clear();
    {
      std::lock_guard lock(windows_mu);
      std::erase(windows, rec);
    }
    RunEvent ev{RunEvent::Kind::WindowDestroyed, 0, rec->label};
    dispatch_run_event(ev);
    bool none_left;
    {
      std::lock_guard lock(windows_mu);
      // Looked up after the dispatch: if the last window goes but a handler opens a new one, the
      // application stays up.
      none_left = windows.empty();
    }
    if (none_left) request_exit(0);
  }

  void destroy(const std::shared_ptr<Window::Record>& rec) {
    // Moved out before the native destroy: if that calls on_destroyed() for the same label, it
    // finds no impl and returns, so forget() runs once. A second destroy() stops here for the same
    // reason.
    std::unique_ptr<WindowImpl> impl = std::move(rec->impl);
    if (!impl) return;
    impl->destroy();
    impl.reset();
    forget(rec);
  }

  // --- IPC ---

  Responder::Deliver deliver_to(const std::shared_ptr<Window::Record>& rec, std::uint64_t call_id) {
    std::weak_ptr<Inner> weak_app = weak_from_this();
    std::weak_ptr<Window::Record> weak_rec = rec;
    // The document is fixed at the time of the call. If a call comes from generation 3 and the
    // window then loads another page, the counter is 4 when the answer arrives and it is dropped.
    std::uint64_t generation = rec->generation;
    return [weak_app, weak_rec, generation, call_id](Answer answer) {
      auto app = weak_app.lock();
      if (!app) return;
      // Always through the queue: answers reach the page on the main thread,
      // and only the document that asked.
      app->queue.post([weak_rec, generation, call_id, answer = std::move(answer)] {
        auto r = weak_rec.lock();
        if (r && r->impl && r->generation == generation)
          r->impl->webview().send_answer(call_id, answer);
      });
    };
  }

  // Handles the built-in event and window commands. True means the call has been answered, also
  // when the answer is a rejection; false lets on_ipc() go on to the plugins. The comma
  // expressions reject and return true in one statement.
  bool core_command(Invoke& call, const std::shared_ptr<Window::Record>& rec) {
    const std::string& cmd = call.command();
    Responder& reply = call.responder();
    if (cmd == "plugin:event|listen") {
      auto event = call.arg<std::string>("event");
      if (!event) return reply.reject(event.error()), true;
      if (!valid_event_name(event.value()))
        return reply.reject("invalid event name: " + event.value()), true;
      reply.resolve(rec->listeners.listen(event.value()));
      return true;
    }
    if (cmd == "plugin:event|unlisten") {
      auto event = call.arg<std::string>("event");
      if (!event) return reply.reject(event.error()), true;
      auto id = call.arg<std::uint32_t>("eventId");
      if (!id) return reply.reject(id.error()), true;
      rec->listeners.unlisten(event.value(), id.value());
      reply.resolve(nullptr);
      return true;
    }
    if (cmd == "plugin:window|set_title" || cmd == "plugin:window|destroy") {
      // The page may name a window; the caller's own by default.
      auto label = call.arg<std::optional<std::string>>("label");
      if (!label) return reply.reject(label.error()), true;
      auto target = label.value() ? find(*label.value()) : rec;
      if (!target || !target->impl) return reply.reject("window not found"), true;
      if (cmd == "plugin:window|destroy") {
        // The answer only goes into the queue here. When a page destroys its own window, the impl
        // is gone by the time the task runs, and the answer is dropped.
        reply.resolve(nullptr);
        destroy(target);
        return true;
      }
      auto title = call.arg<std::string>("value");
      if (!title) return reply.reject(title.error()), true;
      auto r = target->impl->set_title(title.value());
      if (r) reply.resolve(nullptr);
      else reply.reject(r.error());
      return true;
    }
    return false;
  }

  // Routes a call from a page. After the permission check the application's handler is asked
  // first, then the built-in commands, then the plugin named in the command; the first to claim it
  // ends the search. Since the handler comes first, it can take over a built-in command.
  void on_ipc(const std::string& label, IncomingCall call) override {
    auto rec = find(label);
    if (!rec || !rec->impl) return;
    WebViewImpl& view = rec->impl->webview();
    // Comes before any handler sees the call. A refusal is logged and sent directly, as no
    // Responder exists yet.
    if (auto refused = check_call(call, label, ipc_key, context.acl)) {
      refusals.note(refused->cause, label);
      view.send_answer(call.id, Answer{Err{std::move(refused->message)}});
      return;
    }

    Responder responder(call.command, deliver_to(rec, call.id));
    Invoke inv(call.command, std::move(call.body), std::move(call.headers),
               Caller{label, std::move(call.url)}, std::move(responder));
    App app = handle();
    if (handler && handler(app, inv)) return;
    if (core_command(inv, rec)) return;
    const std::string& cmd = inv.command();
    if (cmd.rfind("plugin:", 0) == 0) {
      auto bar = cmd.find('|');
      if (bar != std::string::npos) {
        // For "plugin:fs|read" the bar is at 9, so the plugin is the 2 characters from 7, "fs",
        // and the rest is "read".
        std::string plugin = cmd.substr(7, bar - 7);
        std::string name = cmd.substr(bar + 1);
        for (auto& p : plugins)
          if (p->name() == plugin && p->on_invoke(app, name, inv)) return;
      }
    }
    // Also reached when the named plugin exists but does not claim the command.
    inv.responder().reject("command " + cmd + " not found");
  }

  // A close request passes three stages: handlers may prevent it, a page that listens for it takes
  // over the decision, and otherwise the window is destroyed.
  void on_close_requested(const std::string& label) override {
    auto rec = find(label);
    if (!rec || !rec->impl) return;
    RunEvent ev{RunEvent::Kind::WindowCloseRequested, 0, label};
    dispatch_run_event(ev);
    if (ev.prevented()) return;
    // A page that listens decides itself, and destroys the window when done.
    auto ids = rec->listeners.listeners(std::string(kCloseRequestedEvent));
    if (!ids.empty()) {
      rec->impl->webview().send_event(std::string(kCloseRequestedEvent), Json::object(), ids);
      return;
    }
    destroy(rec);
  }

  // For a window that went without our asking: the impl is released without calling its destroy(),
  // then the same bookkeeping runs.
  void on_destroyed(const std::string& label) override {
    auto rec = find(label);
    if (!rec || !rec->impl) return;
    rec->impl.reset();
    forget(rec);
  }

  void on_document_committed(const std::string& label, const std::string& url) override {
    auto rec = find(label);
    if (!rec || !rec->impl) return;
    // Makes answers still pending for the previous document stale, see deliver_to(). Its listeners
    // go as well, and both happen before plugins hear of the new page.
    ++rec->generation;
    rec->listeners.clear();
    App app = handle();
    for (auto& p : plugins) p->on_page_load(app, label, url);
  }

  // Runs the protocol handler on the blocking pool, so a slow one does not stall the loop, and
  // calls `finish` back on the main thread. Without a handler the answer is 404.
  void on_protocol_request(ProtocolRequest request,
                           std::function<void(ProtocolResponse)> finish) override {
    if (!protocol) {
      finish(ProtocolResponse{404, {{"Content-Type", "text/plain"}}, Bytes{}});
      return;
    }
    std::weak_ptr<Inner> weak = weak_from_this();
    auto job = [weak, request = std::move(request), finish]() {
      auto app = weak.lock();
      if (!app) return;
      ProtocolResponse response = app->protocol(request);
      app->queue.post([finish, response = std::move(response)]() mutable { finish(std::move(response)); });
    };
    // The job holds its own copy of `finish`, so this one can still answer 503 when the pool takes
    // no more work.
    if (!blocking_pool.spawn(job)) finish(ProtocolResponse{503, {}, Bytes{}});
  }

  void on_menu(const std::string& id) override {
    RunEvent ev{RunEvent::Kind::MenuActivated};
    ev.menu_id = id;
    dispatch_run_event(ev);
    // Comes after the event, and handlers can still prevent the exit that it requests.
    if (id == kQuitMenuId) request_exit(0);
  }

  // Unlike request_exit(), sends no ExitRequested event, so nothing can hold the exit up. The Exit
  // event still follows from run().
  void on_terminate() override {
    if (quitting) return;
    quitting = true;
    exit_code = 0;
    backend->quit();
    queue.interrupt();
  }

  // Main thread only, as it reads impl and listeners. A null `only` means every window; a window
  // without listeners for the event is skipped.
  void deliver_event(const std::string& event, const Json& payload, const std::string* only) {
    for (const auto& rec : snapshot()) {
      if (only && rec->label != *only) continue;
      if (!rec->impl) continue;
      auto ids = rec->listeners.listeners(event);
      if (!ids.empty()) rec->impl->webview().send_event(event, payload, ids);
    }
  }
};

// --- Window ---

const std::string& Window::label() const { return r_->label; }
const WindowConfig& Window::config() const { return r_->config; }
bool Window::alive() const { return r_->alive.load(); }

// Wraps `body` as an operation on the WindowImpl `w`. On the main thread it runs at once and its
// result is returned. Elsewhere it is posted, so success means only that it was queued: its own
// result is discarded, and it is skipped if the window has gone by then. Arguments are captured by
// copy because the task can outlive the call.
#define WEFT_WINDOW_OP(body)                                                       \
  auto app = r_->app.lock();                                                       \
  if (!app) return Err{"the application has ended"};                             \
  auto rec = r_;                                                                   \
  auto op = [=](WindowImpl & w) -> Result<void> { body };                          \
  if (app->on_main()) {                                                            \
    if (!rec->impl) return Err{"window destroyed"};                               \
    return op(*rec->impl);                                                         \
  }                                                                                \
  if (!app->queue.post([rec, op] {                                                 \
        if (rec->impl) (void)op(*rec->impl);                                       \
      }))                                                                          \
    return Err{"the event loop has ended"};                                       \
  return {};

Result<void> Window::set_title(const std::string& title) { WEFT_WINDOW_OP(return w.set_title(title);) }
Result<void> Window::unminimize() { WEFT_WINDOW_OP(return w.unminimize();) }
Result<void> Window::focus() { WEFT_WINDOW_OP(return w.focus();) }
Result<void> Window::set_fullscreen(bool on) { WEFT_WINDOW_OP(return w.set_fullscreen(on);) }
Result<void> Window::set_keep_above(bool on) { WEFT_WINDOW_OP(return w.set_keep_above(on);) }
Result<void> Window::set_closable(bool on) { WEFT_WINDOW_OP(return w.set_closable(on);) }
Result<void> Window::set_minimizable(bool on) { WEFT_WINDOW_OP(return w.set_minimizable(on);) }
Result<void> Window::eval(const std::string& script) {
  WEFT_WINDOW_OP(w.webview().eval(script); return {};)
}
// From another thread `fn` runs after this returns, so whatever it refers to must live that long.
Result<void> Window::with_webview(std::function<void(void*)> fn) {
  WEFT_WINDOW_OP(fn(w.webview().native_handle()); return {};)
}
#undef WEFT_WINDOW_OP

// Does not use the macro: Inner::destroy() must take the impl out of the record and run the
// bookkeeping, which an operation on a WindowImpl& cannot do.
Result<void> Window::destroy() {
  auto app = r_->app.lock();
  if (!app) return Err{"the application has ended"};
  if (app->on_main()) {
    app->destroy(r_);
    return {};
  }
  std::weak_ptr<App::Inner> weak = app;
  auto rec = r_;
  if (!app->queue.post([weak, rec] {
        if (auto a = weak.lock()) a->destroy(rec);
      }))
    return Err{"the event loop has ended"};
  return {};
}

// This and the getters below need an immediate answer, so they do not post: off the main thread,
// or once the window is gone, they give an empty value.
std::vector<Monitor> Window::monitors() {
  auto app = r_->app.lock();
  if (!app || !app->on_main() || !r_->impl) return {};
  return r_->impl->monitors();
}

void* Window::native_handle() {
  auto app = r_->app.lock();
  if (!app || !app->on_main() || !r_->impl) return nullptr;
  return r_->impl->native_handle();
}

std::uint64_t Window::x11_window() {
  auto app = r_->app.lock();
  if (!app || !app->on_main() || !r_->impl) return 0;
  return r_->impl->x11_window();
}

std::int64_t Window::window_process() {
  auto app = r_->app.lock();
  if (!app || !app->on_main() || !r_->impl) return 0;
  return r_->impl->window_process();
}

// --- App ---

int App::run() {
  Inner& in = *inner_;
  // The flag is never reset, so a second run() is fatal even after the first has returned.
  if (in.ran.exchange(true)) fatal("the application's loop can run only once");
  // Set before the loop starts, since ready() runs on it and create_window() insists on the main
  // thread.
  in.main_thread = std::this_thread::get_id();
  in.backend->run(in.queue);

  // Sent while the windows are still listed, so handlers can reach them a last time.
  RunEvent ev{RunEvent::Kind::Exit, in.exit_code};
  in.dispatch_run_event(ev);
  // Posts fail from here on; work already running finishes first.
  in.queue.close();
  in.async_pool.shutdown();
  in.blocking_pool.shutdown();
  // Goes round forget(), so the windows closed here raise no WindowDestroyed events and no further
  // exit request.
  for (const auto& rec : in.snapshot()) {
    if (auto impl = std::move(rec->impl)) impl->destroy();
    rec->alive = false;
  }
  {
    std::lock_guard lock(in.windows_mu);
    in.windows.clear();
  }
  return in.exit_code;
}

const Context& App::context() const { return inner_->context; }
const PathResolver& App::paths() const { return inner_->paths; }
bool App::on_main_thread() const { return inner_->on_main(); }
const std::string& App::ipc_key() const { return inner_->ipc_key; }
StateRegistry& App::states() const { return *inner_->states; }

// False when the queue no longer takes tasks, as after run() has closed it.
bool App::post(std::function<void()> task) const { return inner_->queue.post(std::move(task)); }
bool App::spawn(std::function<void()> task) const { return inner_->async_pool.spawn(std::move(task)); }
bool App::spawn_blocking(std::function<void()> task) const {
  return inner_->blocking_pool.spawn(std::move(task));
}

// Shared by emit() and emit_to(); `only` is null for all windows. On the main thread the event has
// been handed to the webviews on return, elsewhere it is only queued. A label that matches no
// window is not an error.
static Result<void> emit_impl(const std::shared_ptr<App::Inner>& inner, const std::string* only,
                              const std::string& event, Json payload) {
  if (!valid_event_name(event)) return Err{"invalid event name: " + event};
  if (inner->on_main()) {
    inner->deliver_event(event, payload, only);
    return {};
  }
  std::weak_ptr<App::Inner> weak = inner;
  // The label is copied because `only` points to the caller's string, which may be gone when the
  // task runs.
  std::optional<std::string> target;
  if (only) target = *only;
  bool posted = inner->queue.post([weak, target, event, payload = std::move(payload)] {
    if (auto a = weak.lock()) a->deliver_event(event, payload, target ? &*target : nullptr);
  });
  if (!posted) return Err{"the event loop has ended"};
  return {};
}

Result<void> App::emit(const std::string& event, Json payload) const {
  return emit_impl(inner_, nullptr, event, std::move(payload));
}

Result<void> App::emit_to(const std::string& window, const std::string& event, Json payload) const {
  return emit_impl(inner_, &window, event, std::move(payload));
}

// Only requests the exit: a handler may prevent it, and from another thread it happens later.
void App::exit(int code) const {
  if (inner_->on_main()) {
    inner_->request_exit(code);
    return;
  }
  std::weak_ptr<Inner> weak = inner_;
  inner_->queue.post([weak, code] {
    if (auto a = weak.lock()) a->request_exit(code);
  });
}

Result<Window> App::create_window(const WindowConfig& config) const {
  Inner& in = *inner_;
  if (!in.on_main()) return Err{"windows are created on the main thread"};
  if (config.label.empty()) return Err{"a window needs a label"};
  // Windows are added only in this method and only on the main thread, so no other thread can take
  // the label between this check and push_back.
  if (in.find(config.label)) return Err{"a window labelled " + config.label + " already exists"};
  // The record is not listed yet, so backend callbacks for this label are ignored until push_back
  // below.
  auto impl = in.backend->create_window(config);
  if (!impl) return std::move(impl).take_error();
  auto rec = std::make_shared<Window::Record>();
  rec->label = config.label;
  rec->config = config;
  rec->app = inner_;
  rec->impl = std::move(impl).value();
  {
    std::lock_guard lock(in.windows_mu);
    in.windows.push_back(rec);
  }
  return Window(rec);
}

std::optional<Window> App::window(std::string_view label) const {
  auto rec = inner_->find(label);
  if (!rec) return std::nullopt;
  return Window(rec);
}

std::vector<Window> App::windows() const {
  std::vector<Window> out;
  for (auto& rec : inner_->snapshot()) out.push_back(Window(rec));
  return out;
}

Result<void> App::set_menu(std::vector<MenuItem> items) const {
  // Checked before posting, so the caller gets the error on whichever thread it is.
  if (auto r = check_menu(items); !r) return r;
  if (inner_->on_main()) {
    inner_->backend->set_menu(items);
    return {};
  }
  std::weak_ptr<Inner> weak = inner_;
  if (!inner_->queue.post([weak, items = std::move(items)] {
        if (auto a = weak.lock()) a->backend->set_menu(items);
      }))
    return Err{"the event loop has ended"};
  return {};
}

// Takes the same path as a close request from the backend, so handlers and the page can keep the
// window open.
void App::request_close(const std::string& label) const {
  if (inner_->on_main()) {
    inner_->on_close_requested(label);
    return;
  }
  std::weak_ptr<Inner> weak = inner_;
  inner_->queue.post([weak, label] {
    if (auto a = weak.lock()) a->on_close_requested(label);
  });
}

// --- Builder ---

Builder::Builder(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)), states_(std::make_unique<StateRegistry>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  // There is one setup hook and a second is fatal, whereas a second invoke or protocol handler
  // replaces the first and run event handlers add up.
  if (setup_) fatal("the setup hook is already set");
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::on_run_event(RunEventHandler handler) {
  run_handlers_.push_back(std::move(handler));
  return *this;
}

Builder& Builder::app_protocol(ProtocolHandler handler) {
  protocol_ = std::move(handler);
  return *this;
}

Builder& Builder::paths(PathResolver resolver) {
  paths_ = std::move(resolver);
  return *this;
}

Builder& Builder::pool_sizes(std::size_t async_threads, std::size_t blocking_threads) {
  async_threads_ = async_threads;
  blocking_threads_ = blocking_threads;
  return *this;
}

// Moves the builder's parts into the application, which leaves backend_ null; a second build() is
// refused by that. The order matters: plugins are initialized before the backend is attached, and
// an error from either gives no App.
Result<App> Builder::build(Context context) {
  if (!backend_) return Err{"the builder was already used"};
  // The name routes "plugin:<name>|..." commands and picks the configuration section, so it must
  // be unique.
  for (std::size_t i = 0; i < plugins_.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (plugins_[i]->name() == plugins_[j]->name())
        return Err{"plugin " + plugins_[i]->name() + " is registered twice"};

  // Reads context.identifier, so it must stand before the context is moved away.
  PathResolver paths = paths_ ? *paths_ : PathResolver(context.identifier);
  auto inner = std::make_shared<App::Inner>(std::move(backend_), std::move(context), std::move(paths),
                                            async_threads_, blocking_threads_);
  inner->plugins = std::move(plugins_);
  inner->setup = std::move(setup_);
  inner->handler = std::move(handler_);
  inner->run_handlers = std::move(run_handlers_);
  inner->protocol = std::move(protocol_);
  inner->states = std::move(states_);
  // A new key for each build; the page setup below carries it, and on_ipc() passes it to
  // check_call() for every call.
  inner->ipc_key = random_hex(16);
  // First in the queue: setup runs before anything posted later.
  std::weak_ptr<App::Inner> weak = inner;
  // Held weakly because the queue is a member of `inner`: a shared pointer inside it would keep
  // the application alive through itself.
  inner->queue.post([weak] {
    if (auto a = weak.lock()) a->ready();
  });

  App app(inner);
  // No thread counts as the main thread yet, so a plugin cannot create windows in initialize(),
  // and what it posts runs after ready().
  for (auto& p : inner->plugins) {
    const Json& all = inner->context.plugins;
    // Static, so the reference `section` has an object to refer to when a plugin has no
    // configuration; such a plugin gets null.
    static const Json kNull;
    const Json& section =
        all.is_object() && all.contains(p->name()) ? all[p->name()] : kNull;
    auto r = p->initialize(app, section);
    if (!r) return Err{"plugin " + p->name() + " failed to initialize: " + r.error()};
  }
  // Points at the permission list inside `inner`, so it is valid only as long as the application
  // lives.
  PageSetup page{inner->ipc_key, &inner->context.acl, {}, {}};
  // A folder that cannot be determined is not an error; its field just stays empty.
  if (auto d = inner->paths.app_data_dir()) page.website_data_dir = (d.value() / "webview").string();
  if (auto c = inner->paths.app_cache_dir()) page.website_cache_dir = (c.value() / "webview").string();
  // Comes last, because from here on the backend has the sink and may call into it.
  if (auto r = inner->backend->attach(*inner, page); !r) return std::move(r).take_error();
  return app;
}

}  // namespace weft
