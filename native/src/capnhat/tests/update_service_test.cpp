/*
 * Runs the check and install steps of the update service on a Bench and compares the answer, the
 * log lines, the events and the updater calls. A check stores what it found in pending_update; an
 * install uses that, or checks by itself when nothing is stored. The table covers the single
 * outcomes, and the tests after it follow what lasts between steps: a dropped update, the wait
 * before the restart, the installing flag and the thinning of progress events. Time and the
 * network are replaced by the Bench, so the waits take no time.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "fake_updater.hpp"

namespace moravine::capnhat {
namespace {

using testing::available;
using testing::Bench;
using testing::check_error;
using testing::Kind;
using Lines = std::vector<std::string>;

// One command (or a check, then a command) from a prepared state: its answer,
// the lines logged, the events sent and the calls made on the component.
struct Case {
  const char* name;
  // Runs on a fresh Bench before the first command, so it can set the state, the build result and
  // the updater's script.
  std::function<void(Bench&)> arrange;
  bool check_first = false;  // run update_check before the command
  const char* command;       // "check" or "install"
  const char* answer;
  Lines log;
  Lines events;
  // Like log and events, this covers the preceding check as well when check_first is set.
  Lines calls;
  // True after a successful install, which keeps the flag while the restart is due, and when the
  // flag was already held by another install.
  bool installing_after = false;
  bool enabled = true;
};

// The last field is the number of bytes received: none here, and all 200 for the bad signature
// below, which can only be found once the archive is there.
const weft::InstallResult kNetDown{Kind::DownloadFailed, "Download request failed with status: 503", 0};
const weft::InstallResult kBadSig{Kind::SignatureInvalid, "signature verification failed", 200};

std::vector<Case> cases() {
  const auto offered = [](Bench& b) { b.updater->check_result = available("1.0.1"); };
  const Lines check_avail = {"CHECK_START current=1.0.0",
                             "UPDATE_AVAILABLE current=1.0.0 available=1.0.1 force_update=false"};
  // The first chunk goes from 0 to 50%, past the 25% mark as well, but only one line is logged,
  // with the percentage actually reached.
  const Lines download_ok = {"DOWNLOAD_START version=1.0.1", "DOWNLOAD_PROGRESS 50% (100/200)",
                             "DOWNLOAD_PROGRESS 100% (200/200)", "DOWNLOAD_COMPLETE version=1.0.1 bytes=200 signature=ok"};
  // Joins groups of lines in the order given, so a row can be put together from the shared check
  // and download parts.
  auto cat = [](std::initializer_list<Lines> parts) {
    Lines out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // A disabled state is tested before anything else: the second row also has in_room set and still
  // gets DISABLED, with no line and no event. Where a download runs, three downloading events are
  // expected: at 0, 100 and 200 bytes.
  return {
      {"not configured", [](Bench&) {}, false, "check", R"({"status":"DISABLED"})", {}, {}, {}, false, false},
      {"not configured install", [](Bench& b) { b.kho.in_room = true; }, false, "install", R"({"status":"DISABLED"})",
       {}, {}, {}, false, false},
      {"no endpoints", [](Bench& b) { b.build_error = weft::UpdaterBuild::Error::NoEndpoints; }, false, "check", R"({"status":"DISABLED"})",
       {"CHECK_START current=1.0.0", "CHECK_RESULT disabled (no endpoints)"}, {"checking"}, {}},
      {"install folder not writable",
       [](Bench& b) {
         // An unwritable folder is answered as DISABLED, like missing endpoints, and not as an
         // error; the message goes to the log only. No updater is built, so no calls are expected.
         b.build_error = weft::UpdaterBuild::Error::NotWritable;
         b.build_message = "cannot write /usr/lib/moravine-student: Permission denied";
       },
       false,
       "install", R"({"status":"DISABLED"})",
       {"CHECK_START current=1.0.0", "CHECK_RESULT disabled (cannot write /usr/lib/moravine-student: Permission denied)"},
       {"checking"}, {}},
      {"build error",
       [](Bench& b) {
         // The page gets just the code CHECK_FAILED, while the text stays in the log. A failed
         // check command sends no error event, but an install whose own check fails does, as the
         // row "recheck fails" expects.
         b.build_error = weft::UpdaterBuild::Error::Invalid;
         b.build_message = "bad public key";
       },
       false, "check",
       R"({"status":"ERROR","code":"CHECK_FAILED"})", {"CHECK_START current=1.0.0", "CHECK_ERROR bad public key"},
       {"checking"}, {}},
      {"check error", [](Bench& b) { b.updater->check_result = check_error("HTTP 500"); }, false, "check",
       R"({"status":"ERROR","code":"CHECK_FAILED"})", {"CHECK_START current=1.0.0", "CHECK_ERROR HTTP 500"},
       {"checking"}, {"check 1.0.0"}},
      {"no update", [](Bench&) {}, false, "check", R"({"status":"NO_UPDATE","currentVersion":"1.0.0"})",
       {"CHECK_START current=1.0.0", "CHECK_RESULT no update, current=1.0.0"}, {"checking"}, {"check 1.0.0"}},
      {"update available", offered, false, "check",
       R"({"status":"UPDATE_AVAILABLE","currentVersion":"1.0.0","version":"1.0.1","notes":"Sửa lỗi","forceUpdate":false})",
       check_avail, {"checking"}, {"check 1.0.0"}},
      {"recheck finds nothing", [](Bench&) {}, false, "install", R"({"status":"NO_UPDATE"})",
       {"CHECK_START current=1.0.0", "CHECK_RESULT no update, current=1.0.0"}, {"checking"}, {"check 1.0.0"}},
      {"recheck disabled", [](Bench& b) { b.build_error = weft::UpdaterBuild::Error::NoEndpoints; }, false, "install",
       R"({"status":"DISABLED"})", {"CHECK_START current=1.0.0", "CHECK_RESULT disabled (no endpoints)"},
       {"checking"}, {}},
      {"recheck fails", [](Bench& b) { b.updater->check_result = check_error("malformed manifest"); }, false,
       "install", R"({"status":"ERROR","code":"CHECK_FAILED"})",
       {"CHECK_START current=1.0.0", "CHECK_ERROR malformed manifest",
        "INSTALL_ERROR code=CHECK_FAILED recheck failed"},
       {"checking", "error:CHECK_FAILED"}, {"check 1.0.0"}},
      {"in room before download",
       [&](Bench& b) {
         // Although an update is on offer, calls stays empty: being in a class stops the install
         // before it even checks.
         offered(b);
         b.kho.in_room = true;
       },
       false, "install", R"({"status":"UPDATE_BLOCKED_IN_ROOM"})", {"UPDATE_BLOCKED_IN_ROOM before download"},
       {"blocked:UPDATE_BLOCKED_IN_ROOM"}, {}},
      {"in room after download",
       [&](Bench& b) {
         // The room is entered while the download runs, so the test before the download has
         // already passed. The one after it has to stop the install: DOWNLOAD_COMPLETE is logged,
         // but no install call follows.
         offered(b);
         b.updater->during_download = [&b] { b.kho.in_room = true; };
       },
       true, "install", R"({"status":"UPDATE_BLOCKED_IN_ROOM"})",
       cat({check_avail, download_ok, {"UPDATE_BLOCKED_IN_ROOM after download"}}),
       {"checking", "downloading", "downloading", "downloading", "blocked:UPDATE_BLOCKED_IN_ROOM"},
       {"check 1.0.0", "download 1.0.1"}},
      {"already installing", [](Bench& b) { b.kho.installing = true; }, false, "install",
       R"({"status":"ALREADY_INSTALLING"})", {"INSTALL_SKIPPED already installing"}, {}, {}, true},
      {"download fails",
       [&](Bench& b) {
         // The fake delivers its chunks before it fails, so both progress lines are expected, and
         // then the error in place of DOWNLOAD_COMPLETE.
         offered(b);
         b.updater->download_failure = kNetDown;
       },
       true, "install", R"({"status":"ERROR","code":"DOWNLOAD_FAILED"})",
       cat({check_avail,
            {"DOWNLOAD_START version=1.0.1", "DOWNLOAD_PROGRESS 50% (100/200)", "DOWNLOAD_PROGRESS 100% (200/200)",
             "DOWNLOAD_ERROR code=DOWNLOAD_FAILED Download request failed with status: 503"}}),
       {"checking", "downloading", "downloading", "downloading", "error:DOWNLOAD_FAILED"},
       {"check 1.0.0", "download 1.0.1"}},
      {"signature invalid",
       [&](Bench& b) {
         // Same path as a network failure and the same DOWNLOAD_ERROR tag; only the code tells the
         // page that the signature was the cause.
         offered(b);
         b.updater->download_failure = kBadSig;
       },
       true, "install", R"({"status":"ERROR","code":"SIGNATURE_INVALID"})",
       cat({check_avail,
            {"DOWNLOAD_START version=1.0.1", "DOWNLOAD_PROGRESS 50% (100/200)", "DOWNLOAD_PROGRESS 100% (200/200)",
             "DOWNLOAD_ERROR code=SIGNATURE_INVALID signature verification failed"}}),
       {"checking", "downloading", "downloading", "downloading", "error:SIGNATURE_INVALID"},
       {"check 1.0.0", "download 1.0.1"}},
      {"install fails",
       [&](Bench& b) {
         // This failure comes after the downloaded callback, so DOWNLOAD_COMPLETE, INSTALL_START
         // and the installing event are all out before the error.
         offered(b);
         b.updater->install_failure = weft::InstallResult{Kind::InstallFailed, "entry escapes the target: ../evil", 200};
       },
       true, "install", R"({"status":"ERROR","code":"INSTALL_FAILED"})",
       cat({check_avail, download_ok,
            {"INSTALL_START version=1.0.1", "INSTALL_ERROR code=INSTALL_FAILED entry escapes the target: ../evil"}}),
       {"checking", "downloading", "downloading", "downloading", "installing", "error:INSTALL_FAILED"},
       {"check 1.0.0", "download 1.0.1", "install 1.0.1"}},
      {"install fails on a signature",
       [&](Bench& b) {
         // The same result as in the download row above, but returned after the callback. The
         // stage picks the tag, here INSTALL_ERROR, and the kind of the result picks the code.
         offered(b);
         b.updater->install_failure = kBadSig;
       },
       true, "install", R"({"status":"ERROR","code":"SIGNATURE_INVALID"})",
       cat({check_avail, download_ok,
            {"INSTALL_START version=1.0.1", "INSTALL_ERROR code=SIGNATURE_INVALID signature verification failed"}}),
       {"checking", "downloading", "downloading", "downloading", "installing", "error:SIGNATURE_INVALID"},
       {"check 1.0.0", "download 1.0.1", "install 1.0.1"}},
      {"installed and restarted", offered, true, "install", R"({"status":"INSTALLED","version":"1.0.1"})",
       cat({check_avail, download_ok,
            {"INSTALL_START version=1.0.1", "INSTALL_SUCCESS version=1.0.1", "RESTART version=1.0.1"}}),
       {"checking", "downloading", "downloading", "downloading", "installing", "success"},
       {"check 1.0.0", "download 1.0.1", "install 1.0.1", "restart"}, true},
      {"install rechecks and installs", offered, false, "install", R"({"status":"INSTALLED","version":"1.0.1"})",
       cat({check_avail, download_ok,
            {"INSTALL_START version=1.0.1", "INSTALL_SUCCESS version=1.0.1", "RESTART version=1.0.1"}}),
       {"checking", "downloading", "downloading", "downloading", "installing", "success"},
       {"check 1.0.0", "download 1.0.1", "install 1.0.1", "restart"}, true},
  };
}

TEST(UpdateService, StatesAndOutcomes) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // A new Bench per row keeps the flags, the stored update and the recorded lines of one row out
    // of the next.
    Bench b(c.enabled);
    c.arrange(b);
    // The answer is dropped, but the update it stores is what the install then uses, which is why
    // such rows expect a single check call.
    if (c.check_first) (void)check_for_update(&b.kho, b.env);
    weft::Json answer = std::string(c.command) == "check" ? check_for_update(&b.kho, b.env) : install_update(&b.kho, b.env);
    // Comparing the dumped text also pins the order of the keys and rules out extra ones.
    EXPECT_EQ(answer.dump(), c.answer);
    EXPECT_EQ(b.lines(), c.log);
    EXPECT_EQ(b.phases(), c.events);
    EXPECT_EQ(b.updater->calls, c.calls);
    EXPECT_EQ(b.kho.installing.load(), c.installing_after);
  }
}

TEST(UpdateService, WithoutTheStateEverythingIsDisabledAndSilent) {
  Bench b;
  EXPECT_EQ(check_for_update(nullptr, b.env).dump(), R"({"status":"DISABLED"})");
  EXPECT_EQ(install_update(nullptr, b.env).dump(), R"({"status":"DISABLED"})");
  EXPECT_TRUE(b.lines().empty() && b.events.empty());
  // The factory is not even asked, so a missing state costs no build.
  EXPECT_EQ(b.builds, 0);
}

// Which manifests force an update is the updater's reading (its check tests
// hold the table); the answer and the log carry what it found.
TEST(UpdateService, ForceUpdateAsTheCheckFoundIt) {
  // Both values are run, so a service that always reported the same one would fail.
  for (const bool forced : {true, false}) {
    Bench b;
    b.updater->check_result = available("2.0.0", forced);
    weft::Json a = check_for_update(&b.kho, b.env);
    EXPECT_EQ(a["forceUpdate"], forced);
    EXPECT_EQ(b.lines().back(), std::string("UPDATE_AVAILABLE current=1.0.0 available=2.0.0 force_update=") +
                                    (forced ? "true" : "false"));
  }
}

TEST(UpdateService, AFailedAttemptDropsTheUpdateAndTheNextInstallChecksAgain) {
  Bench b;
  b.updater->check_result = available("1.0.1");
  // The check succeeds and stores the update; only the download that follows fails.
  b.updater->download_failure = kNetDown;
  (void)check_for_update(&b.kho, b.env);
  EXPECT_EQ(install_update(&b.kho, b.env)["code"], "DOWNLOAD_FAILED");
  // pending_update is read without pending_mu, which is fine because this test starts no other
  // thread.
  EXPECT_FALSE(b.kho.pending_update.has_value());
  EXPECT_FALSE(b.kho.installing.load());
  b.updater->download_failure.reset();
  // Emptied so that front() below is the first call of the second install and not the check made
  // at the start.
  b.updater->calls.clear();
  EXPECT_EQ(install_update(&b.kho, b.env)["status"], "INSTALLED");
  // A check as the first call shows that the second install did not reuse the stored update from
  // before the failure.
  EXPECT_EQ(b.updater->calls.front(), "check 1.0.0");
}

TEST(UpdateService, BlockedAfterDownloadDropsTheUpdate) {
  Bench b;
  b.updater->check_result = available("1.0.1");
  // Set during the download, so the refusal comes from the test made after it.
  b.updater->during_download = [&b] { b.kho.in_room = true; };
  (void)check_for_update(&b.kho, b.env);
  EXPECT_EQ(install_update(&b.kho, b.env)["status"], "UPDATE_BLOCKED_IN_ROOM");
  // The refusal counts as the end of the attempt: the update is forgotten and the flag released,
  // so a later install starts with a new check.
  EXPECT_FALSE(b.kho.pending_update.has_value());
  EXPECT_FALSE(b.kho.installing.load());
}

TEST(UpdateService, ACheckFindingNothingClearsTheOfferedUpdate) {
  Bench b;
  b.updater->check_result = available("1.0.1");
  (void)check_for_update(&b.kho, b.env);
  ASSERT_TRUE(b.kho.pending_update.has_value());
  // A default result means no update, and it has to replace the earlier offer; otherwise an
  // install could still use a version that is no longer offered.
  b.updater->check_result = weft::CheckResult{};
  (void)check_for_update(&b.kho, b.env);
  EXPECT_FALSE(b.kho.pending_update.has_value());
}

TEST(UpdateService, PayloadsCarryVersionAndSizes) {
  Bench b;
  b.updater->check_result = available("1.0.1");
  // One chunk with no known length: total stays null while downloading, and the installing event
  // then gives the 150 bytes received as both downloaded and total. The success event goes back to
  // 0 and null.
  b.updater->chunks = {{150, std::nullopt}};
  (void)install_update(&b.kho, b.env);
  std::vector<std::string> dumps;
  for (const auto& e : b.events) dumps.push_back(e.dump());
  EXPECT_EQ(dumps, (Lines{
                       R"({"phase":"checking","version":null,"downloaded":0,"total":null,"code":null})",
                       R"({"phase":"downloading","version":"1.0.1","downloaded":0,"total":null,"code":null})",
                       R"({"phase":"downloading","version":"1.0.1","downloaded":150,"total":null,"code":null})",
                       R"({"phase":"installing","version":"1.0.1","downloaded":150,"total":150,"code":null})",
                       R"({"phase":"success","version":"1.0.1","downloaded":0,"total":null,"code":null})",
                   }));
  // The restart waits 0.8 s after the success event.
  EXPECT_EQ(b.sleeps, (std::vector<std::chrono::milliseconds>{kRestartDelay}));
}

TEST(UpdateService, AnEmitFailureIsLoggedAndTheStepGoesOn) {
  Bench b;
  // Sending the checking event fails right after CHECK_START, so EMIT_ERROR lands between the two
  // check lines, and the answer is the same as without the failure.
  b.emit_error = "no listener window";
  EXPECT_EQ(check_for_update(&b.kho, b.env)["status"], "NO_UPDATE");
  EXPECT_EQ(b.lines(), (Lines{"CHECK_START current=1.0.0", "EMIT_ERROR no listener window",
                              "CHECK_RESULT no update, current=1.0.0"}));
}

// An install that finishes while the student is in a class waits for the
// class to end before it restarts.
TEST(UpdateService, TheRestartWaitsForTheClassToEnd) {
  Bench b;
  b.updater->check_result = available("1.0.1");
  // By now the test after the download has passed, so the install completes and only the restart
  // is held back.
  b.updater->during_install = [&b] { b.kho.in_room = true; };
  int polls = 0;
  b.on_sleep = [&] {
    // The fourth sleep ends the class. polls being exactly 4 at the end shows that the restart
    // then comes without another sleep.
    if (++polls == 4) b.kho.in_room = false;
  };
  // Checked at the moment of the restart, since looking after the install has returned would not
  // show the state at that time.
  b.updater->on_restart = [&] { EXPECT_FALSE(b.kho.in_room.load()); };
  EXPECT_EQ(install_update(&b.kho, b.env)["status"], "INSTALLED");
  EXPECT_EQ(b.updater->calls.back(), "restart");
  EXPECT_EQ(polls, 4);
  // lines() builds a new vector on each call, so both iterators below have to come from this one
  // copy.
  const Lines all = b.lines();
  Lines tail(all.end() - 3, all.end());
  EXPECT_EQ(tail, (Lines{"RESTART version=1.0.1",
                         "UPDATE_BLOCKED_IN_ROOM before restart, version=1.0.1 waits for the class to end",
                         "RESTART version=1.0.1 after the class"}));
  // While it waits, another install is refused rather than started again.
  EXPECT_TRUE(b.kho.installing.load());
}

TEST(UpdateService, TheRestartIsLeftToTheNextStartWhenTheAppGoesAway) {
  Bench b;
  b.updater->check_result = available("1.0.1");
  b.kho.in_room = false;
  b.updater->during_install = [&b] { b.kho.in_room = true; };
  int polls = 0;
  b.on_sleep = [&] { ++polls; };
  // Turns false at the third sleep. The room is never left in this test, so this is what ends the
  // wait.
  b.env.alive = [&] { return polls < 3; };
  EXPECT_EQ(install_update(&b.kho, b.env)["status"], "INSTALLED");
  // The install stays the last call, so no restart was made, yet the answer is still INSTALLED
  // because the new version is in place.
  EXPECT_EQ(b.updater->calls.back(), "install 1.0.1");
}

TEST(UpdateService, AThrowingComponentStillGivesAStatusAndFreesTheFlag) {
  Bench b;
  b.updater->check_result = available("1.0.1");
  // Thrown from inside download_and_install, after the install call was recorded. The service has
  // to turn it into an ordinary INSTALL_FAILED answer, with the exception's text in the log.
  b.updater->during_install = [] { throw std::runtime_error("disk full"); };
  EXPECT_EQ(install_update(&b.kho, b.env).dump(), R"({"status":"ERROR","code":"INSTALL_FAILED"})");
  // A flag left set by the exception would make later installs answer ALREADY_INSTALLING.
  EXPECT_FALSE(b.kho.installing.load());
  EXPECT_EQ(b.lines().back(), "INSTALL_ERROR code=INSTALL_FAILED disk full");
}

// The download's chunks as the page and the log see them.
TEST(UpdateService, DownloadProgressReachesThePageAndTheLog) {
  struct Case {
    const char* name;
    // Null when the server gives no length; a length of 0 gives no percentage either, so that row
    // expects the same number of events.
    std::optional<std::uint64_t> length;
    int events;  // downloading events after the first (0 bytes, no total)
    Lines marks;
  };
  const std::uint64_t mb = 1'000'000;
  const Case cases[] = {
      // About one event per percent, 0 % included, and the four marks.
      {"1 MB with length", mb, 101,
       {"DOWNLOAD_PROGRESS 25% (250000/1000000)", "DOWNLOAD_PROGRESS 50% (500000/1000000)",
        "DOWNLOAD_PROGRESS 75% (750000/1000000)", "DOWNLOAD_PROGRESS 100% (1000000/1000000)"}},
      // One per whole 256 KiB received, and no progress lines.
      {"1 MB without length", std::nullopt, 4, {}},
      {"length 0", 0, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.updater->check_result = available("1.0.1");
    // 1000 chunks of 1000 bytes. With a length, one percent is ten chunks, so 0 to 100 makes 101
    // events. Without one, 1000000 / 262144 is 3.8: the first chunk sends an event and so does
    // each of the three whole steps, 4 in all.
    b.updater->chunks.assign(mb / 1000, {1000, c.length});
    EXPECT_EQ(install_update(&b.kho, b.env)["status"], "INSTALLED");
    // Starts at -1 so that the opening event, sent before the first chunk, becomes number 0 and is
    // left out of both the count and the test of total.
    int downloading = -1;
    for (const auto& e : b.events)
      if (e["phase"] == "downloading") {
        ++downloading;
        if (downloading > 0) {
          // A length of 0 is passed on to the page as 0 and not as null.
          EXPECT_EQ(e["total"], c.length ? weft::Json(*c.length) : weft::Json(nullptr));
        }
      }
    EXPECT_EQ(downloading, c.events);
    Lines marks;
    // Keeps only lines that begin with the tag, so the other log lines of the install do not
    // matter here.
    for (const auto& l : b.lines())
      if (l.rfind("DOWNLOAD_PROGRESS", 0) == 0) marks.push_back(l);
    EXPECT_EQ(marks, c.marks);
  }
}

}  // namespace
}  // namespace moravine::capnhat
