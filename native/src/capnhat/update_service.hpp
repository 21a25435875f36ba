#pragma once
// The two update commands' work: the check, and the install that downloads,
// verifies, installs and restarts, never while the student is in a room.
// Every outcome is a status object; nothing here throws at the caller.

#include <chrono>
#include <functional>
#include <string>

#include "kho_cap_nhat.hpp"
#include "update_log.hpp"
#include "update_status.hpp"
#include "weft/json.hpp"
#include "weft/result.hpp"
#include "weft/updater.hpp"

namespace moravine::capnhat {

// Builds the update component for one check.
using UpdaterFactory = std::function<weft::UpdaterBuild()>;

struct UpdateEnv {
  std::string current_version;
  UpdaterFactory build;
  // Sends the progress event to the page.
  std::function<weft::Result<void>(const weft::Json&)> emit;
  UpdateLog* log = nullptr;
  std::function<void(std::chrono::milliseconds)> sleep;
  // False once the application is going away: a restart that waits for the
  // class to end gives up then (the next start runs the new version).
  std::function<bool()> alive = [] { return true; };
};

inline constexpr std::chrono::milliseconds kRestartDelay{800};
// How often a finished install looks whether the class has ended.
inline constexpr std::chrono::milliseconds kInRoomPoll{250};

// update_check's answer. `kho` may be null (not managed).
weft::Json check_for_update(KhoCapNhat* kho, UpdateEnv& env);

// update_install's answer. After a successful install it restarts; it
// answers INSTALLED only when the restart returns (tests).
weft::Json install_update(KhoCapNhat* kho, UpdateEnv& env);

}  // namespace moravine::capnhat
