#pragma once
// Just enough URL parsing to tell which page is calling: scheme, host, port
// and path of absolute hierarchical URLs. URLs with user info are refused, so
// "http://localhost:1@evil.example/" can never pass for a local page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace weft {

// The scheme under which embedded pages are served (host "localhost").
inline constexpr std::string_view kAppScheme = "weft";

struct Url {
  std::string scheme;  // lower case
  std::string host;    // lower case
  std::optional<std::uint16_t> port;  // absent when not written
  std::string path;    // "/" when empty; query and fragment dropped

  static std::optional<Url> parse(std::string_view text);
  // The port written, else the scheme's default (80, 443), else absent.
  std::optional<std::uint16_t> effective_port() const;
};

// Is this page one of ours served through the application protocol?
bool is_app_protocol_page(const Url& url);

// The address a window loads for its configured URL: an absolute URL as it
// is, anything else as an embedded page under the application protocol.
std::string window_page_url(std::string_view configured);

}  // namespace weft
