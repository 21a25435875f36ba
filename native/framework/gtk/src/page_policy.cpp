#include "page_policy.hpp"

#include <algorithm>
#include <vector>

#include "weft/json.hpp"

namespace weft::gtk {

bool trusted_page(const Acl* acl, std::string_view window, std::string_view url) {
  if (!acl) return false;
  auto parsed = Url::parse(url);
  if (!parsed) return false;
  bool local = is_app_protocol_page(*parsed);
  for (const Capability& cap : acl->capabilities()) {
    if (cap.commands.empty()) continue;
    if (std::find(cap.windows.begin(), cap.windows.end(), window) == cap.windows.end()) continue;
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
  return trusted_page(acl, window, std::string(origin) + "/");
}

namespace {

// WebKit's rule patterns are regular expressions.
std::string regex_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".+*?^$()[]{}|\\").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

Json document_rule(const std::string& url_filter, const char* action) {
  return Json{{"trigger", {{"url-filter", url_filter}, {"resource-type", {"document"}}, {"load-context", {"top-frame"}}}},
              {"action", {{"type", action}}}};
}

}  // namespace

std::string main_frame_rules(const Acl* acl) {
  // Each pattern ends where the origin ends, so "http://localhost.example/"
  // or "http://localhost:1@example/" never pass for "http://localhost:1".
  std::vector<std::string> allowed;
  if (acl) {
    for (const Capability& cap : acl->capabilities()) {
      if (cap.app_protocol) allowed.push_back("^" + regex_escape(std::string(kAppScheme) + "://localhost") + "/");
      for (const OriginPattern& p : cap.remote) {
        std::string base = "^" + regex_escape(p.scheme + "://" + p.host);
        std::optional<std::uint16_t> standard = Url{p.scheme, p.host, std::nullopt, "/"}.effective_port();
        if (p.any_port) {
          allowed.push_back(base + "/");
          allowed.push_back(base + ":[0-9]+/");
          continue;
        }
        // WebKit writes a URL without its scheme's own port.
        if (p.port && p.port == standard) allowed.push_back(base + "/");
        if (p.port) allowed.push_back(base + ":" + std::to_string(*p.port) + "/");
      }
    }
  }
  std::sort(allowed.begin(), allowed.end());
  allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
  Json rules = Json::array({document_rule(".*", "block")});
  for (const std::string& filter : allowed) rules.push_back(document_rule(filter, "ignore-previous-rules"));
  return rules.dump();
}

}  // namespace weft::gtk
