/*
 * Splits a URL into scheme, host, port and path, strictly enough that trust decisions can compare
 * the parts. Anything doubtful yields no Url instead of a best guess. Scheme and host are stored
 * in lower case, so later comparisons can be exact.
 */
#include "weft/url.hpp"

#include <charconv>

namespace weft {

static bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static bool is_digit(char c) { return c >= '0' && c <= '9'; }
static char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<Url> Url::parse(std::string_view text) {
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    // Browsers read a backslash as a slash in web URLs, so accepting one could give a different
    // host here than there.
    if (u <= 0x20 || u == 0x7f || c == '\\') return std::nullopt;
  }
  auto colon = text.find(':');
  // The order protects text[0]: empty text has no colon and is refused before the index is used.
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0])) return std::nullopt;
  Url url;
  for (char c : text.substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    url.scheme.push_back(to_lower(c));
  }
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view tail = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  // User names and passwords are refused, so what stands before an '@' can never be mistaken for
  // the host.
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // The brackets stay part of the host: "[::1]:8080" gives host "[::1]" and port "8080". The
    // colons inside them must not be taken for the port separator.
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else if (auto pc = authority.find(':'); pc != std::string_view::npos) {
    host = authority.substr(0, pc);
    port = authority.substr(pc + 1);
  }
  if (host.empty()) return std::nullopt;
  for (char c : host) url.host.push_back(to_lower(c));
  if (!port.empty()) {
    unsigned value = 0;
    auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first non-digit, so "80x" parses as 80 and only the end pointer
    // reveals the rest. Port 65536 fits in value but not in the 16-bit field.
    if (ec != std::errc() || p != port.data() + port.size() || value > 65535) return std::nullopt;
    url.port = static_cast<std::uint16_t>(value);
  } else if (authority.size() > host.size()) {
    // "host:" with nothing after the colon: the default port, as browsers read it.
  }

  // Query and fragment are dropped: "/a?b#c" keeps "/a", and a tail of "?b" leaves an empty path
  // that becomes "/".
  auto query = tail.find_first_of("?#");
  std::string_view path = tail.substr(0, query);
  url.path = path.empty() ? "/" : std::string(path);
  return url;
}

// An explicit port wins; a scheme without a known default gives nothing, which callers must allow
// for.
std::optional<std::uint16_t> Url::effective_port() const {
  if (port) return port;
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return std::nullopt;
}

std::string window_page_url(std::string_view configured) {
  // A full URL is kept as it is; other text is a path inside the app. Leading slashes go first, so
  // "/index.html" and "index.html" give the same page, and empty text gives the root.
  if (Url::parse(configured)) return std::string(configured);
  while (!configured.empty() && configured.front() == '/') configured.remove_prefix(1);
  return std::string(kAppScheme) + "://localhost/" + std::string(configured);
}

bool is_app_protocol_page(const Url& url) {
  // Exact comparison is enough for a parsed Url, whose parts are already in lower case; the port
  // plays no part.
  return url.scheme == kAppScheme && url.host == "localhost";
}

}  // namespace weft
