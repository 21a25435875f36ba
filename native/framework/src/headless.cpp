/*
 * Stands in for a real window system: web views and windows record what is asked of them, and the
 * backend plays the part of the user and the page. run() publishes the main queue and drains it
 * until quit() is called. Calls from outside go through sync(), which runs a step on that queue
 * and waits for it, so the sink hears events on the main thread. Windows belong to the caller; the
 * backend keeps plain pointers, which the window destructor removes.
 */
#include "weft/headless.hpp"

#include <chrono>
#include <future>

#include "weft/url.hpp"

namespace weft {

// --- FakeWebView ---

void FakeWebView::send_answer(std::uint64_t call_id, const Answer& answer) {
  {
    std::lock_guard lock(mu_);
    answers_.emplace(call_id, answer);
    // Kept so that a caller can check which thread answered. A later answer to the same id
    // replaces the entry.
    answer_threads_[call_id] = std::this_thread::get_id();
  }
  cv_.notify_all();
}

void FakeWebView::send_event(const std::string& event, const Json& payload,
                             const std::vector<std::uint32_t>& listener_ids) {
  std::lock_guard lock(mu_);
  events_.push_back({event, payload, listener_ids});
}

void FakeWebView::eval(const std::string& script) {
  std::lock_guard lock(mu_);
  evals_.push_back(script);
}

// Nothing is loaded; only the stored address changes.
void FakeWebView::navigate(const std::string& url) { set_url(url); }
void FakeWebView::reload() {}

std::string FakeWebView::url() const {
  std::lock_guard lock(mu_);
  return url_;
}

void FakeWebView::set_url(std::string url) {
  std::lock_guard lock(mu_);
  url_ = std::move(url);
}

std::optional<Answer> FakeWebView::wait_answer(std::uint64_t call_id, int timeout_ms) {
  std::unique_lock lock(mu_);
  // The condition is tested before waiting, so an answer that came earlier is found at once, and a
  // spurious wakeup does not end the wait.
  bool got = cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                          [&] { return answers_.count(call_id) > 0; });
  if (!got) return std::nullopt;
  return answers_.find(call_id)->second;
}

std::size_t FakeWebView::answer_count(std::uint64_t call_id) const {
  std::lock_guard lock(mu_);
  return answers_.count(call_id);
}

std::optional<std::thread::id> FakeWebView::answered_on(std::uint64_t call_id) const {
  std::lock_guard lock(mu_);
  auto it = answer_threads_.find(call_id);
  if (it == answer_threads_.end()) return std::nullopt;
  return it->second;
}

std::vector<SentEvent> FakeWebView::events() const {
  std::lock_guard lock(mu_);
  return events_;
}

std::vector<std::string> FakeWebView::evals() const {
  std::lock_guard lock(mu_);
  return evals_;
}

// --- FakeWindow ---

FakeWindow::~FakeWindow() {
  // Without this the backend's map would keep a pointer to a dead window.
  if (owner_) owner_->forget(this);
}

// Records the call by name, even when it is made to fail. `fail_next` works for one call and is
// then cleared. The methods below change their field only if this succeeds, so a failed call
// leaves the state as it was.
Result<void> FakeWindow::op(const char* name) {
  calls.emplace_back(name);
  if (fail_next) {
    std::string why = std::move(*fail_next);
    fail_next.reset();
    return Err{why};
  }
  return {};
}

Result<void> FakeWindow::set_title(const std::string& t) {
  auto r = op("set_title");
  if (r) title = t;
  return r;
}

Result<void> FakeWindow::unminimize() {
  auto r = op("unminimize");
  if (r) minimized = false;
  return r;
}

Result<void> FakeWindow::focus() {
  auto r = op("focus");
  if (r) focused = true;
  return r;
}

Result<void> FakeWindow::set_fullscreen(bool on) {
  auto r = op("set_fullscreen");
  if (r) fullscreen = on;
  return r;
}

Result<void> FakeWindow::set_keep_above(bool on) {
  auto r = op("set_keep_above");
  if (r) keep_above = on;
  return r;
}

Result<void> FakeWindow::set_closable(bool on) {
  auto r = op("set_closable");
  if (r) closable = on;
  return r;
}

Result<void> FakeWindow::set_minimizable(bool on) {
  auto r = op("set_minimizable");
  if (r) minimizable = on;
  return r;
}

// --- HeadlessBackend ---

void HeadlessBackend::run(MainQueue& queue) {
  {
    std::lock_guard lock(mu_);
    // sync() may already be waiting for this pointer on another thread, hence the notify after the
    // lock is released.
    queue_ = &queue;
  }
  started_.notify_all();
  // The flag is read between rounds, and quit() does not wake the queue itself. A task that calls
  // quit() ends the loop once the current drain returns.
  while (!quit_) {
    queue.wait_for_work();
    queue.drain();
  }
  std::lock_guard lock(mu_);
  queue_ = nullptr;
}

void HeadlessBackend::quit() { quit_ = true; }

Result<void> HeadlessBackend::attach(BackendSink& sink, const PageSetup& page) {
  std::lock_guard lock(mu_);
  ++attach_calls;
  // This error stays set and fails later attempts too, unlike `create_error`, which is used up by
  // one call.
  if (attach_error) return Err{*attach_error};
  // The sink is kept by address, so it must outlive its use here.
  sink_ = &sink;
  key_ = page.ipc_key;
  return {};
}

void HeadlessBackend::set_menu(const std::vector<MenuItem>& items) {
  std::lock_guard lock(mu_);
  menu_ = items;
}

std::vector<MenuItem> HeadlessBackend::menu() const {
  std::lock_guard lock(mu_);
  return menu_;
}

// Needs a successful attach() first, because sink_ is used without a check; the same holds for
// terminate() and fetch().
void HeadlessBackend::activate_menu(const std::string& id) {
  sync([&] { sink_->on_menu(id); });
}

void HeadlessBackend::terminate() {
  sync([&] { sink_->on_terminate(); });
}

ProtocolResponse HeadlessBackend::fetch(const std::string& path) {
  std::promise<ProtocolResponse> got;
  auto fut = got.get_future();
  sync([&] {
    ProtocolRequest req{"GET", window_page_url(path), path, {}};
    // The reply may come after the handler has returned. The promise stays valid meanwhile because
    // fetch() blocks on the future, and it takes one reply only: a second set_value() would throw.
    sink_->on_protocol_request(std::move(req), [&](ProtocolResponse r) { got.set_value(std::move(r)); });
  });
  return fut.get();
}

Result<std::unique_ptr<WindowImpl>> HeadlessBackend::create_window(const WindowConfig& config) {
  std::lock_guard lock(mu_);
  if (create_error) {
    std::string why = std::move(*create_error);
    create_error.reset();
    return Err{why};
  }
  auto w = std::make_unique<FakeWindow>(this, config, window_page_url(config.url));
  w->title = config.title;
  // A second window with the same label takes over the entry while the first one may still exist.
  windows_[config.label] = w.get();
  return std::unique_ptr<WindowImpl>(std::move(w));
}

void HeadlessBackend::forget(FakeWindow* w) {
  std::lock_guard lock(mu_);
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    // Comparing the pointer and not the label keeps an older window from removing the newer one
    // that took its label.
    if (it->second == w) {
      destroyed_.push_back(it->first);
      windows_.erase(it);
      return;
    }
  }
}

std::vector<std::string> HeadlessBackend::destroyed() const {
  std::lock_guard lock(mu_);
  return destroyed_;
}

// Waits until run() has published its queue, posts `fn` there and returns when it has finished, so
// `fn` may refer to the caller's locals. A thread that still has to enter run() itself would wait
// here forever. If post() returns false, there is nothing to wait for and it returns at once.
void HeadlessBackend::sync(std::function<void()> fn) {
  MainQueue* q;
  {
    std::unique_lock lock(mu_);
    started_.wait(lock, [&] { return queue_ != nullptr; });
    // The pointer is copied so that the lock can be released before the post: `fn` may take mu_
    // itself, as window() does.
    q = queue_;
  }
  std::promise<void> done;
  auto fut = done.get_future();
  if (!q->post([&] {
        fn();
        done.set_value();
      }))
    return;
  fut.wait();
}

FakeWindow* HeadlessBackend::window(const std::string& label) {
  std::lock_guard lock(mu_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::string HeadlessBackend::ipc_key() const {
  std::lock_guard lock(mu_);
  return key_;
}

std::uint64_t HeadlessBackend::inject(const std::string& label, IncomingCall call) {
  {
    std::lock_guard lock(mu_);
    // An id of 0 asks for a fresh one; another value is kept, so a caller can choose its own.
    if (call.id == 0) call.id = next_call_++;
  }
  // Copied now because the call is moved away below.
  std::uint64_t id = call.id;
  sync([&] {
    if (sink_) sink_->on_ipc(label, std::move(call));
  });
  return id;
}

// Sends a command as the top frame of the window's page would, with the key from attach(). It
// takes two trips to the main thread: one to read the page address, one in inject() to deliver.
// With an unknown label the address is left unset and the call is still sent.
std::uint64_t HeadlessBackend::call(const std::string& label, const std::string& command,
                                    InvokeBody body, Headers headers) {
  IncomingCall c;
  c.key = ipc_key();
  c.frame = CallFrame::Top;
  c.command = command;
  c.body = std::move(body);
  c.headers = std::move(headers);
  sync([&] {
    if (auto* w = window(label)) c.url = w->view.url();
  });
  return inject(label, std::move(c));
}

void HeadlessBackend::request_close(const std::string& label) {
  // Nothing is closed here; the sink is merely told of the request.
  sync([&] {
    if (sink_) sink_->on_close_requested(label);
  });
}

void HeadlessBackend::commit_document(const std::string& label, const std::string& url) {
  sync([&] {
    // The address changes first, so a sink that reads it during the callback sees the new
    // document.
    if (auto* w = window(label)) w->view.set_url(url);
    if (sink_) sink_->on_document_committed(label, url);
  });
}

void HeadlessBackend::kill_window(const std::string& label) {
  // This reports the loss but does not free the window object, which stays listed until its owner
  // destroys it.
  sync([&] {
    if (sink_) sink_->on_destroyed(label);
  });
}

}  // namespace weft
