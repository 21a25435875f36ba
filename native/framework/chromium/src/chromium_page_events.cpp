/*
 * Turns the DevTools events of the page's session into window state and calls on the backend sink.
 * Paused requests, binding calls and dialogs go to handlers of their own; the rest is dealt with
 * in the dispatcher. Script contexts recorded from the Runtime events let a binding call be
 * matched to its frame, and an accepted call leaves an entry in pending_, by which its answer
 * finds its way back. A new top document or a crashed renderer empties that table, so answers that
 * come later are dropped.
 */
#include <glib.h>

#include <cstdio>
#include <optional>
#include <string_view>

#include "chromium_policy.hpp"
#include "chromium_scripts.hpp"
#include "chromium_window.hpp"
#include "weft/text.hpp"
#include "weft/url.hpp"

namespace weft {

using chromium::RequestAction;

void ChromiumWin::on_session_event(const std::string& method, const Json& params, const std::string&) {
  if (method == "Fetch.requestPaused") return on_request(params);
  if (method == "Runtime.bindingCalled") return on_binding(params);
  if (method == "Runtime.executionContextCreated") {
    const Json& c = params.value("context", Json::object());
    const Json& aux = c.value("auxData", Json::object());
    // A context is recorded only with both its id and its frame. A call from one that is not in
    // the map counts as coming from an unknown frame.
    if (c.contains("id") && aux.contains("frameId")) contexts_[c["id"].get<long long>()] = aux["frameId"].get<std::string>();
    return;
  }
  if (method == "Runtime.executionContextDestroyed") {
    contexts_.erase(params.value("executionContextId", -1LL));
    return;
  }
  if (method == "Runtime.executionContextsCleared") {
    contexts_.clear();
    return;
  }
  if (method == "Page.frameNavigated") {
    const Json& frame = params.value("frame", Json::object());
    // A frame with a parent is not the top document: its navigation leaves the committed address
    // and the pending calls alone.
    if (frame.contains("parentId")) return;
    committed_ = frame.value("url", "") + frame.value("urlFragment", "");
    // The replacement the shell asked for has happened; from here a before-unload dialog means a
    // close again.
    expect_unload = false;
    // The callers went with the old document. Without their entries, answer() does nothing for
    // them.
    drop_pending();
    if (!navigated_) return;  // the blank page Chromium starts with
    if (s_->sink) s_->sink->on_document_committed(config_.label, chromium::from_browser_url(committed_));
    // Sticky activation: the page's before-unload handler is honoured,
    // so a close of the window is ours to answer.
    page_call("Runtime.evaluate", {{"expression", "0"}, {"userGesture", true}});
    return;
  }
  if (method == "Page.windowOpen") {
    std::string url = chromium::from_browser_url(params.value("url", ""));
    if (chromium::opens_outside(url, params.value("userGesture", false))) s_->open_external(url);
    return;
  }
  if (method == "Page.javascriptDialogOpening") {
    // The page waits on its dialog: silence then is no hang.
    hang_.pause(true);
    return on_dialog(params);
  }
  if (method == "Page.loadEventFired") {
    // Only the first load counts, as loaded_at is 0 until then. GLib's clock gives microseconds,
    // hence the division to milliseconds.
    if (navigated_ && !loaded_at && chromium::from_browser_url(committed_) != "about:blank") loaded_at = g_get_real_time() / 1000;
    return;
  }
  if (method == "Page.javascriptDialogClosed") {
    hang_.pause(false);
    return;
  }
  if (method == "Runtime.exceptionThrown" && s_->options.show_output) {
    const Json details = params.value("exceptionDetails", Json::object());
    const Json exception = details.value("exception", Json::object());
    std::fprintf(stderr, "weft: page error: %s\n", exception.value("description", details.value("text", "?")).c_str());
    return;
  }
  if (method == "Inspector.targetCrashed") {
    // A page whose renderer is gone can neither close itself nor be used.
    // What was asked of it is never answered.
    drop_pending();
    s_->client->fail_session(session_, "the page's renderer has ended");
    hang_.restart();
    // Set before the reload, so that on_dialog accepts a before-unload dialog on the way instead
    // of reporting a close; the next top commit clears it.
    expect_unload = true;
    page_call("Page.reload");
    return;
  }
}

// Chromium holds a paused request until it is continued, failed or fulfilled under its requestId,
// so each outcome here has to name that id.
void ChromiumWin::on_request(const Json& params) {
  std::string id = params.value("requestId", "");
  const Json& request = params.value("request", Json::object());
  std::string url = request.value("url", "");
  bool document = params.value("resourceType", "") == "Document";
  // The id of a page's top frame is the id of its target, so comparing the two is enough.
  bool top = params.value("frameId", "") == target_;
  switch (chromium::decide_request(s_->page.acl, url, document, top)) {
    case RequestAction::Continue:
      page_call("Fetch.continueRequest", {{"requestId", id}});
      return;
    case RequestAction::Refuse:
      // Aborted: the page stays as it is, with no error page over it.
      page_call("Fetch.failRequest", {{"requestId", id}, {"errorReason", top ? "Aborted" : "BlockedByClient"}});
      // Only a refused top page is reported; a refused frame below it fails without a word.
      if (top && s_->options.on_refused_page) s_->options.on_refused_page(chromium::from_browser_url(url));
      else if (top) std::fprintf(stderr, "weft: refused a page outside the permission list\n");
      return;
    case RequestAction::Serve:
      break;
  }
  ProtocolRequest req;
  req.method = request.value("method", "GET");
  req.url = chromium::from_browser_url(url);
  auto parsed = Url::parse(req.url);
  // The path is unescaped for the protocol handler: /a%20b becomes "/a b". GLib returns null for a
  // malformed escape, and such a path is served as "/", as is an address that does not parse.
  gchar* path = g_uri_unescape_string(parsed ? parsed->path.c_str() : "/", nullptr);
  req.path = path ? path : "/";
  g_free(path);
  const Json headers = request.value("headers", Json::object());
  // Names are lowered so that a lookup need not care about case; of two names differing only in
  // case, the later one stays.
  for (const auto& [name, value] : headers.items())
    if (value.is_string()) req.headers[ascii_lower(name)] = value.get<std::string>();
  if (!s_->sink) return page_call("Fetch.failRequest", {{"requestId", id}, {"errorReason", "Failed"}});
  std::string session = session_;
  // The answer may come after this window is gone, so the callback holds the backend's state and a
  // copy of the session id, not `this`. The state must outlive the callback, which reads `ended`
  // first.
  ChromiumBackend::State* s = s_;
  s_->sink->on_protocol_request(std::move(req), [s, session, id](ProtocolResponse response) {
    if (s->ended) return;
    Json headers = Json::array();
    for (const auto& [name, value] : response.headers) headers.push_back({{"name", name}, {"value", value}});
    // The protocol carries JSON text, so the body's bytes travel as base64.
    s->client->call("Fetch.fulfillRequest",
                    {{"requestId", id}, {"responseCode", response.status}, {"responseHeaders", headers},
                     {"body", base64(response.body_bytes())}},
                    session);
  });
}

void ChromiumWin::on_binding(const Json& params) {
  if (params.value("name", "") != chromium::kBinding) return;
  long long context = params.value("executionContextId", -1LL);
  auto found = contexts_.find(context);
  std::optional<std::string_view> frame;
  // The view points into the map's own string, so contexts_ must not change before frame_of has
  // used it.
  if (found != contexts_.end()) frame = found->second;
  const std::string payload = params.value("payload", "");
  auto parsed = chromium::call_of_binding(payload, chromium::frame_of(frame, target_));
  if (!parsed) {
    // A message the world numbered gets its refusal, as in WebKitGTK; one
    // without a number has nothing to answer to.
    if (auto n = chromium::number_of_binding(payload)) {
      Json refusal{{"ok", false}, {"error", parsed.error()}};
      page_call("Runtime.evaluate", {{"expression", chromium::answer_script(*n, refusal.dump(-1, ' ', false, Json::error_handler_t::replace))},
                                     {"contextId", context}, {"awaitPromise", false}});
    }
    return;
  }
  IncomingCall call = std::move(parsed->call);
  // The address is the one the browser reported as committed, not something the message claims.
  call.url = chromium::from_browser_url(committed_);
  call.id = next_call_++;
  // The framework knows the call by our id, the world by its own n, which starts again at 1 in
  // each new document. If n 7 from context 3 becomes call 12, pending_[12] is {3, 7}, and
  // answer(12, ...) evaluates in context 3 with 7.
  pending_[call.id] = {context, parsed->n};
  if (s_->sink) s_->sink->on_ipc(config_.label, std::move(call));
}

void ChromiumWin::on_dialog(const Json& params) {
  if (params.value("type", "") == "confirm" && s_->options.answer_confirm) {
    // No value means the option declines to answer, and the dialog is left to Chromium like the
    // other kinds.
    if (std::optional<bool> ok = s_->options.answer_confirm(params.value("message", ""))) {
      page_call("Page.handleJavaScriptDialog", {{"accept", *ok}});
      return;
    }
  }
  if (params.value("type", "") != "beforeunload") return;  // Chromium shows the others itself
  // Accepting lets the page leave: either the window is being destroyed or the shell itself is
  // replacing the page.
  if (s_->closing || expect_unload) {
    page_call("Page.handleJavaScriptDialog", {{"accept", true}});
    return;
  }
  // The window's close goes to the framework, which decides: it destroys
  // the window when the close may happen.
  page_call("Page.handleJavaScriptDialog", {{"accept", false}});
  if (s_->sink) s_->sink->on_close_requested(config_.label);
}

}  // namespace weft
