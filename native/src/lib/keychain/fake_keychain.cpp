/*
 * Keeps secrets in a map under one mutex. Each call first consumes an injected failure, then
 * checks its arguments, and only then touches the items. An injected failure therefore wins over a
 * bad key and is used up by that call.
 */
#include "keychain/keychain.hpp"

#include "keychain/text_check.hpp"

namespace moravine {

using keychain_detail::bad_key;
using keychain_detail::bad_text;

namespace {

// The injected failure, consumed. Called with the mutex held.
std::optional<weft::Err> take_failure(std::optional<std::string>& fail_next) {
  if (!fail_next) return std::nullopt;
  weft::Err e{std::move(*fail_next)};
  // Moving the text out leaves the optional engaged; without the reset the next call would fail as
  // well.
  fail_next.reset();
  return e;
}

}  // namespace

weft::Result<std::optional<std::string>> FakeKeychain::get(const std::string& service, const std::string& account) {
  std::lock_guard lock(mutex);
  if (auto e = take_failure(fail_next)) return *e;
  if (auto e = bad_key(service, account)) return *e;
  auto it = items.find({service, account});
  // A missing item is a success holding nullopt, not an error.
  if (it == items.end()) return std::optional<std::string>();
  // Reached by bytes a test planted directly in `items`, since set() checks its text first.
  if (!keychain_detail::valid_utf8(it->second)) return weft::Err{keychain_detail::kStoredNotUtf8};
  return std::optional<std::string>(it->second);
}

weft::Result<void> FakeKeychain::set(const std::string& service, const std::string& account, const std::string& value) {
  std::lock_guard lock(mutex);
  if (auto e = take_failure(fail_next)) return *e;
  if (auto e = bad_key(service, account)) return *e;
  if (auto e = bad_text("the value", value)) return *e;
  items[{service, account}] = value;
  return {};
}

weft::Result<void> FakeKeychain::remove(const std::string& service, const std::string& account) {
  std::lock_guard lock(mutex);
  if (auto e = take_failure(fail_next)) return *e;
  if (auto e = bad_key(service, account)) return *e;
  // Erasing an absent key does nothing, which gives the success the interface promises.
  items.erase({service, account});
  return {};
}

}  // namespace moravine
