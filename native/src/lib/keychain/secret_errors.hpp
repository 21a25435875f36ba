#pragma once
// Which of the keychain's fixed answers a libsecret failure is. Pure over the
// error's domain and code, so every case can be tested without a desktop.

#include <glib.h>

#include <string>

namespace moravine::keychain_detail {

// Where the failure happened: reaching the store (no session bus, no
// service that owns the name) or in a call to a store that answered.
enum class SecretStage { Open, Call };

// The domain of the error raised when the user dismisses the store's prompt
// (libsecret itself reports that as success with no result).
GQuark prompt_dismissed_quark();

// kKeychainRefused, kKeychainAbsent, or the error's own message.
std::string secret_error_text(const GError& error, SecretStage stage);

}  // namespace moravine::keychain_detail
