#include <libsecret/secret.h>

#include <memory>
#include <mutex>

#include "keychain/keychain.hpp"
#include "keychain/text_check.hpp"

namespace moravine {

namespace {

using keychain_detail::bad_key;
using keychain_detail::bad_text;

// Items are found by schema name and attributes: renaming either orphans
// every secret already stored on students' computers.
const SecretSchema* schema() {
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

// libsecret's sync calls run their own main loop and may come from any
// thread; one at a time keeps the D-Bus traffic simple to reason about.
std::mutex g_calls;

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct PasswordFree {
  void operator()(gchar* p) const { secret_password_free(p); }
};

weft::Err error_of(GError* raw, const char* fallback) {
  std::unique_ptr<GError, ErrorFree> e(raw);
  return weft::Err{e && e->message && *e->message ? e->message : fallback};
}

struct CancellableFree {
  void operator()(GCancellable* c) const { g_object_unref(c); }
};

class SecretServiceKeychain final : public Keychain {
 public:
  SecretServiceKeychain() : cancel_(g_cancellable_new()) {}

  void cancel_waits() override { g_cancellable_cancel(cancel_.get()); }

  weft::Result<std::optional<std::string>> get(const std::string& service, const std::string& account) override {
    if (auto e = bad_key(service, account)) return *e;
    std::lock_guard lock(g_calls);
    GError* error = nullptr;
    std::unique_ptr<gchar, PasswordFree> value(secret_password_lookup_sync(
        schema(), cancel_.get(), &error, "service", service.c_str(), "account", account.c_str(), nullptr));
    if (error) return error_of(error, "the secret store could not be read");
    if (!value) return std::optional<std::string>();
    if (!g_utf8_validate(value.get(), -1, nullptr)) return weft::Err{keychain_detail::kStoredNotUtf8};
    return std::optional<std::string>(value.get());
  }

  weft::Result<void> set(const std::string& service, const std::string& account, const std::string& value) override {
    if (auto e = bad_key(service, account)) return *e;
    if (auto e = bad_text("the value", value)) return *e;
    std::string label = service + " " + account;
    std::lock_guard lock(g_calls);
    GError* error = nullptr;
    if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), cancel_.get(), &error,
                                    "service", service.c_str(), "account", account.c_str(), nullptr))
      return error_of(error, "the secret store did not keep the value");
    return {};
  }

  weft::Result<void> remove(const std::string& service, const std::string& account) override {
    if (auto e = bad_key(service, account)) return *e;
    std::lock_guard lock(g_calls);
    GError* error = nullptr;
    // False without an error: there was nothing to remove.
    if (!secret_password_clear_sync(schema(), cancel_.get(), &error, "service", service.c_str(), "account", account.c_str(),
                                    nullptr) &&
        error)
      return error_of(error, "the secret store could not remove the value");
    return {};
  }

 private:
  std::unique_ptr<GCancellable, CancellableFree> cancel_;
};

}  // namespace

std::unique_ptr<Keychain> make_secret_service_keychain() { return std::make_unique<SecretServiceKeychain>(); }

}  // namespace moravine
