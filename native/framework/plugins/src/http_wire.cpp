/*
 * Turns received bytes into a checked request head, and a status with its fields into an answer's
 * head. parse_request goes line by line and stops at the first line that breaks a rule or a bound;
 * only after the blank line does it decode the path and settle whether the connection stays open.
 * Nothing is kept between calls, so after Incomplete the caller appends what arrives and parses
 * from the start again. response_head puts outgoing fields through the same name and value checks
 * as incoming ones.
 */
#include "http_wire.hpp"

#include "weft/text.hpp"

namespace weft::http {
namespace {

// Spelled out in ASCII ranges, so the process's locale cannot widen what a name may hold.
bool is_tchar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view s) {
  // Refusing the empty string is what rejects a field line that starts with its colon, and a
  // request line that starts with a space.
  if (s.empty()) return false;
  for (char c : s)
    if (!is_tchar(c)) return false;
  return true;
}

// Visible bytes only: no space, no control character.
bool is_target_text(std::string_view s) {
  // Unsigned, so bytes from 0x80 up pass; as a signed char they would be negative and fall under
  // the 0x20 test.
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

// Field values may hold spaces and tabs, never other control characters.
bool is_field_value(std::string_view s) {
  for (unsigned char c : s)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Does the comma-separated list `value` name `token` (case aside)?
bool lists_token(std::string_view value, std::string_view token) {
  // `token` must be given in lower case, as only the item is lowered. Whole items are compared:
  // "Foo, Close" names close, "closed" does not.
  while (!value.empty()) {
    std::size_t comma = value.find(',');
    std::string_view item = trim_ows(value.substr(0, comma));
    if (ascii_lower(item) == token) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "http://host:port/p?q" and "/p?q" both give "/p?q"; anything else is refused.
bool origin_form(std::string_view target, std::string& out) {
  if (!target.empty() && target.front() == '/') {
    out = target;
    return true;
  }
  std::size_t scheme_end = target.find("://");
  if (scheme_end == std::string_view::npos) return false;
  std::string scheme = ascii_lower(target.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest = target.substr(scheme_end + 3);
  std::size_t slash = rest.find_first_of("/?");
  if (slash == std::string_view::npos) {
    out = "/";
  } else {
    out = rest.substr(slash);
    if (out.front() == '?') out.insert(out.begin(), '/');
  }
  return true;
}

}  // namespace

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must be there, so a "%4" at the end is copied as it is. "%41" gives 4 * 16 + 1 =
    // 65, an "A". Output is not decoded again: "%2541" ends as "%41".
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

Parsed parse_request(std::string_view bytes, std::size_t max_head, std::size_t max_fields) {
  Parsed result;
  std::size_t pos = 0;
  // Blank lines before a request line are ignored, as clients may send
  // one after a body.
  while (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n')) ++pos;

  bool first = true;
  std::size_t fields = 0;
  Request& req = result.request;
  std::string version;
  std::string connection;
  for (;;) {
    std::size_t nl = bytes.find('\n', pos);
    // The bound counts from the start of `bytes`, skipped blank lines included. With max_head 100
    // a newline at index 99 still fits, while one at index 100 makes the head TooLarge.
    if (nl == std::string_view::npos || nl + 1 > max_head) {
      // The head so far already passes the bound: no end will make it fit.
      result.status = (bytes.size() > max_head) ? Parse::TooLarge : Parse::Incomplete;
      return result;
    }
    std::string_view line = bytes.substr(pos, nl - pos);
    // A bare line feed ends a line too. Only one carriage return is taken off; another one left in
    // a field value is refused as a control character.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = nl + 1;

    if (first) {
      first = false;
      std::size_t sp1 = line.find(' ');
      // Exactly two spaces are allowed. In "GET /a HTTP/1.1" they stand at 3 and 6, so the target
      // starts at 4 and is 6 - 3 - 1 = 2 long.
      std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
      if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
        result.status = Parse::Bad;
        return result;
      }
      std::string_view method = line.substr(0, sp1);
      std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
      version = line.substr(sp2 + 1);
      if (!is_token(method) || target.empty() || !is_target_text(target) ||
          (version != "HTTP/1.1" && version != "HTTP/1.0") || !origin_form(target, req.target)) {
        result.status = Parse::Bad;
        return result;
      }
      req.method = method;
      continue;
    }

    if (line.empty()) break;  // end of the head

    // Counts lines rather than map entries, since repeated names share one entry and would slip
    // under the bound.
    if (++fields > max_fields) {
      result.status = Parse::TooLarge;
      return result;
    }
    std::size_t colon = line.find(':');
    // No folded lines, no space before the colon.
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) {
      result.status = Parse::Bad;
      return result;
    }
    std::string_view value = trim_ows(line.substr(colon + 1));
    if (!is_field_value(value)) {
      result.status = Parse::Bad;
      return result;
    }
    std::string name = ascii_lower(line.substr(0, colon));
    if (name == "connection") connection = value;
    // Once set it stays set, so a later "Content-Length: 0" does not undo an earlier length. Any
    // spelling but a plain "0" counts as a body.
    if (name == "transfer-encoding" || (name == "content-length" && value != "0")) req.has_body = true;
    // Comes last because it moves the name away, which the tests above still read.
    req.headers[std::move(name)] = value;
  }

  std::string_view target = req.target;
  // The query is cut off before decoding, so an escaped question mark stays in the path:
  // "/a%3Fb?c" gives "/a?b".
  std::string_view path = target.substr(0, target.find('?'));
  req.path = percent_decode(path);
  if (req.path.empty()) req.path = "/";
  // Looked for after decoding, where "%00" has become a real zero byte that would cut the path
  // short in any C string call.
  if (req.path.find('\0') != std::string::npos) {
    result.status = Parse::Bad;
    return result;
  }
  req.keep_alive = version == "HTTP/1.1" ? !lists_token(connection, "close") : lists_token(connection, "keep-alive");
  // Measured from the first byte, leading blank lines included, so removing this many bytes leaves
  // just what follows the head.
  req.head_size = pos;
  result.status = Parse::Complete;
  return result;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: break;
  }
  // Unlisted codes get a phrase by their class, 418 "Client Error" for one. Whatever lies outside
  // 200 to 499 ends as "Server Error".
  if (status >= 200 && status < 300) return "OK";
  if (status >= 300 && status < 400) return "Redirect";
  if (status >= 400 && status < 500) return "Client Error";
  return "Server Error";
}

std::string response_head(int status, const Headers& fields, std::size_t body_size, bool keep_alive) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " ";
  head += reason_phrase(status);
  head += "\r\n";
  bool typed = false;
  for (const auto& [name, value] : fields) {
    std::string lower = ascii_lower(name);
    if (lower == "content-length" || lower == "connection" || lower == "transfer-encoding" || lower == "keep-alive")
      continue;
    // A line break in a value would start a field of its own, so such a field is left out whole
    // and the rest of the answer still goes out.
    if (!is_token(name) || !is_field_value(value)) continue;
    // Set only for a field that was kept; a Content-Type refused above is replaced by the default
    // below.
    if (lower == "content-type") typed = true;
    head += name;
    head += ": ";
    head += value;
    head += "\r\n";
  }
  if (!typed) head += "Content-Type: application/octet-stream\r\n";
  // Taken from the argument alone, so an answer to HEAD can state the length of a body that is not
  // sent.
  head += "Content-Length: " + std::to_string(body_size) + "\r\n";
  if (!keep_alive) head += "Connection: close\r\n";
  head += "\r\n";
  return head;
}

}  // namespace weft::http
