// The real Secret Service. Run only through with-keyring.sh, which gives it a
// private session bus and a throwaway gnome-keyring.
#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "keychain/keychain.hpp"
#include "keychain_contract.hpp"

namespace moravine {

// Written out again on purpose: it pins the schema that secrets already on
// students' computers were stored under.
const SecretSchema* stored_schema() {
  static const SecretSchema s = [] {
    SecretSchema v{};
    v.name = "vn.moravine.edu.Secret";
    v.flags = SECRET_SCHEMA_NONE;
    v.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    v.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return v;
  }();
  return &s;
}

struct SecretServiceStore {
  static std::unique_ptr<Keychain> make() { return make_secret_service_keychain(); }
  static void plant(Keychain&, const std::string& service, const std::string& account, const std::string& bytes) {
    GError* error = nullptr;
    bool ok = secret_password_store_sync(stored_schema(), SECRET_COLLECTION_DEFAULT, "planted", bytes.c_str(), nullptr,
                                         &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    ASSERT_TRUE(ok) << (error ? error->message : "");
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(SecretService, KeychainContract, SecretServiceStore);

namespace {

TEST(SecretServiceKeychain, StoresUnderTheSchemaEarlierVersionsRead) {
  auto k = make_secret_service_keychain();
  ASSERT_TRUE(k->set("vn.moravine.edu.test.schema", "session-token", "tok-ễ").ok());
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(stored_schema(), nullptr, &error, "service", "vn.moravine.edu.test.schema",
                                             "account", "session-token", nullptr);
  ASSERT_EQ(error, nullptr) << error->message;
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "tok-ễ");
  secret_password_free(value);
}

TEST(SecretServiceKeychain, NoReachableStoreIsAnErrorNotAMissingItem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a fresh process: this one is already connected to the test bus.
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
        auto k = make_secret_service_keychain();
        auto got = k->get("vn.moravine.edu.test.unreachable", "a");
        auto set = k->set("vn.moravine.edu.test.unreachable", "a", "v");
        auto removed = k->remove("vn.moravine.edu.test.unreachable", "a");
        // The page tells this answer apart from every other keychain failure.
        bool all_errors = !got.ok() && got.error() == kKeychainAbsent && !set.ok() && set.error() == kKeychainAbsent &&
                          !removed.ok() && removed.error() == kKeychainAbsent;
        std::fprintf(stderr, "%s\n", all_errors ? "all three failed" : "one succeeded");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "all three failed");
}

}  // namespace
}  // namespace moravine

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Without the wrapper these tests would write to the user's own keyring.
  if (!std::getenv("MORAVINE_TEST_KEYRING")) {
    std::cerr << "run through native/src/lib/keychain/tests/with-keyring.sh\n";
    return 1;
  }
  return RUN_ALL_TESTS();
}
