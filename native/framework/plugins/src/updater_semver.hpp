#pragma once
// Semantic versions (2.0.0) and their precedence. A leading "v" is allowed;
// build metadata is kept but does not take part in the order.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace weft::updater {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated identifiers after "-"
  std::string build;             // after "+"

  static std::optional<SemVer> parse(std::string_view text);
};

// Precedence: numbers, then a pre-release below its release, then the
// pre-release identifiers field by field (numeric below alphanumeric).
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace weft::updater
