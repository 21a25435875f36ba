#include "page_glue.hpp"

#include "weft/json.hpp"

namespace weft::gtk {

namespace {

// Both halves run only where the page is one of ours, in the top frame.
constexpr const char* kOwnPageCheck = R"JS(
  if (window.top !== window) return;
  const origins = @ORIGINS@;
  const here = location.protocol + '//' + location.host;
  const hereAnyPort = location.protocol + '//' + location.hostname + ':*';
  if (!origins.includes(here) && !origins.includes(hereAnyPort)) return;)JS";

// The page's half. It runs before any page script, and takes what it uses
// then: nothing the page replaces later changes how a call travels.
constexpr const char* kPageTemplate = R"JS((() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__WEFT_IPC__')) return;@OWN_PAGE@
  const doc = document;
  const apply = Reflect.apply;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const Call = CustomEvent;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const pending = Object.create(null);
  let lastId = 0;
  let sink = null;
  const toBytes = (p) => {
    if (p instanceof Uint8Array) return p;
    if (p instanceof ArrayBuffer) return new Uint8Array(p);
    if (ArrayBuffer.isView(p)) return new Uint8Array(p.buffer, p.byteOffset, p.byteLength);
    return null;
  };
  const toBase64 = (bytes) => {
    if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(bin);
  };
  const fromBase64 = (text) => {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    const bin = atob(text);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  };
  const asText = (e) => (typeof e === 'string' ? e : (e && typeof e.message === 'string' ? e.message : String(e)));
  // Values JSON cannot carry (cycles, BigInt, nesting past the engine's
  // stack) are refused as the native parser refuses what it cannot take.
  const json = (v) => {
    try { return stringify(v); } catch (e) { throw 'invalid IPC message: ' + asText(e); }
  };
  apply(listen, doc, ['@ANSWER@', (e) => {
    let m = null;
    try { m = parse(e.detail); } catch (_) { return; }
    const waiting = m && typeof m.id === 'number' ? pending[m.id] : undefined;
    if (!waiting) return;
    delete pending[m.id];
    const r = m.reply;
    try {
      if (r && r.ok === true) waiting.resolve(typeof r.b64 === 'string' ? fromBase64(r.b64) : (r.value === undefined ? null : r.value));
      else waiting.reject((r && typeof r.error === 'string') ? r.error : 'IPC failed');
    } catch (err) { waiting.reject(asText(err)); }
  }]);
  const invoke = (cmd, payload, headers) => new Promise((resolve, reject) => {
    try {
      const names = Object.create(null);
      if (headers) for (const k of Object.keys(headers)) names[String(k).toLowerCase()] = String(headers[k]);
      const bytes = toBytes(payload);
      // Arguments and headers travel as JSON text, parsed natively with a
      // nesting limit: a deeply nested value posted as it is would be
      // dropped on the way, and the call never answered.
      const text = bytes ? null : (payload === undefined ? '{}' : json(payload));
      const id = ++lastId;
      const msg = bytes
        ? { id, cmd: String(cmd), headers: json(names), b64: toBase64(bytes) }
        : { id, cmd: String(cmd), headers: json(names), args: text === undefined ? 'null' : text };
      pending[id] = { resolve, reject };
      // The other half cancels the event when it takes the call.
      if (apply(dispatch, doc, [new Call('@CALL@', { detail: stringify(msg), cancelable: true })])) {
        delete pending[id];
        reject('IPC is not available');
      }
    } catch (e) { reject(asText(e)); }
  });
  const internals = Object.freeze({
    invoke,
    setEventSink: (fn) => { sink = typeof fn === 'function' ? fn : null; },
    __dispatch: (m) => { if (sink) sink(m); },
  });
  Object.defineProperty(window, '__WEFT_IPC__', { value: internals, enumerable: false, configurable: false, writable: false });
})();
)JS";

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

// In the IPC world of a frame below the top: a frame that can reach the top
// page's objects, in a page with the internals, is taken out before its own
// scripts run.
constexpr const char* kFrameGuard = R"JS((() => {
  'use strict';
  if (window.top === window) return;
  let top = null;
  try {
    top = window.top.location;
    void top.href;
  } catch (_) {
    return;  // another origin: it cannot reach the page's objects
  }
  const origins = @ORIGINS@;
  if (!origins.includes(top.protocol + '//' + top.host) && !origins.includes(top.protocol + '//' + top.hostname + ':*')) return;
  // The frame's owner is in a page of that origin too: under a frame of
  // another origin, a frame of the top's origin could only come from an
  // address, and the document rules keep those out.
  const owner = window.frameElement;
  if (owner) owner.remove();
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

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (auto pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

std::string fill(std::string out, const std::vector<std::string>& origins) {
  replace_all(out, "@OWN_PAGE@", kOwnPageCheck);
  // JSON text is a valid script literal; every non-ASCII character escaped.
  replace_all(out, "@ORIGINS@", Json(origins).dump(-1, ' ', true));
  replace_all(out, "@HANDLER@", kMessageHandler);
  replace_all(out, "@CALL@", kCallEvent);
  replace_all(out, "@ANSWER@", kAnswerEvent);
  return out;
}

}  // namespace

std::string page_internals_script(const std::vector<std::string>& origins) { return fill(kPageTemplate, origins); }

std::string world_internals_script(const std::string& ipc_key, const std::vector<std::string>& origins) {
  std::string out = fill(kWorldTemplate, origins);
  replace_all(out, "@KEY@", ipc_key);
  return out;
}

std::string frame_guard_script(const std::vector<std::string>& origins) { return fill(kFrameGuard, origins); }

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
