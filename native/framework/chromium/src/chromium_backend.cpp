#include "weft/chromium_backend.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <span>

#include "cdp_client.hpp"
#include "cdp_framing.hpp"
#include "chromium_launch.hpp"
#include "chromium_policy.hpp"
#include "chromium_scripts.hpp"
#include "download_mover.hpp"
#include "hang_watch.hpp"
#include "key_grabs.hpp"
#include "net_wm_icon.hpp"
#include "x11_source.hpp"
#include "x11_window.hpp"
#include "weft/glib_restore.hpp"
#include "weft/glib_waker.hpp"
#include "weft/page_scripts.hpp"
#include "weft/page_trust.hpp"
#include "weft/text.hpp"
#include "weft/url.hpp"

namespace weft {

using chromium::RequestAction;

namespace {

std::string base64(std::span<const std::uint8_t> bytes) {
  gchar* b64 = g_base64_encode(bytes.data(), bytes.size());
  std::string out = b64;
  g_free(b64);
  return out;
}


}  // namespace

class ChromiumWin;

struct ChromiumBackend::State {
  ChromiumOptions options;
  BackendSink* sink = nullptr;
  PageSetup page;
  GMainLoop* loop = nullptr;
  guint signal_sources[2] = {0, 0};
  std::vector<MenuItem> menu;
  std::vector<chromium::KeyGrab> keys;  // the menu's accelerators

  chromium::Child child;
  guint read_source = 0;
  guint write_source = 0;
  cdp::NulFramer framer;
  std::string outgoing;  // framed messages the pipe has not taken yet
  std::unique_ptr<cdp::Client> client;
  bool ended = false;     // the pipe is gone
  bool closing = false;   // we asked Chromium to close
  std::string temp_profile;
  std::unique_ptr<chromium::DownloadMover> downloads;
  std::unique_ptr<chromium::X11Window> x11;  // absent without an X display
  guint x11_source = 0;

  ChromiumWin* window = nullptr;

  void send_raw(std::string message);
  void flush();
  void on_readable();
  void on_pipe_end(const char* why);
  void on_event(const std::string& method, const Json& params, const std::string& session);
  void stop_child();
  void on_x11_events();
  void open_external(const std::string& url) {
    if (options.open_external) options.open_external(url);
    else std::fprintf(stderr, "weft: no way to open %s outside the window\n", url.c_str());
  }
};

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

void ChromiumView::send_answer(std::uint64_t call_id, const Answer& answer) {
  Json envelope;
  if (const Bytes* bytes = answer.bytes()) envelope = Json{{"ok", true}, {"b64", base64(*bytes)}};
  else if (const Json* json = answer.json()) envelope = Json{{"ok", true}, {"value", *json}};
  else envelope = Json{{"ok", false}, {"error", *answer.error()}};
  win_->answer(call_id, envelope.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void ChromiumView::send_event(const std::string& event, const Json& payload,
                              const std::vector<std::uint32_t>& listener_ids) {
  Json msg{{"event", event}, {"payload", payload}, {"ids", listener_ids}};
  eval(chromium::event_script(msg.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void ChromiumView::eval(const std::string& script) { win_->page_call("Runtime.evaluate", {{"expression", script}}); }

void ChromiumView::navigate(const std::string& url) {
  win_->expect_unload = true;
  win_->page_call("Page.navigate", {{"url", chromium::to_browser_url(window_page_url(url))}});
}

void ChromiumView::reload() {
  win_->expect_unload = true;
  win_->page_call("Page.reload");
}

std::string ChromiumView::url() const { return chromium::from_browser_url(win_->committed()); }

void* ChromiumView::native_handle() { return win_->gone() ? nullptr : win_; }

// --- watching the window and its page ---

void ChromiumWin::start_watches() {
  if (s_->x11)
    find_timer_ = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
          auto* w = static_cast<ChromiumWin*>(data);
          if (!w->on_screen()) return G_SOURCE_CONTINUE;
          w->find_timer_ = 0;
          return G_SOURCE_REMOVE;
        },
        this);
  probe_timer_ = g_timeout_add(
      s_->options.page_probe_ms,
      [](gpointer data) -> gboolean {
        static_cast<ChromiumWin*>(data)->probe_page();
        return G_SOURCE_CONTINUE;
      },
      this);
}

void ChromiumWin::probe_page() {
  if (!navigated_ || session_.empty() || gone_) return;
  switch (hang_.tick(chromium::HangWatch::Clock::now())) {
    case chromium::HangWatch::Step::Wait:
      return;
    case chromium::HangWatch::Step::Probe:
      page_call("Runtime.evaluate", {{"expression", "0"}},
                [life = std::weak_ptr<int>(life_), this, n = hang_.probe()](Result<Json>) {
                  if (!life.expired()) hang_.answered(n);
                });
      return;
    case chromium::HangWatch::Step::Hung:
      // A hung page is as lost as a crashed one, and may hold the window in
      // a state only the page can undo: its renderer is ended (the crash is
      // delivered between the page's own script steps), and the crash path
      // reloads it.
      std::fprintf(stderr, "weft: the page stopped answering; its renderer is ended\n");
      page_call("Page.crash");
      return;
  }
}

// --- the window's target ---

void ChromiumWin::on_target(const Json& info) {
  if (info.value("type", "") != "page") return;
  std::string id = info.value("targetId", "");
  if (target_.empty()) {
    target_ = id;
    s_->client->call("Target.attachToTarget", {{"targetId", id}, {"flatten", true}}, {}, [this](Result<Json> r) {
      if (!r || !r->contains("sessionId")) {
        std::fprintf(stderr, "weft: cannot attach to Chromium's window: %s\n", r ? "no session" : r.error().c_str());
        return;
      }
      attached((*r)["sessionId"].get<std::string>());
    });
    s_->client->call("Browser.getWindowForTarget", {{"targetId", id}}, {}, [this](Result<Json> r) {
      if (r && r->contains("windowId")) window_id_ = (*r)["windowId"].get<int>();
    });
    return;
  }
  // Never a second window: what the page opened was handed out by
  // Page.windowOpen already.
  if (id != target_) s_->client->call("Target.closeTarget", {{"targetId", id}});
}

void ChromiumWin::attached(const std::string& session) {
  session_ = session;
  const Acl* acl = s_->page.acl;
  std::vector<std::string> origins;
  for (const std::string& o : ipc_origins(acl)) {
    std::string b = chromium::to_browser_url(o);
    if (b != o && b.ends_with("/")) b.pop_back();
    origins.push_back(b);
  }
  // Our page is asked for only once every rule below has been answered:
  // Chromium takes the navigation in the browser and the page's scripts in
  // the renderer, so commands sent in order are not done in order, and on a
  // busy machine the page could load before its scripts are in place.
  struct Setup {
    int left = 0;
    std::function<void()> then;
  };
  auto setup = std::make_shared<Setup>();
  auto life = std::weak_ptr<int>(life_);
  setup->then = [this, life] {
    if (life.expired() || gone_) return;
    page_call("Page.navigate", {{"url", chromium::to_browser_url(window_page_url(config_.url))}},
              [life, this](Result<Json>) {
                if (!life.expired()) navigated_ = true;
              });
  };
  auto step = [setup](const char* what) {
    ++setup->left;
    return [setup, what](Result<Json> r) {
      if (!r) std::fprintf(stderr, "weft: %s was refused: %s\n", what, r.error().c_str());
      if (--setup->left == 0) setup->then();
    };
  };
  page_call("Page.enable", Json::object(), step("Page.enable"));
  page_call("Runtime.enable", Json::object(), step("Runtime.enable"));
  page_call("Page.addScriptToEvaluateOnNewDocument", {{"source", page_internals_script(origins)}}, step("the page's internals"));
  page_call("Runtime.addBinding", {{"name", chromium::kBinding}, {"executionContextName", kIpcWorld}}, step("the binding"));
  page_call("Page.addScriptToEvaluateOnNewDocument",
            {{"source", chromium::world_internals_script(s_->page.ipc_key, origins)}, {"worldName", kIpcWorld}},
            step("the IPC world's internals"));
  page_call("Page.addScriptToEvaluateOnNewDocument", {{"source", frame_guard_script(origins)}, {"worldName", kIpcWorld}},
            step("the frame guard"));
  Json patterns = Json::array({Json{{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}},
                               Json{{"urlPattern", std::string(chromium::kAppOrigin) + "/*"}, {"requestStage", "Request"}}});
  page_call("Fetch.enable", {{"patterns", patterns}}, step("request interception"));
  // Camera and microphone for our own pages only; every other origin is refused
  // without asking.
  for (const char* name : {"camera", "microphone"})
    s_->client->call("Browser.setPermission", {{"permission", {{"name", name}}}, {"setting", "denied"}}, {},
                     step("a device permission"));
  for (const std::string& origin : chromium::device_origins(acl, config_.label))
    for (const char* name : {"camera", "microphone"})
      s_->client->call("Browser.setPermission",
                       {{"permission", {{"name", name}}}, {"setting", "granted"}, {"origin", origin}}, {},
                       step("a device permission"));
  // Chromium asks before a page it cannot place on the network reaches this
  // machine or the local network; our own pages are served from the shell
  // and talk to the school's local servers, so they are allowed, each
  // without a prompt no one would see. (The permission's name changed
  // between Chromium releases; each knows its own.)
  for (const char* name : {"local-network-access", "local-network", "loopback-network"})
    s_->client->call("Browser.setPermission",
                     {{"permission", {{"name", name}}}, {"setting", "granted"},
                      {"origin", std::string(chromium::kAppOrigin)}},
                     {}, step("the local network permission"));
  if (s_->downloads)
    s_->client->call("Browser.setDownloadBehavior", {{"behavior", "allowAndName"},
                                                     {"downloadPath", s_->downloads->scratch().string()},
                                                     {"eventsEnabled", true}},
                     {}, step("the download folder"));
}

void ChromiumWin::on_session_event(const std::string& method, const Json& params, const std::string&) {
  if (method == "Fetch.requestPaused") return on_request(params);
  if (method == "Runtime.bindingCalled") return on_binding(params);
  if (method == "Runtime.executionContextCreated") {
    const Json& c = params.value("context", Json::object());
    const Json& aux = c.value("auxData", Json::object());
    if (c.contains("id") && aux.contains("frameId")) contexts_[c["id"].get<long long>()] = aux["frameId"].get<std::string>();
    return;
  }
  if (method == "Runtime.executionContextDestroyed") {
    contexts_.erase(params.value("executionContextId", -1LL));
    return;
  }
  if (method == "Runtime.executionContextsCleared") {
    contexts_.clear();
    return;
  }
  if (method == "Page.frameNavigated") {
    const Json& frame = params.value("frame", Json::object());
    if (frame.contains("parentId")) return;
    committed_ = frame.value("url", "") + frame.value("urlFragment", "");
    expect_unload = false;
    drop_pending();
    if (!navigated_) return;  // the blank page Chromium starts with
    if (s_->sink) s_->sink->on_document_committed(config_.label, chromium::from_browser_url(committed_));
    // Sticky activation: the page's before-unload handler is honoured,
    // so a close of the window is ours to answer.
    page_call("Runtime.evaluate", {{"expression", "0"}, {"userGesture", true}});
    return;
  }
  if (method == "Page.windowOpen") {
    std::string url = chromium::from_browser_url(params.value("url", ""));
    if (chromium::opens_outside(url, params.value("userGesture", false))) s_->open_external(url);
    return;
  }
  if (method == "Page.javascriptDialogOpening") {
    // The page waits on its dialog: silence then is no hang.
    hang_.pause(true);
    return on_dialog(params);
  }
  if (method == "Page.loadEventFired") {
    if (navigated_ && !loaded_at && chromium::from_browser_url(committed_) != "about:blank") loaded_at = g_get_real_time() / 1000;
    return;
  }
  if (method == "Page.javascriptDialogClosed") {
    hang_.pause(false);
    return;
  }
  if (method == "Runtime.exceptionThrown" && s_->options.show_output) {
    const Json details = params.value("exceptionDetails", Json::object());
    const Json exception = details.value("exception", Json::object());
    std::fprintf(stderr, "weft: page error: %s\n", exception.value("description", details.value("text", "?")).c_str());
    return;
  }
  if (method == "Inspector.targetCrashed") {
    // A page whose renderer is gone can neither close itself nor be used.
    // What was asked of it is never answered.
    drop_pending();
    s_->client->fail_session(session_, "the page's renderer has ended");
    hang_.restart();
    expect_unload = true;
    page_call("Page.reload");
    return;
  }
}

void ChromiumWin::on_request(const Json& params) {
  std::string id = params.value("requestId", "");
  const Json& request = params.value("request", Json::object());
  std::string url = request.value("url", "");
  bool document = params.value("resourceType", "") == "Document";
  bool top = params.value("frameId", "") == target_;
  switch (chromium::decide_request(s_->page.acl, url, document, top)) {
    case RequestAction::Continue:
      page_call("Fetch.continueRequest", {{"requestId", id}});
      return;
    case RequestAction::Refuse:
      // Aborted: the page stays as it is, with no error page over it.
      page_call("Fetch.failRequest", {{"requestId", id}, {"errorReason", top ? "Aborted" : "BlockedByClient"}});
      if (top && s_->options.on_refused_page) s_->options.on_refused_page(chromium::from_browser_url(url));
      else if (top) std::fprintf(stderr, "weft: refused a page outside the permission list\n");
      return;
    case RequestAction::Serve:
      break;
  }
  ProtocolRequest req;
  req.method = request.value("method", "GET");
  req.url = chromium::from_browser_url(url);
  auto parsed = Url::parse(req.url);
  gchar* path = g_uri_unescape_string(parsed ? parsed->path.c_str() : "/", nullptr);
  req.path = path ? path : "/";
  g_free(path);
  const Json headers = request.value("headers", Json::object());
  for (const auto& [name, value] : headers.items())
    if (value.is_string()) req.headers[ascii_lower(name)] = value.get<std::string>();
  if (!s_->sink) return page_call("Fetch.failRequest", {{"requestId", id}, {"errorReason", "Failed"}});
  std::string session = session_;
  ChromiumBackend::State* s = s_;
  s_->sink->on_protocol_request(std::move(req), [s, session, id](ProtocolResponse response) {
    if (s->ended) return;
    Json headers = Json::array();
    for (const auto& [name, value] : response.headers) headers.push_back({{"name", name}, {"value", value}});
    s->client->call("Fetch.fulfillRequest",
                    {{"requestId", id}, {"responseCode", response.status}, {"responseHeaders", headers},
                     {"body", base64(response.body_bytes())}},
                    session);
  });
}

void ChromiumWin::on_binding(const Json& params) {
  if (params.value("name", "") != chromium::kBinding) return;
  long long context = params.value("executionContextId", -1LL);
  auto found = contexts_.find(context);
  std::optional<std::string_view> frame;
  if (found != contexts_.end()) frame = found->second;
  const std::string payload = params.value("payload", "");
  auto parsed = chromium::call_of_binding(payload, chromium::frame_of(frame, target_));
  if (!parsed) {
    // A message the world numbered gets its refusal, as in WebKitGTK; one
    // without a number has nothing to answer to.
    if (auto n = chromium::number_of_binding(payload)) {
      Json refusal{{"ok", false}, {"error", parsed.error()}};
      page_call("Runtime.evaluate", {{"expression", chromium::answer_script(*n, refusal.dump(-1, ' ', false, Json::error_handler_t::replace))},
                                     {"contextId", context}, {"awaitPromise", false}});
    }
    return;
  }
  IncomingCall call = std::move(parsed->call);
  call.url = chromium::from_browser_url(committed_);
  call.id = next_call_++;
  pending_[call.id] = {context, parsed->n};
  if (s_->sink) s_->sink->on_ipc(config_.label, std::move(call));
}

void ChromiumWin::on_dialog(const Json& params) {
  if (params.value("type", "") == "confirm" && s_->options.answer_confirm) {
    if (std::optional<bool> ok = s_->options.answer_confirm(params.value("message", ""))) {
      page_call("Page.handleJavaScriptDialog", {{"accept", *ok}});
      return;
    }
  }
  if (params.value("type", "") != "beforeunload") return;  // Chromium shows the others itself
  if (s_->closing || expect_unload) {
    page_call("Page.handleJavaScriptDialog", {{"accept", true}});
    return;
  }
  // The window's close goes to the framework, which decides: it destroys
  // the window when the close may happen.
  page_call("Page.handleJavaScriptDialog", {{"accept", false}});
  if (s_->sink) s_->sink->on_close_requested(config_.label);
}

// --- the pipe ---

// WEFT_CDP_TRACE=1: every message both ways on standard error, for
// whoever works on this backend.
static const bool kTrace = std::getenv("WEFT_CDP_TRACE") != nullptr;

void ChromiumBackend::State::send_raw(std::string message) {
  if (ended) return;
  if (kTrace) std::fprintf(stderr, "cdp> %.600s\n", message.c_str());
  outgoing += cdp::frame(message);
  flush();
}

void ChromiumBackend::State::flush() {
  while (!outgoing.empty() && !ended) {
    ssize_t n = write(child.commands, outgoing.data(), outgoing.size());
    if (n > 0) {
      outgoing.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!write_source)
        write_source = g_unix_fd_add(
            child.commands, G_IO_OUT,
            [](gint, GIOCondition, gpointer data) -> gboolean {
              auto* st = static_cast<State*>(data);
              st->write_source = 0;
              st->flush();
              return G_SOURCE_REMOVE;
            },
            this);
      return;
    }
    on_pipe_end("the DevTools pipe is closed");
    return;
  }
}

void ChromiumBackend::State::on_readable() {
  char buf[65536];
  for (;;) {
    ssize_t n = read(child.events, buf, sizeof buf);
    if (n > 0) {
      framer.feed(std::string_view(buf, static_cast<std::size_t>(n)));
      while (auto msg = framer.next()) {
        if (kTrace) std::fprintf(stderr, "cdp< %.600s\n", msg->c_str());
        client->receive(*msg);
        if (ended) return;
      }
      if (framer.overflowed()) return on_pipe_end("Chromium sent a message past every limit");
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    return on_pipe_end(closing ? nullptr : "Chromium has ended");
  }
}

void ChromiumBackend::State::on_pipe_end(const char* why) {
  if (ended) return;
  ended = true;
  if (why) std::fprintf(stderr, "weft: %s\n", why);
  if (read_source) g_source_remove(read_source);
  if (write_source) g_source_remove(write_source);
  read_source = write_source = 0;
  client->fail_all("Chromium has ended");
  stop_child();
  bool asked = closing;
  if (window) window->on_browser_gone();
  // A window that went away on its own ends the application; one the
  // framework closed is its own decision.
  if (!asked && sink) sink->on_terminate();
}

void ChromiumBackend::State::stop_child() { chromium::kill_group(child); }

void ChromiumBackend::State::on_x11_events() {
  chromium::X11Window::Events events = x11->take_events();
  if (!window || window->gone()) return;
  if (events.iconic) window->on_iconic();
  if (events.normal) window->on_normal();
  if (events.icon_changed) window->keep_icon();
  if (events.title_changed) window->keep_title();
  if (events.hints_changed) window->keep_min_size();
  for (const auto& key : events.keys)
    if (auto item = chromium::item_of_key(keys, key.keysym, key.state); item && sink) sink->on_menu(*item);
}

void ChromiumBackend::State::on_event(const std::string& method, const Json& params, const std::string& session) {
  if (!window) return;
  if (!session.empty()) {
    if (session == window->session()) window->on_session_event(method, params, session);
    return;
  }
  if (method == "Target.targetCreated") return window->on_target(params.value("targetInfo", Json::object()));
  if (method == "Browser.downloadWillBegin" && downloads) {
    std::string url = chromium::from_browser_url(params.value("url", ""));
    std::string guid = params.value("guid", "");
    auto own = [this](const std::string& u) { return page.acl && page.acl->is_own_page(u); };
    if (!downloads->begin(guid, url, params.value("suggestedFilename", ""), own))
      client->call("Browser.cancelDownload", {{"guid", guid}});
    return;
  }
  if (method == "Browser.downloadProgress" && downloads) {
    std::string state = params.value("state", "");
    if (state == "completed") {
      auto moved = downloads->complete(params.value("guid", ""));
      if (moved && options.on_download) options.on_download(moved.value().string());
    }
    else if (state == "canceled") downloads->cancel(params.value("guid", ""));
    return;
  }
}

// --- the backend ---

ChromiumBackend::ChromiumBackend(ChromiumOptions options) : s_(std::make_unique<State>()) {
  s_->options = std::move(options);
}

ChromiumBackend::~ChromiumBackend() {
  for (guint id : s_->signal_sources)
    if (id) g_source_remove(id);
  if (s_->x11_source) g_source_remove(s_->x11_source);
  if (s_->read_source) g_source_remove(s_->read_source);
  if (s_->write_source) g_source_remove(s_->write_source);
  if (s_->child.pid > 0 && !s_->ended) {
    // A clean close keeps the profile sound; a Chromium that does not go
    // within a few seconds is killed with all it started.
    s_->closing = true;
    s_->client->call("Browser.close");
    fcntl(s_->child.commands, F_SETFL, fcntl(s_->child.commands, F_GETFL) & ~O_NONBLOCK);
    if (!s_->outgoing.empty()) (void)!write(s_->child.commands, s_->outgoing.data(), s_->outgoing.size());
    struct pollfd p{s_->child.events, POLLIN, 0};
    char buf[4096];
    for (int rounds = 0; rounds < 50 && poll(&p, 1, 100) >= 0;) {
      if (!(p.revents & (POLLIN | POLLHUP))) {
        ++rounds;
        continue;
      }
      if (read(s_->child.events, buf, sizeof buf) <= 0) break;
    }
  }
  s_->stop_child();
  if (s_->loop) g_main_loop_unref(s_->loop);
  if (!s_->temp_profile.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(s_->temp_profile, ignored);
  }
}

std::unique_ptr<ChromiumBackend> ChromiumBackend::create(ChromiumOptions options) {
  return std::unique_ptr<ChromiumBackend>(new ChromiumBackend(std::move(options)));
}

Result<void> ChromiumBackend::attach(BackendSink& sink, const PageSetup& page) {
  if (access(s_->options.program.c_str(), X_OK) != 0) return Err{"Chromium is not at " + s_->options.program};
  // A Chromium gone mid-write must end in the pipe's error, not in SIGPIPE
  // ending the shell. (The child gets its signals back before exec.)
  std::signal(SIGPIPE, SIG_IGN);
  s_->sink = &sink;
  s_->page = page;
  s_->client = std::make_unique<cdp::Client>([s = s_.get()](std::string m) { s->send_raw(std::move(m)); });
  s_->client->on_event([s = s_.get()](const std::string& m, const Json& p, const std::string& session) {
    s->on_event(m, p, session);
  });
  if (s_->options.profile_dir.empty()) {
    gchar* dir = g_dir_make_tmp("weft-chromium-XXXXXX", nullptr);
    if (!dir) return Err{"cannot make a profile folder"};
    s_->temp_profile = s_->options.profile_dir = dir;
    g_free(dir);
  }
  std::error_code ec;
  std::filesystem::create_directories(s_->options.profile_dir, ec);
  s_->x11 = chromium::X11Window::open();
  if (s_->x11)
    s_->x11_source = chromium::add_x11_source(
        *s_->x11, [](void* data) { static_cast<State*>(data)->on_x11_events(); }, s_.get());
  auto mover = chromium::DownloadMover::create(std::filesystem::path(s_->options.profile_dir) / "downloads-in-progress");
  if (mover) s_->downloads = std::move(mover).value();
  else std::fprintf(stderr, "weft: downloads are off: %s\n", mover.error().c_str());
  return {};
}

void ChromiumBackend::run(MainQueue& queue) {
  s_->loop = g_main_loop_new(nullptr, FALSE);
  auto on_signal = [](gpointer data) -> gboolean {
    auto* state = static_cast<State*>(data);
    if (state->sink) state->sink->on_terminate();
    return G_SOURCE_CONTINUE;
  };
  s_->signal_sources[0] = g_unix_signal_add(SIGTERM, on_signal, s_.get());
  s_->signal_sources[1] = g_unix_signal_add(SIGINT, on_signal, s_.get());
  {
    GlibWaker waker(queue);
    g_main_loop_run(s_->loop);
  }
  for (guint& id : s_->signal_sources) {
    if (id) g_source_remove(id);
    id = 0;
  }
}

void ChromiumBackend::quit() {
  if (s_->loop) g_main_loop_quit(s_->loop);
}

Result<std::unique_ptr<WindowImpl>> ChromiumBackend::create_window(const WindowConfig& config) {
  if (!s_->client) return Err{"the backend is not attached"};
  if (s_->window || s_->child.pid > 0) return Err{"the Chromium window is the only window"};
  chromium::LaunchSettings launch;
  launch.program = s_->options.program;
  launch.profile_dir = s_->options.profile_dir;
  launch.app_id = s_->options.app_id;
  launch.width = config.width;
  launch.height = config.height;
  launch.fake_media = s_->options.fake_media;
  launch.show_output = s_->options.show_output;
  launch.as_root = geteuid() == 0;
  if (auto prepared = chromium::prepare_profile(launch.profile_dir); !prepared)
    std::fprintf(stderr, "weft: %s\n", prepared.error().c_str());
  auto child = chromium::spawn_with_pipe(chromium::chromium_argv(launch), launch.show_output);
  if (!child) return std::move(child).take_error();
  s_->child = child.value();
  s_->read_source = g_unix_fd_add(
      s_->child.events, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint, GIOCondition, gpointer data) -> gboolean {
        auto* st = static_cast<State*>(data);
        st->on_readable();
        if (st->ended) {
          st->read_source = 0;
          return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
      },
      s_.get());
  auto win = std::make_unique<ChromiumWin>(s_.get(), config);
  s_->window = win.get();
  win->start_watches();
  s_->client->call("Target.setDiscoverTargets", {{"discover", true}});
  return std::unique_ptr<WindowImpl>(std::move(win));
}

void ChromiumBackend::set_menu(const std::vector<MenuItem>& items) {
  s_->menu = items;
  s_->keys = chromium::key_grabs(items);
  if (s_->window && !s_->window->gone()) s_->window->grab_keys();
}

pid_t ChromiumBackend::browser_pid() const { return s_->ended ? -1 : s_->child.pid; }

void ChromiumBackend::evaluate(const std::string& script, std::function<void(Result<Json>)> done) {
  if (!s_->window) return done(Err{"no window"});
  std::string expression = "(async () => {" + script + "\n})()";
  s_->window->page_call("Runtime.evaluate", {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}, {"userGesture", true}},
                        [done](Result<Json> r) {
                          if (!r) return done(std::move(r).take_error());
                          if (r->contains("exceptionDetails")) {
                            const Json& d = (*r)["exceptionDetails"];
                            std::string text = d.value("text", "script failed");
                            if (d.contains("exception") && d["exception"].contains("description"))
                              text = d["exception"]["description"].get<std::string>();
                            return done(Err{text});
                          }
                          const Json& result = r->value("result", Json::object());
                          done(result.value("value", Json()));
                        });
}

}  // namespace weft

namespace weft {

void ChromiumBackend::window_state(Done done) {
  ChromiumWin* w = s_->window;
  if (!w || w->gone()) return done(Json{{"exists", false}});
  s_->client->call("Browser.getWindowBounds", {{"windowId", w->window_id()}}, {}, [this, done](Result<Json> r) {
    ChromiumWin* win = s_->window;
    if (!win || win->gone()) return done(Json{{"exists", false}});
    Json b = r ? r->value("bounds", Json::object()) : Json::object();
    auto x = win->on_screen();
    bool mapped = x && s_->x11->mapped(x.value());
    bool minimized = b.value("windowState", "") == "minimized" || (x && s_->x11->has_state(x.value(), "_NET_WM_STATE_HIDDEN"));
    pid_t pid = s_->child.pid;
    win->page_call("Runtime.evaluate",
                   {{"expression", "document.hasFocus()"}, {"returnByValue", true}},
                   [done, b, mapped, minimized, pid, title = win->title()](Result<Json> page) {
                     Json v = page ? page->value("result", Json::object()).value("value", Json()) : Json();
                     bool focused = v.is_boolean() && v.get<bool>();
                     done(Json{{"exists", true}, {"title", title}, {"width", b.value("width", 0)},
                               {"height", b.value("height", 0)}, {"mapped", mapped}, {"minimized", minimized},
                               {"focused", focused}, {"x", b.value("left", 0)}, {"y", b.value("top", 0)},
                               {"pid", pid}});
                   });
  });
}

void ChromiumBackend::request_close(Done done) {
  ChromiumWin* w = s_->window;
  if (!w) return done(Err{"no window"});
  auto x = w->on_screen();
  if (!x) return done(std::move(x).take_error());
  (void)s_->x11->request_close(x.value());
  done(Json(nullptr));
}

void ChromiumBackend::minimize(Done done) {
  ChromiumWin* w = s_->window;
  if (!w) return done(Err{"no window"});
  auto x = w->on_screen();
  if (!x) return done(std::move(x).take_error());
  auto r = s_->x11->iconify(x.value());
  done(r ? Result<Json>(Json(nullptr)) : Result<Json>(std::move(r).take_error()));
}

void ChromiumBackend::crash_page(Done done) {
  ChromiumWin* w = s_->window;
  if (!w) return done(Err{"no window"});
  w->page_call("Page.crash");
  done(Json(nullptr));
}

void ChromiumBackend::navigate(const std::string& url, Done done) {
  ChromiumWin* w = s_->window;
  if (!w) return done(Err{"no window"});
  w->webview().navigate(url);
  done(Json(nullptr));
}

void ChromiumBackend::start_times(Done done) {
  ChromiumWin* w = s_->window;
  if (!w) return done(Err{"no window"});
  auto at = [](std::int64_t ms) { return ms ? Json(ms) : Json(nullptr); };
  done(Json{{"mapped", at(w->mapped_at)}, {"loaded", at(w->loaded_at)}});
}

void ChromiumBackend::page_url(Done done) {
  ChromiumWin* w = s_->window;
  if (!w) return done(Err{"no window"});
  done(Json(w->webview().url()));
}

}  // namespace weft
