#pragma once
// The user's secret store, where the shell keeps the application's secrets.
// Calls block (the store is another process), so callers run them off the
// main thread; every implementation may be called from any thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "weft/result.hpp"

namespace moravine {

// The user's secret store: generic passwords by (service, account). Service,
// account and value are UTF-8 text without NUL bytes; anything else is an
// error and nothing is stored.
class Keychain {
 public:
  virtual ~Keychain() = default;
  // The value, nullopt when no such item; an error for any other failure
  // (including a stored value that is not valid UTF-8).
  virtual weft::Result<std::optional<std::string>> get(const std::string& service, const std::string& account) = 0;
  // Creates or replaces.
  virtual weft::Result<void> set(const std::string& service, const std::string& account, const std::string& value) = 0;
  // No such item is success.
  virtual weft::Result<void> remove(const std::string& service, const std::string& account) = 0;
  // Ends every call still waiting on the store (an unlock prompt nobody
  // answers would otherwise hold the process at exit); later calls fail at
  // once. Any thread.
  virtual void cancel_waits() {}
  // Told true when a call starts waiting on the user (the store's unlock
  // prompt is up) and false when the prompt is gone. Any thread; set before
  // the first call.
  using PromptWatch = std::function<void(bool waiting)>;
  virtual void watch_prompts(PromptWatch) {}
};

// The errors the page tells apart (it shows its own sentences for them): the
// user refused to unlock the store, and no store answers on this desktop.
inline constexpr const char* kKeychainRefused = "chuỗi khoá của máy chưa được mở khoá";
inline constexpr const char* kKeychainAbsent = "máy này không có dịch vụ chuỗi khoá";

// The Secret Service of the desktop session (gnome-keyring, KWallet) through libsecret.
std::unique_ptr<Keychain> make_secret_service_keychain();

// Items in memory, for tests of the callers.
class FakeKeychain final : public Keychain {
 public:
  weft::Result<std::optional<std::string>> get(const std::string& service, const std::string& account) override;
  weft::Result<void> set(const std::string& service, const std::string& account, const std::string& value) override;
  weft::Result<void> remove(const std::string& service, const std::string& account) override;

  // Every call holds the mutex; hold it too to touch the fields while calls may run.
  std::mutex mutex;
  // The next call fails with this text and changes nothing; that call clears it.
  std::optional<std::string> fail_next;
  // (service, account) to value, exactly as stored: a test may plant bytes set() would refuse.
  std::map<std::pair<std::string, std::string>, std::string> items;
};

}  // namespace moravine
