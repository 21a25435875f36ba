/*
 * Passes the framework's calls on the page to the window, which sends them over the page's
 * session. Replies and events are packed as JSON, with invalid UTF-8 replaced rather than thrown
 * on.
 */
#include "chromium_policy.hpp"
#include "chromium_scripts.hpp"
#include "chromium_window.hpp"
#include "weft/url.hpp"

namespace weft {

// Bytes go as b64 and JSON as value, so the page can tell them apart; an answer with neither is an
// error.
void ChromiumView::send_answer(std::uint64_t call_id, const Answer& answer) {
  Json envelope;
  if (const Bytes* bytes = answer.bytes()) envelope = Json{{"ok", true}, {"b64", base64(*bytes)}};
  else if (const Json* json = answer.json()) envelope = Json{{"ok", true}, {"value", *json}};
  else envelope = Json{{"ok", false}, {"error", *answer.error()}};
  win_->answer(call_id, envelope.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void ChromiumView::send_event(const std::string& event, const Json& payload,
                              const std::vector<std::uint32_t>& listener_ids) {
  Json msg{{"event", event}, {"payload", payload}, {"ids", listener_ids}};
  eval(chromium::event_script(msg.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void ChromiumView::eval(const std::string& script) { win_->page_call("Runtime.evaluate", {{"expression", script}}); }

void ChromiumView::navigate(const std::string& url) {
  // Set before the command goes out, or the page's before-unload dialog would be taken for a close
  // of the window.
  win_->expect_unload = true;
  win_->page_call("Page.navigate", {{"url", chromium::to_browser_url(window_page_url(url))}});
}

void ChromiumView::reload() {
  win_->expect_unload = true;
  win_->page_call("Page.reload");
}

std::string ChromiumView::url() const { return chromium::from_browser_url(win_->committed()); }

void* ChromiumView::native_handle() { return win_->gone() ? nullptr : win_; }

}  // namespace weft
