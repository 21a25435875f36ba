/*
 * Pins down the rules and text formats of the Chromium window without starting a browser. Tables
 * of addresses and binding payloads go through the decision functions, and one small access list
 * serves both the request and the device tests, so a change to it moves both. Scripts and the
 * command line are checked as plain strings. The profile and download tests work on real files in
 * temporary folders, where later checks depend on what earlier steps left behind.
 */
#include <gtest/gtest.h>

#include "chromium_launch.hpp"
#include "chromium_policy.hpp"
#include "chromium_scripts.hpp"
#include "download_mover.hpp"
#include "temp_folder.hpp"
#include <fstream>

#include "weft/page_scripts.hpp"

namespace weft::chromium {
namespace {

// Two capabilities for the window main. The first grants ping to localhost on port 4000 and to
// any.example on every port. The second grants no commands and leaves out the application's own
// pages, so docs.example may be shown but has nothing to call.
Acl test_acl() {
  Capability ours;
  ours.identifier = "ours";
  ours.windows = {"main"};
  ours.remote = {OriginPattern::parse("http://localhost:4000").value(), OriginPattern::parse("https://any.example:*").value()};
  ours.commands = {"ping"};
  Capability shown;
  shown.identifier = "shown";
  shown.windows = {"main"};
  shown.app_protocol = false;
  shown.remote = {OriginPattern::parse("https://docs.example").value()};
  return Acl({ours, shown});
}

TEST(ChromiumUrls, TheApplicationProtocolHasAnAddressOfItsOwn) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"weft://localhost/index.html?a=1#x", "http://weft.localhost/index.html?a=1#x"},
      {"weft://localhost", "http://weft.localhost/"},
      {"blob:weft://localhost/5e1d", "blob:http://weft.localhost/5e1d"},
      {"http://localhost:4000/", "http://localhost:4000/"},
  };
  for (const auto& [ours, browser] : cases) {
    EXPECT_EQ(to_browser_url(ours), browser);
    // Converting back is the exact inverse but for the bare address: it goes out with a slash
    // added and comes back with that slash, since the browser's form no longer tells the two
    // apart.
    EXPECT_EQ(from_browser_url(browser), ours == "weft://localhost" ? "weft://localhost/" : ours);
  }
  // Look-alikes keep their own address.
  for (const char* other : {"http://weft.localhost.evil.example/", "http://weft.localhost:81/", "http://weft.localhostx/"}) {
    // A plain prefix match would take all three for the application: one continues the host name,
    // one adds a port and one lengthens the last label.
    EXPECT_EQ(from_browser_url(other), other);
    EXPECT_FALSE(is_app_request(other)) << other;
  }
  EXPECT_TRUE(is_app_request("http://weft.localhost/app.js"));
}

TEST(ChromiumRequests, RefusedPagesAreStoppedBeforeTheyLeave) {
  Acl acl = test_acl();
  // document says whether the request loads a page or something a page uses; top says whether it
  // belongs to the window's top frame.
  struct Case {
    const char* url;
    bool document, top;
    RequestAction action;
  };
  // localhost is listed with port 4000, so 4001 is refused, while the pattern with * lets
  // any.example through on 8443. The frame turns the result around: the application's page is
  // served at the top and refused below it, and an unlisted site is refused at the top but may
  // load in a frame.
  const std::vector<Case> cases = {
      {"http://weft.localhost/index.html", true, true, RequestAction::Serve},
      {"http://weft.localhost/app.js", false, true, RequestAction::Serve},
      {"http://localhost:4000/", true, true, RequestAction::Continue},
      {"https://any.example:8443/x", true, true, RequestAction::Continue},
      {"https://docs.example/page", true, true, RequestAction::Continue},
      {"http://localhost:4001/", true, true, RequestAction::Refuse},
      {"https://evil.example/", true, true, RequestAction::Refuse},
      {"http://weft.localhost.evil.example/", true, true, RequestAction::Refuse},
      // Frames below the top never hold a page with command rights.
      {"http://weft.localhost/index.html", true, false, RequestAction::Refuse},
      {"http://localhost:4000/", true, false, RequestAction::Refuse},
      {"https://docs.example/page", true, false, RequestAction::Continue},
      {"https://video.example/embed", true, false, RequestAction::Continue},
      // What a page fetches is its own business.
      {"https://evil.example/data.json", false, true, RequestAction::Continue},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_request(&acl, c.url, c.document, c.top), c.action) << c.url;
  // Without an access list even the application's own page is refused.
  EXPECT_EQ(decide_request(nullptr, "http://weft.localhost/", true, true), RequestAction::Refuse);
}

TEST(ChromiumDevices, OnlyOurOriginsWithCommandsGetCameraAndMicrophone) {
  Acl acl = test_acl();
  // The comparison includes the order. docs.example is left out for having no commands;
  // any.example, listed with a wildcard port, does not appear either.
  EXPECT_EQ(device_origins(&acl, "main"), (std::vector<std::string>{"http://localhost:4000", "http://weft.localhost"}));
  // An unknown window and a missing access list both give an empty list, so no device is granted
  // by default.
  EXPECT_TRUE(device_origins(&acl, "other").empty());
  EXPECT_TRUE(device_origins(nullptr, "main").empty());
}

TEST(ChromiumNewWindows, OnlyWebPagesAskedForWithAGestureGoOut) {
  EXPECT_TRUE(opens_outside("https://example.org/a", true));
  EXPECT_TRUE(opens_outside("http://example.org/", true));
  // The same address as above, now without a gesture: a page cannot open the user's browser on its
  // own.
  EXPECT_FALSE(opens_outside("https://example.org/a", false));
  // A gesture does not help other schemes or an empty address; only http and https go out.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "weft://localhost/", "about:blank", ""})
    EXPECT_FALSE(opens_outside(url, true)) << url;
}

TEST(ChromiumCalls, BindingMessagesBecomeCallsWithTheFrameChromiumSaid) {
  // headers and args are JSON text inside the JSON message, so they are parsed a second time. The
  // frame comes as a separate argument, so a page cannot claim one in its payload.
  auto call = call_of_binding(R"({"n":7,"key":"k","cmd":"ping","headers":"{\"X-A\":\"1\"}","args":"{\"v\":[1]}"})",
                              CallFrame::Top);
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->n, 7u);
  EXPECT_EQ(call->call.key, "k");
  EXPECT_EQ(call->call.command, "ping");
  EXPECT_EQ(call->call.frame, CallFrame::Top);
  // Sent as X-A and found as x-a, so a handler need not know how the page spelled it.
  EXPECT_EQ(call->call.headers.at("x-a"), "1");
  EXPECT_EQ(std::get<Json>(call->call.body)["v"][0], 1);

  // b64 replaces args for binary bodies: AQID decodes to the bytes 1, 2 and 3. There is no key
  // here and the message still parses, so a missing key is not a format error.
  auto bytes = call_of_binding(R"({"n":1,"cmd":"b","headers":"{}","b64":"AQID"})", CallFrame::Sub);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::get<Bytes>(bytes->call.body), (Bytes{1, 2, 3}));
  EXPECT_EQ(bytes->call.frame, CallFrame::Sub);

  // In turn: text that is no object, a missing and a negative number, a missing and a non-string
  // command, headers that are no object, and args that do not parse.
  for (const char* bad : {"", "[]", R"({"cmd":"x"})", R"({"n":-1,"cmd":"x"})", R"({"n":1})", R"({"n":1,"cmd":3})",
                          R"({"n":1,"cmd":"x","headers":"[1]"})", R"({"n":1,"cmd":"x","args":"{"})"})
    EXPECT_FALSE(call_of_binding(bad, CallFrame::Top)) << bad;
  // Which refused messages still get their refusal as an answer: those the
  // world numbered.
  const std::vector<std::pair<const char*, std::optional<std::uint64_t>>> numbered = {
      {R"({"n":4,"cmd":"x","args":"{"})", 4}, {R"({"n":5,"cmd":3})", 5}, {R"({"cmd":"x"})", std::nullopt},
      {R"({"n":-1,"cmd":"x"})", std::nullopt}, {"[]", std::nullopt}};
  for (const auto& [payload, n] : numbered) EXPECT_EQ(number_of_binding(payload), n) << payload;
}

TEST(ChromiumCalls, TheFrameIsTheScriptContextsFrame) {
  EXPECT_EQ(frame_of("T1", "T1"), CallFrame::Top);
  EXPECT_EQ(frame_of("F2", "T1"), CallFrame::Sub);
  // If either id is missing the answer is Unknown. With no top id to compare, calling T1 a frame
  // below the top would be as unfounded as calling it the top.
  EXPECT_EQ(frame_of(std::nullopt, "T1"), CallFrame::Unknown);
  EXPECT_EQ(frame_of("T1", ""), CallFrame::Unknown);
}

TEST(ChromiumScripts, TheKeyStaysInTheWorldHalf) {
  std::vector<std::string> origins{"http://weft.localhost"};
  std::string world = world_internals_script("00ff", origins);
  EXPECT_NE(world.find("'00ff'"), std::string::npos);
  EXPECT_NE(world.find(kBinding), std::string::npos);
  EXPECT_NE(world.find(std::string("'") + kCallEvent + "'"), std::string::npos);
  // Page code can read what its own half contains, so a key there would let any script in the page
  // make calls with it.
  EXPECT_EQ(page_internals_script(origins).find("00ff"), std::string::npos);
  // Answers and events are literals, never script text of the page's.
  EXPECT_EQ(answer_script(3, "{\"x\":\"');alert(1)//\"}"),
            "globalThis.__weftAnswer && globalThis.__weftAnswer(3, \"{\\\"x\\\":\\\"');alert(1)//\\\"}\")");
  // Older JavaScript treats U+2028 as a line end, which would break the string literal, so it has
  // to leave as an escape.
  EXPECT_NE(event_script("\u2028").find("\\u2028"), std::string::npos);
}

TEST(ChromiumLaunch, TheWindowIsTheApplicationsOwn) {
  LaunchSettings s;
  s.program = "/usr/bin/chromium";
  s.profile_dir = "/home/u/.local/share/app/chromium-profile";
  s.app_id = "vn.example.app";
  auto argv = chromium_argv(s);
  // Captures argv by reference, so after argv is assigned again below it searches the new command
  // line.
  auto has = [&](const std::string& a) { return std::find(argv.begin(), argv.end(), a) != argv.end(); };
  EXPECT_EQ(argv.front(), "/usr/bin/chromium");
  for (const char* a : {"--remote-debugging-pipe", "--user-data-dir=/home/u/.local/share/app/chromium-profile",
                        "--class=vn.example.app", "--app=data:text/html,", "--no-first-run", "--no-default-browser-check",
                        "--password-store=basic", "--disable-sync"})
    EXPECT_TRUE(has(a)) << a;
  // These two switches belong to fake_media, which is off here: they replace the real camera and
  // pick a screen without asking the user.
  EXPECT_FALSE(has("--use-fake-device-for-media-stream"));
  EXPECT_FALSE(has("--auto-select-desktop-capture-source=Entire screen"));
  EXPECT_FALSE(has("--no-sandbox"));
  // Searched as a substring because the switch would carry a value. Debugging runs over the pipe,
  // since other local processes could connect to a port.
  for (const auto& a : argv) EXPECT_EQ(a.find("--remote-debugging-port"), std::string::npos);
  s.fake_media = true;
  argv = chromium_argv(s);
  EXPECT_TRUE(has("--use-fake-device-for-media-stream"));
  EXPECT_TRUE(has("--auto-select-desktop-capture-source=Entire screen"));
}

TEST(ChromiumLaunch, TheProfileNeverPredictsAndKeepsItsOtherSettings) {
  testing_support::TempFolder dir("weft-chromium-profile");
  std::filesystem::create_directories(dir / "Default");
  // Starts with the prediction option at 0 and an unrelated setting, which tells a merge from a
  // rewrite: the option must become 2 while browser.x stays 1. The temporary stream closes at the
  // end of the statement, so the file is complete before it is read.
  std::ofstream(dir / "Default" / "Preferences") << R"({"browser":{"x":1},"net":{"network_prediction_options":0}})";
  ASSERT_TRUE(prepare_profile(dir.string()));
  std::ifstream in(dir / "Default" / "Preferences");
  Json prefs = Json::parse(in);
  EXPECT_EQ(prefs["net"]["network_prediction_options"], 2);
  EXPECT_EQ(prefs["translate"]["enabled"], false);
  EXPECT_EQ(prefs["credentials_enable_service"], false);
  EXPECT_EQ(prefs["profile"]["password_manager_enabled"], false);
  EXPECT_EQ(prefs["autofill"]["profile_enabled"], false);
  EXPECT_EQ(prefs["browser"]["x"], 1);
  // A broken file, or none, gets the setting all the same.
  std::ofstream(dir / "Default" / "Preferences", std::ios::trunc) << "{broken";
  ASSERT_TRUE(prepare_profile(dir.string()));
  std::ifstream again(dir / "Default" / "Preferences");
  EXPECT_EQ(Json::parse(again)["net"]["network_prediction_options"], 2);
  testing_support::TempFolder fresh("weft-chromium-profile");
  // Neither new nor Default exists yet, so the folders have to be created along with the file.
  ASSERT_TRUE(prepare_profile((fresh / "new").string()));
  EXPECT_TRUE(std::filesystem::exists(fresh / "new" / "Default" / "Preferences"));
}

TEST(ChromiumDownloads, OnlyOurPagesBlobsMoveIntoDownloads) {
  testing_support::TempFolder home("weft-chromium-dl");
  auto env = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "HOME") return home.string();
    return std::nullopt;
  };
  auto mover = DownloadMover::create(home / "scratch", env, [](const auto&) { return std::nullopt; });
  ASSERT_TRUE(mover) << mover.error();
  // Wants the prefix at position 0 although the downloads come as blob: addresses, so begin has to
  // pass on the part after blob:.
  auto own = [](const std::string& url) { return url.rfind("weft://localhost/", 0) == 0; };
  DownloadMover& m = *mover.value();
  EXPECT_FALSE(m.begin("g0", "https://evil.example/file.exe", "file.exe", own));
  EXPECT_FALSE(m.begin("g1", "blob:https://evil.example/1", "file.exe", own));
  // The id becomes a file name in the scratch folder, so one with a path in it is refused even for
  // our own page.
  EXPECT_FALSE(m.begin("../g", "blob:weft://localhost/1", "a.txt", own));
  // The suggested name tries to climb out of the folder; only its last part, notes.txt, is kept.
  // g3 then asks for the same name, so the two collide.
  ASSERT_TRUE(m.begin("g2", "blob:weft://localhost/2", "../../notes.txt", own));
  ASSERT_TRUE(m.begin("g3", "blob:weft://localhost/3", "notes.txt", own));
  // Plays the browser's part: each file must lie in the scratch folder under its id before
  // complete is called.
  for (const char* g : {"g2", "g3"}) {
    std::ofstream(m.scratch() / g) << g;
  }
  auto first = m.complete("g2");
  auto second = m.complete("g3");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first.value(), home / "Downloads" / "notes.txt");
  // The taken name gets a number, so the first file is not overwritten.
  EXPECT_EQ(second.value(), home / "Downloads" / "notes (1).txt");
  EXPECT_FALSE(std::filesystem::exists(m.scratch() / "g2"));
  // Completing used up the id, so a second call fails.
  EXPECT_FALSE(m.complete("g2"));

  ASSERT_TRUE(m.begin("g4", "blob:weft://localhost/4", "x.bin", own));
  std::ofstream(m.scratch() / "g4") << "partial";
  // The partial file has to go too, not just the record of the download.
  m.cancel("g4");
  EXPECT_FALSE(std::filesystem::exists(m.scratch() / "g4"));
}

}  // namespace
}  // namespace weft::chromium
