/*
 * Reads minisign public keys and signature files and checks an archive against them with
 * libsodium. The two parse functions split the decoded bytes into algorithm letters, key id and
 * payload. The two verify functions, one for memory and one for a file, follow the same order: key
 * ids, the signature over the archive, then the signed comment with its version. Each entry point
 * that uses libsodium first makes sure it is initialised.
 */
#include "updater_minisign.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <vector>

namespace weft::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
  // The static runs sodium_init once, even with several threads arriving together. It returns 1
  // when the library was already initialised, hence the test for not negative.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Strict: the padded standard alphabet, nothing skipped, and decoding must reach the last
// character, so callers trim first. The buffer has a little room to spare: 56 characters get 45
// bytes, and a 42-byte key fits.
std::optional<std::vector<unsigned char>> base64(std::string_view text) {
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// Line ends are removed only at the back; at the front just spaces and tabs go.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The views point into `text`, which must outlive them. Empty lines at the end are dropped but
// those in between stay, so a line's index is its place in the file: "a\r\n\n" gives the single
// line "a".
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// Removes one letter at most, so "v1.2.0" and "1.2.0" compare equal.
std::string_view strip_v(std::string_view v) {
  if (!v.empty() && (v[0] == 'v' || v[0] == 'V')) v.remove_prefix(1);
  return v;
}

}  // namespace

// Takes either the bare key line or a whole key file encoded in base64 once more. The first
// decoding tells them apart: if it begins with the comment prefix it is a file, and its second
// line is decoded in turn.
Result<MinisignKey> MinisignKey::parse(std::string_view text) {
  if (!sodium_ready()) return Err{"libsodium cannot start"};
  text = trim(text);
  auto decoded = base64(text);
  if (!decoded) return Err{"the public key is not base64"};
  std::string_view key_line = text;
  std::string file(decoded->begin(), decoded->end());
  if (file.starts_with(kUntrusted)) {
    auto ls = lines(file);
    if (ls.size() < 2) return Err{"the public key file has no key line"};
    key_line = trim(ls[1]);
    decoded = base64(key_line);
    if (!decoded) return Err{"the public key line is not base64"};
  }
  // 2 bytes of algorithm, 8 of key id and 32 of key make 42. The size is tested first, so the
  // indexing and the copies below stay in bounds.
  if (decoded->size() != 42 || (*decoded)[0] != 'E' || (*decoded)[1] != 'd')
    return Err{"the public key is not an Ed25519 minisign key"};
  MinisignKey key;
  std::memcpy(key.key_id.data(), decoded->data() + 2, 8);
  std::memcpy(key.public_key.data(), decoded->data() + 10, 32);
  return key;
}

// Expects the whole four-line signature file wrapped in base64: untrusted comment, signature,
// trusted comment, global signature.
Result<MinisignSignature> MinisignSignature::parse(std::string_view base64_file) {
  if (!sodium_ready()) return Err{"libsodium cannot start"};
  auto decoded = base64(trim(base64_file));
  if (!decoded) return Err{"the signature is not base64"};
  std::string file(decoded->begin(), decoded->end());
  auto ls = lines(file);
  if (ls.size() < 4 || !ls[0].starts_with(kUntrusted) || !ls[2].starts_with(kTrusted))
    return Err{"the signature is not a minisign signature file"};
  auto sig = base64(trim(ls[1]));
  // 2 bytes of algorithm, 8 of key id and 64 of signature make 74.
  if (!sig || sig->size() != 74) return Err{"the signature line cannot be decoded"};
  MinisignSignature out;
  // The case of the second letter decides what was signed: "ED" means a hash of the archive, "Ed"
  // the archive's own bytes.
  if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
    out.prehashed = true;
  else if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
    out.prehashed = false;
  else
    return Err{"unknown signature algorithm"};
  std::memcpy(out.key_id.data(), sig->data() + 2, 8);
  std::memcpy(out.signature.data(), sig->data() + 10, 64);
  // Not trimmed, unlike the other lines: the global signature covers these exact bytes, so
  // removing a trailing space would make it fail.
  out.trusted_comment = std::string(ls[2].substr(kTrusted.size()));
  auto global = base64(trim(ls[3]));
  if (!global || global->size() != 64) return Err{"the global signature cannot be decoded"};
  std::memcpy(out.global_signature.data(), global->data(), 64);
  return out;
}

// Looks for the first field, split at spaces and tabs, that begins with the prefix: "file:a
// version:v1.2.0" gives "v1.2.0". A bare "version:" gives an empty string, not nullopt.
std::optional<std::string> trusted_version(std::string_view comment) {
  constexpr std::string_view kField = "version:";
  std::size_t i = 0;
  while (i < comment.size()) {
    while (i < comment.size() && (comment[i] == ' ' || comment[i] == '\t')) ++i;
    std::size_t end = i;
    while (end < comment.size() && comment[end] != ' ' && comment[end] != '\t') ++end;
    std::string_view field = comment.substr(i, end - i);
    if (field.starts_with(kField)) return std::string(field.substr(kField.size()));
    i = end;
  }
  return std::nullopt;
}

namespace {

// The global signature over signature and trusted comment, and the version
// the comment names.
Result<void> verify_comment(const MinisignSignature& sig, const MinisignKey& key, std::string_view version) {
  // The signed message is the 64 signature bytes followed by the comment, in that order. This ties
  // the comment to one signature, so it cannot be moved to another archive's.
  std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.public_key.data()) != 0)
    return Err{"the global signature does not match the trusted comment"};
  // Read only after the global signature has held, since until then the comment is unproven text.
  auto named = trusted_version(sig.trusted_comment);
  if (!named) return Err{"the trusted comment names no version"};
  // Apart from a leading v the versions are compared as text, so "1.4" does not match "1.4.0". An
  // archive validly signed for another release is refused here.
  if (strip_v(*named) != strip_v(version))
    return Err{"the archive is signed for version " + *named + ", not " + std::string(version)};
  return {};
}

constexpr const char* kMismatch = "the signature does not match the archive";

Result<void> verify_message(const unsigned char* message, std::size_t n, const MinisignSignature& sig,
                            const MinisignKey& key) {
  if (crypto_sign_verify_detached(sig.signature.data(), message, n, key.public_key.data()) != 0) return Err{kMismatch};
  return {};
}

// Finishes the state, which cannot be updated afterwards. The length must equal the one given at
// init, because BLAKE2b mixes the output length into the hash.
Result<void> verify_hash(crypto_generichash_state& state, const MinisignSignature& sig, const MinisignKey& key) {
  unsigned char hash[crypto_generichash_BYTES_MAX];
  crypto_generichash_final(&state, hash, sizeof hash);
  return verify_message(hash, sizeof hash, sig, key);
}

// Closes the descriptor on every way out of the scope. A copy would close it twice, so it is used
// only as a local.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<void> verify_minisign(std::span<const unsigned char> data, const MinisignSignature& sig,
                             const MinisignKey& key, std::string_view version) {
  if (!sodium_ready()) return Err{"libsodium cannot start"};
  // The id only selects the key and gives a clearer error; it proves nothing about who signed.
  if (sig.key_id != key.key_id) return Err{"the signature was made with another key"};
  Result<void> r;
  if (sig.prehashed) {
    crypto_generichash_state state;
    // No key and the longest output, 64 bytes; verify_hash relies on the same length.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    crypto_generichash_update(&state, data.data(), data.size());
    r = verify_hash(state, sig, key);
  } else {
    r = verify_message(data.data(), data.size(), sig, key);
  }
  if (!r) return r;
  // Runs only once the archive itself has matched, and success needs both.
  return verify_comment(sig, key, version);
}

// Makes the same checks as verify_minisign in the same order; a change to one belongs in the
// other.
Result<void> verify_minisign_file(const std::filesystem::path& file, const MinisignSignature& sig,
                                  const MinisignKey& key, std::string_view version) {
  if (!sodium_ready()) return Err{"libsodium cannot start"};
  if (sig.key_id != key.key_id) return Err{"the signature was made with another key"};
  Fd in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return Err{"cannot open " + file.string() + ": " + std::strerror(errno)};
  Result<void> r;
  if (sig.prehashed) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    // Hashing block by block keeps memory use constant whatever the archive's size.
    unsigned char block[16 * 1024];
    for (;;) {
      ssize_t n = ::read(in.fd, block, sizeof block);
      // A signal interrupted the read before any data came, so it is simply repeated.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Err{"cannot read " + file.string() + ": " + std::strerror(errno)};
      if (n == 0) break;
      crypto_generichash_update(&state, block, static_cast<std::size_t>(n));
    }
    r = verify_hash(state, sig, key);
  } else {
    // Without prehashing the signature covers the whole file and libsodium wants it as one buffer,
    // so the file is mapped instead of copied to the heap.
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) return Err{"cannot read " + file.string() + ": " + std::strerror(errno)};
    const auto size = static_cast<std::size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file is verified as an empty message.
    if (size == 0) {
      r = verify_message(nullptr, 0, sig, key);
    } else {
      void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in.fd, 0);
      if (map == MAP_FAILED) return Err{"cannot map " + file.string() + ": " + std::strerror(errno)};
      // The result is kept rather than returned at once so that the mapping is released on failure
      // too.
      r = verify_message(static_cast<const unsigned char*>(map), size, sig, key);
      ::munmap(map, size);
    }
  }
  if (!r) return r;
  return verify_comment(sig, key, version);
}

}  // namespace weft::updater
