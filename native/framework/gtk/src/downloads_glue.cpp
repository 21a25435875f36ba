/*
 * Decides as each download starts whether it may go on, and then where it is written.
 * watch_downloads ties a heap-allocated Watch to the context's signal; on_started cancels what
 * own_page does not accept and connects the other two handlers to the rest. on_decide_destination
 * picks a free name in the downloads folder, and cancels when it gets no folder or no URI for the
 * path.
 */
#include "downloads_glue.hpp"

#include <glib/gstdio.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "weft/downloads.hpp"

namespace weft::gtk {
namespace {

struct Watch {
  std::function<bool(const std::string&)> own_page;
};

std::optional<std::string> read_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  auto dir = downloads_dir(system_env(), read_text);
  if (!dir) {
    std::fprintf(stderr, "[weft] download refused: %s\n", dir.error().c_str());
    webkit_download_cancel(download);
    return TRUE;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir.value(), ec);
  auto path = free_download_path(dir.value(), safe_download_name(suggested ? suggested : ""),
                                 [](const std::filesystem::path& p) {
                                   // The error_code overload keeps an exception from crossing
                                   // WebKit's C frames; a path that cannot be checked counts as
                                   // free.
                                   std::error_code e;
                                   return std::filesystem::exists(p, e);
                                 });
  // Never over another file, even one that appeared since the check.
  webkit_download_set_allow_overwrite(download, FALSE);
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer) {
  std::fprintf(stderr, "[weft] download failed: %s\n", error ? error->message : "unknown");
}

void on_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* w = static_cast<Watch*>(data);
  WebKitURIRequest* req = webkit_download_get_request(download);
  const gchar* uri = req ? webkit_uri_request_get_uri(req) : nullptr;
  std::string url = uri ? uri : "";
  // A Blob URL names the origin that made it: only our own pages' count.
  if (!is_page_download(url) || !w->own_page(url.substr(5))) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

void watch_downloads(WebKitWebContext* context, std::function<bool(const std::string&)> own_page) {
  auto* w = new Watch{std::move(own_page)};
  // The closure's destroy notify frees w, so it lives as long as the connection.
  g_signal_connect_data(
      context, "download-started", G_CALLBACK(on_started), w,
      [](gpointer p, GClosure*) { delete static_cast<Watch*>(p); }, GConnectFlags(0));
}

}  // namespace weft::gtk
