#pragma once
// Which pages a backend trusts with devices, from the permission list. The
// same rule for every backend.
#include <string>
#include <string_view>
#include <vector>

#include "weft/acl.hpp"

namespace weft {

// Pages trusted with the camera, the microphone, the device list and
// display capture: those of origins that have command rights in `window`.
// Pages we only show (a capability without commands) are not.
bool trusted_page(const Acl* acl, std::string_view window, std::string_view url);

// The same for an origin a frame reported: "scheme://host[:port]", or
// "null" for an opaque one.
bool trusted_origin(const Acl* acl, std::string_view window, std::string_view origin);

// The exact origins whose pages get the IPC internals:
// "scheme://host[:port]", or "scheme://host:*" for any port.
std::vector<std::string> ipc_origins(const Acl* acl);

}  // namespace weft
