#pragma once
// Chromium's one window and its page, as the framework sees them: the
// window's calls go to Chromium over the DevTools protocol, its hints to the
// X11 window directly.
#include <glib.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chromium_scripts.hpp"
#include "chromium_state.hpp"
#include "hang_watch.hpp"
#include "net_wm_icon.hpp"
#include "weft/glib_restore.hpp"

namespace weft {

// --- the page ---

class ChromiumView final : public WebViewImpl {
 public:
  ChromiumView(ChromiumBackend::State* s, ChromiumWin* win) : s_(s), win_(win) {}
  void send_answer(std::uint64_t call_id, const Answer& answer) override;
  void send_event(const std::string& event, const Json& payload,
                  const std::vector<std::uint32_t>& listener_ids) override;
  void eval(const std::string& script) override;
  void navigate(const std::string& url) override;
  void reload() override;
  std::string url() const override;
  void* native_handle() override;

 private:
  ChromiumBackend::State* s_;
  ChromiumWin* win_;
};

class ChromiumWin final : public WindowImpl {
 public:
  ChromiumWin(ChromiumBackend::State* s, const WindowConfig& config)
      : s_(s), config_(config), view_(s, this), title_(config.title),
        hang_(std::chrono::milliseconds(s->options.hung_page_ms)) {
    std::vector<std::string> images = config.icon_images;
    if (!config.icon.empty()) {
      std::ifstream in(config.icon, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      images = {bytes.str()};
    }
    icon_ = chromium::net_wm_icon(images);
  }
  ~ChromiumWin() override {
    stop_timers();
    if (s_->window == this) s_->window = nullptr;
  }

  // Looks for Chromium's window until it is on screen, and probes the page
  // from then on.
  void start_watches();
  // Ours again, whoever set another icon (Chromium sets its own, and the
  // page's favicon).
  void keep_icon() {
    auto w = on_screen();
    if (w && !icon_.empty() && !s_->x11->has_icon(w.value(), icon_)) (void)s_->x11->set_icon(w.value(), icon_);
  }
  void keep_min_size() {
    if (config_.min_width <= 0 && config_.min_height <= 0) return;
    auto w = on_screen();
    if (w && !s_->x11->has_min_size(w.value(), config_.min_width, config_.min_height))
      s_->x11->set_min_size(w.value(), config_.min_width, config_.min_height);
  }
  // Wall-clock milliseconds of the window's first map and its page's first
  // load; 0 until then.
  std::int64_t mapped_at = 0, loaded_at = 0;
  void grab_keys() {
    if (watched_) s_->x11->grab_keys(s_->x11->find(s_->options.app_id, s_->child.pid), s_->keys);
  }

  // The window's title is the application's, as in the WebKitGTK window:
  // Chromium's own (the document's title or address) is replaced whenever
  // it sets one.
  Result<void> set_title(const std::string& title) override {
    if (gone_) return Err{"window destroyed"};
    title_ = title;
    keep_title();
    return {};
  }
  const std::string& title() const { return title_; }
  void keep_title() {
    auto w = on_screen();
    if (w && !s_->x11->has_title(w.value(), title_)) (void)s_->x11->set_title(w.value(), title_);
  }
  void destroy() override {
    if (gone_) return;
    gone_ = true;
    stop_timers();
    drop_pending();
    s_->closing = true;
    if (!s_->ended) s_->client->call("Browser.close");
  }
  Result<void> unminimize() override { return set_state("normal"); }
  Result<void> focus() override {
    if (gone_) return Err{"window destroyed"};
    page_call("Page.bringToFront");
    // The window manager brings a window forward only when asked as EWMH says.
    if (auto w = on_screen()) (void)s_->x11->activate(w.value());
    return {};
  }
  Result<void> set_fullscreen(bool on) override { return set_state(on ? "fullscreen" : "normal"); }
  // The window manager's hints have no protocol command: they go to
  // Chromium's window on X11 directly.
  Result<void> set_keep_above(bool on) override {
    keep_above_ = on;
    auto w = on_screen();
    if (!w) return std::move(w).take_error();
    return s_->x11->set_keep_above(w.value(), on);
  }
  Result<void> set_closable(bool on) override {
    closable_ = on;
    return apply_functions();
  }
  Result<void> set_minimizable(bool on) override {
    minimizable_ = on;
    if (on) restore_.stop();
    return apply_functions();
  }
  // The window manager minimised the window: one that may not be minimised
  // comes straight back (the hint is advice some managers do not take),
  // asked again until the manager has shown it and made it active.
  void on_iconic() {
    if (!minimizable_ && on_screen()) restore_.minimised();
  }
  // Shown again after a restore: asked at once to be active, as a manager
  // that is still unmapping the window may drop the first request.
  void on_normal() {
    if (restore_.running()) restore_ask(RestoreRetry::Step::Activate);
  }
  std::uint64_t x11_window() override {
    auto w = on_screen();
    return w ? w.value() : 0;
  }
  std::int64_t window_process() override { return s_->child.pid > 0 ? s_->child.pid : 0; }
  std::vector<Monitor> monitors() override { return {}; }
  void* native_handle() override { return gone_ ? nullptr : this; }
  WebViewImpl& webview() override { return view_; }

  // The browser has been asked for its targets: the first page is ours.
  void on_target(const Json& info);
  void on_session_event(const std::string& method, const Json& params, const std::string& session);
  void on_browser_gone() {
    if (gone_) return;
    gone_ = true;
    stop_timers();
    drop_pending();
    if (s_->sink) s_->sink->on_destroyed(config_.label);
  }
  void page_call(const char* method, Json params = Json::object(), cdp::Reply reply = {}) {
    if (gone_ || s_->ended || session_.empty()) {
      if (reply) reply(Err{"the window is not ready"});
      return;
    }
    s_->client->call(method, std::move(params), session_, std::move(reply));
  }

  // The shell itself is replacing the page: its leave is no close.
  bool expect_unload = false;

  int window_id() const { return window_id_; }
  Result<unsigned long> x11() { return on_screen(); }

  const std::string& target() const { return target_; }
  const std::string& session() const { return session_; }
  std::string committed() const { return committed_; }
  const std::string& label() const { return config_.label; }
  bool gone() const { return gone_; }

  void answer(std::uint64_t call_id, const std::string& reply) {
    auto it = pending_.find(call_id);
    if (it == pending_.end()) return;
    auto [context, n] = it->second;
    pending_.erase(it);
    page_call("Runtime.evaluate",
              {{"expression", chromium::answer_script(n, reply)}, {"contextId", context}, {"awaitPromise", false}});
  }

 private:
  Result<void> set_state(const char* state) {
    if (gone_) return Err{"window destroyed"};
    if (window_id_ < 0) return Err{"the window is not ready"};
    s_->client->call("Browser.setWindowBounds", {{"windowId", window_id_}, {"bounds", {{"windowState", state}}}});
    return {};
  }
  void attached(const std::string& session);

 public:
  Result<unsigned long> on_screen() {
    if (gone_) return Err{"window destroyed"};
    if (!s_->x11) return Err{"no X display for the Chromium window"};
    bool known = watched_;
    unsigned long w = s_->x11->find(s_->options.app_id, s_->child.pid);
    if (!w) return Err{"the Chromium window is not on screen yet"};
    if (!known) {
      watched_ = true;
      s_->x11->watch(w);
      mapped_at = g_get_real_time() / 1000;
      s_->x11->set_class(w, s_->options.app_id);
      keep_icon();
      keep_title();
      keep_min_size();
      grab_keys();
    }
    return w;
  }
  Result<void> apply_functions() {
    auto w = on_screen();
    if (!w) return std::move(w).take_error();
    return s_->x11->set_functions(w.value(), closable_, minimizable_);
  }

 private:
  void drop_pending() { pending_.clear(); }
  bool restore_shown() {
    auto w = on_screen();
    return w && s_->x11->mapped(w.value()) && !s_->x11->has_state(w.value(), "_NET_WM_STATE_HIDDEN");
  }
  bool restore_active() {
    auto w = on_screen();
    return w && s_->x11->focused(w.value());
  }
  void restore_ask(RestoreRetry::Step step) {
    auto w = on_screen();
    if (!w) return;
    if (step == RestoreRetry::Step::Restore) (void)s_->x11->restore(w.value());
    else (void)s_->x11->activate(w.value());
  }
  void stop_timers() {
    restore_.stop();
    for (guint* id : {&find_timer_, &probe_timer_}) {
      if (*id) g_source_remove(*id);
      *id = 0;
    }
  }
  void probe_page();
  void on_request(const Json& params);
  void on_binding(const Json& params);
  void on_dialog(const Json& params);

  ChromiumBackend::State* s_;
  WindowConfig config_;
  ChromiumView view_;
  std::string target_;
  std::string session_;
  std::string committed_;  // the top document, Chromium's form
  bool navigated_ = false;  // past the first blank page
  int window_id_ = -1;
  bool gone_ = false;
  bool keep_above_ = false, closable_ = true, minimizable_ = true;
  // From a minimise the window may not have.
  GlibRestore restore_{{[this] { return restore_shown(); }, [this] { return restore_active(); },
                        [this](RestoreRetry::Step step) { restore_ask(step); }}};
  bool watched_ = false;
  std::string title_;
  std::vector<unsigned long> icon_;  // as _NET_WM_ICON holds it
  chromium::HangWatch hang_;
  guint find_timer_ = 0, probe_timer_ = 0;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // answers that outlive the window see it gone
  // Script contexts of the page, by id: the frame each belongs to.
  std::map<long long, std::string> contexts_;
  std::uint64_t next_call_ = 1;
  std::map<std::uint64_t, std::pair<long long, std::uint64_t>> pending_;  // call -> (context, world's n)

  friend class ChromiumView;
};

}  // namespace weft
