#pragma once
// What every keychain accepts as a service, an account or a value. The
// Secret Service takes C strings, so a NUL byte would silently cut the text.

#include <glib.h>

#include <optional>
#include <string>

#include "weft/result.hpp"

namespace moravine::keychain_detail {

// GLib counts a NUL byte as invalid too.
inline bool valid_utf8(const std::string& text) { return g_utf8_validate_len(text.data(), text.size(), nullptr); }

// An error naming `what` when `text` holds a NUL byte or is not valid UTF-8.
inline std::optional<weft::Err> bad_text(const char* what, const std::string& text) {
  if (text.find('\0') != std::string::npos) return weft::Err{std::string(what) + " holds a NUL byte"};
  if (!valid_utf8(text)) return weft::Err{std::string(what) + " is not valid UTF-8"};
  return std::nullopt;
}

inline std::optional<weft::Err> bad_key(const std::string& service, const std::string& account) {
  if (auto e = bad_text("the service", service)) return e;
  return bad_text("the account", account);
}

inline constexpr const char* kStoredNotUtf8 = "the stored value is not valid UTF-8";

}  // namespace moravine::keychain_detail
