// Which fixed answer the page gets for each way the Secret Service fails.
#include <gio/gio.h>
#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include "keychain/keychain.hpp"
#include "keychain/secret_errors.hpp"

namespace moravine::keychain_detail {
namespace {

// Builds a GError for each row, passes it to secret_error_text with its stage and compares the
// text. Neither domain nor stage settles the answer alone: at Open, G_IO_ERROR_FAILED means the
// keychain is absent while G_IO_ERROR_CANCELLED keeps its own message, and among D-Bus errors
// G_DBUS_ERROR_NO_REPLY keeps its message too.
TEST(SecretErrors, EachFailureGetsTheAnswerThePageTellsApart) {
  struct Case {
    const char* what;
    GQuark domain;
    int code;
    // Whether the failure came while opening the service or during a call on it.
    SecretStage stage;
    std::string expected;  // "" for the error's own message
  };
  const Case cases[] = {
      {"the student dismissed the unlock prompt", prompt_dismissed_quark(), 1, SecretStage::Call, kKeychainRefused},
      {"the collection stays locked", SECRET_ERROR, SECRET_ERROR_IS_LOCKED, SecretStage::Call, kKeychainRefused},
      {"no service provides the name", G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, SecretStage::Open, kKeychainAbsent},
      {"the service left the bus mid-call", G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, SecretStage::Call,
       kKeychainAbsent},
      {"its activation failed", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED, SecretStage::Call, kKeychainAbsent},
      {"no session bus at all", G_IO_ERROR, G_IO_ERROR_NOT_FOUND, SecretStage::Open, kKeychainAbsent},
      {"no bus to autolaunch", G_IO_ERROR, G_IO_ERROR_FAILED, SecretStage::Open, kKeychainAbsent},
      {"a store that answers with another fault", G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, SecretStage::Call, ""},
      {"cancelled at exit", G_IO_ERROR, G_IO_ERROR_CANCELLED, SecretStage::Open, ""},
  };
  for (const Case& c : cases) {
    GError* e = g_error_new_literal(c.domain, c.code, "own message");
    // Held as a std::string, so the text outlives the error freed on the next line.
    std::string got = secret_error_text(*e, c.stage);
    g_error_free(e);
    EXPECT_EQ(got, c.expected.empty() ? "own message" : c.expected) << c.what;
  }
}

}  // namespace
}  // namespace moravine::keychain_detail
