/*
 * Turns a request path into a complete answer. The table picks the entry and its key decides the
 * type; a file that is not a page goes out as a shared body, while a page is decoded anew, gets
 * its placeholders replaced and carries a policy naming the same nonces. The text in the page and
 * the policy must come from the same two strings, or the browser would block the page's own
 * scripts and styles.
 */
#include "bundle/serve.hpp"

#include <array>
#include <cstdint>
#include <span>

#include "bundle/content_type.hpp"
#include "weft/random.hpp"

namespace moravine::bundle {

namespace {

constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";

bool is_html(std::string_view content_type) { return content_type.starts_with("text/html"); }

// Replaces every occurrence of `from` in `body`.
void replace_all(weft::Bytes& body, std::string_view from, std::string_view to) {
  // `text` looks into `body`, so the result is built aside and `body` is replaced only at the end.
  // `from` must not be empty, or the search would never advance.
  std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  std::size_t at = text.find(from);
  if (at == std::string_view::npos) return;
  weft::Bytes out;
  // A 39-digit nonce in place of the 21-character script placeholder adds 18 bytes, so the spare
  // 64 cover three of them; more only cost a reallocation.
  out.reserve(body.size() + 64);
  std::size_t done = 0;
  for (; at != std::string_view::npos; at = text.find(from, done)) {
    out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(done),
               body.begin() + static_cast<std::ptrdiff_t>(at));
    out.insert(out.end(), to.begin(), to.end());
    done = at + from.size();
  }
  out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(done), body.end());
  body = std::move(out);
}

weft::ProtocolResponse answer(int status, std::string_view content_type, weft::Bytes body,
                              ServeMode mode) {
  weft::ProtocolResponse r;
  r.status = status;
  r.headers["Content-Type"] = std::string(content_type);
  if (mode == ServeMode::AppProtocol) r.headers["Access-Control-Allow-Origin"] = "*";
  if (mode == ServeMode::LocalServer) r.headers["Cache-Control"] = "no-cache";
  r.body = std::move(body);
  return r;
}

weft::ProtocolResponse text_answer(int status, std::string_view text, ServeMode mode) {
  return answer(status, kTextPlain, weft::Bytes(text.begin(), text.end()), mode);
}

}  // namespace

// Four 32-bit limbs, divided by 10^9 per round: nine digits a round.
std::string nonce_from_bytes(std::span<const std::uint8_t, kNonceBytes> bytes) {
  std::array<std::uint32_t, 4> limbs{};  // most significant first
  // Big-endian: bytes 0 to 3 fill limb 0, the most significant, and bytes 12 to 15 fill limb 3.
  for (std::size_t i = 0; i < bytes.size(); ++i) limbs[i / 4] = (limbs[i / 4] << 8) | bytes[i];
  constexpr std::uint64_t kChunk = 1000000000;
  std::string reversed;
  bool nonzero = true;
  while (nonzero) {
    std::uint64_t rest = 0;
    nonzero = false;
    for (std::uint32_t& limb : limbs) {
      // `rest` is below 10^9, so `cur` is below 10^9 * 2^32: it fits 64 bits, and its quotient
      // fits the 32-bit limb again.
      std::uint64_t cur = (rest << 32) | limb;
      limb = static_cast<std::uint32_t>(cur / kChunk);
      rest = cur % kChunk;
      nonzero = nonzero || limb != 0;
    }
    // Lower chunks keep their leading zeros; the top one does not.
    for (int d = 0; d < 9 && (nonzero || rest != 0 || reversed.empty()); ++d) {
      // For 1000000005 the first round leaves quotient 1 and rest 5 and pushes "500000000"; the
      // second pushes "1", and reversing gives the number. Zero still yields one "0", since
      // `reversed` is empty then.
      reversed.push_back(static_cast<char>('0' + rest % 10));
      rest /= 10;
    }
  }
  return {reversed.rbegin(), reversed.rend()};
}

std::string fresh_nonce() {
  std::array<std::uint8_t, kNonceBytes> bytes{};
  weft::random_bytes(bytes);
  return nonce_from_bytes(bytes);
}

weft::ProtocolResponse serve_asset(const AssetTable& table, const Csp& base_policy,
                                   std::string_view path, ServeMode mode) {
  const PackedAsset* asset = table.resolve(path);
  if (!asset) return text_answer(404, "not found", mode);

  // Taken from the key found, not from the request: "/about" may be answered by "/about.html", and
  // an unknown "/x.js" by the entry page, which must go out as HTML.
  std::string_view type = content_type_for(asset->key);
  if (!is_html(type)) {
    // The same bytes for every answer: shared, never copied per answer.
    auto shared = table.read_shared(*asset);
    if (!shared) return text_answer(500, shared.error(), mode);
    weft::ProtocolResponse r = answer(200, type, {}, mode);
    r.shared_body = std::move(*shared);
    return r;
  }

  // A page is its own for each answer: it carries that answer's nonces.
  weft::Result<weft::Bytes> body = read_asset(*asset);
  if (!body) return text_answer(500, body.error(), mode);

  // Both nonces from one read of the random source.
  std::array<std::uint8_t, 2 * kNonceBytes> random{};
  weft::random_bytes(random);
  std::string script_nonce = nonce_from_bytes(std::span(random).first<kNonceBytes>());
  std::string style_nonce = nonce_from_bytes(std::span(random).last<kNonceBytes>());
  replace_all(*body, kScriptNoncePlaceholder, script_nonce);
  replace_all(*body, kStyleNoncePlaceholder, style_nonce);

  // Edited on a copy, so that nonces of earlier answers never pile up in the caller's policy.
  Csp policy = base_policy;
  // When the base policy has no script-src, this first call creates it from default-src and the
  // calls after it append.
  policy.add_source("script-src", "'self'");
  policy.add_source("script-src", "'nonce-" + script_nonce + "'");
  for (std::string_view hash : table.script_hashes()) policy.add_source("script-src", hash);
  policy.add_source("style-src", "'nonce-" + style_nonce + "'");

  weft::ProtocolResponse r = answer(200, type, std::move(*body), mode);
  r.headers["Content-Security-Policy"] = policy.to_string();
  return r;
}

}  // namespace moravine::bundle
