/*
 * Lets a caller inspect and disturb the running window: read its state, ask for a close, crash the
 * page. Results go through the Done callback, at once for most calls and after two browser replies
 * for the window's state. A call that changes something reports that it was asked for, not that it
 * has taken effect.
 */
#include "chromium_window.hpp"

namespace weft {

// Chromium's bounds come first, then what X11 says, then the page's focus. The window is looked up
// again in the first reply, as it may have gone meanwhile; the last callback holds only copied
// values.
void ChromiumBackend::window_state(Done done) {
  ChromiumWin* w = s_->window;
  if (!w || w->gone()) return done(Json{{"exists", false}});
  s_->client->call("Browser.getWindowBounds", {{"windowId", w->window_id()}}, {}, [this, done](Result<Json> r) {
    ChromiumWin* win = s_->window;
    if (!win || win->gone()) return done(Json{{"exists", false}});
    // A failed query is no error here: the bounds stay empty and are reported as zeros.
    Json b = r ? r->value("bounds", Json::object()) : Json::object();
    auto x = win->on_screen();
    bool mapped = x && s_->x11->mapped(x.value());
    // Either side's word is enough, Chromium's or the window manager's.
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
  // A missing X display is reported here too, so x11 can be used after this check.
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
  // The crash comes back as Inspector.targetCrashed, whose handler reloads the page.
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
  // A time of 0 means it has not happened yet, and is given as null.
  auto at = [](std::int64_t ms) { return ms ? Json(ms) : Json(nullptr); };
  done(Json{{"mapped", at(w->mapped_at)}, {"loaded", at(w->loaded_at)}});
}

void ChromiumBackend::page_url(Done done) {
  ChromiumWin* w = s_->window;
  if (!w) return done(Err{"no window"});
  done(Json(w->webview().url()));
}

}  // namespace weft
