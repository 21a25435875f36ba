/*
 * Answers which pages may use IPC, from the capabilities in the Acl. trusted_page tests one window
 * and URL, trusted_origin reduces a bare origin to that same test, and ipc_origins lists the
 * origins for the page scripts. A missing Acl trusts nothing, and a capability without commands is
 * skipped throughout.
 */
#include "weft/page_trust.hpp"

#include <algorithm>

namespace weft {

bool trusted_page(const Acl* acl, std::string_view window, std::string_view url) {
  if (!acl) return false;
  auto parsed = Url::parse(url);
  if (!parsed) return false;
  bool local = is_app_protocol_page(*parsed);
  for (const Capability& cap : acl->capabilities()) {
    if (cap.commands.empty()) continue;
    if (std::find(cap.windows.begin(), cap.windows.end(), window) == cap.windows.end()) continue;
    // An app page is judged by app_protocol alone; remote patterns are tried only for other pages.
    if (local && cap.app_protocol) return true;
    if (!local && std::any_of(cap.remote.begin(), cap.remote.end(),
                              [&](const OriginPattern& p) { return p.matches(*parsed); }))
      return true;
  }
  return false;
}

bool trusted_origin(const Acl* acl, std::string_view window, std::string_view origin) {
  // An origin has no path; "null" and anything else that is no URL fails.
  auto sep = origin.find("://");
  if (sep == std::string_view::npos || origin.find('/', sep + 3) != std::string_view::npos) return false;
  // The slash makes the origin a URL of the site's root page, the form trusted_page expects.
  return trusted_page(acl, window, std::string(origin) + "/");
}

// Takes in the capabilities of every window, so the list can be wider than what trusted_page
// accepts for one of them. Repeated origins are kept.
std::vector<std::string> ipc_origins(const Acl* acl) {
  std::vector<std::string> out;
  if (!acl) return out;
  for (const Capability& cap : acl->capabilities()) {
    if (cap.commands.empty()) continue;
    if (cap.app_protocol) out.push_back(std::string(kAppScheme) + "://localhost");
    for (const OriginPattern& p : cap.remote) {
      std::string o = p.scheme + "://" + p.host;
      if (p.any_port) o += ":*";
      else if (p.port && p.port != Url{p.scheme, p.host, std::nullopt, "/"}.effective_port())
        o += ":" + std::to_string(*p.port);
      out.push_back(o);
    }
  }
  return out;
}

}  // namespace weft
