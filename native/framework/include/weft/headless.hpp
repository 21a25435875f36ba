#pragma once
// A backend without a platform: windows are records and each web view is a
// fake that records what is sent to it and can inject IPC calls. All command,
// plugin and state logic is tested on it.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "weft/backend.hpp"

namespace weft {

struct SentEvent {
  std::string event;
  Json payload;
  std::vector<std::uint32_t> listener_ids;
};

class HeadlessBackend;

class FakeWebView final : public WebViewImpl {
 public:
  explicit FakeWebView(std::string url) : url_(std::move(url)) {}

  void send_answer(std::uint64_t call_id, const Answer& answer) override;
  void send_event(const std::string& event, const Json& payload,
                  const std::vector<std::uint32_t>& listener_ids) override;
  void eval(const std::string& script) override;
  void navigate(const std::string& url) override;
  void reload() override;
  std::string url() const override;
  void* native_handle() override { return this; }

  // Any thread: waits for the answer of `call_id`.
  std::optional<Answer> wait_answer(std::uint64_t call_id, int timeout_ms = 5000);
  // Every answer of `call_id` that arrived (the one-answer rule says: one).
  std::size_t answer_count(std::uint64_t call_id) const;
  // The thread on which the answer of `call_id` was delivered.
  std::optional<std::thread::id> answered_on(std::uint64_t call_id) const;
  std::vector<SentEvent> events() const;
  std::vector<std::string> evals() const;
  void set_url(std::string url);

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::multimap<std::uint64_t, Answer> answers_;
  std::map<std::uint64_t, std::thread::id> answer_threads_;
  std::vector<SentEvent> events_;
  std::vector<std::string> evals_;
  std::string url_;
};

class FakeWindow final : public WindowImpl {
 public:
  FakeWindow(HeadlessBackend* owner, WindowConfig config, std::string url)
      : config(std::move(config)), view(std::move(url)), owner_(owner) {}
  ~FakeWindow() override;

  Result<void> set_title(const std::string& t) override;
  void destroy() override { destroyed = true; }
  Result<void> unminimize() override;
  Result<void> focus() override;
  Result<void> set_fullscreen(bool on) override;
  Result<void> set_keep_above(bool on) override;
  Result<void> set_closable(bool on) override;
  Result<void> set_minimizable(bool on) override;
  std::vector<Monitor> monitors() override { return monitor_list; }
  void* native_handle() override { return this; }
  WebViewImpl& webview() override { return view; }

  // What the window looks like now. Read on the main thread.
  WindowConfig config;
  std::string title;
  bool destroyed = false;
  bool minimized = false;
  bool focused = false;
  bool fullscreen = false;
  bool keep_above = false;
  bool closable = true;
  bool minimizable = true;
  std::vector<Monitor> monitor_list{{"fake-0", 0, 0, 1920, 1080, 1.0, true}};
  std::vector<std::string> calls;  // operations in order, e.g. "focus"
  std::optional<std::string> fail_next;  // the next operation fails with this text
  FakeWebView view;

 private:
  Result<void> op(const char* name);
  HeadlessBackend* owner_;
};

class HeadlessBackend final : public Backend {
 public:
  Result<void> attach(BackendSink& sink, const PageSetup& page) override;
  std::optional<std::string> attach_error;  // attach fails with this text
  int attach_calls = 0;                     // the platform starts once
  void run(MainQueue& queue) override;
  void quit() override;
  Result<std::unique_ptr<WindowImpl>> create_window(const WindowConfig& config) override;
  void set_menu(const std::vector<MenuItem>& items) override;

  // --- test controls; call them from any thread once the loop runs ---

  // Runs `fn` on the main thread and waits for it.
  void sync(std::function<void()> fn);
  // The fake window by label (main thread, or inside sync()).
  FakeWindow* window(const std::string& label);
  // Sends a call from the page of `label` as the page would; answers the call id.
  // The call says itself which frame it comes from (none: not known).
  std::uint64_t inject(const std::string& label, IncomingCall call);
  // Sends a call with the right key from the top frame of the window's current page.
  std::uint64_t call(const std::string& label, const std::string& command, InvokeBody body = Json::object(),
                     Headers headers = {});
  void request_close(const std::string& label);
  void commit_document(const std::string& label, const std::string& url);
  // The window manager destroyed the window.
  void kill_window(const std::string& label);
  void activate_menu(const std::string& id);
  void terminate();
  // A request under the application protocol, answered through the app's handler.
  ProtocolResponse fetch(const std::string& path);
  std::vector<MenuItem> menu() const;

  std::string ipc_key() const;
  std::optional<std::string> create_error;  // the next create_window fails with this text
  // Labels of the fake windows that were destroyed, in order.
  std::vector<std::string> destroyed() const;

 private:
  friend class FakeWindow;
  void forget(FakeWindow* w);
  std::vector<std::string> destroyed_;
  MainQueue* queue_ = nullptr;
  BackendSink* sink_ = nullptr;
  bool quit_ = false;
  mutable std::mutex mu_;
  std::condition_variable started_;
  std::string key_;
  std::vector<MenuItem> menu_;
  std::uint64_t next_call_ = 1;
  std::map<std::string, FakeWindow*> windows_;
};

}  // namespace weft
