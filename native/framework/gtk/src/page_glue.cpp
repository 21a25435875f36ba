#include "page_glue.hpp"

namespace weft::gtk {

namespace {

// The half in the IPC world, where every name means what it says: no page
// script runs here. `@KEY@` is replaced by the key (hex digits only).
constexpr const char* kWorldTemplate = R"JS((() => {
  'use strict';@OWN_PAGE@
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.@HANDLER@;
  if (!handler) return;
  const key = '@KEY@';
  const asText = (e) => (typeof e === 'string' ? e : (e && typeof e.message === 'string' ? e.message : String(e)));
  // `reply` is JSON text: the native side's answer, or a failure made here.
  const answer = (id, reply) => {
    document.dispatchEvent(new CustomEvent('@ANSWER@', { detail: '{"id":' + JSON.stringify(id) + ',"reply":' + reply + '}' }));
  };
  document.addEventListener('@CALL@', (e) => {
    let m = null;
    try { m = JSON.parse(e.detail); } catch (_) { return; }
    if (!m || typeof m.id !== 'number' || typeof m.cmd !== 'string' || typeof m.headers !== 'string') return;
    const b64 = typeof m.b64 === 'string';
    if (!b64 && typeof m.args !== 'string') return;
    e.preventDefault();
    // Whether this is the top frame, asked where the page cannot answer.
    const top = window === window.top;
    const msg = b64
      ? { key, top, cmd: m.cmd, headers: m.headers, b64: m.b64 }
      : { key, top, cmd: m.cmd, headers: m.headers, args: m.args };
    let sent;
    try { sent = handler.postMessage(msg); } catch (err) { sent = Promise.reject(err); }
    Promise.resolve(sent).then(
      (r) => answer(m.id, typeof r === 'string' ? r : '{"ok":false,"error":"IPC failed"}'),
      (err) => answer(m.id, JSON.stringify({ ok: false, error: asText(err) })));
  });
})();
)JS";

// WebKit's permission requests do not say which frame asks, so the backend
// needs to know whether a frame of another origin is in the page at all.
constexpr const char* kFrameReport = R"JS((() => {
  'use strict';
  if (window.top === window) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.@HANDLER@;
  if (handler) handler.postMessage(String(window.origin));
})();
)JS";

std::string fill(std::string out, const std::vector<std::string>& origins) {
  replace_all(out, "@HANDLER@", kMessageHandler);
  return fill_page_script(std::move(out), origins);
}

}  // namespace

std::string world_internals_script(const std::string& ipc_key, const std::vector<std::string>& origins) {
  std::string out = fill(kWorldTemplate, origins);
  replace_all(out, "@KEY@", ipc_key);
  return out;
}

std::string frame_report_script() {
  std::string out = kFrameReport;
  replace_all(out, "@HANDLER@", kFrameHandler);
  return out;
}

namespace {

void add_script(WebKitUserContentManager* content, const std::string& source, WebKitUserContentInjectedFrames frames,
                const char* world, const gchar* const* allow) {
  const auto start = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  // No world: the page's own.
  WebKitUserScript* script = world ? webkit_user_script_new_for_world(source.c_str(), frames, start, world, allow, nullptr)
                                   : webkit_user_script_new(source.c_str(), frames, start, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

void add_page_scripts(WebKitUserContentManager* content, const std::string& ipc_key,
                      const std::vector<std::string>& origins, const std::vector<std::string>& allow) {
  std::vector<const gchar*> allow_c;
  for (const auto& a : allow) allow_c.push_back(a.c_str());
  allow_c.push_back(nullptr);
  // Both halves of the internals go into the top frame only; the key stays
  // in the IPC world, out of every page's reach.
  add_script(content, page_internals_script(origins), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr, allow_c.data());
  add_script(content, world_internals_script(ipc_key, origins), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, kIpcWorld,
             allow_c.data());
  add_script(content, frame_guard_script(origins), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, kIpcWorld, nullptr);
  add_script(content, frame_report_script(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr, nullptr);
}

}  // namespace weft::gtk
