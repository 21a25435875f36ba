#include "keychain/secret_errors.hpp"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include "keychain/keychain.hpp"

namespace moravine::keychain_detail {

GQuark prompt_dismissed_quark() { return g_quark_from_static_string("moravine-keychain-prompt-dismissed"); }

namespace {

bool nobody_owns_the_name(const GError& e) {
  if (e.domain != G_DBUS_ERROR) return false;
  switch (e.code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
    case G_DBUS_ERROR_SPAWN_NO_MEMORY:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string secret_error_text(const GError& e, SecretStage stage) {
  if (e.domain == prompt_dismissed_quark()) return kKeychainRefused;
  if (e.domain == SECRET_ERROR && e.code == SECRET_ERROR_IS_LOCKED) return kKeychainRefused;
  // Cancelled by us at exit: nobody reads the answer, its own text will do.
  if (g_error_matches(&e, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return e.message ? e.message : "cancelled";
  if (nobody_owns_the_name(e)) return kKeychainAbsent;
  // Failing to reach the store at all (no session bus, a bus that went away)
  // is the same to the student as a desktop without one.
  if (stage == SecretStage::Open) return kKeychainAbsent;
  if (e.domain == G_IO_ERROR && (e.code == G_IO_ERROR_CLOSED || e.code == G_IO_ERROR_NOT_FOUND)) return kKeychainAbsent;
  return e.message && *e.message ? e.message : "the secret store failed";
}

}  // namespace moravine::keychain_detail
