#include <optional>

#include "gtk_window.hpp"

namespace weft {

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

}  // namespace weft
