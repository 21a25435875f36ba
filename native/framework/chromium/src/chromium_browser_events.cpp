/*
 * Routes what X11 and Chromium report to the window, the menu's sink and the downloads. Events
 * that carry a session belong to a page and go to the window; those without one come from the
 * browser and announce targets or downloads. Both functions do nothing further while no window is
 * set.
 */
#include "chromium_policy.hpp"
#include "chromium_window.hpp"

namespace weft {

void ChromiumBackend::State::on_x11_events() {
  // Taken before the window check, so pending events are used up even when there is no window for
  // them.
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
    // Events from a session other than the window's own are dropped.
    if (session == window->session()) window->on_session_event(method, params, session);
    return;
  }
  if (method == "Target.targetCreated") return window->on_target(params.value("targetInfo", Json::object()));
  if (method == "Browser.downloadWillBegin" && downloads) {
    // Mapped back from the browser's form first, so the download is judged by the URL the
    // application knows.
    std::string url = chromium::from_browser_url(params.value("url", ""));
    std::string guid = params.value("guid", "");
    // Without an access list no page counts as our own.
    auto own = [this](const std::string& u) { return page.acl && page.acl->is_own_page(u); };
    // A refused download is already under way in Chromium, so it has to be cancelled there by its
    // guid.
    if (!downloads->begin(guid, url, params.value("suggestedFilename", ""), own))
      client->call("Browser.cancelDownload", {{"guid", guid}});
    return;
  }
  if (method == "Browser.downloadProgress" && downloads) {
    std::string state = params.value("state", "");
    if (state == "completed") {
      auto moved = downloads->complete(params.value("guid", ""));
      // Reported only once the file has been moved, with the path it ended up at.
      if (moved && options.on_download) options.on_download(moved.value().string());
    }
    else if (state == "canceled") downloads->cancel(params.value("guid", ""));
    return;
  }
}

}  // namespace weft
