#pragma once
// update_check and update_install, run on the application's async pool with
// the managed KhoCapNhat and the updater plugin's factory.

#include <optional>
#include <string>

#include "update_log.hpp"
#include "weft/app.hpp"

namespace moravine::capnhat {

struct UpdateSetup {
  UpdateLog* log = nullptr;  // null: nothing is logged
  // Set when this install must not update itself (see install_place.hpp).
  std::optional<std::string> disabled_because;
};

// Whether the call was one of the two update commands (then it is answered,
// later, from the pool). Without a setup nothing is logged.
bool dispatch_update_command(weft::App& app, weft::Invoke& call, const UpdateSetup* setup);

}  // namespace moravine::capnhat
