#include "page_policy.hpp"

#include <algorithm>
#include <vector>

#include "weft/json.hpp"

namespace weft::gtk {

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

Json document_rule(const std::string& url_filter, const char* load_context, const char* action) {
  return Json{{"trigger", {{"url-filter", url_filter}, {"resource-type", {"document"}}, {"load-context", {load_context}}}},
              {"action", {{"type", action}}}};
}

// Patterns of a capability's origins. Each ends where the origin ends, so
// "http://localhost.example/" or "http://localhost:1@example/" never pass
// for "http://localhost:1".
void add_origin_filters(const Capability& cap, std::vector<std::string>& out) {
  if (cap.app_protocol) out.push_back("^" + regex_escape(std::string(kAppScheme) + "://localhost") + "/");
  for (const OriginPattern& p : cap.remote) {
    std::string base = "^" + regex_escape(p.scheme + "://" + p.host);
    std::optional<std::uint16_t> standard = Url{p.scheme, p.host, std::nullopt, "/"}.effective_port();
    if (p.any_port) {
      out.push_back(base + "/");
      out.push_back(base + ":[0-9]+/");
      continue;
    }
    // WebKit writes a URL without its scheme's own port.
    if (p.port && p.port == standard) out.push_back(base + "/");
    if (p.port) out.push_back(base + ":" + std::to_string(*p.port) + "/");
  }
}

void sort_unique(std::vector<std::string>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

std::string document_rules(const Acl* acl) {
  std::vector<std::string> shown;     // pages the top frame may load
  std::vector<std::string> with_ipc;  // pages no frame below it may load
  if (acl) {
    for (const Capability& cap : acl->capabilities()) {
      add_origin_filters(cap, shown);
      if (!cap.commands.empty()) add_origin_filters(cap, with_ipc);
    }
  }
  sort_unique(shown);
  sort_unique(with_ipc);
  Json rules = Json::array({document_rule(".*", "top-frame", "block")});
  for (const std::string& filter : shown) rules.push_back(document_rule(filter, "top-frame", "ignore-previous-rules"));
  for (const std::string& filter : with_ipc) rules.push_back(document_rule(filter, "child-frame", "block"));
  return rules.dump();
}

}  // namespace weft::gtk
