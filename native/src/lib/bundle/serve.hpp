#pragma once
// Answers a request for a file of the packed front end. The application
// protocol and the local asset server both answer through serve_asset, so a
// page gets the same bytes and the same policy either way.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bundle/asset_table.hpp"
#include "bundle/csp.hpp"
#include "weft/backend.hpp"

namespace moravine::bundle {

// Placeholders in our HTML, replaced on every answer by that answer's nonces:
// one nonce for scripts and another for styles, shared by all occurrences of
// the same placeholder, so a leaked style nonce never lets a script run.
inline constexpr std::string_view kScriptNoncePlaceholder = "__WEFT_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__WEFT_STYLE_NONCE__";

enum class ServeMode {
  AppProtocol,  // weft://localhost: CORS-enabled, the pages fetch wasm and fonts through it
  LocalServer,  // http://127.0.0.1:<port>: revalidated on every load
};

inline constexpr std::size_t kNonceBytes = 16;

// 128 random bits in decimal (up to 39 digits); a valid CSP nonce.
std::string fresh_nonce();
// The big-endian number in decimal, without leading zeros.
std::string nonce_from_bytes(std::span<const std::uint8_t, kNonceBytes> bytes);

// `path` is the percent-decoded request path (a query or fragment is
// ignored). 200 with the file; 404 when the table has no entry page; 500 when
// the packed stream is broken. Every answer has a Content-Type; an HTML answer
// gets fresh nonces, and `base_policy` with the nonces, the script hashes of
// the table and 'self' in script-src as its Content-Security-Policy. Any
// other file comes as a shared body (AssetTable::read_shared).
weft::ProtocolResponse serve_asset(const AssetTable& table, const Csp& base_policy,
                                   std::string_view path, ServeMode mode);

}  // namespace moravine::bundle
