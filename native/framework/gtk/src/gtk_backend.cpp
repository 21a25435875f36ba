#include "weft/gtk_backend.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <filesystem>

#include "app_scheme.hpp"
#include "downloads_glue.hpp"
#include "engine_painting.hpp"
#include "gtk_window.hpp"
#include "page_policy.hpp"
#include "weft/child_env.hpp"
#include "weft/glib_waker.hpp"

namespace weft {

namespace {

std::string gerror_text(GError* e) {
  std::string out = e ? e->message : "unknown error";
  if (e) g_error_free(e);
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
  webkit_web_context_register_uri_scheme(s_->context, scheme_name.c_str(), gtk::serve_scheme, s_.get(), nullptr);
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
