/*
 * Ties one GTK window to its web view and carries calls and events between the page and the
 * framework. A script message is parsed by the window's callback, parked in the view under a
 * number, and handed to the sink; the answer later comes back with that number and releases the
 * parked reply. The window and view pointers are null before build() and after closing, and the
 * methods check them first. Closing can start here or in GTK, and both ways stop the timers and
 * fail the calls still waiting.
 */
#pragma once
// The WebKitGTK window and its web view, as the framework sees them.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "gtk_state.hpp"
#include "page_policy.hpp"
#include "weft/glib_restore.hpp"
#include "weft/url.hpp"

namespace weft {

// --- the web view ---

struct PendingReply {
  // Both pointers are references owned by the entry. They are released exactly once, either by
  // send_answer() or by drop_pending(), and each of these takes the entry out of the map first.
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

// The page's side of a window: it runs scripts, sends events and remembers which calls still wait
// for an answer. It does not own the widget it points to.
class GtkView final : public WebViewImpl {
 public:
  GtkView(GtkBackend::State* state, std::string label) : state_(state), label_(std::move(label)) {}
  ~GtkView() override { drop_pending("the page was closed"); }

  // An unknown number is ignored, which covers answers that arrive after their document or window
  // has gone. The reply is JSON text with "ok" and one of "value", "b64" or "error".
  void send_answer(std::uint64_t call_id, const Answer& answer) override;
  // The message is passed as a function argument rather than pasted into script source, so the
  // payload needs no script escaping.
  void send_event(const std::string& event, const Json& payload,
                  const std::vector<std::uint32_t>& listener_ids) override;
  // Runs in the page's own world without a callback, so results and script errors are not reported
  // back. The length -1 means the script ends at its first NUL.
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
  // An empty string stands for a closed view or one without an address. on_script_message() stamps
  // each call with this value.
  std::string url() const override {
    const gchar* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    return uri ? uri : "";
  }
  void* native_handle() override { return view; }

  // WebKit lends the reply and context only for the length of the signal, so both are referenced
  // to allow a later answer. Numbers start at 1 and are not reset when calls are dropped: if calls
  // 1 and 2 are dropped, the next is 3, and a late answer to 2 finds nothing.
  std::uint64_t keep(WebKitScriptMessageReply* reply, JSCContext* context) {
    std::uint64_t id = next_id_++;
    pending_[id] = {webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))};
    return id;
  }
  // Calls of a document that is gone can no longer be answered.
  void drop_pending(const char* why) {
    // The entries move to a local map first, so pending_ is already empty while the replies go
    // out. The clear() is needed because a moved-from map has no guaranteed content.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [id, p] : pending) {
      webkit_script_message_reply_return_error_message(p.reply, why);
      webkit_script_message_reply_unref(p.reply);
      g_object_unref(p.context);
    }
  }

  // Borrowed from the window's widget tree and set to null as soon as the window closes.
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;

 private:
  GtkBackend::State* state_;
  std::string label_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, PendingReply> pending_;
};

// --- the window ---

class GtkWin final : public WindowImpl {
 public:
  // Only stores state; the widgets come with build().
  GtkWin(GtkBackend::State* state, const WindowConfig& config)
      : state_(state), label_(config.label), web_(state, config.label) {}
  ~GtkWin() override {
    // Does nothing if the window is already closed. Leaving the shared list afterwards keeps it
    // from holding a dangling pointer, and is harmless if the window was not in it.
    destroy();
    std::erase(state_->windows, this);
  }

  Result<void> build(const WindowConfig& config);

  Result<void> set_title(const std::string& title) override {
    if (!window_) return Err{"window destroyed"};
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    return {};
  }
  // Closing from our side. The handlers are disconnected before the widget is destroyed, so
  // on_destroy() does not run and the sink gets no on_destroyed() for it; that report is for
  // windows destroyed by someone else.
  void destroy() override {
    if (!window_) return;
    stop_hang_timer();
    restore_.stop();
    GtkWidget* w = window_;
    // Cleared before the teardown, so anything that calls back in meanwhile finds the window
    // closed.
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
    // Stays at this value for a window that is not realised or not on X11.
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
    // Tells GTK to drop the close button, while apply_functions() passes the same wish to the
    // window manager.
    gtk_window_set_deletable(GTK_WINDOW(window_), on);
    apply_functions();
    return {};
  }
  Result<void> set_minimizable(bool on) override {
    if (!window_) return Err{"window destroyed"};
    minimizable_ = on;
    // A restore still running would undo a minimise that is allowed from now on.
    if (on) restore_.stop();
    apply_functions();
    return {};
  }
  std::vector<Monitor> monitors() override;
  void* native_handle() override { return window_; }
  // Gives 0 when the window is closed, not yet realised or not on X11.
  std::uint64_t x11_window() override {
    GdkWindow* gw = window_ ? gtk_widget_get_window(window_) : nullptr;
    return gw && GDK_IS_X11_WINDOW(gw) ? gdk_x11_window_get_xid(gw) : 0;
  }
  WebViewImpl& webview() override { return web_; }

  void install_menu(const std::vector<MenuItem>& items);

 private:
  void apply_functions() {
    GdkWindow* gw = window_ ? gtk_widget_get_window(window_) : nullptr;
    // Before realisation there is no GdkWindow to set this on. The flags are kept, and
    // on_realize() calls this again.
    if (!gw) return;
    // With GDK_FUNC_ALL set, the other bits name what is taken away.
    int f = GDK_FUNC_ALL;
    // With both flags off this gives 1 | 8 | 32 = 41: everything except minimise and close.
    if (!minimizable_) f |= GDK_FUNC_MINIMIZE;
    if (!closable_) f |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(gw, static_cast<GdkWMFunction>(f));
  }

  // Returns TRUE so that GTK does not destroy the window itself; the request goes to the sink
  // instead.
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
    // GLib never gives out 0 as a source id, so it marks "no timer" and makes a second call
    // harmless.
    hang_timer_ = 0;
  }
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer self);
  // Sets foreign_frame_ for an origin that is not trusted. An origin that is trusted changes
  // nothing, so a frame cannot clear the flag by reporting.
  static gboolean on_frame_report(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self);
  // One foreign frame is enough to refuse the whole page, even when the top frame is the one
  // asking.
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
    // std::endl flushes each line, so the last step is already written if the load then hangs. The
    // time counts from the creation of this object.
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
                          // True once the window is visible and no longer iconified; a window that
                          // is closed or not realised counts as not restored.
                          return gw && gdk_window_is_visible(gw) && !(gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED);
                        },
                        [this] { return window_ && gtk_window_is_active(GTK_WINDOW(window_)); },
                        [this](RestoreRetry::Step step) {
                          // Other steps only ask for focus. The results are dropped because the
                          // window may have closed since the retry was set up.
                          if (step == RestoreRetry::Step::Restore) (void)unminimize();
                          (void)focus();
                        }}};
};

}  // namespace weft
