/*
 * Turns a window configuration into a live GTK window holding a WebKit view, and lists the
 * display's monitors. The order is what matters in the build: scripts, message handlers and the
 * content filter go into the content manager first, the view is then created around that manager
 * and the shared context, signals are connected, and the page is loaded last. The helpers before
 * it work out which pages get the IPC scripts, switch on optional engine features and decode icons
 * held in memory.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gtk_window.hpp"
#include "page_glue.hpp"
#include "weft/page_trust.hpp"

namespace weft {

namespace {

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
  // std::unique drops only equal neighbours, so the list has to be sorted first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

// WebKitGTK keeps WebGL out of workers unless asked; the GPU board draws
// from a worker's OffscreenCanvas. Older builds without the feature keep the
// board on Canvas 2D.
static void enable_webgl_in_workers(WebKitSettings* settings) {
  // The list is a reference of our own and is released below; the features and identifiers read
  // from it are borrowed and must not be used after that.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* f = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(f);
    // There is no early exit, because several of these names can be present in one build. A name
    // the build does not know matches nothing and leaves the settings as they were.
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
  // The loop ends at the first match, and only the boolean outlives the feature list.
  for (gsize i = 0; i < webkit_feature_list_get_length(features) && !built_in; ++i) {
    built_in = std::strcmp(webkit_feature_get_identifier(webkit_feature_list_get(features, i)), "PeerConnection") == 0;
  }
  webkit_feature_list_unref(features);
  if (built_in) {
    webkit_settings_set_enable_webrtc(settings, TRUE);
    return;
  }
  // Shared by all windows of the process, so opening a second window does not repeat the line.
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
    // Closing is part of the test: a truncated image can be written without error and fail only
    // when the loader is told that no more data comes.
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.data()), image.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      // The loader owns the pixbuf, so the list takes its own reference to keep the image alive
      // after the loader is released.
      if (GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader)) list = g_list_append(list, g_object_ref(p));
    } else {
      // A loader has to be closed before its last reference goes, also after a failed write.
      // Closing one that is already closed does nothing.
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }
  if (list) gtk_window_set_icon_list(w, list);
  // GTK keeps its own references to the icons, so ours are dropped here. An empty list is a null
  // pointer, which is fine to free.
  g_list_free_full(list, g_object_unref);
}

// Expects a fresh object and runs once, since it fills window_, web_.content and web_.view without
// looking at earlier values. It has no failing path; load problems arrive later through the view's
// signals.
Result<void> GtkWin::build(const WindowConfig& config) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_title(w, config.title.c_str());
  gtk_window_set_default_size(w, config.width, config.height);
  // One limit is enough to set the hint, and the other axis then passes its configured value: a
  // minimum of 800 by 0 sends min_height 0.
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
  // A configured file wins over the images in memory. Its error is not collected, so an unreadable
  // file neither stops the build nor falls back to the images.
  if (!config.icon.empty()) gtk_window_set_icon_from_file(w, config.icon.c_str(), nullptr);
  else if (!config.icon_images.empty()) set_icon_images(w, config.icon_images);

  // This reference belongs to the window and is separate from the one the view takes; destroy()
  // gives it back.
  web_.content = webkit_user_content_manager_new();
  gtk::add_page_scripts(web_.content, state_->page.ipc_key, ipc_origins(state_->page.acl),
                        script_allow_list(state_->page.acl));
  // The signal's detail is the handler's name, so each callback sees only its own messages.
  // Connecting before registering means no message can arrive without a listener.
  g_signal_connect(web_.content, (std::string("script-message-with-reply-received::") + gtk::kFrameHandler).c_str(),
                   G_CALLBACK(on_frame_report), this);
  // The null world is the page's own, where the frame report script runs. The IPC handler below is
  // registered in kIpcWorld instead, so page scripts do not find it under window.webkit.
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

  // The context and the content manager can only be given at construction, which is why the view
  // is made with g_object_new and only after both are ready.
  web_.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state_->context,
                                           "user-content-manager", web_.content, "settings", settings,
                                           nullptr));
  // The view holds its own reference to the settings.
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
  // Without this option the signal stays unconnected and WebKit shows its own dialogs.
  if (state_->options.answer_confirm) g_signal_connect(web_.view, "script-dialog", G_CALLBACK(on_script_dialog), this);

  // The view starts with a floating reference that the container takes over. web_.view is
  // therefore a borrowed pointer, valid only as long as the window keeps its child.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_.view));
  install_menu(state_->menu);
  // Loading starts after the signals are connected, so the policy and load callbacks see the first
  // page too.
  webkit_web_view_load_uri(web_.view, window_page_url(config.url).c_str());
  // A window configured as hidden still loads its page; it just is not shown here.
  if (config.visible) gtk_widget_show_all(window_);
  if (config.fullscreen) gtk_window_fullscreen(w);
  gtk_widget_grab_focus(GTK_WIDGET(web_.view));
  return {};
}

std::vector<Monitor> GtkWin::monitors() {
  std::vector<Monitor> out;
  // Works without a window as well, by asking the default display. With no display at all the
  // result is empty.
  GdkDisplay* display = window_ ? gtk_widget_get_display(window_) : gdk_display_get_default();
  if (!display) return out;
  // May be null, in which case no entry is marked as primary.
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  int n = gdk_display_get_n_monitors(display);
  for (int i = 0; i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    const char* model = gdk_monitor_get_model(m);
    // A monitor without a model name is named by its index, so the second one becomes "monitor-1".
    out.push_back({model ? model : "monitor-" + std::to_string(i), r.x, r.y, r.width, r.height,
                   static_cast<double>(gdk_monitor_get_scale_factor(m)), m == primary});
  }
  return out;
}

}  // namespace weft
