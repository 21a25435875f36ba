// The reference of the start-up benchmark (tests/e2e/bench/startup.mjs): the
// least a GTK 3 window with a WebKitWebView does to show a page. No
// framework, no settings of ours: a window, a default web view, a trivial
// page from a local file.
//
// It prints, on the system's wall clock in milliseconds (the clock the
// benchmark starts processes on and the page's timeOrigin is on):
//   weft-bare-window: mapped <ms>    the window's first map event
//   weft-bare-window: loaded <ms>    the page's load finished
//   weft-bare-window: painted <ms> fcp <ms>
//                                    the second animation frame after the
//                                    page's content, and its first
//                                    contentful paint (0 when none is known)
// and stays open until SIGTERM or SIGINT.
//
// Usage: weft_bare_window [URL]   (without a URL: its own page)
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kTag = "weft-bare-window";

// The content is in the document when its script runs; two frames later
// the first one holding it has been painted.
constexpr const char* kPage = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Bare window</title></head>
<body>
<h1>Bare window</h1>
<p>A trivial page.</p>
<script>
requestAnimationFrame(() => requestAnimationFrame(() => {
  const painted = performance.timeOrigin + performance.now();
  const fcp = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
  window.webkit.messageHandlers.bench.postMessage(JSON.stringify({ painted, fcp: fcp ? performance.timeOrigin + fcp.startTime : 0 }));
}));
</script>
</body>
</html>
)";

double now_ms() { return static_cast<double>(g_get_real_time()) / 1000.0; }

void say(const std::string& line) {
  std::printf("%s: %s\n", kTag, line.c_str());
  std::fflush(stdout);
}

std::string ms(double t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", t);
  return buf;
}

gboolean on_map(GtkWidget* w, GdkEvent*, gpointer) {
  say("mapped " + ms(now_ms()));
  g_signal_handlers_disconnect_by_func(w, reinterpret_cast<gpointer>(on_map), nullptr);
  return FALSE;
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  say("loaded " + ms(now_ms()));
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load), nullptr);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* v = webkit_javascript_result_get_js_value(result);
  gchar* text = jsc_value_to_string(v);
  // {"painted":…,"fcp":…}: read by hand, this program has no JSON library.
  std::string s = text ? text : "";
  g_free(text);
  auto field = [&s](const char* name) {
    std::string key = std::string("\"") + name + "\":";
    auto at = s.find(key);
    return at == std::string::npos ? 0.0 : g_ascii_strtod(s.c_str() + at + key.size(), nullptr);
  };
  say("painted " + ms(field("painted")) + " fcp " + ms(field("fcp")));
}

gboolean on_stop(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  std::string url = argc > 1 ? argv[1] : "";
  std::string page_file;
  if (url.empty()) {
    gchar* dir = g_dir_make_tmp("weft-bare-XXXXXX", nullptr);
    if (!dir) return 1;
    gchar* file = g_build_filename(dir, "index.html", nullptr);
    g_free(dir);
    if (!g_file_set_contents(file, kPage, -1, nullptr)) return 1;
    page_file = file;
    gchar* uri = g_filename_to_uri(file, nullptr, nullptr);
    url = uri;
    g_free(uri);
    g_free(file);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);

  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, url.c_str());
  gtk_widget_show_all(window);

  g_unix_signal_add(SIGTERM, on_stop, nullptr);
  g_unix_signal_add(SIGINT, on_stop, nullptr);
  gtk_main();

  if (!page_file.empty()) {
    gchar* dir = g_path_get_dirname(page_file.c_str());
    g_remove(page_file.c_str());
    g_rmdir(dir);
    g_free(dir);
  }
  return 0;
}
