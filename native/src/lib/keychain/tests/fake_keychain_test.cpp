/*
 * Binds the typed keychain contract to FakeKeychain and checks the fake's one-shot failure switch,
 * fail_next.
 */
#include <gtest/gtest.h>

#include <functional>

#include "keychain/keychain.hpp"
#include "keychain_contract.hpp"

namespace moravine {

struct FakeStore {
  static std::unique_ptr<Keychain> make() { return std::make_unique<FakeKeychain>(); }
  static void plant(Keychain& k, const std::string& service, const std::string& account, const std::string& bytes) {
    // The cast holds because make() hands out nothing but a FakeKeychain.
    auto& fake = static_cast<FakeKeychain&>(k);
    std::lock_guard lock(fake.mutex);
    fake.items[{service, account}] = bytes;
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, KeychainContract, FakeStore);

namespace {

TEST(FakeKeychain, FailNextFailsOnlyTheNextCallAndChangesNothing) {
  const struct {
    const char* name;
    std::function<std::string(Keychain&)> call;  // the error, or "" on success
  } calls[] = {
      {"get", [](Keychain& k) { auto r = k.get("s", "a"); return r.ok() ? "" : r.error(); }},
      {"set", [](Keychain& k) { auto r = k.set("s", "a", "new"); return r.ok() ? "" : r.error(); }},
      {"remove", [](Keychain& k) { auto r = k.remove("s", "a"); return r.ok() ? "" : r.error(); }},
  };
  for (const auto& c : calls) {
    // A fresh fake for each case, as the repeated call may replace or erase the item.
    FakeKeychain k;
    k.items[{"s", "a"}] = "old";
    k.fail_next = "Bộ khóa đang bị khóa";
    EXPECT_EQ(c.call(k), "Bộ khóa đang bị khóa") << c.name;
    EXPECT_EQ(k.fail_next, std::nullopt) << c.name;
    // at() throws when the item is gone, so a failed remove that still erased it is caught.
    EXPECT_EQ(k.items.at({"s", "a"}), "old") << c.name;
    // The same call now succeeds, which shows the failure was used up.
    EXPECT_EQ(c.call(k), "") << c.name;
  }
}

}  // namespace
}  // namespace moravine
