/*
 * Drives the command dispatcher through a headless application whose loop runs on a second thread,
 * while the test thread sends calls as the window `main` and waits for each answer. The fixture
 * owns the fakes and the services handed to the dispatcher, so a test can check both the answer
 * and what a fake recorded. The loop uses those members, so it has to be stopped and joined before
 * they are destroyed, which TearDown does. The device-name tests at the end need no application
 * and call their functions directly.
 */
#include "commands.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "context.hpp"
#include "kho_cap_nhat.hpp"
#include "platform/utf8.hpp"
#include "weft/headless.hpp"

namespace moravine {
namespace {

// The dispatcher on a headless application, with fakes for the platform.
class Commands : public testing::Test {
 protected:
  void SetUp() override { start(true); }
  void TearDown() override { stop(); }

  void start(bool with_update_state) {
    auto backend = std::make_unique<weft::HeadlessBackend>();
    // Taken before ownership moves into the builder; the tests keep steering the backend through
    // this plain pointer, which must not be used once its owner is gone.
    fake = backend.get();
    weft::Builder b(std::move(backend));
    if (with_update_state) b.emplace_state<KhoCapNhat>(true);
    b.invoke_handler([this](weft::App& app, weft::Invoke& call) { return dispatch_command(app, call, services); });
    weft::Context ctx = build_context(BuildKind::Test);
    // The calls below are sent from the window `main`, so it has to be created with the
    // application.
    ctx.windows[0].create = true;
    app.emplace(b.build(ctx).value());
    loop = std::thread([this] { app->run(); });
    // Waits until the loop has run an empty task, so a test starts with the loop already turning.
    fake->sync([] {});
  }
  void stop() {
    // Nothing to stop if start failed before the thread was made. A thread still joinable at
    // destruction would end the whole process, so exit is asked for first and then joined.
    if (loop.joinable()) {
      app->exit(0);
      loop.join();
    }
  }

  // Sends one command and blocks for its answer. A missing answer throws, which fails the test
  // with the command's name instead of dereferencing an empty result.
  weft::Answer call(const std::string& command, weft::Json args = weft::Json::object()) {
    auto& view = fake->window("main")->view;
    auto a = view.wait_answer(fake->call("main", command, std::move(args)));
    if (!a) throw std::runtime_error("no answer to " + command);
    return *a;
  }
  // Success becomes the text "(ok)", so a command that wrongly succeeds shows up as an ordinary
  // string mismatch.
  std::string error_of(const std::string& command, weft::Json args) {
    auto a = call(command, std::move(args));
    return a.error() ? *a.error() : "(ok)";
  }

  weft::HeadlessBackend* fake = nullptr;
  std::optional<weft::App> app;
  std::thread loop;
  FakeKeychain keychain;
  FakeLinkOpener links;
  FakeComputerName names{"Laptop-cua-An.local"};
  std::vector<int> decisions;
  // The clock stands still, so a stored choice never goes stale. The timer claims to be scheduled
  // but drops its task, so a request that finds no choice would stay unanswered.
  CaptureBridge capture{[] { return std::chrono::steady_clock::time_point{}; },
                        [](std::chrono::milliseconds, std::function<void()>) { return true; }};
  op_mirror::PosixOpFiles op_files;
  op_mirror::Lanes op_lanes;
  // Declared last because it is built from the members above, and members are initialised in the
  // order they are declared.
  ShellServices services{keychain, links, names, capture, kIdentifier, nullptr, op_files, op_lanes};
};

TEST_F(Commands, OpenLinkAcceptsOnlyPlainWebAddresses) {
  // The prefix is 13 bytes, so this address is exactly 2048 long and passes; the same with one
  // more `x` is 2049 and is refused.
  const std::string long_ok = "https://a.vn/" + std::string(2048 - 13, 'x');
  struct Case {
    std::string url;
    bool ok;
  };
  const Case cases[] = {
      {"HTTPS://Example.com/Bai-1", true},
      {"http://", true},
      {long_ok, true},
      {long_ok + "x", false},
      {"mailto:an@truong.vn", false},
      {"ftp://files.vn/a", false},
      {"http:/a.vn", false},
      {"", false},
      {"javascript:alert(1)", false},
      {"https://a.vn/b c", false},
      {"https://a.vn/\tb", false},
      {"https://a.vn/\u00a0", false},
      {"https://a.vn/\u3000", false},
      {"https://a.vn/\u2028", false},
      {"https://a.vn/tiếng-việt", true},
      // The scheme must open the text, not stand somewhere in it.
      {"xhttps://a.vn/", false},
      {" https://a.vn/", false},
      {"javascript:alert('http://a.vn/')", false},
      {"moravine://j/1?next=https://a.vn/", false},
      {"file:///etc/passwd#http://", false},
      // Bytes that are no UTF-8: a lone continuation, a cut sequence, an overlong slash, a surrogate.
      {"https://a.vn/\x80", false},
      {"https://a.vn/\xe1\xba", false},
      {"https://a.vn/\xc0\xaf", false},
      {"https://a.vn/\xed\xa0\x80", false},
  };
  // The control and white-space characters the check names (each of
  // U+2000 to U+200A), at the end of and inside an otherwise good address;
  // their neighbours outside those ranges pass.
  const std::pair<char32_t, bool> characters[] = {
      {0x00, false},   {0x09, false},   {0x1f, false},   {0x20, false},   {0x7f, false},   {0x85, false},
      {0xa0, false},   {0x1680, false}, {0x2000, false}, {0x2001, false}, {0x2002, false}, {0x2003, false},
      {0x2004, false}, {0x2005, false}, {0x2006, false}, {0x2007, false}, {0x2008, false}, {0x2009, false},
      {0x200a, false}, {0x2028, false}, {0x2029, false}, {0x202f, false}, {0x205f, false}, {0x3000, false},
      {0x21, true},    {0xa1, true},    {0x167f, true},  {0x1fff, true},  {0x200b, true},  {0x2030, true},
      {0x3001, true},
  };
  for (const Case& c : cases) {
    auto a = call("open_link", {{"url", c.url}});
    // Success is a JSON null, not merely the lack of an error.
    if (c.ok) EXPECT_TRUE(a.json() && a.json()->is_null()) << c.url;
    else EXPECT_EQ(a.error() ? *a.error() : "(ok)", kBadLink) << c.url;
  }
  for (const auto& [cp, ok] : characters) {
    // Built with an explicit length, so U+0000 stays in the address as a real NUL byte instead of
    // cutting it short.
    const std::string ch = utf8_encode(std::u32string(1, cp));
    for (const std::string& url : {"https://a.vn/x" + ch, "https://a.vn/" + ch + "y"}) {
      auto a = call("open_link", {{"url", url}});
      EXPECT_EQ(a.error() ? *a.error() : "(ok)", ok ? "(ok)" : kBadLink) << "U+" << std::hex << std::uint32_t(cp);
    }
  }
  // Passed on unchanged, capitals and all.
  EXPECT_EQ(links.opened.front(), "HTTPS://Example.com/Bai-1");
  // The opener's failure text comes back as the command's error unchanged.
  links.fail_with = "No such file or directory";
  EXPECT_EQ(error_of("open_link", {{"url", "https://a.vn/"}}), "No such file or directory");
  EXPECT_NE(error_of("open_link", weft::Json::object()).find("missing required key"), std::string::npos);
}

// Any string gets the same refusal, even an unknown or empty one; a value that is no string fails
// earlier, with the argument error.
TEST_F(Commands, PrivacyPanesDoNotExistHere) {
  for (const char* which : {"mic", "cam", "both", "Mic", ""})
    EXPECT_EQ(error_of("open_privacy_settings", {{"which", which}}), kNoPrivacyPane) << which;
  EXPECT_NE(error_of("open_privacy_settings", {{"which", 1}}).find("expected a string"), std::string::npos);
}

TEST_F(Commands, SecretsFollowTheirRulesInOrder) {
  // The longest accepted secret value and the first one too long.
  const std::string v512(512, 'k'), v513(513, 'k');
  struct Case {
    const char* command;
    weft::Json args;
    std::string error;  // empty: success
  };
  const Case cases[] = {
      {"secret_get", {{"name", "session-token"}}, ""},
      {"secret_delete", {{"name", "device-key"}}, ""},
      {"secret_set", {{"name", "session-token"}, {"value", v512}}, ""},
      {"secret_set", {{"name", "session-token"}, {"value", v513}}, kBadSecretValue},
      {"secret_set", {{"name", "session-token"}, {"value", ""}}, kBadSecretValue},
      // The value is judged first.
      {"secret_set", {{"name", "nope"}, {"value", ""}}, kBadSecretValue},
      {"secret_set", {{"name", "Session-Token"}, {"value", "x"}}, kBadSecretName},
      {"secret_get", {{"name", "SESSION-TOKEN"}}, kBadSecretName},
      {"secret_delete", {{"name", "other"}}, kBadSecretName},
      {"secret_get", {{"name", 5}}, "expected a string"},
      {"secret_set", {{"name", "link-scope"}}, "missing required key"},
  };
  for (const Case& c : cases) {
    auto a = call(c.command, c.args);
    // The error is dereferenced only when the expectation fails, since the streamed message is not
    // evaluated otherwise. Expected errors are matched as part of the text, because argument
    // errors say more than the words listed here.
    if (c.error.empty()) EXPECT_FALSE(a.is_error()) << c.command << " " << c.args.dump() << ": " << *a.error();
    else EXPECT_NE(a.error() ? a.error()->find(c.error) : std::string::npos, std::string::npos) << c.command << " " << c.args.dump();
  }
}

TEST_F(Commands, SecretsReachTheKeychainUnderOurIdentifier) {
  // A secret that was never stored is a null answer, not an error; the same holds after a delete.
  EXPECT_TRUE(call("secret_get", {{"name", "link-scope"}}).json()->is_null());
  ASSERT_FALSE(call("secret_set", {{"name", "session-token"}, {"value", "tok-ễ"}}).is_error());
  EXPECT_EQ(*call("secret_get", {{"name", "session-token"}}).json(), "tok-ễ");
  // Read past the command, straight from the fake, to show which service identifier the value was
  // filed under.
  EXPECT_EQ(keychain.get(kIdentifier, "session-token").value().value(), "tok-ễ");
  ASSERT_FALSE(call("secret_delete", {{"name", "session-token"}}).is_error());
  EXPECT_TRUE(call("secret_get", {{"name", "session-token"}}).json()->is_null());
  keychain.fail_next = "The secret service is locked";
  EXPECT_EQ(error_of("secret_get", {{"name", "device-key"}}), "The secret service is locked");
}

TEST_F(Commands, DeviceInfoAnswersTheCleanedName) {
  auto a = call("device_info");
  // Compared as dumped text, so the order of the keys counts too.
  EXPECT_EQ(a.json()->dump(), R"({"platform":"linux","name":"Laptop-cua-An"})");
}

TEST_F(Commands, ShareSurfaceStoresTheChoiceAndInRoomTheFlag) {
  EXPECT_TRUE(call("share_surface", {{"surface", "window"}}).json()->is_null());
  // Names are case-sensitive, and the refused one leaves the stored choice alone: the request
  // below still gets the window.
  EXPECT_EQ(error_of("share_surface", {{"surface", "Screen"}}), kBadSurface);
  // The stored choice answers the next request at once.
  int got = -1;
  // The bridge is used on the loop's thread, and sync returns after the task has run, so `got` can
  // be read right after it.
  fake->sync([&] { capture.request(true, [&](int d) { got = d; }); });
  EXPECT_EQ(got, kOneWindow);

  EXPECT_TRUE(call("update_set_in_room", {{"inRoom", true}}).json()->is_null());
  EXPECT_TRUE(app->state<KhoCapNhat>().in_room.load());
  EXPECT_NE(error_of("update_set_in_room", {{"inRoom", "yes"}}).find("expected a boolean"), std::string::npos);
}

// The update commands answer a status, never a failure; without the
// updater plugin there is nothing to update from.
TEST_F(Commands, UpdateCommandsAnswerAStatus) {
  for (const char* command : {"update_check", "update_install"}) {
    auto a = call(command);
    ASSERT_TRUE(a.json()) << command;
    EXPECT_EQ(a.json()->dump(), R"({"status":"DISABLED"})") << command;
  }
}

// Before the update state exists the flag is accepted and dropped.
class CommandsWithoutUpdateState : public Commands {
 protected:
  void SetUp() override { start(false); }
};

TEST_F(CommandsWithoutUpdateState, InRoomIsAcceptedAndDropped) {
  EXPECT_TRUE(call("update_set_in_room", {{"inRoom", true}}).json()->is_null());
  // The command must not create the missing state as a side effect.
  EXPECT_EQ(app->try_state<KhoCapNhat>(), nullptr);
}

// A `.local` ending is dropped as often as it repeats, but only in lower case; control characters
// go, outer white space is trimmed, and a name left empty gets the fallback. The cut is at 60
// characters: 59 `b` and one `ữ` make 62 bytes and stay whole, while the `x` after them is lost.
TEST(DeviceName, IsCleanedForTheStudentToRecognise) {
  const std::string hundred(100, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {"MacBook-cua-Lan.local", "MacBook-cua-Lan"},
      {"may.local.local", "may"},
      {"  Máy của Lan \n", "Máy của Lan"},
      {hundred, std::string(60, 'a')},
      {"\x01\x02 \x1f  ", "Máy tính"},
      {"", "Máy tính"},
      {".local", "Máy tính"},
      {"PC\x7f\xc2\x85-7", "PC-7"},
      {"a.LOCAL", "a.LOCAL"},
      {std::string(59, 'b') + "ữx", std::string(59, 'b') + "ữ"},  // characters, not bytes
  };
  for (const auto& [raw, name] : cases) EXPECT_EQ(clean_device_name(raw), name) << raw;
}

// The key may stand on any line, with its value bare or in either kind of quotes. Double quotes
// inside single ones are kept, backslash escapes inside double ones are undone, and a missing key
// gives an empty name.
TEST(DeviceName, PrettyHostnameIsReadFromMachineInfo) {
  const std::pair<std::string, std::string> cases[] = {
      {"PRETTY_HOSTNAME=\"Máy của An\"\nCHASSIS=laptop\n", "Máy của An"},
      {"CHASSIS=laptop\nPRETTY_HOSTNAME=Lab-3\n", "Lab-3"},
      {"PRETTY_HOSTNAME='Phòng \"A\"'\n", "Phòng \"A\""},
      {"PRETTY_HOSTNAME=\"a \\\"b\\\"\"\n", "a \"b\""},
      {"CHASSIS=laptop\n", ""},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(pretty_hostname_of(text), name) << text;
}

}  // namespace
}  // namespace moravine
