/*
 * Turns the build kind and the build's macros into the application's settings. build_context
 * gathers the window, the plugin sections with the updater's endpoint and key, and one capability
 * filled from the two command lists. content_security_policy derives the page policy from the same
 * kind but is not called by build_context. grant_local_server changes a finished context, so it
 * has to run after build_context.
 */
#include "context.hpp"

#include "deployment.hpp"
#include "window_icon.hpp"

#ifndef MORAVINE_BUILD_KIND
// 1 is BuildKind::Test, so a build that sets nothing also allows the local test hosts.
#define MORAVINE_BUILD_KIND 1
#endif
#ifndef MORAVINE_UPDATER_PUBKEY
#define MORAVINE_UPDATER_PUBKEY ""
#endif
#ifndef MORAVINE_UPDATER_ENDPOINT
#define MORAVINE_UPDATER_ENDPOINT ""
#endif

namespace moravine {

// The number follows the enum's order (0 Release, 1 Test, 2 Dev); reordering the enum would change
// what existing build settings mean.
BuildKind build_kind() { return static_cast<BuildKind>(MORAVINE_BUILD_KIND); }

std::string updater_public_key() { return MORAVINE_UPDATER_PUBKEY; }

std::string updater_endpoint(BuildKind kind) {
  // The build's own setting, when it has one (a release build's is https).
  const std::string set = MORAVINE_UPDATER_ENDPOINT;
  if (kind == BuildKind::Release) return set.rfind("https://", 0) == 0 ? set : deployment::kUpdateEndpoint;
  return set.empty() ? "http://127.0.0.1:58081/vantor-conf/student/production/desktop.json" : set;
}

std::string content_security_policy(BuildKind kind) {
  using namespace deployment;
  const std::string api = kApiHost, second = kSecondApiHost, second_live = kSecondApiLiveHost,
                    livekit = kLiveKitHost;
  const bool local = kind != BuildKind::Release;
  // Sources are appended to one string, so each piece has to bring its own leading space or it
  // would fuse with the source before it.
  std::string connect = "'self'";
  if (local) connect += " http://127.0.0.1:58081 ws://127.0.0.1:58081";
  connect += " https://" + second + " wss://" + second;
  if (local) connect += " ws://localhost:7880";
  connect += " wss://" + second_live + " https://" + second_live;
  connect += std::string(" ") + kAnalyticsA + " " + kAnalyticsB + " " + kTagManagerAny;
  connect += " https://" + api + " wss://" + api;
  connect += " wss://" + livekit + " https://" + livekit;
  connect += std::string(" ") + kObjectStorage;
  // The same port as kDevUrl, for the development server's WebSocket.
  if (kind == BuildKind::Dev) connect += " ws://localhost:5276";

  std::string img = "'self' data: blob:";
  if (local) img += " http://127.0.0.1:58081";
  img += " https://" + second + " " + kAnalyticsA + " " + kTagManagerAny + " https://" + api + " " + kObjectStorage;

  std::string out;
  out += "default-src 'self'; ";
  // 'wasm-unsafe-eval' lets the page compile WebAssembly without also allowing JavaScript's eval.
  out += std::string("script-src 'self' 'wasm-unsafe-eval' ") + kYouTubePlayer + " " + kYouTubeImages + " " +
         kTagManager + "; ";
  out += std::string("frame-src ") + kYouTubeEmbed + " https:; ";
  out += "connect-src " + connect + "; ";
  out += "img-src " + img + "; ";
  out += "media-src 'self' blob: mediastream: https:; ";
  out += "style-src 'self' 'unsafe-inline'; ";
  // The last directive has no "; " after it; one added behind it needs the separator put here
  // first.
  out += "font-src 'self' data:";
  return out;
}

const std::vector<std::string>& app_commands() {
  // build_context grants the application commands from this list alone, so a new branch in
  // dispatch_command needs its name here too.
  static const std::vector<std::string> k = {
      "device_info", "open_link",  "open_privacy_settings", "secret_get",   "secret_set",
      "secret_delete", "share_surface", "update_set_in_room", "queue_put",  "queue_load",
      "queue_remove", "queue_clear", "queue_boards",         "update_check", "update_install"};
  return k;
}

const std::vector<std::string>& focus_lock_commands() {
  static const std::vector<std::string> k = {"capabilities", "lock",        "unlock",    "set_capture_block",
                                             "outbox_push",  "outbox_list", "outbox_ack"};
  return k;
}

weft::Context build_context(BuildKind kind) {
  weft::Context ctx;
  ctx.product_name = kProductName;
  ctx.version = app_version();
  ctx.identifier = kIdentifier;

  weft::WindowConfig w;
  w.label = kWindowLabel;
  w.create = false;  // the setup hook creates it
  w.url = "index.html";
  w.title = kProductName;
  w.width = 1280;
  w.height = 800;
  w.min_width = 1024;
  w.min_height = 700;
  w.drag_drop = false;  // drops reach the page
  w.accept_first_mouse = true;
  w.icon_images = window_icon_images();
  ctx.windows = {w};

  ctx.plugins = weft::Json::object();
  ctx.plugins["deep-link"] = {{"desktop", {{"schemes", {kUrlScheme}}}}};
  ctx.plugins["updater"] = {{"endpoints", {updater_endpoint(kind)}},
                            {"pubkey", updater_public_key()},
                            {"windows", {{"installMode", "passive"}}}};

  weft::Capability cap;
  cap.identifier = "main-capability";
  cap.windows = {kWindowLabel};
  cap.app_protocol = true;
  if (kind == BuildKind::Dev) cap.remote = {weft::OriginPattern::parse("http://localhost:*").value()};
  // Application commands go in under their bare names, plugin commands under a key made from
  // plugin and command. From the event, window and deep-link plugins just the calls named below
  // are granted.
  for (const auto& c : app_commands()) cap.commands.insert(c);
  for (const auto& c : focus_lock_commands()) cap.commands.insert(weft::plugin_command_key("focus-lock", c));
  for (const char* c : {"listen", "unlisten"}) cap.commands.insert(weft::plugin_command_key("event", c));
  for (const char* c : {"set_title", "destroy"}) cap.commands.insert(weft::plugin_command_key("window", c));
  cap.commands.insert(weft::plugin_command_key("deep-link", "get_current"));
  ctx.acl = weft::Acl({cap});
  return ctx;
}

void grant_local_server(weft::Context& context, std::uint16_t port) {
  // Edits a copy of the capabilities and then replaces the whole list. Origins are added, not
  // replaced: a second call with another port leaves both allowed.
  auto caps = context.acl.capabilities();
  for (auto& cap : caps)
    cap.remote.push_back(weft::OriginPattern::parse("http://localhost:" + std::to_string(port)).value());
  context.acl = weft::Acl(std::move(caps));
}

}  // namespace moravine
