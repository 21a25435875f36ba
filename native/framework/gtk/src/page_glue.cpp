#include "page_glue.hpp"

#include "weft/json.hpp"

namespace weft::gtk {

namespace {
// `@KEY@` is replaced by the key (hex digits only).
constexpr const char* kTemplate = R"JS((() => {
  'use strict';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, '__WEFT_IPC__')) return;
  const origins = @ORIGINS@;
  const here = location.protocol + '//' + location.host;
  const hereAnyPort = location.protocol + '//' + location.hostname + ':*';
  if (!origins.includes(here) && !origins.includes(hereAnyPort)) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.@HANDLER@;
  if (!handler) return;
  const key = '@KEY@';
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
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
  const invoke = (cmd, payload, headers) => {
    let sent;
    try {
      const names = Object.create(null);
      if (headers) for (const k of Object.keys(headers)) names[String(k).toLowerCase()] = String(headers[k]);
      const bytes = toBytes(payload);
      // Arguments and headers travel as JSON text, parsed natively with a
      // nesting limit: a deeply nested value posted as it is would be
      // dropped on the way, and the call never answered.
      const text = bytes ? null : (payload === undefined ? '{}' : json(payload));
      // One literal: its properties are defined, not assigned, so no setter the
      // page puts on Object.prototype ever sees the key.
      const msg = bytes
        ? { key, cmd: String(cmd), headers: json(names), b64: toBase64(bytes) }
        : { key, cmd: String(cmd), headers: json(names), args: text === undefined ? 'null' : text };
      sent = post(msg);
    } catch (e) { return Promise.reject(asText(e)); }
    return Promise.resolve(sent).then((r) => {
      if (r && r.ok === true) {
        if (typeof r.b64 === 'string') return fromBase64(r.b64);
        return r.value === undefined ? null : r.value;
      }
      throw (r && typeof r.error === 'string') ? r.error : 'IPC failed';
    }, (e) => { throw asText(e); });
  };
  const internals = Object.freeze({
    invoke,
    setEventSink: (fn) => { sink = typeof fn === 'function' ? fn : null; },
    __dispatch: (m) => { if (sink) sink(m); },
  });
  Object.defineProperty(window, '__WEFT_IPC__', { value: internals, enumerable: false, configurable: false, writable: false });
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
}  // namespace

std::string internals_script(const std::string& ipc_key, const std::vector<std::string>& origins) {
  std::string out = kTemplate;
  replace_all(out, "@HANDLER@", kMessageHandler);
  replace_all(out, "@KEY@", ipc_key);
  // JSON text is a valid script literal; every non-ASCII character escaped.
  replace_all(out, "@ORIGINS@", Json(origins).dump(-1, ' ', true));
  return out;
}

std::string frame_report_script() {
  std::string out = kFrameReport;
  replace_all(out, "@HANDLER@", kFrameHandler);
  return out;
}

}  // namespace weft::gtk
