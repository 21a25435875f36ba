#include "weft/gtk_backend.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../gtk/src/engine_painting.hpp"
#include "../gtk/src/page_glue.hpp"
#include "../gtk/src/page_policy.hpp"
#include "weft/glib_waker.hpp"
#include "weft/json.hpp"

namespace weft {
namespace {

// Runs what is due on the default context, as a loop's turn would.
void run_due() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(GlibWaker, APostWakesTheLoopButAWakeUpLeftByAnEndedLoopDrainsNothing) {
  MainQueue queue;
  int ran = 0;
  {
    GlibWaker waker(queue);
    queue.post([&] { ++ran; });
    run_due();
    EXPECT_EQ(ran, 1);
    // Posted as the loop ends: its wake-up is still pending when a later
    // loop on this context runs, and must not reach this queue.
    queue.post([&] { ++ran; });
  }
  run_due();
  EXPECT_EQ(ran, 1);
}

TEST(GtkAccelerator, TranslatesMenuAcceleratorsOrRefusesThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+Q", "<Control>q"},
      {"CommandOrControl+Shift+Q", "<Control><Shift>q"},
      {"Ctrl+Alt+Delete", "<Control><Alt>Delete"},
      {"F11", "F11"},
      {"Hyper+Q", ""},
      {"CmdOrCtrl+", ""},
      {"", ""},
      {"Ctrl+NoSuchKey", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(gtk_accelerator_of(in), out) << in;
}

TEST(PageGlue, OnlyTheWorldHalfOfTheInternalsCarriesTheKeyAndNothingIsLeftToFill) {
  const std::string key = "00112233445566778899aabbccddeeff";
  const std::vector<std::string> origins = {"weft://localhost", "http://localhost:47872"};
  std::string page = gtk::page_internals_script(origins);
  std::string world = gtk::world_internals_script(key, origins);
  EXPECT_EQ(page.find(key), std::string::npos);
  EXPECT_EQ(page.find("messageHandlers"), std::string::npos);
  EXPECT_NE(world.find("'" + key + "'"), std::string::npos);
  EXPECT_NE(world.find(std::string("messageHandlers.") + gtk::kMessageHandler), std::string::npos);
  for (const std::string* script : {&page, &world}) {
    EXPECT_EQ(script->find('@'), std::string::npos);
    EXPECT_NE(script->find(R"(["weft://localhost","http://localhost:47872"])"), std::string::npos);
    EXPECT_NE(script->find(std::string("'") + gtk::kCallEvent + "'"), std::string::npos);
    EXPECT_NE(script->find(std::string("'") + gtk::kAnswerEvent + "'"), std::string::npos);
  }
  std::string guard = gtk::frame_guard_script(origins);
  EXPECT_EQ(guard.find('@'), std::string::npos);
  EXPECT_EQ(guard.find(key), std::string::npos);
  EXPECT_NE(guard.find(R"(["weft://localhost","http://localhost:47872"])"), std::string::npos);
  std::string report = gtk::frame_report_script();
  EXPECT_EQ(report.find('@'), std::string::npos);
  EXPECT_NE(report.find(std::string("messageHandlers.") + gtk::kFrameHandler), std::string::npos);
}

// Our pages in window "main" (embedded, and the local server's port), a
// page we only show, and a development server on any port.
Acl test_acl() {
  Capability ours;
  ours.windows = {"main"};
  ours.remote = {OriginPattern::parse("http://localhost:47872").value()};
  ours.commands = {"device_info"};
  Capability shown;
  shown.windows = {"main"};
  shown.app_protocol = false;
  shown.remote = {OriginPattern::parse("https://video.example").value()};
  Capability dev;
  dev.windows = {"main"};
  dev.app_protocol = false;
  dev.remote = {OriginPattern::parse("http://127.0.0.1:*").value()};
  dev.commands = {"device_info"};
  return Acl({ours, shown, dev});
}

TEST(EnginePainting, PaintsOnTheCpuWithoutAUsableGpuUnlessTheUserChose) {
  using Env = std::map<std::string, std::string>;
  using Dri = std::vector<std::pair<std::string, bool>>;
  const Dri gpu = {{"/dev/dri/card0", true}, {"/dev/dri/renderD128", true}};
  struct Case {
    const char* what;
    Env env;
    Dri dri;
    bool cpu;
  };
  const Case cases[] = {
      {"a GPU's render node", {}, gpu, false},
      {"no render node (no /dev/dri)", {}, {}, true},
      {"only a display node", {}, {{"/dev/dri/card0", true}}, true},
      {"a render node this user may not open", {}, {{"/dev/dri/renderD128", false}}, true},
      {"Mesa told to draw in software", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, gpu, true},
      {"Mesa told not to", {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, gpu, false},
      {"an empty software switch", {{"LIBGL_ALWAYS_SOFTWARE", ""}}, gpu, false},
      {"Mesa's software driver named", {{"GALLIUM_DRIVER", "llvmpipe"}}, gpu, true},
      {"a hardware driver named", {{"GALLIUM_DRIVER", "radeonsi"}}, gpu, false},
      {"the user's own choice for the GPU", {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"}}, {}, false},
      {"the user's own choice for the CPU", {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"}}, gpu, false},
  };
  for (const Case& c : cases) {
    const auto facts = gtk::painting_facts(
        [&](const char* name) {
          const auto it = c.env.find(name);
          return it == c.env.end() ? nullptr : it->second.c_str();
        },
        c.dri);
    EXPECT_EQ(gtk::paint_on_cpu(facts), c.cpu) << c.what;
  }
}

TEST(PagePolicy, OnlyPagesWithCommandRightsAreTrustedWithDevices) {
  Acl acl = test_acl();
  const std::pair<const char*, bool> pages[] = {
      {"weft://localhost/index.html", true},
      {"http://localhost:47872/lop/1", true},
      {"http://127.0.0.1:5276/", true},
      {"https://video.example/embed/1", false},  // shown, not trusted
      {"http://localhost:47873/", false},
      {"https://localhost:47872/", false},
      {"http://localhost:47872@video.example/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [url, trusted] : pages) EXPECT_EQ(gtk::trusted_page(&acl, "main", url), trusted) << url;
  EXPECT_FALSE(gtk::trusted_page(&acl, "other", "weft://localhost/index.html"));
  EXPECT_FALSE(gtk::trusted_page(nullptr, "main", "weft://localhost/index.html"));

  const std::pair<const char*, bool> origins[] = {
      {"weft://localhost", true}, {"http://localhost:47872", true}, {"https://video.example", false},
      {"null", false},           {"", false},                      {"http://localhost:47872/x", false},
  };
  for (const auto& [origin, trusted] : origins)
    EXPECT_EQ(gtk::trusted_origin(&acl, "main", origin), trusted) << origin;
}

enum class Frame { Top, Child };

// Applies a content rule list to a document load as WebKit does: the rules
// of the frame's load context, the last matching one deciding, a later
// "ignore-previous-rules" undoing an earlier block.
bool rules_block(const Json& rules, const std::string& url, Frame frame) {
  bool blocked = false;
  for (const Json& rule : rules) {
    const Json& trigger = rule["trigger"];
    EXPECT_EQ(trigger["resource-type"], Json::array({"document"}));
    const Json& context = trigger["load-context"];
    EXPECT_TRUE(context == Json::array({"top-frame"}) || context == Json::array({"child-frame"})) << context;
    if (context[0] != (frame == Frame::Top ? "top-frame" : "child-frame")) continue;
    std::regex filter(trigger["url-filter"].get<std::string>(), std::regex::ECMAScript | std::regex::icase);
    if (!std::regex_search(url, filter)) continue;
    std::string action = rule["action"]["type"].get<std::string>();
    if (action == "block") blocked = true;
    else if (action == "ignore-previous-rules") blocked = false;
  }
  return blocked;
}

TEST(PagePolicy, TheTopFrameLoadsOurPagesAndFramesBelowItNeverLoadPagesWithCommandRights) {
  Acl acl = test_acl();
  Json rules = Json::parse(gtk::document_rules(&acl));
  struct Case {
    const char* url;
    bool top_blocked;
    bool child_blocked;
  };
  const Case cases[] = {
      {"weft://localhost/index.html", false, true},
      {"http://localhost:47872/", false, true},
      {"http://localhost:47872/lop/1?x=2", false, true},
      {"http://127.0.0.1:5276/", false, true},
      {"http://127.0.0.1/", false, true},
      // Shown, without command rights: a frame may hold it.
      {"https://video.example/embed/1", false, false},
      {"http://localhost:47873/", true, false},
      {"http://localhost/", true, false},
      {"https://localhost:47872/", true, false},
      {"http://localhost.video.example/", true, false},
      {"https://video.example.evil/", true, false},
      {"https://videoxexample/", true, false},
      {"https://evil.example/?next=http://localhost:47872/", true, false},
      {"http://localhost:47872@evil.example/", true, false},
      {"weft://localhostx/", true, false},
      {"data:text/html,hi", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rules_block(rules, c.url, Frame::Top), c.top_blocked) << c.url;
    EXPECT_EQ(c.top_blocked, !acl.is_own_page(c.url)) << c.url;
    EXPECT_EQ(rules_block(rules, c.url, Frame::Child), c.child_blocked) << c.url;
  }

  // With no permission list, every document load of the top frame is
  // refused, and frames load anything.
  Json none = Json::parse(gtk::document_rules(nullptr));
  EXPECT_TRUE(rules_block(none, "weft://localhost/index.html", Frame::Top));
  EXPECT_FALSE(rules_block(none, "weft://localhost/index.html", Frame::Child));
}

}  // namespace
}  // namespace weft
