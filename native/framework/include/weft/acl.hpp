#pragma once
// The permission check of every IPC call: a command is allowed only for the
// windows a capability names and only from the origins it names.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "weft/result.hpp"
#include "weft/url.hpp"

namespace weft {

// A remote origin pattern "scheme://host[:port|:*]". The port "*" matches any
// port; a missing port matches only the scheme's default.
struct OriginPattern {
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;  // absent with any_port: every port
  bool any_port = false;

  static Result<OriginPattern> parse(std::string_view text);
  bool matches(const Url& url) const;
};

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;  // exact labels
  bool app_protocol = true;          // pages served through the application protocol
  std::vector<OriginPattern> remote;  // other origins allowed
  std::set<std::string, std::less<>> commands;  // "name" or "plugin:<plugin>|<name>"
};

// The key under which a plugin command is listed.
std::string plugin_command_key(std::string_view plugin, std::string_view command);

class Acl {
 public:
  Acl() = default;
  explicit Acl(std::vector<Capability> capabilities) : caps_(std::move(capabilities)) {}

  bool allowed(std::string_view window, std::string_view page_url, std::string_view command_key) const;
  // Is the page at this URL one of ours (any capability names its origin)?
  bool is_own_page(std::string_view page_url) const;
  // The refusal text for a call that `allowed` turned down.
  static std::string refusal(std::string_view command_key);

  const std::vector<Capability>& capabilities() const { return caps_; }

 private:
  std::vector<Capability> caps_;
};

}  // namespace weft
