/*
 * Holds the JavaScript for the page's side of IPC and fills in the allowed origins and event
 * names. In the page script, invoke stores a promise under a new id and dispatches the call as a
 * cancelable event on the document. A listener that takes the call cancels the event; if none
 * does, the promise is rejected at once. The answer arrives as a second event, whose id finds the
 * waiting promise and settles it. The frame guard is a separate script for frames below the top,
 * and shares only the origin list with the page script.
 */
#include "weft/page_scripts.hpp"

#include "weft/json.hpp"

namespace weft {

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

}  // namespace

// The search resumes after the inserted text, so a replacement that contains the marker itself
// cannot loop: replacing "a" by "aa" in "a" gives "aa" and stops. The marker must not be empty,
// since an empty string is found at every position and the loop would not end.
void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (auto pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

// Works on its own copy of the template and swaps each marker for its value; a marker the template
// lacks is simply not found. An empty origin list becomes [], which no page matches: the page
// script then returns before it defines __WEFT_IPC__, and the frame guard returns without removing
// a frame.
std::string fill_page_script(std::string out, const std::vector<std::string>& origins) {
  // Must stay first: the inserted check contains @ORIGINS@ itself, and a later insertion would
  // leave that marker unfilled in the script.
  replace_all(out, "@OWN_PAGE@", kOwnPageCheck);
  // JSON text is a valid script literal; every non-ASCII character escaped.
  replace_all(out, "@ORIGINS@", Json(origins).dump(-1, ' ', true));
  // Both event names land between single quotes in the script, so they must hold no quote,
  // backslash or line break. Whoever listens for calls and sends answers has to use the same two
  // constants, or calls are rejected as not available and answers go unheard.
  replace_all(out, "@CALL@", kCallEvent);
  replace_all(out, "@ANSWER@", kAnswerEvent);
  return out;
}

// Each origin must be spelled as the script spells the page's own: scheme, "://", host, and a port
// only if it is not the scheme's default, because location.host leaves a default port out. An
// entry ending in ":*" matches any port, through the second string the script builds. ipc_origins
// produces this form. Running the script again in the same window does nothing, since it first
// looks for __WEFT_IPC__.
std::string page_internals_script(const std::vector<std::string>& origins) {
  return fill_page_script(kPageTemplate, origins);
}

// Give it the same list as page_internals_script: both compare origins in the same way, so the
// guard then acts under the same top pages that get the internals. With a shorter list,
// same-origin frames would stay in some pages that have them.
std::string frame_guard_script(const std::vector<std::string>& origins) { return fill_page_script(kFrameGuard, origins); }

}  // namespace weft
