/*
 * Drives the updater against a test HTTP server that plays the release host. A check reads a
 * manifest and compares versions; download_and_install then fetches and verifies the archive and,
 * if its callback agrees, swaps the install folder. Tables of cases compare the result kind, a
 * part of the error text and what is left on disk. Release brings the server, the signing key and
 * an install at version 1.0.0 in a temporary folder, with ready settings that a test alters before
 * it builds an updater. The last tests go through the plugin, whose start also clears what a
 * killed install left. The restart path is process-wide, so tests that restart reset it around
 * their use.
 */
#include "weft/updater.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "plugin_test_support.hpp"
#include "updater_release.hpp"
#include "weft/headless.hpp"
#include "weft/updater_restart.hpp"

namespace weft {
namespace {

namespace fs = std::filesystem;
using testing_support::file;
using testing_support::make_tar;
using testing_support::RawHttpServer;
using testing_support::read;
using testing_support::Release;
using testing_support::SignOptions;
using Kind = InstallResult::Kind;

// The installed version is 1.0.0 in every row, and the order is that of semantic versions: a
// pre-release ranks below its own release. So 1.0.1-rc.1 is above 1.0.0 and offered, while
// 1.0.0-rc.1 is below it and is not.
TEST(UpdaterCheckTest, OffersOnlyAHigherVersion) {
  struct Case {
    const char* offered;
    CheckResult::Kind kind;
  } cases[] = {{"1.1.0", CheckResult::Kind::Available},
               {"1.0.0", CheckResult::Kind::NoUpdate},
               {"0.9.9", CheckResult::Kind::NoUpdate},
               {"1.0.1-rc.1", CheckResult::Kind::Available},
               {"1.0.0-rc.1", CheckResult::Kind::NoUpdate}};
  for (const auto& c : cases) {
    // A fresh server and install folder for each row, so no manifest from an earlier row can
    // answer this one.
    Release r;
    r.publish(c.offered);
    CheckResult got = r.updater()->check("1.0.0");
    // Must be an ASSERT: the lines below dereference got.update, which the test relies on only
    // when an update is available.
    ASSERT_EQ(got.kind, c.kind) << c.offered << " " << got.error;
    if (c.kind != CheckResult::Kind::Available) continue;
    EXPECT_EQ(got.update->version, c.offered);
    EXPECT_EQ(got.update->current_version, "1.0.0");
    EXPECT_EQ(got.update->notes, std::optional<std::string>("Sửa lỗi"));
    EXPECT_EQ(got.update->download_url, r.server.url("/release.tar.gz"));
    EXPECT_TRUE(got.update->force_update) << c.offered;  // the published manifest forces it
  }
}

// Each row replaces the whole answer for the manifest. A 204 counts as a plain "no update" and not
// as an error. The flat form, with url and signature at the top level, is accepted only where
// "platforms" is absent: the row with an empty list there still has both flat fields and is
// refused all the same.
TEST(UpdaterCheckTest, ManifestFailures) {
  struct Case {
    const char* name;
    RawHttpServer::Reply reply;
    CheckResult::Kind kind;
    // A part of the message, not the whole, so wording around it may change without breaking the
    // row.
    const char* error_part;
  } cases[] = {
      {"no content", RawHttpServer::status(204), CheckResult::Kind::NoUpdate, ""},
      {"server fault", RawHttpServer::status(500), CheckResult::Kind::Error, "status: 500"},
      {"malformed JSON", RawHttpServer::ok("{\"version\": "), CheckResult::Kind::Error, "not valid JSON"},
      {"not an object", RawHttpServer::ok("[1]"), CheckResult::Kind::Error, "not a JSON object"},
      {"no version", RawHttpServer::ok("{}"), CheckResult::Kind::Error, "no version"},
      {"bad version", RawHttpServer::ok(R"({"version": "soon"})"), CheckResult::Kind::Error, "not a semantic"},
      {"other platforms only",
       RawHttpServer::ok(R"({"version": "2.0.0", "platforms": {"darwin-aarch64": {"url": "https://x/y", "signature": "s"}}})"),
       CheckResult::Kind::Error, "no release for linux-x86_64"},
      {"flat form", RawHttpServer::ok(R"({"version": "2.0.0", "url": "https://x.vn/y", "signature": "s"})"),
       CheckResult::Kind::Available, ""},
      {"download address not allowed",
       RawHttpServer::ok(R"({"version": "2.0.0", "url": "http://x.vn/y", "signature": "s"})"), CheckResult::Kind::Error,
       "download address is refused"},
      {"manifest too long", RawHttpServer::ok(std::string(2'000'000, ' ')), CheckResult::Kind::Error, "limit"},
      {"text after the object", RawHttpServer::ok(R"({"version": "2.0.0"} {})"), CheckResult::Kind::Error,
       "not valid JSON"},
      {"platforms not an object",
       RawHttpServer::ok(R"({"version": "2.0.0", "url": "https://x.vn/y", "signature": "s", "platforms": []})"),
       CheckResult::Kind::Error, "no release for linux-x86_64"},
      {"release not an object",
       RawHttpServer::ok(R"({"version": "2.0.0", "platforms": {"linux-x86_64": "https://x.vn/y"}})"),
       CheckResult::Kind::Error, "lacks its url or signature"},
      {"signature not a text",
       RawHttpServer::ok(R"({"version": "2.0.0", "platforms": {"linux-x86_64": {"url": "https://x.vn/y", "signature": 5}}})"),
       CheckResult::Kind::Error, "lacks its url or signature"},
  };
  for (const auto& c : cases) {
    Release r;
    // Nothing is published here, so the reply under test is the only thing the server has to say
    // about a release.
    r.serve("/desktop.json", c.reply);
    CheckResult got = r.updater()->check("1.0.0");
    EXPECT_EQ(got.kind, c.kind) << c.name << ": " << got.error;
    EXPECT_NE(got.error.find(c.error_part), std::string::npos) << c.name << ": " << got.error;
  }
}

// `depth` containers nested under the unread key "extra" of a manifest that
// offers 2.0.0, inside the top-level object: depth + 1 levels in all.
std::string nested_manifest(std::size_t depth, const std::string& fill = "") {
  // The fill lands inside the text of "notes", where brackets are mere characters; only those
  // under "extra" nest. A depth of 2 gives "extra": [[]], three levels with the outer object.
  // Without fill the text around the brackets takes 87 bytes, a number the size cases below depend
  // on.
  return R"({"version": "2.0.0", "url": "https://x.vn/y", "signature": "s", "notes": ")" + fill + R"(", "extra": )" +
         std::string(depth, '[') + std::string(depth, ']') + "}";
}

// A hostile server must not be able to crash the client with its manifest:
// nesting is refused before any document is built, and so is a manifest
// longer than a manifest ever is.
TEST(UpdaterCheckTest, HostileManifestsAreRefused) {
  // Two limits are pinned from both sides. Depth 31 makes 32 levels and passes, depth 32 makes 33
  // and fails. For size, 89 bytes of manifest plus 65,336 spaces stay under 65,536, while 89 plus
  // 65,536 go over. The first two rows tell the limits apart: 100,000 deep is 200,087 bytes and
  // fails on size, 30,000 deep is 60,087 bytes, fits, and so must fail on nesting.
  struct Case {
    const char* name;
    std::string body;
    CheckResult::Kind kind;
    const char* error_part;
  } cases[] = {
      {"200 KB, nested 100,000 deep", nested_manifest(100'000), CheckResult::Kind::Error, "limit"},
      {"nested 30,000 deep within the size limit", nested_manifest(30'000), CheckResult::Kind::Error, "nested"},
      {"one level too deep", nested_manifest(32), CheckResult::Kind::Error, "nested"},
      {"as deep as allowed", nested_manifest(31), CheckResult::Kind::Available, ""},
      {"brackets inside a text are no nesting", nested_manifest(2, std::string(1000, '[')),
       CheckResult::Kind::Available, ""},
      {"64 KB of padding is still a manifest", nested_manifest(1) + std::string(64 * 1024 - 200, ' '),
       CheckResult::Kind::Available, ""},
      {"just over 64 KB", nested_manifest(1) + std::string(64 * 1024, ' '), CheckResult::Kind::Error, "limit"},
  };
  for (const auto& c : cases) {
    Release r;
    r.serve("/desktop.json", RawHttpServer::ok(c.body, "application/json"));
    CheckResult got = r.updater()->check("1.0.0");
    EXPECT_EQ(got.kind, c.kind) << c.name << ": " << got.error;
    EXPECT_NE(got.error.find(c.error_part), std::string::npos) << c.name << ": " << got.error;
  }
}

// Only the top-level boolean true forces an update; what the reader skips
// (another level, a later duplicate) is told apart from what it keeps.
TEST(UpdaterCheckTest, ForceUpdateOnlyForTheBooleanTrue) {
  // Members without the enclosing braces, so that each row can append its own field and still form
  // one object.
  const std::string release = R"("version": "2.0.0", "url": "https://x.vn/y", "signature": "s")";
  // In the row with the key given twice the first value, true, wins; the row with the key inside
  // "other" shows that depth matters as well as the name.
  const std::pair<std::string, bool> cases[] = {
      {R"("force_update": true)", true},
      {R"("force_update": "true")", false},
      {R"("force_update": 1)", false},
      {R"("force_update": false)", false},
      {R"("force_update": null)", false},
      {R"("force_update": [true])", false},
      {R"("other": {"force_update": true})", false},
      {R"("force_update": true, "force_update": false)", false},
      {R"("unrelated": 1)", false},
  };
  for (const auto& [field, forced] : cases) {
    Release r;
    r.serve("/desktop.json", RawHttpServer::ok("{" + release + ", " + field + "}", "application/json"));
    CheckResult got = r.updater()->check("1.0.0");
    // Every row must still offer the update: a force_update of the wrong type counts as false and
    // does not spoil the manifest.
    ASSERT_EQ(got.kind, CheckResult::Kind::Available) << field << ": " << got.error;
    EXPECT_EQ(got.update->force_update, forced) << field;
  }
}

TEST(UpdaterCheckTest, TriesTheNextEndpointWhenOneFails) {
  Release r;
  r.publish("1.1.0");
  UpdaterSettings s = r.settings();
  // The failing address goes in front; appended, it would never be reached, as the good one would
  // already have answered.
  s.endpoints.insert(s.endpoints.begin(), r.server.url("/missing.json"));
  CheckResult got = r.updater(s)->check("1.0.0");
  EXPECT_EQ(got.kind, CheckResult::Kind::Available) << got.error;

  // With every endpoint failing, the error has to name each of them, so that a reader of the log
  // can see which addresses were tried.
  s.endpoints = {r.server.url("/missing.json"), r.server.url("/gone.json")};
  got = r.updater(s)->check("1.0.0");
  EXPECT_EQ(got.kind, CheckResult::Kind::Error);
  EXPECT_NE(got.error.find("missing.json"), std::string::npos) << got.error;
  EXPECT_NE(got.error.find("gone.json"), std::string::npos) << got.error;
}

TEST(UpdaterBuildTest, RefusesSettingsItCannotWorkWith) {
  Release r;
  struct Case {
    const char* name;
    // Applied to settings that work as they stand, which the first row proves; the refusal in any
    // other row is therefore due to its one change.
    std::function<void(UpdaterSettings&)> change;
    UpdaterBuild::Error error;
  } cases[] = {
      {"fine", [](UpdaterSettings&) {}, UpdaterBuild::Error::None},
      {"no endpoints", [](UpdaterSettings& s) { s.endpoints.clear(); }, UpdaterBuild::Error::NoEndpoints},
      {"http endpoint in a release build", [](UpdaterSettings& s) { s.release = true; }, UpdaterBuild::Error::Invalid},
      {"bad public key", [](UpdaterSettings& s) { s.pubkey = "nonsense"; }, UpdaterBuild::Error::Invalid},
      {"relative install folder", [](UpdaterSettings& s) { s.install_dir = "app"; }, UpdaterBuild::Error::Invalid},
      {"missing install folder", [&](UpdaterSettings& s) { s.install_dir = r.tmp / "gone"; s.executable = r.tmp / "gone/x"; },
       UpdaterBuild::Error::Invalid},
      {"executable elsewhere", [](UpdaterSettings& s) { s.executable = "/usr/bin/moravine-student"; },
       UpdaterBuild::Error::Invalid},
      // Even where it could be written (as root), a system or shared folder is never swapped out.
      {"system folder", [](UpdaterSettings& s) { s.install_dir = "/usr/bin"; s.executable = "/usr/bin/sh"; },
       UpdaterBuild::Error::NotWritable},
      {"shallow shared folder", [](UpdaterSettings& s) { s.install_dir = "/tmp"; s.executable = "/tmp/x"; },
       UpdaterBuild::Error::NotWritable},
  };
  // One Release serves all rows, because building an updater installs nothing and each row alters
  // its own copy of the settings.
  for (const auto& c : cases) {
    UpdaterSettings s = r.settings();
    c.change(s);
    UpdaterBuild b = make_updater(std::move(s));
    EXPECT_EQ(b.error, c.error) << c.name << ": " << b.message;
    // Callers may test either the error or the pointer: an updater exists exactly when the error
    // is None.
    EXPECT_EQ(b.updater != nullptr, c.error == UpdaterBuild::Error::None) << c.name;
  }
}

TEST(UpdaterBuildTest, AFolderItCannotWriteTurnsUpdatesOff) {
  // As a system package is installed: the folder and its parent belong to
  // someone else. Run as another user when the tests run as root.
  Release r;
  // Others may enter and read both folders but not write them. The child below runs as such a
  // user, and it must be refused for lack of write access and not because it cannot reach the
  // folder at all.
  fs::permissions(r.tmp.path(), fs::perms(0755));
  fs::permissions(r.install, fs::perms(0755));
  if (::geteuid() != 0) {
    // Only the parent loses its write permission; the install folder itself stays writable for its
    // owner. That alone must turn updates off, since the swap and its temporary files need entries
    // created and renamed in the parent.
    fs::permissions(r.tmp.path(), fs::perms(0555));
    UpdaterBuild b = make_updater(r.settings());
    // Given back before the expectations, so that the temporary folder can be removed whatever
    // they find.
    fs::permissions(r.tmp.path(), fs::perms(0700));
    EXPECT_EQ(b.error, UpdaterBuild::Error::NotWritable) << b.message;
    EXPECT_NE(b.message.find("package manager"), std::string::npos) << b.message;
    return;
  }
  // Made before the fork, while still root; the child then has nothing to do but change user and
  // build.
  UpdaterSettings s = r.settings();
  // Giving up root cannot be undone, so it happens in a child process and the tests that follow
  // keep their rights.
  pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once the user is changed, the process no longer has the right to
    // change its group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    // The child leaves through _exit with its verdict as the exit code. A normal return would run
    // the destructors of this test a second time, on the folder the parent still uses, and carry
    // on with the test run.
    UpdaterBuild b = make_updater(s);
    ::_exit(b.error == UpdaterBuild::Error::NotWritable && b.message.find("package manager") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Tells a child that ended by itself from one killed by a signal, for which WEXITSTATUS has no
  // meaning.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not change user, 1: not refused";
}

TEST(UpdaterInstallTest, InstallsASignedReleaseAndRestartsIntoIt) {
  Release r;
  r.publish("1.1.0");
  int restarts = 0;
  UpdaterSettings s = r.settings();
  // Counts the request in place of really restarting, which would end the test process.
  s.request_restart = [&] { ++restarts; };
  auto u = r.updater(s);
  CheckResult check = u->check("1.0.0");
  ASSERT_EQ(check.kind, CheckResult::Kind::Available) << check.error;

  std::uint64_t chunked = 0;
  std::vector<std::optional<std::uint64_t>> lengths;
  std::optional<std::uint64_t> downloaded;
  // The first callback sees every piece as it arrives, the second is asked once the download is
  // complete. The swap happens only after that second one returns true, so the old version must
  // still be readable inside it.
  InstallResult got = u->download_and_install(
      *check.update,
      [&](std::size_t n, std::optional<std::uint64_t> length) {
        chunked += n;
        lengths.push_back(length);
      },
      [&](std::uint64_t n) {
        downloaded = n;
        // Not yet installed when asked.
        EXPECT_EQ(read(r.install / "version"), "1.0.0");
        return true;
      });
  ASSERT_EQ(got.kind, Kind::Installed) << got.error;
  // The server's copy, the sum of the pieces, the figure given to the second callback and the one
  // in the result must all agree with this.
  const std::uint64_t size = Release::archive("1.1.0").size();
  EXPECT_EQ(got.bytes, size);
  EXPECT_EQ(chunked, size);
  EXPECT_EQ(downloaded, size);
  // The total comes from Content-Length and is repeated with every piece, so a progress bar can be
  // drawn from the first one on.
  for (auto l : lengths) EXPECT_EQ(l, size);
  EXPECT_EQ(read(r.install / "version"), "1.1.0");
  EXPECT_EQ(read(r.install / "moravine-student"), "new executable 1.1.0");
  EXPECT_EQ(r.parent_listing(), std::vector<std::string>{"app"});  // the old folder and the staging are gone

  bool accept_seen = false;
  // Looks through the recorded request heads for the archive's own; the manifest request is passed
  // over, as its headers are no concern here.
  for (const auto& head : r.server.heads())
    if (head.find("GET /release.tar.gz") == 0) accept_seen = head.find("Accept: application/octet-stream") != std::string::npos;
  EXPECT_TRUE(accept_seen);

  // Emptied first, so that the path read below can only come from this restart, and emptied again
  // at the end so that no later test in the process finds it.
  set_restart_executable({});
  u->restart();
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(restart_executable(), r.install / "moravine-student");
  set_restart_executable({});
}

// Each row passes the check, so its outcome is decided by download_and_install alone. After a
// failure the old version must be in place and the parent folder must hold nothing but the install
// folder.
TEST(UpdaterInstallTest, FailuresLeaveTheInstallAsItWas) {
  const std::string good = Release::archive("1.1.0");
  // Holds a valid program, so the second entry is the only reason to refuse it. Unpacked beside
  // the install folder, "../escaped" would land in the parent, where the listing at the end would
  // show it.
  const std::string escaping = make_tar({file("moravine-student", "x", 0755), file("../escaped", "x")});
  const std::string no_exe = make_tar({file("version", "1.1.0")});
  // The program is there under the right name, but mode 0644 lacks the execute bit; it is refused
  // with the same error as a missing one.
  const std::string not_executable = make_tar({file("moravine-student", "x", 0644), file("version", "1.1.0")});
  SignOptions ok;
  ok.trusted_comment = "version:1.1.0";
  SignOptions old_release;
  // The manifest says 1.1.0 and the signature itself is valid; only the version inside the signed
  // comment gives the archive away. Without that comparison an old release could be passed off as
  // a new one.
  old_release.trusted_comment = "version:0.9.0";  // an older signed archive, relabelled
  SignOptions legacy = ok;
  legacy.prehashed = false;

  struct Case {
    const char* name;
    std::string archive;
    SignOptions sign;
    // Runs once the manifest and signature are out, so it can alter what the server sends without
    // altering what was signed.
    std::function<void(Release&)> change;  // after publishing
    Kind kind;
    const char* error_part;
  } cases[] = {
      {"legacy signature installs", good, legacy, nullptr, Kind::Installed, ""},
      {"download 404", good, ok, [](Release& r) { r.serve("/release.tar.gz", RawHttpServer::status(404)); },
       Kind::DownloadFailed, "Download request failed with status: 404"},
      {"download cut short", good, ok,
       [](Release& r) {
         // Promises 5000 bytes, sends 3 and closes: the shortfall has to count as a failed
         // download and never reach the signature check.
         r.serve("/release.tar.gz", {"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\nabc"});
       },
       Kind::DownloadFailed, ""},
      {"bad signature", good, ok,
       [&](Release& r) {
         std::string spoiled = good;
         // One bit flipped in the middle keeps the length the same, so the transfer succeeds and
         // only the signature can tell.
         spoiled[spoiled.size() / 2] ^= 1;
         r.serve("/release.tar.gz", RawHttpServer::ok(spoiled));
       },
       Kind::SignatureInvalid, "does not match"},
      {"older version relabelled", good, old_release, nullptr, Kind::SignatureInvalid, "signed for version 0.9.0"},
      {"path that escapes", escaping, ok, nullptr, Kind::InstallFailed, "leads out"},
      {"no executable", no_exe, ok, nullptr, Kind::InstallFailed, "no executable"},
      {"program not executable", not_executable, ok, nullptr, Kind::InstallFailed, "no executable"},
  };
  for (const auto& c : cases) {
    Release r;
    // The manifest offers 1.1.0 in every row, whatever the archive holds or the signed comment
    // says.
    Json manifest = r.publish("1.1.0", c.archive, c.sign);
    if (c.change) c.change(r);
    UpdaterSettings s = r.settings();
    s.max_download_bytes = 10'000'000;
    auto u = r.updater(s);
    CheckResult check = u->check("1.0.0");
    ASSERT_EQ(check.kind, CheckResult::Kind::Available) << c.name << ": " << check.error;
    // The second callback always agrees, so a failure here is never a Stopped in disguise.
    InstallResult got = u->download_and_install(*check.update, nullptr, [](std::uint64_t) { return true; });
    EXPECT_EQ(got.kind, c.kind) << c.name << ": " << got.error;
    EXPECT_NE(got.error.find(c.error_part), std::string::npos) << c.name << ": " << got.error;
    if (c.kind == Kind::Installed) continue;
    EXPECT_EQ(read(r.install / "version"), "1.0.0") << c.name;
    EXPECT_EQ(r.parent_listing(), std::vector<std::string>{"app"}) << c.name;
  }
}

TEST(UpdaterInstallTest, DownloadLimitAndStop) {
  Release r;
  r.publish("1.1.0");
  UpdaterSettings small = r.settings();
  // Far below the size of the archive, yet the check above the download still passes: the limit
  // applies to the archive and not to the manifest.
  small.max_download_bytes = 1000;
  auto u = r.updater(small);
  CheckResult check = u->check("1.0.0");
  ASSERT_EQ(check.kind, CheckResult::Kind::Available);
  InstallResult got = u->download_and_install(*check.update, nullptr, [](std::uint64_t) { return true; });
  EXPECT_EQ(got.kind, Kind::DownloadFailed);
  EXPECT_NE(got.error.find("limit"), std::string::npos) << got.error;

  // The service says stop after the download (a class began): nothing installed.
  u = r.updater();
  // The update found by the first updater is handed to another one with the usual limit; what a
  // check returns is not tied to the updater that made it. A refusal by the callback has its own
  // kind, Stopped, so it is not reported as a failure.
  got = u->download_and_install(*check.update, nullptr, [](std::uint64_t) { return false; });
  EXPECT_EQ(got.kind, Kind::Stopped);
  EXPECT_EQ(read(r.install / "version"), "1.0.0");
  EXPECT_EQ(r.parent_listing(), std::vector<std::string>{"app"});
}

TEST(UpdaterInstallTest, ProgressWithoutContentLength) {
  Release r;
  const std::string archive = Release::archive("1.1.0");
  SignOptions o;
  o.trusted_comment = "version:1.1.0";
  r.publish("1.1.0", archive, o);
  // Sends the same bytes that were signed, only without announcing their length, so the signature
  // still matches and the install must go through.
  r.serve("/release.tar.gz", RawHttpServer::ok_unsized(archive));
  auto u = r.updater();
  CheckResult check = u->check("1.0.0");
  ASSERT_EQ(check.kind, CheckResult::Kind::Available);
  std::uint64_t chunked = 0;
  bool any_length = false;
  InstallResult got = u->download_and_install(
      *check.update,
      [&](std::size_t n, std::optional<std::uint64_t> length) {
        chunked += n;
        // Stays false only if no piece at all came with a total; a caller must be ready to show
        // progress without one.
        any_length |= length.has_value();
      },
      [](std::uint64_t) { return true; });
  ASSERT_EQ(got.kind, Kind::Installed) << got.error;
  EXPECT_EQ(chunked, archive.size());
  EXPECT_FALSE(any_length);
}

// A server that sends a byte now and then never stalls the transfer; the
// overall time limits end the check and the download all the same. The
// trickles would take minutes; the limits are a fraction of a second.
TEST(UpdaterDeadlineTest, ATrickleEndsAtTheTimeLimit) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    const char* trickled;  // the path whose answer trickles
    // How many times the same address is listed. With 2, the second entry would trickle as well,
    // but the limit spans the whole check, so it must be reported as not tried instead of getting
    // 300 ms of its own.
    std::size_t endpoints;
    const char* error_part;
  } cases[] = {
      {"manifest", "/desktop.json", 1, "the check took longer than its time limit of 300 ms"},
      {"manifest, the next endpoint not tried", "/desktop.json", 2, "not tried, the check took longer"},
      {"archive", "/release.tar.gz", 1, "the download took longer than its time limit of 300 ms"},
  };
  for (const auto& c : cases) {
    Release r;
    // The archive is a complete, correctly signed release, so time is the only thing that can make
    // its download fail. At a byte every 100 ms about three bytes arrive before the limit.
    const std::string small = make_tar({file("moravine-student", "new executable", 0755)});
    SignOptions o;
    o.trusted_comment = "version:1.1.0";
    Json manifest = r.publish("1.1.0", small, o);
    // Some hundred bytes each at ten a second: many seconds, against 300 ms.
    r.serve(c.trickled, RawHttpServer::trickled(std::string(c.trickled) == "/desktop.json"
                                                    ? RawHttpServer::ok(manifest.dump(), "application/json")
                                                    : RawHttpServer::ok(small),
                                                milliseconds(100)));
    UpdaterSettings s = r.settings();
    while (s.endpoints.size() < c.endpoints) s.endpoints.push_back(s.endpoints.front());
    // Only the limit under test is short: the other step must not race it.
    if (std::string(c.trickled) == "/desktop.json")
      s.check_timeout = milliseconds(300);
    else
      s.download_timeout = milliseconds(300);
    auto u = r.updater(s);
    CheckResult check = u->check("1.0.0");
    // In the manifest rows there is no update to install, so they end here; the archive row goes
    // on to the download.
    if (std::string(c.trickled) == "/desktop.json") {
      EXPECT_EQ(check.kind, CheckResult::Kind::Error) << c.name;
      EXPECT_NE(check.error.find(c.error_part), std::string::npos) << c.name << ": " << check.error;
      continue;
    }
    ASSERT_EQ(check.kind, CheckResult::Kind::Available) << c.name << ": " << check.error;
    InstallResult got = u->download_and_install(*check.update, nullptr, [](std::uint64_t) { return true; });
    EXPECT_EQ(got.kind, Kind::DownloadFailed) << c.name;
    EXPECT_NE(got.error.find(c.error_part), std::string::npos) << c.name << ": " << got.error;
    // A download cut off by the clock must clean up like any other failure.
    EXPECT_EQ(read(r.install / "version"), "1.0.0") << c.name;
    EXPECT_EQ(r.parent_listing(), std::vector<std::string>{"app"}) << c.name;
  }
}

TEST(UpdaterSettingsTest, FromConfiguration) {
  // The "windows" entry stands for keys the updater does not read: they are ignored and do not
  // make the section invalid.
  auto s = updater_settings_from_config(Json{{"endpoints", {"https://a.vn/desktop.json"}}, {"pubkey", "KEY"}, {"windows", {}}});
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->endpoints, std::vector<std::string>{"https://a.vn/desktop.json"});
  EXPECT_EQ(s->pubkey, "KEY");
  // Release rules are the default, so a configuration cannot end up with the looser ones merely by
  // leaving something out.
  EXPECT_TRUE(s->release);
  auto empty = updater_settings_from_config(Json::object());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->endpoints.empty());  // the build then answers NoEndpoints
  // Wrong types are refused as a whole: a section that is no object, a single text for the list, a
  // number within the list, a number for the key.
  for (const Json& bad : {Json(nullptr), Json{{"endpoints", "https://a.vn"}}, Json{{"endpoints", {1}}},
                          Json{{"pubkey", 5}}})
    EXPECT_FALSE(updater_settings_from_config(bad)) << bad.dump();
}

// Builds an application with the updater plugin over `r`'s install, as a
// start of the client does.
Result<App> start_with_updater(Release& r) {
  UpdaterPlugin::Options options;
  options.install_dir = r.install;
  options.executable = r.install / "moravine-student";
  // The test server speaks plain http, which a release build refuses as an endpoint.
  options.release = false;
  Builder b(std::make_unique<HeadlessBackend>());
  b.plugin(std::make_unique<UpdaterPlugin>(options));
  Context ctx = testing_support::plugin_context();
  ctx.plugins = {{"updater", {{"endpoints", {r.server.url("/desktop.json")}}, {"pubkey", r.key.pubkey_setting()}}}};
  return b.build(ctx);
}

TEST(UpdaterPluginTest, BuildsFromItsSectionAndRestartsTheApplication) {
  Release r;
  r.publish("1.1.0");
  auto app = start_with_updater(r);
  ASSERT_TRUE(app) << app.error();
  testing_support::Loop loop(app.value());

  // The factory is found in the application's state, where the plugin put it; this is how other
  // code gets an updater without knowing the settings.
  UpdaterBuild built = loop.app().state<UpdaterFactory>().build();
  ASSERT_TRUE(built.updater) << built.message;
  CheckResult check = built.updater->check("1.0.0");
  ASSERT_EQ(check.kind, CheckResult::Kind::Available) << check.error;
  ASSERT_EQ(built.updater->download_and_install(*check.update, nullptr, [](std::uint64_t) { return true; }).kind,
            Kind::Installed);
  set_restart_executable({});
  built.updater->restart();
  // The restart asks the application to exit with a code of its own, which is what the loop
  // returns; the path noted beside it says what to start next.
  EXPECT_EQ(loop.stop(), kRestartExitCode);
  EXPECT_EQ(restart_executable(), r.install / "moravine-student");
  set_restart_executable({});
}

// The factory reaches the application for the restart; once the loop has
// ended that must not keep the application (its lock, its port) alive.
TEST(UpdaterPluginTest, LetsGoOfTheApplicationWhenTheLoopEnds) {
  // The application owns its plugins, so the flag set by this destructor shows that the
  // application itself has been destroyed. The flag is shared because it must outlive the plugin.
  struct Sentinel final : Plugin {
    explicit Sentinel(std::shared_ptr<bool> gone) : gone_(std::move(gone)) {}
    ~Sentinel() override { *gone_ = true; }
    std::string name() const override { return "sentinel"; }
    std::shared_ptr<bool> gone_;
  };
  Release r;
  auto gone = std::make_shared<bool>(false);
  {
    UpdaterPlugin::Options options;
    options.install_dir = r.install;
    options.executable = r.install / "moravine-student";
    Builder b(std::make_unique<HeadlessBackend>());
    b.plugin(std::make_unique<UpdaterPlugin>(options));
    b.plugin(std::make_unique<Sentinel>(gone));
    Context ctx = testing_support::plugin_context();
    ctx.plugins = {{"updater", {{"endpoints", {"https://a.vn/desktop.json"}}, {"pubkey", r.key.pubkey_setting()}}}};
    // The loop and the builder end with this block, so any reference to the application that
    // remains afterwards would be one kept by the updater's factory.
    testing_support::Loop loop(b.build(ctx).value());
    loop.stop();
  }
  EXPECT_TRUE(*gone);
}

// Folder listings come in no fixed order, so both sides of a comparison are sorted; the copy
// leaves the caller's list as it was.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// An install killed part way leaves its unpacked release, the old folder or
// its download beside the install folder; the next start removes exactly
// those, and nothing that only looks like them.
TEST(UpdaterPluginTest, AStartRemovesWhatAKilledInstallLeft) {
  Release r;
  testing_support::TempFolder elsewhere{"weft-elsewhere"};
  std::ofstream(elsewhere / "keep") << "not the updater's";
  // The leftovers end in six letters or digits, and an old folder adds "-old". They are filled, so
  // removing them has to work on folders with content and not just on empty ones.
  fs::create_directories(r.tmp / ".app.update-Kr4sh1/lib");
  std::ofstream(r.tmp / ".app.update-Kr4sh1/lib/data") << testing_support::noise(100'000);
  fs::create_directories(r.tmp / ".app.update-Kr4sh1-old/lib");
  std::ofstream(r.tmp / ".app.download-Zz09aB") << "half an archive";
  // Its name matches a leftover exactly, so it must go, but the folder it points to must not be
  // emptied on the way.
  fs::create_directory_symlink(elsewhere.path(), r.tmp / ".app.update-L1nk00");
  // Near misses, one rule each: seven characters, five, an underscore among six, "-old" after a
  // download, a further suffix, another word, no leading dot, a different install folder, and an
  // unrelated file.
  const std::vector<std::string> not_ours = {
      ".app.update-crashed", ".app.update-Ab12C", ".app.update-Ab1_Cd", ".app.download-Ab12Cd-old",
      ".app.download-Ab12Cd.part", ".app.other", "app.update-Ab12Cd", ".app2.update-Ab12Cd", "notes.txt"};
  for (const auto& name : not_ours) std::ofstream(r.tmp / name) << "x";

  // Building the application is enough to clear the leftovers; no loop runs here.
  auto app = start_with_updater(r);
  ASSERT_TRUE(app) << app.error();
  std::vector<std::string> expected = not_ours;
  expected.push_back("app");
  EXPECT_EQ(sorted(r.parent_listing()), sorted(expected));
  EXPECT_EQ(read(elsewhere / "keep"), "not the updater's");  // a link is removed, not followed
  EXPECT_EQ(read(r.install / "version"), "1.0.0");
}

// A start while an install runs (a second instance, or a build of the
// updater for a check) leaves that install's files alone.
TEST(UpdaterPluginTest, AStartDuringAnInstallLeavesItsFilesAlone) {
  Release r;
  r.publish("1.1.0");
  auto u = r.updater();
  CheckResult check = u->check("1.0.0");
  ASSERT_EQ(check.kind, CheckResult::Kind::Available) << check.error;
  std::vector<std::string> during;
  // The callback runs between download and swap, the moment when the install's file lies beside
  // the folder under a name that a start would otherwise remove. A whole second application is
  // built and dropped right there.
  InstallResult got = u->download_and_install(*check.update, nullptr, [&](std::uint64_t) {
    auto app = start_with_updater(r);
    EXPECT_TRUE(app) << app.error();
    during = r.parent_listing();
    return true;
  });
  ASSERT_EQ(got.kind, Kind::Installed) << got.error;
  EXPECT_EQ(during.size(), 2u);  // the install folder and the download
  EXPECT_EQ(read(r.install / "version"), "1.1.0");
  EXPECT_EQ(r.parent_listing(), std::vector<std::string>{"app"});
}

// A poor section is not an error of the start: the application builds, and the reason appears only
// when the factory is asked for an updater. A section without endpoints gives NoEndpoints, while a
// missing section is Invalid.
TEST(UpdaterPluginTest, SectionsItCannotUse) {
  struct Case {
    const char* name;
    Json plugins;
    UpdaterBuild::Error error;
  } cases[] = {
      {"no endpoints", {{"updater", {{"pubkey", "x"}}}}, UpdaterBuild::Error::NoEndpoints},
      {"endpoints not a list", {{"updater", {{"endpoints", "https://a.vn/x"}}}}, UpdaterBuild::Error::Invalid},
      {"no section at all", Json::object(), UpdaterBuild::Error::Invalid},
  };
  for (const auto& c : cases) {
    Release r;
    UpdaterPlugin::Options options;
    options.install_dir = r.install;
    options.executable = r.install / "moravine-student";
    Builder b(std::make_unique<HeadlessBackend>());
    b.plugin(std::make_unique<UpdaterPlugin>(options));
    Context ctx = testing_support::plugin_context();
    ctx.plugins = c.plugins;
    auto app = b.build(ctx);
    ASSERT_TRUE(app) << c.name << ": " << app.error();  // never stops the application from starting
    UpdaterBuild built = app.value().state<UpdaterFactory>().build();
    EXPECT_EQ(built.error, c.error) << c.name << ": " << built.message;
  }
}

}  // namespace
}  // namespace weft
