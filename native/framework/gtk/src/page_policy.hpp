#pragma once
// Which pages the web view may show, from the permission list, as WebKit's
// content rules. Pure decisions; the backend applies them.
#include <string>
#include <string_view>

#include "weft/acl.hpp"
#include "weft/page_trust.hpp"

namespace weft::gtk {

using weft::trusted_origin;
using weft::trusted_page;

// A WebKit content rule list for document loads, which WebKit applies
// before the request is sent, so a refused page is never asked for. (The
// navigation policy cannot do this: it does not say which frame navigates.)
// The top frame loads only pages the permission list names. A frame below
// it never loads a page of an origin with command rights: in a page of that
// origin, such a frame could call the page's own functions, and nothing can
// tell those calls from the page's.
std::string document_rules(const Acl* acl);

}  // namespace weft::gtk
