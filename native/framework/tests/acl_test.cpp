#include "weft/acl.hpp"

#include <gtest/gtest.h>

namespace weft {
namespace {

TEST(Url, ParsesWhatPagesAreServedFromAndRefusesTricks) {
  struct Case {
    const char* text;
    bool ok;
    const char* scheme;
    const char* host;
    int port;  // -1: none written
    const char* path;
  };
  const Case cases[] = {
      {"weft://localhost/index.html", true, "weft", "localhost", -1, "/index.html"},
      {"http://LOCALHOST:47872/lop/1?x=2#f", true, "http", "localhost", 47872, "/lop/1"},
      {"HTTP://localhost", true, "http", "localhost", -1, "/"},
      {"http://[::1]:8080/", true, "http", "[::1]", 8080, "/"},
      {"http://localhost:1@evil.example/", false, "", "", 0, ""},
      {"http://user@localhost/", false, "", "", 0, ""},
      {"http://localhost:65535/", true, "http", "localhost", 65535, "/"},
      {"http://localhost:65536/", false, "", "", 0, ""},
      {"http://[::1]:65536/", false, "", "", 0, ""},
      {"http://localhost:99999/", false, "", "", 0, ""},
      {"http://localhost:12ab/", false, "", "", 0, ""},
      {"http:/localhost/", false, "", "", 0, ""},
      {"http://local host/", false, "", "", 0, ""},
      {"http:\\\\localhost\\", false, "", "", 0, ""},
      {"about:blank", false, "", "", 0, ""},
      {"", false, "", "", 0, ""},
      {"//localhost/", false, "", "", 0, ""},
  };
  for (const Case& c : cases) {
    auto u = Url::parse(c.text);
    ASSERT_EQ(u.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(u->scheme, c.scheme) << c.text;
    EXPECT_EQ(u->host, c.host) << c.text;
    EXPECT_EQ(u->port ? *u->port : -1, c.port) << c.text;
    EXPECT_EQ(u->path, c.path) << c.text;
  }
}

TEST(OriginPattern, ParsesPortsAndRefusesWildcardsElsewhere) {
  EXPECT_TRUE(OriginPattern::parse("http://localhost:*").value().any_port);
  EXPECT_EQ(OriginPattern::parse("http://localhost:47872").value().port, 47872);
  EXPECT_EQ(OriginPattern::parse("http://localhost").value().port, 80);
  for (const char* bad : {"http://*.localhost", "http://localhost:*/x", "http://localhost/x",
                          "localhost:*", "http://localhost:1*"})
    EXPECT_FALSE(OriginPattern::parse(bad).ok()) << bad;
}

Acl shipped_like(const char* remote) {
  Capability cap;
  cap.identifier = "main-capability";
  cap.windows = {"main"};
  cap.app_protocol = true;
  cap.remote = {OriginPattern::parse(remote).value()};
  cap.commands = {"open_link", "queue_put", plugin_command_key("event", "listen"),
                  plugin_command_key("focus-lock", "lock")};
  return Acl({cap});
}

TEST(Acl, AllowsOnlyTheMainWindowFromOurOriginsForListedCommands) {
  Acl any_port = shipped_like("http://localhost:*");
  Acl own_port = shipped_like("http://localhost:47872");
  struct Case {
    const char* window;
    const char* url;
    const char* command;
    bool any_port;
    bool own_port;
  };
  const Case cases[] = {
      {"main", "weft://localhost/index.html", "open_link", true, true},
      {"main", "weft://localhost/lop/1", "plugin:focus-lock|lock", true, true},
      {"main", "http://localhost:47872/", "queue_put", true, true},
      {"main", "http://localhost:5276/dang-nhap", "plugin:event|listen", true, false},
      // Not our origins.
      {"main", "https://example.com/", "open_link", false, false},
      {"main", "http://127.0.0.1:47872/", "open_link", false, false},
      {"main", "https://localhost:47872/", "open_link", false, false},
      {"main", "weft://evil/index.html", "open_link", false, false},
      {"main", "http://localhost:47872@evil.example/", "open_link", false, false},
      {"main", "not a url", "open_link", false, false},
      // Other windows have no rights.
      {"second", "weft://localhost/index.html", "open_link", false, false},
      {"Main", "weft://localhost/index.html", "open_link", false, false},
      // Commands not listed.
      {"main", "weft://localhost/", "plugin:updater|install", false, false},
      {"main", "weft://localhost/", "plugin:focus-lock|unlock", false, false},
      {"main", "weft://localhost/", "open_link ", false, false},
      {"main", "weft://localhost/", "", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(any_port.allowed(c.window, c.url, c.command), c.any_port)
        << c.window << " " << c.url << " " << c.command;
    EXPECT_EQ(own_port.allowed(c.window, c.url, c.command), c.own_port)
        << c.window << " " << c.url << " " << c.command;
  }
}

TEST(Acl, AppProtocolPagesNeedACapabilityThatNamesThem) {
  Capability remote_only;
  remote_only.windows = {"main"};
  remote_only.app_protocol = false;
  remote_only.remote = {OriginPattern::parse("http://localhost:*").value()};
  remote_only.commands = {"open_link"};
  Acl acl({remote_only});
  EXPECT_FALSE(acl.allowed("main", "weft://localhost/", "open_link"));
  EXPECT_TRUE(acl.allowed("main", "http://localhost:1/", "open_link"));
  EXPECT_FALSE(Acl().allowed("main", "weft://localhost/", "open_link"));
}

}  // namespace
}  // namespace weft
