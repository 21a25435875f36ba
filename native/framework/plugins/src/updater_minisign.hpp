#pragma once
// Minisign signatures: the legacy algorithm "Ed" signs the file itself, the
// prehashed "ED" signs its BLAKE2b-512 hash; a global signature covers the
// signature and the trusted comment, so the comment cannot be changed.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "weft/result.hpp"

namespace weft::updater {

struct MinisignKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> public_key{};

  // The base64 of a public key file (comment line and key line), or the key
  // line alone.
  static Result<MinisignKey> parse(std::string_view text);
};

struct MinisignSignature {
  bool prehashed = false;  // "ED"; false: "Ed"
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;  // after "trusted comment: "
  std::array<unsigned char, 64> global_signature{};

  // The base64 of a signature file, as a manifest carries it.
  static Result<MinisignSignature> parse(std::string_view base64_file);
};

// The value of the trusted comment's "version:" field, if it has one.
std::optional<std::string> trusted_version(std::string_view trusted_comment);

// Checks key id, signature, global signature and that the trusted comment
// names `version` (a leading "v" on either side is ignored).
Result<void> verify_minisign(std::span<const unsigned char> data, const MinisignSignature& sig,
                             const MinisignKey& key, std::string_view version);

// The same over the contents of `file`. A prehashed signature reads it in
// blocks; a legacy one needs the whole message at once, so the file is
// mapped, never copied into memory.
Result<void> verify_minisign_file(const std::filesystem::path& file, const MinisignSignature& sig,
                                  const MinisignKey& key, std::string_view version);

}  // namespace weft::updater
