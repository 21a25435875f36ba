#pragma once
// What every WebKitGTK window shares: the web context, the page's rules,
// the menu and the main loop.
#include <glib.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "weft/acl.hpp"
#include "weft/gtk_backend.hpp"

namespace weft {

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

}  // namespace weft
