/*
 * Runs the update check and the install, turning each step into log lines, progress events and a
 * status answer. A check that finds an update parks it, with the updater that found it, in the
 * shared KhoCapNhat; an install takes it from there, or runs the same check first when nothing is
 * parked. The pending update is guarded by pending_mu, while in_room and installing are atomics
 * read without it. The room flag is looked at before the download, after it and again before the
 * restart.
 */
#include "update_service.hpp"

#include <utility>

#include "weft/updater_progress.hpp"

namespace moravine::capnhat {

namespace {

weft::Json status(const char* s) { return weft::Json{{"status", s}}; }

weft::Json error_answer(UpdateErrorCode code) { return weft::Json{{"status", "ERROR"}, {"code", code_name(code)}}; }

void log(UpdateEnv& env, std::string_view tag, std::string_view detail) {
  if (env.log) env.log->write(tag, detail);
}

// Events are best effort: a failed send is logged and the update goes on. Without an emit function
// nothing is sent.
void emit(UpdateEnv& env, const UpdateProgress& progress) {
  if (!env.emit) return;
  auto sent = env.emit(progress.to_json());
  if (!sent) log(env, "EMIT_ERROR", sent.error());
}

// The shared end of a failed install: the log line, the error event and the answer all carry the
// same code. Plain checks don't come through here, so their failures reach the page only as the
// answer.
weft::Json fail_update(UpdateEnv& env, std::string_view tag, const std::string& detail, UpdateErrorCode code) {
  log(env, tag, std::string("code=") + code_name(code) + " " + detail);
  emit(env, UpdateProgress::error(code));
  return error_answer(code);
}

weft::Json report_blocked_in_room(UpdateEnv& env, std::string_view detail) {
  log(env, "UPDATE_BLOCKED_IN_ROOM", detail);
  emit(env, UpdateProgress::blocked());
  return status("UPDATE_BLOCKED_IN_ROOM");
}

// Moves the offer out under the lock, so two callers can't both get it. The reset is needed
// because a moved-from optional still counts as holding a value.
std::optional<PendingUpdate> take_pending(KhoCapNhat& kho) {
  std::lock_guard lock(kho.pending_mu);
  std::optional<PendingUpdate> out = std::move(kho.pending_update);
  kho.pending_update.reset();
  return out;
}

void clear_pending(KhoCapNhat& kho) {
  std::lock_guard lock(kho.pending_mu);
  kho.pending_update.reset();
}

// Holds the installing flag for one attempt and gives it back on every way
// out, an exception or an abandoned command included; a restart keeps it.
class InstallingClaim {
 public:
  // The flag must already have been set by this caller; the claim only takes over clearing it.
  explicit InstallingClaim(std::atomic<bool>& flag) : flag_(flag) {}
  ~InstallingClaim() {
    if (!kept_) flag_.store(false);
  }
  void keep() { kept_ = true; }

 private:
  std::atomic<bool>& flag_;
  bool kept_ = false;
};

enum class CheckKind { Disabled, NoUpdate, Available, Error };

// The kind steers install_update when it rechecks; the answer is what update_check returns.
struct CheckOutcome {
  CheckKind kind;
  weft::Json answer;
};

// Sends the checking event but none for the result, which is left to the caller. Only two results
// touch the pending update: NoUpdate clears it and Available replaces it. A disabled or failed
// check leaves an earlier offer in place.
CheckOutcome run_check(KhoCapNhat& kho, UpdateEnv& env) {
  const std::string& current = env.current_version;
  log(env, "CHECK_START", "current=" + current);
  emit(env, UpdateProgress::checking());

  weft::UpdaterBuild built;
  // Having no factory counts as having no endpoints, so the answer is DISABLED and not an error.
  if (env.build) built = env.build();
  else built.error = weft::UpdaterBuild::Error::NoEndpoints;
  switch (built.error) {
    case weft::UpdaterBuild::Error::NoEndpoints:
      log(env, "CHECK_RESULT", "disabled (no endpoints)");
      return {CheckKind::Disabled, status("DISABLED")};
    case weft::UpdaterBuild::Error::NotWritable:
      // A system-wide install: its updates come from the package manager.
      log(env, "CHECK_RESULT", "disabled (" + built.message + ")");
      return {CheckKind::Disabled, status("DISABLED")};
    case weft::UpdaterBuild::Error::Invalid:
      log(env, "CHECK_ERROR", built.message);
      return {CheckKind::Error, error_answer(UpdateErrorCode::CheckFailed)};
    case weft::UpdaterBuild::Error::None: break;
  }
  if (!built.updater) {
    log(env, "CHECK_ERROR", "no update component");
    return {CheckKind::Error, error_answer(UpdateErrorCode::CheckFailed)};
  }
  std::shared_ptr<weft::Updater> updater = std::move(built.updater);

  weft::CheckResult checked = updater->check(current);
  // Available without an update object is treated as an error, since the code below dereferences
  // it.
  if (checked.kind == weft::CheckResult::Kind::Error || (checked.kind == weft::CheckResult::Kind::Available && !checked.update)) {
    log(env, "CHECK_ERROR", checked.error);
    return {CheckKind::Error, error_answer(UpdateErrorCode::CheckFailed)};
  }
  if (checked.kind == weft::CheckResult::Kind::NoUpdate) {
    log(env, "CHECK_RESULT", "no update, current=" + current);
    clear_pending(kho);
    return {CheckKind::NoUpdate, weft::Json{{"status", "NO_UPDATE"}, {"currentVersion", current}}};
  }

  weft::Update& update = *checked.update;
  const bool force = update.force_update;
  log(env, "UPDATE_AVAILABLE",
      "current=" + current + " available=" + update.version + " force_update=" + (force ? "true" : "false"));
  // Built before the update is moved into the pending slot, because version and notes are read
  // from it here.
  weft::Json answer{{"status", "UPDATE_AVAILABLE"},
                    {"currentVersion", current},
                    {"version", update.version},
                    {"notes", update.notes ? weft::Json(*update.notes) : weft::Json(nullptr)},
                    {"forceUpdate", force}};
  {
    std::lock_guard lock(kho.pending_mu);
    // The updater is kept with its update, so the install uses the same one that made the check.
    // An offer from an earlier check is replaced.
    kho.pending_update = PendingUpdate{std::move(update), std::move(updater)};
  }
  return {CheckKind::Available, std::move(answer)};
}

// The download, verification and install of one update. Answers the
// outcome; `installed` is set when the new version is in place.
weft::Json download_and_install(KhoCapNhat& kho, UpdateEnv& env, PendingUpdate& pending, bool& installed) {
  const std::string v = pending.update.version;
  log(env, "DOWNLOAD_START", "version=" + v);
  emit(env, UpdateProgress::downloading(v, 0, std::nullopt));

  weft::DownloadProgress progress;
  // Set by the second callback and read after the call: downloaded tells which stage a failure
  // belongs to, and blocked tells why the install was stopped.
  bool downloaded = false, blocked = false;
  weft::InstallResult r = pending.updater->download_and_install(
      pending.update,
      [&](std::size_t chunk, std::optional<std::uint64_t> length) {
        // The step says separately whether an event and a log line are due. The percentage is
        // logged only when the total is known.
        weft::DownloadProgress::Step step = progress.add(chunk, length);
        if (step.emit) emit(env, UpdateProgress::downloading(v, step.downloaded, step.total));
        if (step.log_percent && step.total)
          log(env, "DOWNLOAD_PROGRESS", weft::DownloadProgress::log_detail(*step.log_percent, step.downloaded, *step.total));
      },
      [&](std::uint64_t bytes) {
        downloaded = true;
        log(env, "DOWNLOAD_COMPLETE", "version=" + v + " bytes=" + std::to_string(bytes) + " signature=ok");
        // The student may have entered a room during the download.
        if (kho.in_room.load()) {
          // Returning false refuses the install; blocked lets the Stopped case answer with the
          // room status instead of a failure.
          blocked = true;
          return false;
        }
        log(env, "INSTALL_START", "version=" + v);
        emit(env, UpdateProgress::installing(v, bytes));
        return true;
      });

  using Kind = weft::InstallResult::Kind;
  switch (r.kind) {
    case Kind::Installed: installed = true; return weft::Json{{"status", "INSTALLED"}, {"version", v}};
    case Kind::Stopped:
      if (blocked) return report_blocked_in_room(env, "after download");
      return fail_update(env, "INSTALL_ERROR", "stopped", UpdateErrorCode::InstallFailed);
    case Kind::SignatureInvalid:
      // The code stays SIGNATURE_INVALID at either stage; only the log tag depends on whether the
      // download had completed.
      return fail_update(env, downloaded ? "INSTALL_ERROR" : "DOWNLOAD_ERROR", r.error,
                         UpdateErrorCode::SignatureInvalid);
    case Kind::DownloadFailed:
      // The same kind is reported by stage: before the download completed it gives
      // DOWNLOAD_FAILED, afterwards INSTALL_FAILED.
      if (!downloaded) return fail_update(env, "DOWNLOAD_ERROR", r.error, UpdateErrorCode::DownloadFailed);
      return fail_update(env, "INSTALL_ERROR", r.error, UpdateErrorCode::InstallFailed);
    case Kind::InstallFailed: break;
  }
  return fail_update(env, "INSTALL_ERROR", r.error, UpdateErrorCode::InstallFailed);
}

}  // namespace

weft::Json check_for_update(KhoCapNhat* kho, UpdateEnv& env) {
  if (!kho || !kho->enabled) return status("DISABLED");
  try {
    return run_check(*kho, env).answer;
  } catch (const std::exception& e) {
    log(env, "CHECK_ERROR", e.what());
    return error_answer(UpdateErrorCode::CheckFailed);
  }
}

// The order matters: the room test comes before the flag is claimed, and the flag before the
// pending update is taken. A taken offer is not put back, so a retry after a failed install checks
// again.
weft::Json install_update(KhoCapNhat* kho, UpdateEnv& env) {
  if (!kho || !kho->enabled) return status("DISABLED");
  if (kho->in_room.load()) return report_blocked_in_room(env, "before download");
  // exchange sets the flag and returns its old value in one step, so of two simultaneous calls
  // only one sees false. The claim is made after this test; otherwise the refused call would clear
  // the flag of the running one.
  if (kho->installing.exchange(true)) {
    log(env, "INSTALL_SKIPPED", "already installing");
    return status("ALREADY_INSTALLING");
  }
  InstallingClaim claim(kho->installing);
  try {
    std::optional<PendingUpdate> pending = take_pending(*kho);
    if (!pending) {
      CheckOutcome again = run_check(*kho, env);
      switch (again.kind) {
        case CheckKind::Disabled: return again.answer;
        // Unlike the answer of update_check, this one carries no currentVersion.
        case CheckKind::NoUpdate: return status("NO_UPDATE");
        case CheckKind::Error:
          // run_check has logged the cause but sent no error event; this sends it.
          return fail_update(env, "INSTALL_ERROR", "recheck failed", UpdateErrorCode::CheckFailed);
        case CheckKind::Available: break;
      }
      pending = take_pending(*kho);
      // The offer can be gone again: a check running at the same time clears the slot when it
      // finds no update.
      if (!pending) return status("NO_UPDATE");
    }
    if (!pending->updater)
      return fail_update(env, "DOWNLOAD_ERROR", "no update component", UpdateErrorCode::DownloadFailed);

    bool installed = false;
    weft::Json answer = download_and_install(*kho, env, *pending, installed);
    if (!installed) return answer;

    const std::string v = pending->update.version;
    // A check made during the download may have parked an offer again; it is dropped now that a
    // version is installed.
    clear_pending(*kho);
    log(env, "INSTALL_SUCCESS", "version=" + v);
    emit(env, UpdateProgress::success(v));
    log(env, "RESTART", "version=" + v);
    // The flag stays: the new version is on disk and only the restart is left.
    claim.keep();
    if (env.sleep) env.sleep(kRestartDelay);
    // Never restart in the middle of a class: wait for it to end, or leave
    // the new version to the next start.
    if (kho->in_room.load()) {
      log(env, "UPDATE_BLOCKED_IN_ROOM", "before restart, version=" + v + " waits for the class to end");
      while (kho->in_room.load()) {
        // Giving up still answers INSTALLED, and the installing flag stays set.
        if (!env.alive()) return answer;
        if (env.sleep) env.sleep(kInRoomPoll);
      }
      log(env, "RESTART", "version=" + v + " after the class");
    }
    pending->updater->restart();
    return answer;
  } catch (const std::exception& e) {
    return fail_update(env, "INSTALL_ERROR", e.what(), UpdateErrorCode::InstallFailed);
  }
}

}  // namespace moravine::capnhat
