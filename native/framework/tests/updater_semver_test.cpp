/*
 * Checks which texts SemVer::parse accepts and how compare orders the results. The ordering table
 * goes through order(), which parses both sides and reduces the comparison to a sign; the refusals
 * call the parser directly.
 */
#include <gtest/gtest.h>

#include "updater_semver.hpp"

namespace weft::updater {
namespace {

// Throws on text that does not parse, so a mistyped row cannot pass as an ordering result.
int order(const char* a, const char* b) {
  auto x = SemVer::parse(a);
  auto y = SemVer::parse(b);
  if (!x || !y) throw std::runtime_error(std::string("unparsable: ") + a + " / " + b);
  auto c = compare(*x, *y);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

TEST(SemVerTest, OrdersByPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"1.0.0", "1.0.0", 0},
      {"1.0.1", "1.0.0", 1},
      {"1.1.0", "1.0.9", 1},
      {"2.0.0", "1.99.99", 1},
      {"1.10.0", "1.9.0", 1},             // numbers, not text
      {"v1.2.3", "1.2.3", 0},             // a leading v is allowed
      {"1.0.0", "1.0.0-rc.1", 1},         // a release is above its pre-releases
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},  // numeric below alphanumeric
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},      // numeric identifiers as numbers
      {"1.0.0-rc.1", "1.0.0-beta.11", 1},
      {"1.0.0+build.5", "1.0.0+build.9", 0},      // build metadata does not order
      {"18446744073709551615.0.0", "1.0.0", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(order(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// The long number is one above 18446744073709551615, the largest 64-bit value, which the table
// above accepts. Overflow must be refused, not wrapped to 0.
TEST(SemVerTest, RefusesWhatIsNotASemanticVersion) {
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0-a..b", "1.0.0+",
                          "1.0.x", " 1.0.0", "1.0.0 ", "18446744073709551616.0.0", "-1.0.0", "1.0.0-ä"})
    EXPECT_FALSE(SemVer::parse(bad).has_value()) << '"' << bad << '"';
}

}  // namespace
}  // namespace weft::updater
