/*
 * Test doubles for the update service: an updater that plays back a script, and a bench that wires
 * it into an UpdateEnv with a fixed clock, a recorded sleep and captured events. A test sets the
 * script fields first, runs a command on the bench's state, then reads back the calls, log lines
 * and phases. The updaters built for one bench share a single script, so the call record runs on
 * across builds.
 */
#pragma once
// A scripted updater and an environment that records what the service
// logged and emitted.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "update_service.hpp"

namespace moravine::capnhat::testing {

inline weft::Update offer(const std::string& version, bool force_update = false) {
  weft::Update u;
  u.current_version = "1.0.0";
  u.version = version;
  u.notes = "Sửa lỗi";
  u.download_url = "http://127.0.0.1/archive.tar.gz";
  u.signature = "sig";
  u.force_update = force_update;
  return u;
}

inline weft::CheckResult available(const std::string& version, bool force_update = false) {
  return {weft::CheckResult::Kind::Available, offer(version, force_update), ""};
}

inline weft::CheckResult check_error(std::string text) {
  return {weft::CheckResult::Kind::Error, std::nullopt, std::move(text)};
}

using Kind = weft::InstallResult::Kind;

// The hooks run in the middle of a call, which lets a test change the room state or throw at an
// exact stage. Each call is recorded before its outcome is decided, so failed attempts show up in
// calls too.
struct FakeUpdater : weft::Updater {
  weft::CheckResult check_result;  // no update
  // Bytes in the chunk and the full length: two chunks of 100 out of 200 give 50% and then 100%.
  std::vector<std::pair<std::size_t, std::optional<std::uint64_t>>> chunks = {{100, 200}, {100, 200}};
  // A failure before the downloaded callback, and one after it.
  std::optional<weft::InstallResult> download_failure, install_failure;
  std::function<void()> during_download, during_install, on_restart;
  std::vector<std::string> calls;

  weft::CheckResult check(const std::string& current) override {
    calls.push_back("check " + current);
    return check_result;
  }
  weft::InstallResult download_and_install(const weft::Update& u, weft::ChunkCallback on_chunk,
                                           weft::DownloadedCallback on_downloaded) override {
    calls.push_back("download " + u.version);
    std::uint64_t n = 0;
    for (auto [bytes, length] : chunks) {
      on_chunk(bytes, length);
      n += bytes;
    }
    if (during_download) during_download();
    // This failure returns before on_downloaded, so the service never hears that the download
    // completed; install_failure below comes after it.
    if (download_failure) return *download_failure;
    // A false answer from the callback ends the run with Stopped, and calls then holds the
    // download but no install entry.
    if (!on_downloaded(n)) return {Kind::Stopped, "", n};
    calls.push_back("install " + u.version);
    if (during_install) during_install();
    if (install_failure) return *install_failure;
    return {Kind::Installed, "", n};
  }
  void restart() override {
    calls.push_back("restart");
    if (on_restart) on_restart();
  }
};

// The updaters a factory hands out share one script.
struct SharedFake : weft::Updater {
  // A build hands over a unique_ptr, which the service may destroy after use; the shared pointer
  // keeps the script and its record alive for the test.
  explicit SharedFake(std::shared_ptr<FakeUpdater> f) : fake(std::move(f)) {}
  weft::CheckResult check(const std::string& c) override { return fake->check(c); }
  weft::InstallResult download_and_install(const weft::Update& u, weft::ChunkCallback a,
                                           weft::DownloadedCallback b) override {
    return fake->download_and_install(u, std::move(a), std::move(b));
  }
  void restart() override { fake->restart(); }
  std::shared_ptr<FakeUpdater> fake;
};

// One service with its state, a fake updater and what came out.
struct Bench {
  // The callbacks set here capture this, so a bench has to stay where it was built.
  explicit Bench(bool enabled = true) : kho(enabled) {
    folder = std::filesystem::temp_directory_path() /
             ("capnhat-test-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    log.emplace([this]() -> weft::Result<std::filesystem::path> { return folder; }, err, [] { return 42; });
    env.current_version = "1.0.0";
    env.build = [this] { return factory(); };
    env.emit = [this](const weft::Json& p) -> weft::Result<void> {
      events.push_back(p);
      // The event is stored before the error is returned, so events also holds those whose sending
      // failed.
      if (emit_error) return weft::Err{*emit_error};
      return {};
    };
    env.log = &*log;
    // No time passes here; the duration is recorded, and on_sleep is the place where a test
    // changes state between two polls.
    env.sleep = [this](std::chrono::milliseconds d) {
      sleeps.push_back(d);
      if (on_sleep) on_sleep();
    };
  }
  ~Bench() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  weft::UpdaterBuild factory() {
    // Counted before the error is looked at, so failed builds count too.
    ++builds;
    weft::UpdaterBuild b;
    b.error = build_error;
    b.message = build_message;
    if (b.error == weft::UpdaterBuild::Error::None) b.updater = std::make_unique<SharedFake>(updater);
    return b;
  }

  // "TAG detail" per line echoed, without the time.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(err.str());
    for (std::string line; std::getline(in, line);) {
      const std::string prefix = "[capnhat] 42 ";
      // A line without the prefix is kept whole, so a complaint about the log file shows up in the
      // comparison instead of being lost.
      out.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
    }
    return out;
  }
  // "phase" or "phase:code" per event.
  std::vector<std::string> phases() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      out.push_back(e["phase"].get<std::string>() + (e["code"].is_null() ? "" : ":" + e["code"].get<std::string>()));
    return out;
  }

  KhoCapNhat kho;
  std::shared_ptr<FakeUpdater> updater = std::make_shared<FakeUpdater>();
  weft::UpdaterBuild::Error build_error = weft::UpdaterBuild::Error::None;
  std::string build_message;
  std::optional<std::string> emit_error;
  int builds = 0;
  std::filesystem::path folder;
  // Declared before log, which writes to it, so it is destroyed after it.
  std::ostringstream err;
  std::optional<UpdateLog> log;
  std::vector<weft::Json> events;
  std::vector<std::chrono::milliseconds> sleeps;
  std::function<void()> on_sleep;
  UpdateEnv env;
};

}  // namespace moravine::capnhat::testing
