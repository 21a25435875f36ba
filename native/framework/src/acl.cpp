/*
 * Decides which pages may call which commands. Origin patterns are parsed ahead of time, and
 * allowed() matches a page's URL against them for each capability. A page whose URL cannot be
 * parsed is refused.
 */
#include "weft/acl.hpp"

#include <algorithm>
#include <charconv>

namespace weft {

Result<OriginPattern> OriginPattern::parse(std::string_view text) {
  OriginPattern p;
  std::string t(text);
  bool any = false;
  // "*" is only allowed as the whole port.
  if (t.size() > 2 && t.compare(t.size() - 2, 2, ":*") == 0) {
    any = true;
    t.resize(t.size() - 2);
  }
  auto url = Url::parse(t);
  // Once ":*" is cut off, any '*' left is an error, and so is a path beyond "/".
  if (!url || url->path != "/" || t.find('*') != std::string::npos)
    return Err{"invalid origin pattern: " + std::string(text)};
  p.scheme = url->scheme;
  p.host = url->host;
  p.any_port = any;
  if (!any) p.port = url->effective_port();
  if (any && url->port) return Err{"invalid origin pattern: " + std::string(text)};
  return p;
}

bool OriginPattern::matches(const Url& url) const {
  if (url.scheme != scheme || url.host != host) return false;
  if (any_port) return true;
  return url.effective_port() == port;
}

std::string plugin_command_key(std::string_view plugin, std::string_view command) {
  std::string key = "plugin:";
  key.append(plugin);
  key.push_back('|');
  key.append(command);
  return key;
}

// One capability must grant window, command and page together; parts of different capabilities do
// not add up. Pages of the app's own protocol are judged by app_protocol alone, others by the
// remote patterns alone.
bool Acl::allowed(std::string_view window, std::string_view page_url,
                  std::string_view command_key) const {
  auto url = Url::parse(page_url);
  if (!url) return false;
  bool local = is_app_protocol_page(*url);
  for (const Capability& cap : caps_) {
    if (std::find(cap.windows.begin(), cap.windows.end(), window) == cap.windows.end()) continue;
    if (cap.commands.find(command_key) == cap.commands.end()) continue;
    if (local && cap.app_protocol) return true;
    if (!local && std::any_of(cap.remote.begin(), cap.remote.end(),
                              [&](const OriginPattern& p) { return p.matches(*url); }))
      return true;
  }
  return false;
}

// Asks only whether some capability covers the page, whatever the window or command.
bool Acl::is_own_page(std::string_view page_url) const {
  auto url = Url::parse(page_url);
  if (!url) return false;
  bool local = is_app_protocol_page(*url);
  for (const Capability& cap : caps_) {
    if (local && cap.app_protocol) return true;
    if (!local && std::any_of(cap.remote.begin(), cap.remote.end(),
                              [&](const OriginPattern& p) { return p.matches(*url); }))
      return true;
  }
  return false;
}

std::string Acl::refusal(std::string_view command_key) {
  return "command " + std::string(command_key) + " not allowed by the permission list";
}

}  // namespace weft
