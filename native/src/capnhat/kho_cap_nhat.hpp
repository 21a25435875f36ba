#pragma once
// The managed update state, for the life of the process.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "weft/json.hpp"
#include "weft/updater.hpp"

namespace moravine {

// An update as the last check found it, with the updater that found it
// (which downloads and installs it).
struct PendingUpdate {
  weft::Update update;
  std::shared_ptr<weft::Updater> updater;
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
