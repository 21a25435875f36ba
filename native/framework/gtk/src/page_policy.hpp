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

// A WebKit content rule list for document loads, which WebKit applies
// before the request is sent, so a refused page is never asked for. (The
// navigation policy cannot do this: it does not say which frame navigates.)
// The top frame loads only pages the permission list names. A frame below
// it never loads a page of an origin with command rights: in a page of that
// origin, such a frame could call the page's own functions, and nothing can
// tell those calls from the page's.
std::string document_rules(const Acl* acl);

}  // namespace weft::gtk
