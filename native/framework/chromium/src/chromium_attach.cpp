#include <cstdio>
#include <functional>
#include <memory>

#include "chromium_policy.hpp"
#include "chromium_scripts.hpp"
#include "chromium_window.hpp"
#include "weft/page_scripts.hpp"
#include "weft/page_trust.hpp"
#include "weft/url.hpp"

namespace weft {

// --- the window's target ---

void ChromiumWin::on_target(const Json& info) {
  if (info.value("type", "") != "page") return;
  std::string id = info.value("targetId", "");
  if (target_.empty()) {
    target_ = id;
    s_->client->call("Target.attachToTarget", {{"targetId", id}, {"flatten", true}}, {}, [this](Result<Json> r) {
      if (!r || !r->contains("sessionId")) {
        std::fprintf(stderr, "weft: cannot attach to Chromium's window: %s\n", r ? "no session" : r.error().c_str());
        return;
      }
      attached((*r)["sessionId"].get<std::string>());
    });
    s_->client->call("Browser.getWindowForTarget", {{"targetId", id}}, {}, [this](Result<Json> r) {
      if (r && r->contains("windowId")) window_id_ = (*r)["windowId"].get<int>();
    });
    return;
  }
  // Never a second window: what the page opened was handed out by
  // Page.windowOpen already.
  if (id != target_) s_->client->call("Target.closeTarget", {{"targetId", id}});
}

void ChromiumWin::attached(const std::string& session) {
  session_ = session;
  const Acl* acl = s_->page.acl;
  std::vector<std::string> origins;
  for (const std::string& o : ipc_origins(acl)) {
    std::string b = chromium::to_browser_url(o);
    if (b != o && b.ends_with("/")) b.pop_back();
    origins.push_back(b);
  }
  // Our page is asked for only once every rule below has been answered:
  // Chromium takes the navigation in the browser and the page's scripts in
  // the renderer, so commands sent in order are not done in order, and on a
  // busy machine the page could load before its scripts are in place.
  struct Setup {
    int left = 0;
    std::function<void()> then;
  };
  auto setup = std::make_shared<Setup>();
  auto life = std::weak_ptr<int>(life_);
  setup->then = [this, life] {
    if (life.expired() || gone_) return;
    page_call("Page.navigate", {{"url", chromium::to_browser_url(window_page_url(config_.url))}},
              [life, this](Result<Json>) {
                if (!life.expired()) navigated_ = true;
              });
  };
  auto step = [setup](const char* what) {
    ++setup->left;
    return [setup, what](Result<Json> r) {
      if (!r) std::fprintf(stderr, "weft: %s was refused: %s\n", what, r.error().c_str());
      if (--setup->left == 0) setup->then();
    };
  };
  page_call("Page.enable", Json::object(), step("Page.enable"));
  page_call("Runtime.enable", Json::object(), step("Runtime.enable"));
  page_call("Page.addScriptToEvaluateOnNewDocument", {{"source", page_internals_script(origins)}}, step("the page's internals"));
  page_call("Runtime.addBinding", {{"name", chromium::kBinding}, {"executionContextName", kIpcWorld}}, step("the binding"));
  page_call("Page.addScriptToEvaluateOnNewDocument",
            {{"source", chromium::world_internals_script(s_->page.ipc_key, origins)}, {"worldName", kIpcWorld}},
            step("the IPC world's internals"));
  page_call("Page.addScriptToEvaluateOnNewDocument", {{"source", frame_guard_script(origins)}, {"worldName", kIpcWorld}},
            step("the frame guard"));
  Json patterns = Json::array({Json{{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}},
                               Json{{"urlPattern", std::string(chromium::kAppOrigin) + "/*"}, {"requestStage", "Request"}}});
  page_call("Fetch.enable", {{"patterns", patterns}}, step("request interception"));
  // Camera and microphone for our own pages only; every other origin is refused
  // without asking.
  for (const char* name : {"camera", "microphone"})
    s_->client->call("Browser.setPermission", {{"permission", {{"name", name}}}, {"setting", "denied"}}, {},
                     step("a device permission"));
  for (const std::string& origin : chromium::device_origins(acl, config_.label))
    for (const char* name : {"camera", "microphone"})
      s_->client->call("Browser.setPermission",
                       {{"permission", {{"name", name}}}, {"setting", "granted"}, {"origin", origin}}, {},
                       step("a device permission"));
  // Chromium asks before a page it cannot place on the network reaches this
  // machine or the local network; our own pages are served from the shell
  // and talk to the school's local servers, so they are allowed, each
  // without a prompt no one would see. (The permission's name changed
  // between Chromium releases; each knows its own.)
  for (const char* name : {"local-network-access", "local-network", "loopback-network"})
    s_->client->call("Browser.setPermission",
                     {{"permission", {{"name", name}}}, {"setting", "granted"},
                      {"origin", std::string(chromium::kAppOrigin)}},
                     {}, step("the local network permission"));
  if (s_->downloads)
    s_->client->call("Browser.setDownloadBehavior", {{"behavior", "allowAndName"},
                                                     {"downloadPath", s_->downloads->scratch().string()},
                                                     {"eventsEnabled", true}},
                     {}, step("the download folder"));
}

}  // namespace weft
