#pragma once
// Reading a release manifest (see weft/updater.hpp for its form). The text
// comes from a server that may be hostile: it is read in one pass without
// building a document, nesting is refused past a small depth, and only the
// fields the updater uses are kept.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "weft/result.hpp"
#include "weft/updater.hpp"

namespace weft::updater {

// Containers open at once, the manifest's own object included. A manifest
// needs three (the object, "platforms", the target's release).
inline constexpr std::size_t kMaxManifestDepth = 32;

// What the updater reads of a manifest; a field of another type than the one
// named counts as absent.
struct ManifestFields {
  std::optional<std::string> version;
  std::optional<std::string> notes;
  bool force_update = false;  // the boolean true, nothing else
  // The release of the target: under "platforms" when the manifest has that
  // key (empty when it lacks the target), else the top-level url/signature.
  bool has_release = false;
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

// The fields of `text` for `target`; an error when it is not JSON, not an
// object, or nested deeper than kMaxManifestDepth.
Result<ManifestFields> parse_manifest(std::string_view text, const std::string& target);

// The manifest's answer for `current_version` on `target`: no update when
// its version is not higher, else the update (its URL not yet checked).
CheckResult read_manifest(std::string_view text, const std::string& current_version, const std::string& target);

}  // namespace weft::updater
