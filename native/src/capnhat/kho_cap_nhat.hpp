#pragma once
// The managed update state, for the life of the process.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "weft/json.hpp"

namespace moravine {

// An update as the last check found it.
struct PendingUpdate {
  std::string current_version;
  std::string version;
  std::optional<std::string> notes;
  std::string download_url;
  std::string signature;
  weft::Json manifest;
};

struct KhoCapNhat {
  explicit KhoCapNhat(bool updates_enabled) : enabled(updates_enabled) {}

  std::mutex pending_mu;
  std::optional<PendingUpdate> pending_update;  // guarded by pending_mu
  std::atomic<bool> installing{false};
  std::atomic<bool> in_room{false};
  const bool enabled;
};

}  // namespace moravine
