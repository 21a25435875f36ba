/*
 * Builds the JavaScript the shell runs in the page: the half that lives in the IPC world, and the
 * short expressions that bring it answers and events. In the world, a call event from the page
 * gets a number, is kept in a map and is posted through the binding; the answer function looks the
 * number up and passes the reply on as an event. Numbers leave the map when answered, so a second
 * answer to one is ignored.
 */
#include "chromium_scripts.hpp"

#include "weft/json.hpp"
#include "weft/page_scripts.hpp"

namespace weft::chromium {

namespace {

// The binding is taken at document start and removed from the world, so a
// later script of ours cannot post around the key either.
constexpr const char* kWorldTemplate = R"JS((() => {
  'use strict';
  const post = globalThis.@BINDING@;
  if (typeof post !== 'function') return;
  delete globalThis.@BINDING@;@OWN_PAGE@
  const key = '@KEY@';
  const waiting = new Map();
  let last = 0;
  const answer = (id, reply) => {
    document.dispatchEvent(new CustomEvent('@ANSWER@', { detail: '{"id":' + JSON.stringify(id) + ',"reply":' + reply + '}' }));
  };
  Object.defineProperty(globalThis, '@ANSWER_FN@', {
    value: (n, reply) => {
      const id = waiting.get(n);
      if (id === undefined) return;
      waiting.delete(n);
      answer(id, reply);
    },
  });
  // A close of the window asks the shell first: the page's leave is held
  // and Chromium hands the question to the shell, which answers it. A
  // navigation of the page's own to another document is no close and is let
  // through; one within the document (the router's, the history's) unloads
  // nothing and leaves the guard as it was.
  let leaving = false;
  if (globalThis.navigation) navigation.addEventListener('navigate', (e) => { if (!e.destination.sameDocument && !e.downloadRequest) leaving = true; });
  addEventListener('beforeunload', (e) => {
    if (leaving) return;
    e.preventDefault();
    e.returnValue = '';
  });
  addEventListener('pageshow', () => { leaving = false; });
  document.addEventListener('@CALL@', (e) => {
    let m = null;
    try { m = JSON.parse(e.detail); } catch (_) { return; }
    if (!m || typeof m.id !== 'number' || typeof m.cmd !== 'string' || typeof m.headers !== 'string') return;
    const b64 = typeof m.b64 === 'string';
    if (!b64 && typeof m.args !== 'string') return;
    e.preventDefault();
    const n = ++last;
    waiting.set(n, m.id);
    const msg = b64
      ? { n, key, cmd: m.cmd, headers: m.headers, b64: m.b64 }
      : { n, key, cmd: m.cmd, headers: m.headers, args: m.args };
    try {
      post(JSON.stringify(msg));
    } catch (err) {
      waiting.delete(n);
      answer(m.id, JSON.stringify({ ok: false, error: String(err) }));
    }
  });
})();
)JS";

// JSON text, every non-ASCII character escaped: a valid script literal.
std::string literal(const Json& value) { return value.dump(-1, ' ', true, Json::error_handler_t::replace); }

}  // namespace

// The markers not replaced here, such as @CALL@ and @ANSWER@, are left to fill_page_script.
std::string world_internals_script(const std::string& ipc_key, const std::vector<std::string>& origins) {
  std::string out = fill_page_script(kWorldTemplate, origins);
  replace_all(out, "@BINDING@", kBinding);
  replace_all(out, "@ANSWER_FN@", kAnswerFunction);
  // The key lands between single quotes as it is, so it must hold no quote, backslash or line
  // break.
  replace_all(out, "@KEY@", ipc_key);
  return out;
}

// For n 7 and the reply {"ok":true} this gives globalThis.__weftAnswer &&
// globalThis.__weftAnswer(7, "{\"ok\":true}"). The reply is passed as a string because the world
// joins it into the event's text. The test in front makes the script do nothing in a context
// without the function.
std::string answer_script(std::uint64_t n, const std::string& reply) {
  return std::string("globalThis.") + kAnswerFunction + " && globalThis." + kAnswerFunction + "(" + std::to_string(n) +
         ", " + literal(Json(reply)) + ")";
}

// The message goes in as a string literal for the parameter m, so nothing in the payload can run
// as code.
std::string event_script(const std::string& message_json) {
  return std::string("((m) => { ") + kDispatchBody + " })(" + literal(Json(message_json)) + ")";
}

}  // namespace weft::chromium
