/*
 * Defines a typed gtest suite that holds a keychain to one set of rules: replace on set,
 * idempotent remove, separate keys, exact bytes, refusal of bad text and use from several threads.
 * The fixture builds a keychain through Store::make() for each test, and the tests go through its
 * get and set helpers or call the keychain directly where an error is the expected result.
 * Store::plant() is needed only to store bytes that set() would refuse. Nothing runs until an
 * includer instantiates the suite with its store type.
 */
#pragma once
// What every Keychain does, run against each implementation. An includer
// provides a store type with
//   static std::unique_ptr<Keychain> make();
//   // Puts raw bytes in the store, past the checks of set().
//   static void plant(Keychain&, const std::string& service, const std::string& account, const std::string& bytes);
// and writes INSTANTIATE_TYPED_TEST_SUITE_P(Name, KeychainContract, ThatType).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "keychain/keychain.hpp"

namespace moravine {

template <class Store>
class KeychainContract : public testing::Test {
 protected:
  // On an error this records a failure and returns "(error)", so a broken read can't pass for
  // std::nullopt, which means that no item exists.
  std::optional<std::string> get(const std::string& service, const std::string& account) {
    auto r = keychain->get(service, account);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : std::optional<std::string>("(error)");
  }
  // ASSERT_TRUE leaves only this helper; the calling test goes on after a failed set.
  void set(const std::string& service, const std::string& account, const std::string& value) {
    auto r = keychain->set(service, account, value);
    ASSERT_TRUE(r.ok()) << r.error();
  }

  std::unique_ptr<Keychain> keychain = Store::make();
  // One per test: a real store keeps its items from test to test.
  std::string service = std::string("vn.moravine.edu.test.") + testing::UnitTest::GetInstance()->current_test_info()->name();
  // Must stay declared after service, since members are initialised in declaration order and this
  // one reads it.
  std::string other_service = service + ".other";
};

TYPED_TEST_SUITE_P(KeychainContract);

TYPED_TEST_P(KeychainContract, SetStoresAndSetAgainReplaces) {
  // Expects a store with no item left from an earlier run, because this test doesn't remove what
  // it stores.
  EXPECT_EQ(this->get(this->service, "session-token"), std::nullopt);
  this->set(this->service, "session-token", "first");
  EXPECT_EQ(this->get(this->service, "session-token"), "first");
  this->set(this->service, "session-token", "second");
  EXPECT_EQ(this->get(this->service, "session-token"), "second");
}

TYPED_TEST_P(KeychainContract, RemoveSucceedsWhetherOrNotTheItemExists) {
  EXPECT_TRUE(this->keychain->remove(this->service, "never-stored").ok());
  this->set(this->service, "device-key", "k");
  ASSERT_TRUE(this->keychain->remove(this->service, "device-key").ok());
  EXPECT_EQ(this->get(this->service, "device-key"), std::nullopt);
  // The second remove finds nothing and must still succeed, just as for a name that was never
  // stored.
  EXPECT_TRUE(this->keychain->remove(this->service, "device-key").ok());
}

TYPED_TEST_P(KeychainContract, EachServiceAndAccountIsItsOwnItem) {
  const auto& s = this->service;
  const auto& t = this->other_service;
  this->set(s, "a", "s-a");
  this->set(s, "b", "s-b");
  this->set(t, "a", "t-a");
  EXPECT_EQ(this->get(s, "a"), "s-a");
  EXPECT_EQ(this->get(s, "b"), "s-b");
  EXPECT_EQ(this->get(t, "a"), "t-a");
  // Only this pair was never set; a store that matched on the account alone would answer "s-b"
  // here.
  EXPECT_EQ(this->get(t, "b"), std::nullopt);

  ASSERT_TRUE(this->keychain->remove(s, "a").ok());
  EXPECT_EQ(this->get(s, "a"), std::nullopt);
  // Removing (s, "a") must leave alone both the item sharing its service and the one sharing its
  // account.
  EXPECT_EQ(this->get(s, "b"), "s-b");
  EXPECT_EQ(this->get(t, "a"), "t-a");
}

TYPED_TEST_P(KeychainContract, ValuesComeBackByteForByte) {
  std::string long_value;
  // Cycles through the 95 printable ASCII characters from the space on: i = 94 gives '~', i = 95 a
  // space again, and i = 511 gives ' ' + 36, which is 'D'.
  for (int i = 0; i < 512; ++i) long_value.push_back(static_cast<char>(' ' + i % 95));
  const struct {
    const char* name;
    std::string value;
  } cases[] = {
      {"empty", ""},
      {"vietnamese, composed", "Mật khẩu của Nguyễn Thị Ánh: đăng nhập lớp 7A"},
      // The same letters decomposed: no store may normalise them.
      {"vietnamese, decomposed", "Tie\xcc\x82\xcc\x81ng Vie\xcc\xa3\xcc\x82t"},
      {"white space at the ends", "  tok\n\t"},
      {"512 bytes", long_value},
  };
  for (const auto& c : cases) {
    // The case name serves as the account, so each value has its own item and names with spaces
    // and commas are tried as keys too.
    this->set(this->service, c.name, c.value);
    // For the empty case this also tells a stored "" from a missing item, which would be
    // std::nullopt.
    EXPECT_EQ(this->get(this->service, c.name), c.value) << c.name;
  }
}

TYPED_TEST_P(KeychainContract, TextThatIsNotUtf8IsRefusedAndNothingChanges) {
  // The length is given because building from the C string alone would stop at the NUL and leave
  // just "a".
  const std::string nul("a\0b", 3);
  const std::string cut = "Vi\xe1\xbb";  // the last letter lacks its final byte
  // This item is the witness: the refused calls below must leave it as it is.
  this->set(this->service, "a", "kept");

  const struct {
    const char* name;
    std::string service, account, value;
  } bad_values[] = {
      {"NUL in the value", this->service, "a", nul},
      {"cut letter in the value", this->service, "a", cut},
      {"stray byte in the value", this->service, "a", "\xff"},
  };
  for (const auto& c : bad_values) {
    // Calls the keychain directly, since the set helper would report the expected refusal as a
    // failure.
    EXPECT_FALSE(this->keychain->set(c.service, c.account, c.value).ok()) << c.name;
    EXPECT_EQ(this->get(this->service, "a"), "kept") << c.name;
  }

  // "a\0b" must not reach item "a" through a C string.
  const struct {
    const char* name;
    std::string service, account;
  } bad_keys[] = {
      {"NUL in the account", this->service, nul},
      {"cut letter in the account", this->service, cut},
      {"NUL in the service", this->service + nul, "a"},
      {"stray byte in the service", "\xfe", "a"},
  };
  // All three operations must refuse a bad key; a get that answered "no item" would hide the
  // error.
  for (const auto& c : bad_keys) {
    EXPECT_FALSE(this->keychain->get(c.service, c.account).ok()) << c.name;
    EXPECT_FALSE(this->keychain->set(c.service, c.account, "new").ok()) << c.name;
    EXPECT_FALSE(this->keychain->remove(c.service, c.account).ok()) << c.name;
  }
  // Had the account been cut at its NUL to "a", the set would have left "new" here or the remove
  // would have deleted the item.
  EXPECT_EQ(this->get(this->service, "a"), "kept");
}

TYPED_TEST_P(KeychainContract, AStoredValueThatIsNotUtf8IsAnErrorNotAValue) {
  // 0xc3 opens a two-byte sequence, but "(" is no continuation byte, so the value is invalid
  // although it has no NUL.
  TypeParam::plant(*this->keychain, this->service, "planted", "ok\xc3(");
  auto r = this->keychain->get(this->service, "planted");
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(r.error().empty());
  // The student can still get rid of it.
  ASSERT_TRUE(this->keychain->remove(this->service, "planted").ok());
  EXPECT_EQ(this->get(this->service, "planted"), std::nullopt);
}

TYPED_TEST_P(KeychainContract, CallsFromSeveralThreadsAtOnceAllLand) {
  constexpr int kThreads = 4, kEach = 5;
  // One slot per thread, sized before any starts: each thread writes only its own string, so no
  // lock is needed.
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Accounts run from "t0-0" to "t3-4", 20 in all, so no two threads touch the same item.
        std::string account = "t" + std::to_string(t) + "-" + std::to_string(i);
        auto set = this->keychain->set(this->service, account, account + "-value");
        auto got = this->keychain->get(this->service, account);
        if (!set.ok() || !got.ok() || got.value() != account + "-value") failures[t] += account + " ";
      }
    });
  // Joining first makes the slots ready to read and keeps the captured locals alive while the
  // threads use them.
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
  EXPECT_EQ(this->get(this->service, "t3-4"), "t3-4-value");
}

// A new test must be added to this list as well; gtest reports a test that is defined but not
// registered.
REGISTER_TYPED_TEST_SUITE_P(KeychainContract, SetStoresAndSetAgainReplaces, RemoveSucceedsWhetherOrNotTheItemExists,
                            EachServiceAndAccountIsItsOwnItem, ValuesComeBackByteForByte,
                            TextThatIsNotUtf8IsRefusedAndNothingChanges, AStoredValueThatIsNotUtf8IsAnErrorNotAValue,
                            CallsFromSeveralThreadsAtOnceAllLand);

}  // namespace moravine
