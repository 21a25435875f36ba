#pragma once
// Which pages the web view may show and which it trusts with devices, from
// the permission list. Pure decisions; the backend applies them.
#include <string>
#include <string_view>

#include "weft/acl.hpp"

namespace weft::gtk {

// Pages trusted with the camera, the microphone, the device list and
// display capture: those of origins that have command rights in `window`.
// Pages we only show (a capability without commands) are not.
bool trusted_page(const Acl* acl, std::string_view window, std::string_view url);

// The same for an origin a frame reported: "scheme://host[:port]", or
// "null" for an opaque one.
bool trusted_origin(const Acl* acl, std::string_view window, std::string_view origin);

// A WebKit content rule list that blocks every document load of the top
// frame except those of pages the permission list names. WebKit applies it
// before the request is sent, so a refused page is never asked for. (The
// navigation policy cannot do this: it does not say which frame navigates,
// and frames may show other origins.)
std::string main_frame_rules(const Acl* acl);

}  // namespace weft::gtk
