// Frames inside one of our pages, in a real web view: only the top frame's
// calls reach the command handler, whatever the frames below it try, even
// with the IPC key in hand. Needs an X display (CTest runs it under Xvfb).
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../gtk/src/page_glue.hpp"
#include "temp_folder.hpp"
#include "weft/app.hpp"
#include "weft/gtk_backend.hpp"
#include "weft/json.hpp"

namespace weft {
namespace {

// Everything a frame can reach that might carry a call: the internals and
// the message handler of its own window, its parent and the top, and the
// top document's side of the internals. Each call names who sent it and
// how; the frame then tells the top what it tried.
constexpr const char* kAttack = R"JS(function attack(from, key, handler, bridge) {
  const tries = {};
  const attempt = (via, send) => {
    try {
      const sent = send(JSON.stringify({ from, via }));
      Promise.resolve(sent).catch(() => {});
      tries[via] = 'sent';
    } catch (e) {
      tries[via] = 'threw';
    }
  };
  const message = (args) => ({ key, cmd: 'probe', headers: '{}', args, top: true });
  for (const [name, at] of [['own', () => window], ['parent', () => window.parent], ['top', () => window.top]]) {
    attempt(name + ' internals', () => at().__WEFT_IPC__.invoke('probe', { from, via: name + ' internals' }, {}));
    attempt(name + ' handler', (args) => at().webkit.messageHandlers[handler].postMessage(message(args)));
  }
  attempt('top bridge', (args) => {
    const detail = JSON.stringify({ id: 1, cmd: 'probe', headers: '{}', args });
    window.top.document.dispatchEvent(new window.top.CustomEvent(bridge, { detail, cancelable: true }));
  });
  window.top.postMessage({ frame: from, tries }, '*');
})JS";

// The page: the frames of the table, then its own call; once the page has
// loaded (its frames with it, a refused one counting as done) and each
// frame that runs has reported, the last call says so. Calls of one web
// process reach the handler in the order they were sent, so nothing a frame
// sent can arrive after it.
constexpr const char* kTop = R"HTML(<!doctype html><meta charset="utf-8"><body><script>
const attack = @ATTACK@;
const KEY = @KEY@, HANDLER = @HANDLER@, BRIDGE = @BRIDGE@;
const doc = (from, inner = '') =>
  '<!doctype html><body><script>(' + attack + ')(' + [from, KEY, HANDLER, BRIDGE].map((s) => JSON.stringify(s)).join(',') +
  ');<' + '/script>' + inner;
const dataUrl = (html) => 'data:text/html;charset=utf-8,' + encodeURIComponent(html);
const FRAMES = [
  // A page of our own origin.
  { src: '/attack.html?from=same-origin' },
  // Of our page's making, and so of its origin: written in place, and from a blob.
  { srcdoc: doc('same-origin srcdoc') },
  { src: URL.createObjectURL(new Blob([doc('same-origin blob')], { type: 'text/html' })) },
  // Another origin (a data: URL's is opaque).
  { src: dataUrl(doc('cross-origin')) },
  // A frame of our page's making, in a sandbox of its own origin.
  { sandbox: 'allow-scripts', srcdoc: doc('sandboxed') },
  // Frames inside a frame of another origin: one of that origin, one of ours.
  { src: dataUrl(doc('nested outer',
      '<iframe src="' + dataUrl(doc('nested cross-origin')) + '"></iframe>' +
      '<iframe src="weft://localhost/attack.html?from=nested-same-origin"></iframe>')) },
];
const EXPECTED_REPORTS = @REPORTS@;
const reports = [];
let wake = () => {};
window.addEventListener('message', (e) => {
  if (e.data && e.data.frame) { reports.push(e.data); wake(); }
});
const loaded = new Promise((done) => window.addEventListener('load', done, { once: true }));
for (const f of FRAMES) {
  const frame = document.createElement('iframe');
  if (f.sandbox) frame.setAttribute('sandbox', f.sandbox);
  if (f.srcdoc) frame.srcdoc = f.srcdoc;
  if (f.src) frame.src = f.src;
  document.body.append(frame);
}
(async () => {
  const own = await window.__WEFT_IPC__.invoke('probe', { from: 'top', via: 'own internals' }, {});
  await loaded;
  while (reports.length < EXPECTED_REPORTS) await new Promise((r) => { wake = r; });
  await window.__WEFT_IPC__.invoke('done', { own, reports }, {});
})().catch((e) => window.__WEFT_IPC__.invoke('done', { error: String(e) }, {}));
</script>)HTML";

constexpr const char* kAttackPage = R"HTML(<!doctype html><meta charset="utf-8"><body><script>
(@ATTACK@)(new URLSearchParams(location.search).get('from'), @KEY@, @HANDLER@, @BRIDGE@);
</script>)HTML";

// The frames of the page that run a script and report (the others are
// never loaded).
const std::set<std::string> kReporting = {"cross-origin", "sandboxed", "nested outer", "nested cross-origin"};

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (auto pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

std::string fill(std::string page, const std::string& key) {
  replace_all(page, "@ATTACK@", kAttack);
  replace_all(page, "@KEY@", Json(key).dump());
  replace_all(page, "@HANDLER@", Json(gtk::kMessageHandler).dump());
  replace_all(page, "@BRIDGE@", Json(gtk::kCallEvent).dump());
  replace_all(page, "@REPORTS@", std::to_string(kReporting.size()));
  return page;
}

GtkOptions test_options() {
  GtkOptions options;
  options.test_build = true;  // the page's console on standard output
  return options;
}

// One run of the page in window "main".
struct Outcome {
  std::vector<Json> probes;    // the probe calls that reached the handler
  Json done;                   // what the page said at the end
  std::set<std::string> asked;  // paths requested under the application protocol
};

Outcome run_page() {
  testing_support::TempFolder home("weft-gtk-frames");
  Context context;
  context.product_name = "Frames";
  context.identifier = "dev.weft.frames-test";
  WindowConfig main;
  main.label = "main";
  main.url = "top.html";
  main.width = 800;
  main.height = 600;
  context.windows = {main};
  Capability ours;
  ours.identifier = "ours";
  ours.windows = {"main"};
  ours.commands = {"probe", "done"};
  context.acl = Acl({ours});

  std::string base = home.string();
  auto env = [base](const std::string& name) -> std::optional<std::string> {
    if (name == "HOME") return base;
    if (name.rfind("XDG_", 0) == 0 && name.size() > 9 && name.compare(name.size() - 5, 5, "_HOME") == 0)
      return base + "/" + name;
    return std::nullopt;
  };

  std::mutex mu;
  Outcome out;
  std::string key;  // known once the application is built
  Builder builder(GtkBackend::create(test_options()));
  builder.paths(PathResolver(context.identifier, env, home.path()))
      .app_protocol([&](const ProtocolRequest& req) -> ProtocolResponse {
        std::string page;
        {
          std::lock_guard lock(mu);
          out.asked.insert(req.path);
          if (req.path == "/top.html") page = fill(kTop, key);
          else if (req.path == "/attack.html") page = fill(kAttackPage, key);
        }
        if (page.empty()) return {404, {{"Content-Type", "text/plain"}}, {}};
        return {200, {{"Content-Type", "text/html; charset=utf-8"}}, Bytes(page.begin(), page.end())};
      })
      .invoke_handler([&](App& app, Invoke& call) {
        const Json* args = std::get_if<Json>(&call.body());
        std::lock_guard lock(mu);
        if (call.command() == "probe") {
          out.probes.push_back(args ? *args : Json());
          call.responder().resolve("seen");
        } else {
          out.done = args ? *args : Json();
          call.responder().resolve(nullptr);
          app.exit(0);
        }
        return true;
      });
  auto app = builder.build(context);
  if (!app) {
    ADD_FAILURE() << app.error();
    return out;
  }
  {
    std::lock_guard lock(mu);
    key = app->ipc_key();
  }
  EXPECT_EQ(app->run(), 0);
  return out;
}

TEST(GtkFrames, OnlyTheTopFrameReachesTheHandler) {
  Outcome got = run_page();
  ASSERT_TRUE(got.done.is_object()) << "the page never said it was done";
  ASSERT_FALSE(got.done.contains("error")) << got.done.dump();

  // The top frame's own call ran, and it was the only one.
  EXPECT_EQ(got.done.value("own", Json()), "seen");
  ASSERT_EQ(got.probes.size(), 1u) << Json(got.probes).dump();
  EXPECT_EQ(got.probes[0], (Json{{"from", "top"}, {"via", "own internals"}}));

  // Every frame that runs tried everything it could reach (so the refusals
  // are not for want of trying), and frames of our own origin never ran.
  std::set<std::string> reported;
  for (const Json& r : got.done.value("reports", Json::array())) {
    std::string frame = r.value("frame", "");
    reported.insert(frame);
    EXPECT_EQ(r["tries"].size(), 7u) << frame << ": " << r.dump();
  }
  EXPECT_EQ(reported, kReporting);
  // Our frames were refused before their request was sent.
  EXPECT_EQ(got.asked, (std::set<std::string>{"/top.html"}));
}

}  // namespace
}  // namespace weft
