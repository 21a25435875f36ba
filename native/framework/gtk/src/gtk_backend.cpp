#include "weft/gtk_backend.hpp"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "downloads_glue.hpp"
#include "engine_painting.hpp"
#include "page_glue.hpp"
#include "page_policy.hpp"
#include "weft/acl.hpp"
#include "weft/child_env.hpp"
#include "weft/glib_restore.hpp"
#include "weft/glib_waker.hpp"
#include "weft/ipc_message.hpp"
#include "weft/text.hpp"
#include "weft/url.hpp"

namespace weft {

// --- small helpers ---

namespace {

std::string gerror_text(GError* e) {
  std::string out = e ? e->message : "unknown error";
  if (e) g_error_free(e);
  return out;
}

// WebKit URL patterns for the pages that get the IPC internals.
std::vector<std::string> script_allow_list(const Acl* acl) {
  std::vector<std::string> out;
  if (!acl) return out;
  for (const Capability& cap : acl->capabilities()) {
    if (cap.commands.empty()) continue;  // pages we may show but that have no IPC
    if (cap.app_protocol) out.push_back(std::string(kAppScheme) + "://localhost/*");
    // WebKit's patterns carry no port; the permission check still holds the port.
    for (const OriginPattern& p : cap.remote) out.push_back(p.scheme + "://" + p.host + "/*");
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

Result<void> open_in_browser(const std::string& url) {
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
  GPid pid = 0;
  GError* error = nullptr;
  std::vector<std::string> env;
  std::vector<char*> envp = outside_envp(env);
  if (!g_spawn_async(nullptr, argv, envp.data(),
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, &pid, &error))
    return Err{gerror_text(error)};
  g_child_watch_add(pid, [](GPid p, gint, gpointer) { g_spawn_close_pid(p); }, nullptr);
  return {};
}

std::string gtk_accelerator_of(const std::string& accelerator) {
  auto a = parse_accelerator(accelerator);
  if (!a) return {};
  std::string out;
  if (a->control) out += "<Control>";
  if (a->shift) out += "<Shift>";
  if (a->alt) out += "<Alt>";
  if (a->super) out += "<Super>";
  out += a->key.size() == 1 ? ascii_lower(a->key) : a->key;
  guint k = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(out.c_str(), &k, &mods);
  return k == 0 ? std::string() : out;
}

// --- state shared by every window ---

struct MenuBinding {
  GtkBackend::State* state;
  std::string id;
};

class GtkWin;

struct GtkBackend::State {
  GtkOptions options;
  BackendSink* sink = nullptr;
  PageSetup page;
  WebKitWebContext* context = nullptr;
  GMainLoop* loop = nullptr;
  MainQueue* queue = nullptr;
  std::vector<MenuItem> menu;
  std::vector<GtkWin*> windows;
  DisplayCaptureHook capture_hook;
  guint signal_sources[2] = {0, 0};
  WebKitUserContentFilter* document_filter = nullptr;
  std::string scratch_dir;  // where the rule list was compiled when there is no cache folder

  bool own_page(const std::string& url) const {
    return page.acl && page.acl->is_own_page(url);
  }
  void open_external(const std::string& url) {
    if (options.open_external) options.open_external(url);
    else (void)open_in_browser(url);
  }
};

// --- the web view ---

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

class GtkView final : public WebViewImpl {
 public:
  GtkView(GtkBackend::State* state, std::string label) : state_(state), label_(std::move(label)) {}
  ~GtkView() override { drop_pending("the page was closed"); }

  void send_answer(std::uint64_t call_id, const Answer& answer) override;
  void send_event(const std::string& event, const Json& payload,
                  const std::vector<std::uint32_t>& listener_ids) override;
  void eval(const std::string& script) override {
    if (!view) return;
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  void navigate(const std::string& url) override {
    if (view) webkit_web_view_load_uri(view, window_page_url(url).c_str());
  }
  void reload() override {
    if (view) webkit_web_view_reload(view);
  }
  std::string url() const override {
    const gchar* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    return uri ? uri : "";
  }
  void* native_handle() override { return view; }

  std::uint64_t keep(WebKitScriptMessageReply* reply, JSCContext* context) {
    std::uint64_t id = next_id_++;
    pending_[id] = {webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))};
    return id;
  }
  // Calls of a document that is gone can no longer be answered.
  void drop_pending(const char* why) {
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, p] : pending) {
      webkit_script_message_reply_return_error_message(p.reply, why);
      webkit_script_message_reply_unref(p.reply);
      g_object_unref(p.context);
    }
  }

  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;

 private:
  GtkBackend::State* state_;
  std::string label_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, PendingReply> pending_;
};

void GtkView::send_answer(std::uint64_t call_id, const Answer& answer) {
  auto it = pending_.find(call_id);
  if (it == pending_.end()) return;
  PendingReply p = it->second;
  pending_.erase(it);
  // Replies are JSON envelopes; raw bytes go as base64, since the reply's
  // serialisation does not carry array buffers across.
  Json envelope;
  if (const Bytes* bytes = answer.bytes()) {
    gchar* b64 = g_base64_encode(bytes->data(), bytes->size());
    envelope = Json{{"ok", true}, {"b64", b64}};
    g_free(b64);
  } else if (const Json* json = answer.json()) {
    envelope = Json{{"ok", true}, {"value", *json}};
  } else {
    envelope = Json{{"ok", false}, {"error", *answer.error()}};
  }
  // As JSON text: the internals hand it on to the page's half as it is.
  std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
  JSCValue* value = jsc_value_new_string(p.context, text.c_str());
  webkit_script_message_reply_return_value(p.reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(p.reply);
  g_object_unref(p.context);
}

void GtkView::send_event(const std::string& event, const Json& payload,
                         const std::vector<std::uint32_t>& listener_ids) {
  if (!view) return;
  Json msg{{"event", event}, {"payload", payload}, {"ids", listener_ids}};
  std::string text = msg.dump(-1, ' ', false, Json::error_handler_t::replace);
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "m", "s", text.c_str());
  webkit_web_view_call_async_javascript_function(view, gtk::kDispatchBody, -1, g_variant_dict_end(&args),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

// --- the window ---

class GtkWin final : public WindowImpl {
 public:
  GtkWin(GtkBackend::State* state, const WindowConfig& config)
      : state_(state), label_(config.label), web_(state, config.label) {}
  ~GtkWin() override {
    destroy();
    std::erase(state_->windows, this);
  }

  Result<void> build(const WindowConfig& config);

  Result<void> set_title(const std::string& title) override {
    if (!window_) return Err{"window destroyed"};
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    return {};
  }
  void destroy() override {
    if (!window_) return;
    stop_hang_timer();
    restore_.stop();
    GtkWidget* w = window_;
    window_ = nullptr;
    web_.drop_pending("the window was closed");
    g_signal_handlers_disconnect_by_data(w, this);
    if (web_.view) g_signal_handlers_disconnect_by_data(web_.view, this);
    if (web_.content) g_signal_handlers_disconnect_by_data(web_.content, this);
    web_.view = nullptr;
    if (web_.content) {
      g_object_unref(web_.content);
      web_.content = nullptr;
    }
    gtk_widget_destroy(w);
  }
  Result<void> unminimize() override {
    if (!window_) return Err{"window destroyed"};
    gtk_window_deiconify(GTK_WINDOW(window_));
    return {};
  }
  Result<void> focus() override {
    if (!window_) return Err{"window destroyed"};
    guint32 time = GDK_CURRENT_TIME;
    GdkWindow* gw = gtk_widget_get_window(window_);
    // The window manager honours a present only with a recent user time.
    if (gw && GDK_IS_X11_WINDOW(gw)) time = gdk_x11_get_server_time(gw);
    gtk_window_present_with_time(GTK_WINDOW(window_), time);
    return {};
  }
  Result<void> set_fullscreen(bool on) override {
    if (!window_) return Err{"window destroyed"};
    if (on) gtk_window_fullscreen(GTK_WINDOW(window_));
    else gtk_window_unfullscreen(GTK_WINDOW(window_));
    return {};
  }
  Result<void> set_keep_above(bool on) override {
    if (!window_) return Err{"window destroyed"};
    gtk_window_set_keep_above(GTK_WINDOW(window_), on);
    return {};
  }
  Result<void> set_closable(bool on) override {
    if (!window_) return Err{"window destroyed"};
    closable_ = on;
    gtk_window_set_deletable(GTK_WINDOW(window_), on);
    apply_functions();
    return {};
  }
  Result<void> set_minimizable(bool on) override {
    if (!window_) return Err{"window destroyed"};
    minimizable_ = on;
    if (on) restore_.stop();
    apply_functions();
    return {};
  }
  std::vector<Monitor> monitors() override;
  void* native_handle() override { return window_; }
  std::uint64_t x11_window() override {
    GdkWindow* gw = window_ ? gtk_widget_get_window(window_) : nullptr;
    return gw && GDK_IS_X11_WINDOW(gw) ? gdk_x11_window_get_xid(gw) : 0;
  }
  WebViewImpl& webview() override { return web_; }

  void install_menu(const std::vector<MenuItem>& items);

 private:
  void apply_functions() {
    GdkWindow* gw = window_ ? gtk_widget_get_window(window_) : nullptr;
    if (!gw) return;
    // With GDK_FUNC_ALL set, the other bits name what is taken away.
    int f = GDK_FUNC_ALL;
    if (!minimizable_) f |= GDK_FUNC_MINIMIZE;
    if (!closable_) f |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(gw, static_cast<GdkWMFunction>(f));
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void on_responsive_changed(GObject*, GParamSpec*, gpointer self);
  void stop_hang_timer() {
    if (hang_timer_) g_source_remove(hang_timer_);
    hang_timer_ = 0;
  }
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer self);
  static gboolean on_frame_report(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self);
  bool devices_allowed() const {
    return !foreign_frame_ && gtk::trusted_page(state_->page.acl, label_, committed_url_);
  }

  GtkBackend::State* state_;
  std::string label_;
  GtkWidget* window_ = nullptr;
  GtkAccelGroup* accel_ = nullptr;
  GtkView web_;
  // The committed document, and whether a frame of another origin has been
  // in it: permission requests do not say which frame asks. (The
  // document-viewer cache model keeps no page cache, so no document comes
  // back with its frames without their reports running again.)
  std::string committed_url_;
  // Test builds write each step of the top frame's loads, for a start that stalls.
  std::chrono::steady_clock::time_point made_ = std::chrono::steady_clock::now();
  void log_load(const char* step, const std::string& url, const char* why = nullptr) const {
    if (!state_->options.test_build) return;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - made_).count();
    std::cerr << "weft: page " << step << " " << url << (why ? std::string(" (") + why + ")" : "") << " at " << ms
              << " ms" << std::endl;
  }
  bool foreign_frame_ = false;
  bool closable_ = true;
  bool minimizable_ = true;
  guint hang_timer_ = 0;
  // From a minimise the window may not have.
  GlibRestore restore_{{[this] {
                          GdkWindow* gw = window_ ? gtk_widget_get_window(window_) : nullptr;
                          return gw && gdk_window_is_visible(gw) && !(gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED);
                        },
                        [this] { return window_ && gtk_window_is_active(GTK_WINDOW(window_)); },
                        [this](RestoreRetry::Step step) {
                          if (step == RestoreRetry::Step::Restore) (void)unminimize();
                          (void)focus();
                        }}};
};

// WebKitGTK keeps WebGL out of workers unless asked; the GPU board draws
// from a worker's OffscreenCanvas. Older builds without the feature keep the
// board on Canvas 2D.
static void enable_webgl_in_workers(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* f = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(f);
    if (std::strcmp(id, "AllowWebGLInWorkers") == 0 || std::strcmp(id, "OffscreenCanvasInWorkers") == 0 ||
        std::strcmp(id, "OffscreenCanvas") == 0) {
      webkit_settings_set_feature_enabled(settings, f, TRUE);
    }
  }
  webkit_feature_list_unref(features);
}

// WebRTC is a build option of WebKitGTK, and Debian's has none: it is
// turned on where it exists, and said once where it does not, so a media
// room that cannot connect has its reason in the log. Camera and
// microphone (media stream) work either way.
static void enable_webrtc(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  bool built_in = false;
  for (gsize i = 0; i < webkit_feature_list_get_length(features) && !built_in; ++i) {
    built_in = std::strcmp(webkit_feature_get_identifier(webkit_feature_list_get(features, i)), "PeerConnection") == 0;
  }
  webkit_feature_list_unref(features);
  if (built_in) {
    webkit_settings_set_enable_webrtc(settings, TRUE);
    return;
  }
  static bool said = false;
  if (!said) {
    said = true;
    std::fputs("weft: this WebKitGTK is built without WebRTC; pages get camera and microphone, not peer connections\n", stderr);
  }
}

// Images that do not decode are left out.
static void set_icon_images(GtkWindow* w, const std::vector<std::string>& images) {
  GList* list = nullptr;
  for (const auto& image : images) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.data()), image.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader)) list = g_list_append(list, g_object_ref(p));
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }
  if (list) gtk_window_set_icon_list(w, list);
  g_list_free_full(list, g_object_unref);
}

Result<void> GtkWin::build(const WindowConfig& config) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_title(w, config.title.c_str());
  gtk_window_set_default_size(w, config.width, config.height);
  if (config.min_width > 0 || config.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(w, config.resizable);
  gtk_window_set_decorated(w, config.decorated);
  gtk_window_set_keep_above(w, config.always_on_top);
  gtk_window_set_accept_focus(w, TRUE);
  gtk_window_set_focus_on_map(w, config.focus);
  if (!config.icon.empty()) gtk_window_set_icon_from_file(w, config.icon.c_str(), nullptr);
  else if (!config.icon_images.empty()) set_icon_images(w, config.icon_images);

  web_.content = webkit_user_content_manager_new();
  gtk::add_page_scripts(web_.content, state_->page.ipc_key, ipc_origins(state_->page.acl),
                        script_allow_list(state_->page.acl));
  g_signal_connect(web_.content, (std::string("script-message-with-reply-received::") + gtk::kFrameHandler).c_str(),
                   G_CALLBACK(on_frame_report), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(web_.content, gtk::kFrameHandler, nullptr);
  if (state_->document_filter) webkit_user_content_manager_add_filter(web_.content, state_->document_filter);
  g_signal_connect(web_.content, (std::string("script-message-with-reply-received::") + gtk::kMessageHandler).c_str(),
                   G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(web_.content, gtk::kMessageHandler,
                                                                         gtk::kIpcWorld);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_webgl(settings, TRUE);
  enable_webgl_in_workers(settings);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_mediasource(settings, TRUE);
  enable_webrtc(settings);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, state_->options.unblock_script_windows);
  webkit_settings_set_enable_mock_capture_devices(settings, state_->options.mock_capture_devices);
  if (state_->options.test_build) {
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, TRUE);
  }

  web_.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state_->context,
                                           "user-content-manager", web_.content, "settings", settings,
                                           nullptr));
  g_object_unref(settings);

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(web_.view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(web_.view, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(web_.view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(web_.view, "permission-request", G_CALLBACK(on_permission), this);
  g_signal_connect(web_.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(web_.view, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), this);
  g_signal_connect(web_.view, "create", G_CALLBACK(on_create), this);
  if (state_->options.answer_confirm) g_signal_connect(web_.view, "script-dialog", G_CALLBACK(on_script_dialog), this);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_.view));
  install_menu(state_->menu);
  webkit_web_view_load_uri(web_.view, window_page_url(config.url).c_str());
  if (config.visible) gtk_widget_show_all(window_);
  if (config.fullscreen) gtk_window_fullscreen(w);
  gtk_widget_grab_focus(GTK_WIDGET(web_.view));
  return {};
}

std::vector<Monitor> GtkWin::monitors() {
  std::vector<Monitor> out;
  GdkDisplay* display = window_ ? gtk_widget_get_display(window_) : gdk_display_get_default();
  if (!display) return out;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    const char* model = gdk_monitor_get_model(m);
    out.push_back({model ? model : "monitor-" + std::to_string(i), r.x, r.y, r.width, r.height,
                   static_cast<double>(gdk_monitor_get_scale_factor(m)), m == primary});
  }
  return out;
}

void GtkWin::install_menu(const std::vector<MenuItem>& items) {
  if (!window_) return;
  if (accel_) {
    gtk_window_remove_accel_group(GTK_WINDOW(window_), accel_);
    g_object_unref(accel_);
    accel_ = nullptr;
  }
  std::vector<const MenuItem*> leaves;
  std::function<void(const std::vector<MenuItem>&)> collect = [&](const std::vector<MenuItem>& level) {
    for (const MenuItem& item : level) {
      if (item.submenu) collect(item.items);
      else leaves.push_back(&item);
    }
  };
  collect(items);
  if (leaves.empty()) return;
  accel_ = gtk_accel_group_new();
  for (const MenuItem* leaf : leaves) {
    const MenuItem& item = *leaf;
    std::string accel = gtk_accelerator_of(item.accelerator);
    if (accel.empty()) continue;
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(accel.c_str(), &key, &mods);
    auto* binding = new MenuBinding{state_, item.id};
    gboolean (*activate)(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer) =
        [](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) -> gboolean {
      auto* b = static_cast<MenuBinding*>(data);
      if (b->state->sink) b->state->sink->on_menu(b->id);
      return TRUE;
    };
    GClosure* closure = g_cclosure_new(G_CALLBACK(activate), binding,
                                       [](gpointer data, GClosure*) { delete static_cast<MenuBinding*>(data); });
    gtk_accel_group_connect(accel_, key, mods, GTK_ACCEL_VISIBLE, closure);
  }
  gtk_window_add_accel_group(GTK_WINDOW(window_), accel_);
}

gboolean GtkWin::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  // The framework decides: guards, the page's close handler, or destroy().
  if (win->state_->sink) win->state_->sink->on_close_requested(win->label_);
  return TRUE;
}

gboolean GtkWin::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  // The minimise hint is advice that some managers (openbox) do not take:
  // a window that may not be minimised comes straight back.
  if (!win->minimizable_ && (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
      (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED))
    win->restore_.minimised();
  return FALSE;
}

void GtkWin::on_destroy(GtkWidget*, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  if (!win->window_) return;
  // Destroyed by someone else than destroy(): the widget is going away now.
  win->stop_hang_timer();
  win->restore_.stop();
  win->web_.drop_pending("the window was closed");
  win->window_ = nullptr;
  win->web_.view = nullptr;
  if (win->state_->sink) win->state_->sink->on_destroyed(win->label_);
}

void GtkWin::on_realize(GtkWidget*, gpointer self) { static_cast<GtkWin*>(self)->apply_functions(); }

void GtkWin::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  const gchar* uri = webkit_web_view_get_uri(view);
  std::string url = uri ? uri : "";
  static constexpr const char* kSteps[] = {"load started", "load redirected", "load committed", "load finished"};
  if (event >= WEBKIT_LOAD_STARTED && event <= WEBKIT_LOAD_FINISHED) win->log_load(kSteps[event], url);
  if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED) {
    // The main frame stays on our own pages.
    if (url != "about:blank" && !win->state_->own_page(url)) webkit_web_view_stop_loading(view);
    return;
  }
  if (event == WEBKIT_LOAD_COMMITTED) {
    win->committed_url_ = url;
    win->foreign_frame_ = false;
    win->web_.drop_pending("the page was replaced");
    if (win->state_->sink) win->state_->sink->on_document_committed(win->label_, url);
  }
}

gboolean GtkWin::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    auto* nav = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* req = webkit_navigation_action_get_request(nav);
    const gchar* uri = webkit_uri_request_get_uri(req);
    auto url = Url::parse(uri ? uri : "");
    if (url && (url->scheme == "http" || url->scheme == "https") && webkit_navigation_action_is_user_gesture(nav))
      win->state_->open_external(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* resp = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_main_frame_main_resource(resp)) {
      const gchar* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(resp));
      if (!win->state_->own_page(uri ? uri : "")) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
  }
  return FALSE;  // WebKit's default for everything else
}

gboolean GtkWin::on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  // The committed document, not the view's URL, which may already name a
  // page still loading.
  std::string url = win->committed_url_;
  bool trusted = win->devices_allowed();
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) {
      if (!trusted || !win->state_->capture_hook) {
        webkit_permission_request_deny(request);
        return TRUE;
      }
      g_object_ref(request);
      win->state_->capture_hook(win->label_, url, [request](bool allow) {
        if (allow) webkit_permission_request_allow(request);
        else webkit_permission_request_deny(request);
        g_object_unref(request);
      });
      return TRUE;
    }
  } else if (!WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  if (trusted) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

void GtkWin::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  win->web_.drop_pending("the page crashed");
  // A window whose page is gone could neither close through the page nor be
  // used; start the page again.
  webkit_web_view_reload(view);
}

void GtkWin::on_responsive_changed(GObject* view, GParamSpec*, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  if (webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view))) {
    win->stop_hang_timer();
    return;
  }
  if (win->hang_timer_) return;
  // A hung page is as lost as a crashed one, and may hold the window in a
  // state only the page can undo: end it, and the crash path reloads it.
  win->hang_timer_ = g_timeout_add(
      win->state_->options.hung_page_ms,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<GtkWin*>(data);
        w->hang_timer_ = 0;
        if (w->web_.view && !webkit_web_view_get_is_web_process_responsive(w->web_.view))
          webkit_web_view_terminate_web_process(w->web_.view);
        return G_SOURCE_REMOVE;
      },
      win);
}

gboolean GtkWin::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  win->log_load("load failed", uri ? uri : "", error ? error->message : nullptr);
  // A refused page keeps ours on screen, without WebKit's error page; so
  // does a redirect of an allowed one to a refused one, which fails with a
  // policy error under the allowed page's URL.
  return (error && error->domain == WEBKIT_POLICY_ERROR) || (uri && !win->state_->own_page(uri));
}

gboolean GtkWin::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const gchar* message = webkit_script_dialog_get_message(dialog);
  std::optional<bool> ok = win->state_->options.answer_confirm(message ? message : "");
  if (!ok) return FALSE;
  webkit_script_dialog_confirm_set_confirmed(dialog, *ok);
  return TRUE;
}

GtkWidget* GtkWin::on_create(WebKitWebView*, WebKitNavigationAction* nav, gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  WebKitURIRequest* req = webkit_navigation_action_get_request(nav);
  const gchar* uri = webkit_uri_request_get_uri(req);
  auto url = Url::parse(uri ? uri : "");
  if (url && (url->scheme == "http" || url->scheme == "https") && webkit_navigation_action_is_user_gesture(nav))
    win->state_->open_external(uri);
  return nullptr;  // never a second window
}

namespace {

// A string value whole: NULs included, where a C string would stop at the
// first one.
std::optional<std::string> whole_text(JSCValue* v) {
  if (!jsc_value_is_string(v)) return std::nullopt;
  GBytes* bytes = jsc_value_to_string_as_bytes(v);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data ? data : "", size);
  g_bytes_unref(bytes);
  return out;
}

std::optional<std::string> text_property(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  auto out = whole_text(v);
  g_object_unref(v);
  return out;
}

// Which frame the internals found themselves in: `top`, a boolean. Anything
// else is a message we cannot place.
CallFrame frame_of_message(JSCValue* value) {
  JSCValue* top = jsc_value_object_get_property(value, "top");
  CallFrame out = CallFrame::Unknown;
  if (jsc_value_is_boolean(top)) out = jsc_value_to_boolean(top) ? CallFrame::Top : CallFrame::Sub;
  g_object_unref(top);
  return out;
}

// The call a message of the page glue describes: {key, top, cmd, headers,
// args} with the headers and arguments as JSON text, or b64 for raw bytes.
Result<IncomingCall> call_of_message(JSCValue* value) {
  if (!jsc_value_is_object(value)) return Err{"invalid IPC message"};
  auto command = text_property(value, "cmd");
  if (!command) return Err{"invalid IPC message"};
  IncomingCall call;
  call.frame = frame_of_message(value);
  call.key = text_property(value, "key").value_or("");
  call.command = std::move(*command);
  if (auto headers = text_property(value, "headers")) {
    auto parsed = parse_call_headers(*headers);
    if (!parsed) return std::move(parsed).take_error();
    call.headers = std::move(parsed).value();
  }
  if (auto b64 = text_property(value, "b64")) {
    // Raw bodies travel as base64: script messages flatten typed arrays.
    if (b64->find('\0') != std::string::npos) return Err{"invalid IPC message"};
    gsize len = 0;
    guchar* data = g_base64_decode(b64->c_str(), &len);
    call.body = data ? Bytes(data, data + len) : Bytes{};
    g_free(data);
  } else if (auto args = text_property(value, "args")) {
    auto parsed = parse_call_args(*args);
    if (!parsed) return std::move(parsed).take_error();
    call.body = std::move(parsed).value();
  } else {
    call.body = Json();
  }
  return call;
}

}  // namespace

gboolean GtkWin::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  if (!win->web_.view) {
    webkit_script_message_reply_return_error_message(reply, "invalid IPC message");
    return TRUE;
  }
  auto parsed = call_of_message(value);
  if (!parsed) {
    webkit_script_message_reply_return_error_message(reply, parsed.error().c_str());
    return TRUE;
  }
  IncomingCall call = std::move(parsed).value();
  call.url = win->web_.url();
  call.id = win->web_.keep(reply, jsc_value_get_context(value));
  if (win->state_->sink) win->state_->sink->on_ipc(win->label_, std::move(call));
  return TRUE;
}

gboolean GtkWin::on_frame_report(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer self) {
  auto* win = static_cast<GtkWin*>(self);
  // Any frame can post here, so a report can only ever take trust away.
  std::string origin = whole_text(value).value_or("");
  if (!gtk::trusted_origin(win->state_->page.acl, win->label_, origin)) win->foreign_frame_ = true;
  JSCValue* none = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, none);
  g_object_unref(none);
  return TRUE;
}

// --- the backend ---

GtkBackend::GtkBackend(GtkOptions options) : s_(std::make_unique<State>()) { s_->options = std::move(options); }

GtkBackend::~GtkBackend() {
  for (guint id : s_->signal_sources)
    if (id) g_source_remove(id);
  if (s_->document_filter) webkit_user_content_filter_unref(s_->document_filter);
  if (!s_->scratch_dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(s_->scratch_dir, ignored);
  }
  if (s_->loop) g_main_loop_unref(s_->loop);
  if (s_->context) g_object_unref(s_->context);
}

std::unique_ptr<GtkBackend> GtkBackend::create(GtkOptions options) {
  return std::unique_ptr<GtkBackend>(new GtkBackend(std::move(options)));
}

namespace {

// Compiles the document rule list into `dir`, waiting for WebKit's
// compiler (a few milliseconds, once per start).
Result<WebKitUserContentFilter*> compile_rules(const std::string& dir, const std::string& rules) {
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(dir.c_str());
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  struct Outcome {
    bool done = false;
    WebKitUserContentFilter* filter = nullptr;
    std::string error;
  } outcome;
  webkit_user_content_filter_store_save(
      store, "weft-documents", source, nullptr,
      [](GObject* from, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        out->filter = webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(from), result, &error);
        if (!out->filter) out->error = gerror_text(error);
        out->done = true;
      },
      &outcome);
  while (!outcome.done) g_main_context_iteration(nullptr, TRUE);
  g_bytes_unref(source);
  g_object_unref(store);
  if (!outcome.filter) return Err{"cannot compile the document rules: " + outcome.error};
  return outcome.filter;
}

void serve_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<GtkBackend::State*>(data);
  ProtocolRequest req;
  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  req.method = method ? method : "GET";
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  req.url = uri ? uri : "";
  auto parsed = Url::parse(req.url);
  gchar* path = g_uri_unescape_string(parsed ? parsed->path.c_str() : "/", nullptr);
  req.path = path ? path : "/";
  g_free(path);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer out) {
          (*static_cast<Headers*>(out))[ascii_lower(name)] = value;
        },
        &req.headers);
  }
  if (!state->sink || !parsed || parsed->host != "localhost") {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  g_object_ref(request);
  state->sink->on_protocol_request(std::move(req), [request](ProtocolResponse response) {
    std::span<const std::uint8_t> bytes = response.body_bytes();
    // A shared body goes to WebKit as it is, kept alive until WebKit lets go.
    GBytes* body = response.shared_body
                       ? g_bytes_new_with_free_func(
                             bytes.data(), bytes.size(),
                             [](gpointer keep) { delete static_cast<std::shared_ptr<const Bytes>*>(keep); },
                             new std::shared_ptr<const Bytes>(response.shared_body))
                       : g_bytes_new(bytes.data(), bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* out = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes.size()));
    webkit_uri_scheme_response_set_status(out, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
      if (ascii_lower(name) == "content-type") webkit_uri_scheme_response_set_content_type(out, value.c_str());
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(out, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, out);
    g_object_unref(out);
    g_object_unref(stream);
    g_bytes_unref(body);
    g_object_unref(request);
  });
}

}  // namespace

Result<void> GtkBackend::attach(BackendSink& sink, const PageSetup& page) {
  if (!s_->options.app_id.empty()) g_set_prgname(s_->options.app_id.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return Err{"cannot open the display (is DISPLAY set?)"};
  // After the init, which sets the class from the name, capitalised.
  if (!s_->options.app_id.empty()) gdk_set_program_class(s_->options.app_id.c_str());
  s_->sink = &sink;
  s_->page = page;
  // The engine's network process, as it starts, at times deadlocks in
  // GLib's type registration (GLib 2.74): its power-profile monitor's
  // connection to the system bus registers socket types on a worker thread
  // while the main thread builds the HTTP session. The engine then gives up
  // on it and starts another some six seconds later, with the window blank.
  // The web view uses nothing on the system bus; with no usable address the
  // monitor's connection fails before it makes a socket.
  set_for_engine_processes("DBUS_SYSTEM_BUS_ADDRESS", "disabled:");
  // Without a GPU, painting through the software GL costs memory and gains nothing.
  if (gtk::paint_on_cpu(gtk::painting_facts_here())) set_for_engine_processes(gtk::kCpuPaintingSwitch, "1");
  WebKitWebsiteDataManager* data = nullptr;
  if (!page.website_data_dir.empty() && !page.website_cache_dir.empty()) {
    data = webkit_website_data_manager_new("base-data-directory", page.website_data_dir.c_str(),
                                           "base-cache-directory", page.website_cache_dir.c_str(), nullptr);
  } else {
    data = webkit_website_data_manager_new_ephemeral();
  }
  s_->context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(s_->context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(s_->context);
  std::string scheme_name(kAppScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme_name.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme_name.c_str());
  webkit_web_context_register_uri_scheme(s_->context, scheme_name.c_str(), serve_scheme, s_.get(), nullptr);
  State* state = s_.get();
  gtk::watch_downloads(s_->context, [state](const std::string& url) { return state->own_page(url); });

  // The main frame stays on our pages, and frames below it never hold
  // pages of origins with command rights: refused ones are stopped before
  // their request leaves.
  std::string rules = gtk::document_rules(page.acl);
  std::string dir = page.website_cache_dir.empty() ? std::string() : page.website_cache_dir + "/content-rules";
  auto filter = dir.empty() ? Result<WebKitUserContentFilter*>(Err{"no cache folder"}) : compile_rules(dir, rules);
  if (!filter) {
    gchar* scratch = g_dir_make_tmp("weft-rules-XXXXXX", nullptr);
    if (!scratch) return Err{filter.error()};
    s_->scratch_dir = scratch;
    g_free(scratch);
    filter = compile_rules(s_->scratch_dir, rules);
    if (!filter) return Err{filter.error()};
  }
  s_->document_filter = filter.value();
  return {};
}

void GtkBackend::run(MainQueue& queue) {
  s_->queue = &queue;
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
  s_->queue = nullptr;
}

void GtkBackend::quit() {
  if (s_->loop) g_main_loop_quit(s_->loop);
}

Result<std::unique_ptr<WindowImpl>> GtkBackend::create_window(const WindowConfig& config) {
  if (!s_->context) return Err{"the backend is not attached"};
  auto win = std::make_unique<GtkWin>(s_.get(), config);
  auto built = win->build(config);
  if (!built) return std::move(built).take_error();
  s_->windows.push_back(win.get());
  return std::unique_ptr<WindowImpl>(std::move(win));
}

void GtkBackend::set_menu(const std::vector<MenuItem>& items) {
  s_->menu = items;
  for (GtkWin* w : s_->windows) w->install_menu(items);
}

void GtkBackend::set_display_capture_hook(DisplayCaptureHook hook) { s_->capture_hook = std::move(hook); }

}  // namespace weft
