#include "weft/gtk_backend.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "../gtk/src/page_glue.hpp"
#include "../gtk/src/page_policy.hpp"
#include "weft/json.hpp"

namespace weft {
namespace {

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

TEST(PageGlue, InternalsCarryTheKeyAndNothingElseIsLeftToFill) {
  std::string script = gtk::internals_script("00112233445566778899aabbccddeeff", {"weft://localhost", "http://localhost:47872"});
  EXPECT_NE(script.find("'00112233445566778899aabbccddeeff'"), std::string::npos);
  EXPECT_EQ(script.find('@'), std::string::npos);
  EXPECT_NE(script.find(std::string("messageHandlers.") + gtk::kMessageHandler), std::string::npos);
  EXPECT_NE(script.find(R"(["weft://localhost","http://localhost:47872"])"), std::string::npos);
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

// Applies a content rule list to a top-frame document load as WebKit does:
// the last matching rule decides, a later "ignore-previous-rules" undoing
// an earlier block.
bool rules_block(const Json& rules, const std::string& url) {
  bool blocked = false;
  for (const Json& rule : rules) {
    const Json& trigger = rule["trigger"];
    EXPECT_EQ(trigger["resource-type"], Json::array({"document"}));
    EXPECT_EQ(trigger["load-context"], Json::array({"top-frame"}));
    std::regex filter(trigger["url-filter"].get<std::string>(), std::regex::ECMAScript | std::regex::icase);
    if (!std::regex_search(url, filter)) continue;
    std::string action = rule["action"]["type"].get<std::string>();
    if (action == "block") blocked = true;
    else if (action == "ignore-previous-rules") blocked = false;
  }
  return blocked;
}

TEST(PagePolicy, TheMainFrameRulesRefuseExactlyThePagesThePermissionListDoesNotName) {
  Acl acl = test_acl();
  Json rules = Json::parse(gtk::main_frame_rules(&acl));
  const char* urls[] = {
      "weft://localhost/index.html",
      "http://localhost:47872/",
      "http://localhost:47872/lop/1?x=2",
      "https://video.example/embed/1",
      "http://127.0.0.1:5276/",
      "http://127.0.0.1/",
      "http://localhost:47873/",
      "http://localhost/",
      "https://localhost:47872/",
      "http://localhost.video.example/",
      "https://video.example.evil/",
      "https://videoxexample/",
      "https://evil.example/?next=http://localhost:47872/",
      "http://localhost:47872@evil.example/",
      "weft://localhostx/",
      "data:text/html,hi",
  };
  for (const char* url : urls) EXPECT_EQ(rules_block(rules, url), !acl.is_own_page(url)) << url;

  // With no permission list, every document load of the top frame is refused.
  Json none = Json::parse(gtk::main_frame_rules(nullptr));
  EXPECT_TRUE(rules_block(none, "weft://localhost/index.html"));
}

}  // namespace
}  // namespace weft
