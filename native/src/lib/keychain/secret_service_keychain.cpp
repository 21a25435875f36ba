#include <libsecret/secret.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "keychain/keychain.hpp"
#include "keychain/secret_errors.hpp"
#include "keychain/text_check.hpp"

// A Secret Service proxy that reports its prompts. libsecret runs an unlock
// prompt inside the call and reports a dismissed one as "nothing found", which
// would let the page take a locked device key for a missing one and replace
// it; here a dismissed prompt is an error.
struct MoravineSecretService {
  SecretService parent;
};
struct MoravineSecretServiceClass {
  SecretServiceClass parent_class;
};
G_DEFINE_TYPE(MoravineSecretService, moravine_secret_service, SECRET_TYPE_SERVICE)

namespace moravine {

namespace {

using keychain_detail::bad_key;
using keychain_detail::bad_text;
using keychain_detail::SecretStage;

const char* const kWatchKey = "moravine-prompt-watch";

Keychain::PromptWatch* watch_of(SecretService* self) {
  return static_cast<Keychain::PromptWatch*>(g_object_get_data(G_OBJECT(self), kWatchKey));
}

void tell(SecretService* self, bool waiting) {
  if (auto* w = watch_of(self); w && *w) (*w)(waiting);
}

// libsecret gives NULL without an error for a dismissed prompt.
GVariant* dismissed_is_an_error(GVariant* result, GError** error) {
  if (!result && error && !*error)
    g_set_error_literal(error, keychain_detail::prompt_dismissed_quark(), 1, "the unlock prompt was dismissed");
  return result;
}

SecretServiceClass* parent_class() { return SECRET_SERVICE_CLASS(moravine_secret_service_parent_class); }

GVariant* prompt_sync(SecretService* self, SecretPrompt* prompt, GCancellable* cancellable,
                      const GVariantType* return_type, GError** error) {
  tell(self, true);
  GVariant* out = parent_class()->prompt_sync(self, prompt, cancellable, return_type, error);
  tell(self, false);
  return dismissed_is_an_error(out, error);
}

void unref_variant(gpointer v) { g_variant_unref(static_cast<GVariant*>(v)); }

void on_prompt_performed(GObject* source, GAsyncResult* result, gpointer data) {
  GTask* task = G_TASK(data);
  tell(SECRET_SERVICE(g_task_get_source_object(task)), false);
  GError* error = nullptr;
  GVariant* out = dismissed_is_an_error(secret_prompt_perform_finish(SECRET_PROMPT(source), result, &error), &error);
  if (out)
    g_task_return_pointer(task, out, unref_variant);
  else
    g_task_return_error(task, error);
  g_object_unref(task);
}

// The prompt is performed here rather than by libsecret's own prompt_async,
// which never completes its task when the prompt is dismissed (it hands
// g_task_return_error the NULL error of a dismissal): the call would wait
// for ever.
void prompt_async(SecretService* self, SecretPrompt* prompt, const GVariantType* return_type, GCancellable* cancellable,
                  GAsyncReadyCallback callback, gpointer user_data) {
  GTask* task = g_task_new(self, cancellable, callback, user_data);
  tell(self, true);
  secret_prompt_perform(prompt, nullptr, return_type, cancellable, on_prompt_performed, task);
}

GVariant* prompt_finish(SecretService*, GAsyncResult* result, GError** error) {
  return static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), error));
}

}  // namespace
}  // namespace moravine

static void moravine_secret_service_init(MoravineSecretService*) {}

static void moravine_secret_service_class_init(MoravineSecretServiceClass* klass) {
  SecretServiceClass* service = SECRET_SERVICE_CLASS(klass);
  service->prompt_sync = moravine::prompt_sync;
  service->prompt_async = moravine::prompt_async;
  service->prompt_finish = moravine::prompt_finish;
}

namespace moravine {

namespace {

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
// thread; one at a time keeps the D-Bus traffic (and the prompts) in order.
std::mutex g_calls;

struct ObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
struct TableUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
struct ItemsFree {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
using Service = std::unique_ptr<SecretService, ObjectUnref>;

weft::Err error_of(GError* raw, SecretStage stage, const char* fallback) {
  if (!raw) return weft::Err{fallback};
  std::string text = keychain_detail::secret_error_text(*raw, stage);
  g_error_free(raw);
  return weft::Err{std::move(text)};
}

std::unique_ptr<GHashTable, TableUnref> attributes_of(const std::string& service, const std::string& account) {
  return std::unique_ptr<GHashTable, TableUnref>(
      secret_attributes_build(schema(), "service", service.c_str(), "account", account.c_str(), nullptr));
}

class SecretServiceKeychain final : public Keychain {
 public:
  SecretServiceKeychain() : cancel_(g_cancellable_new()) {}

  void cancel_waits() override { g_cancellable_cancel(cancel_.get()); }
  // Calls read the watch under the same lock, from the pool's threads.
  void watch_prompts(PromptWatch watch) override {
    std::lock_guard<std::mutex> lock(g_calls);
    watch_ = std::move(watch);
  }

  weft::Result<std::optional<std::string>> get(const std::string& service, const std::string& account) override {
    if (auto e = bad_key(service, account)) return *e;
    Turn turn(*this);
    if (turn.dismissed_meanwhile()) return weft::Err{kKeychainRefused};
    auto svc = open();
    if (!svc) return std::move(svc).take_error();
    GError* error = nullptr;
    auto attrs = attributes_of(service, account);
    std::unique_ptr<GList, ItemsFree> items(
        secret_service_search_sync(svc.value().get(), schema(), attrs.get(),
                                   static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
                                   cancel_.get(), &error));
    if (error) return noted(error_of(error, SecretStage::Call, "the secret store could not be read"));
    if (!items) return std::optional<std::string>();
    auto* item = static_cast<SecretItem*>(items->data);
    // Still locked after the search: the store would not open it.
    if (secret_item_get_locked(item)) return noted(weft::Err{kKeychainRefused});
    std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(item));
    if (!value) return weft::Err{"the secret store did not hand over the value"};
    gsize size = 0;
    const gchar* bytes = secret_value_get(value.get(), &size);
    std::string text(bytes, size);
    if (!keychain_detail::valid_utf8(text)) return weft::Err{keychain_detail::kStoredNotUtf8};
    return std::optional<std::string>(std::move(text));
  }

  weft::Result<void> set(const std::string& service, const std::string& account, const std::string& value) override {
    if (auto e = bad_key(service, account)) return *e;
    if (auto e = bad_text("the value", value)) return *e;
    std::string label = service + " " + account;
    Turn turn(*this);
    if (turn.dismissed_meanwhile()) return weft::Err{kKeychainRefused};
    auto svc = open();
    if (!svc) return std::move(svc).take_error();
    GError* error = nullptr;
    auto attrs = attributes_of(service, account);
    std::unique_ptr<SecretValue, ValueUnref> secret(
        secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
    if (!secret_service_store_sync(svc.value().get(), schema(), attrs.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                   secret.get(), cancel_.get(), &error))
      return noted(error_of(error, SecretStage::Call, "the secret store did not keep the value"));
    return {};
  }

  weft::Result<void> remove(const std::string& service, const std::string& account) override {
    if (auto e = bad_key(service, account)) return *e;
    Turn turn(*this);
    if (turn.dismissed_meanwhile()) return weft::Err{kKeychainRefused};
    auto svc = open();
    if (!svc) return std::move(svc).take_error();
    GError* error = nullptr;
    auto attrs = attributes_of(service, account);
    // False without an error: there was nothing to remove.
    if (!secret_service_clear_sync(svc.value().get(), schema(), attrs.get(), cancel_.get(), &error) && error)
      return noted(error_of(error, SecretStage::Call, "the secret store could not remove the value"));
    return {};
  }

 private:
  // One call at a time. The page asks for several secrets at once (every
  // request wants the token and the device key): when the student dismisses
  // the prompt of one, the calls that waited behind it are refused too,
  // instead of raising the prompt again each.
  class Turn {
   public:
    explicit Turn(SecretServiceKeychain& k) : k_(k), seen_(k.dismissals_.load()), lock_(g_calls) {}
    bool dismissed_meanwhile() const { return k_.dismissals_.load() != seen_; }

   private:
    SecretServiceKeychain& k_;
    unsigned seen_;
    std::lock_guard<std::mutex> lock_;
  };

  weft::Err noted(weft::Err e) {
    if (e.message == kKeychainRefused) ++dismissals_;
    return e;
  }

  // A proxy of our own per call: it carries the prompt watch, and a store
  // that was restarted meanwhile gets a new session.
  weft::Result<Service> open() {
    GError* error = nullptr;
    Service svc(secret_service_open_sync(moravine_secret_service_get_type(), nullptr, SECRET_SERVICE_OPEN_SESSION,
                                         cancel_.get(), &error));
    if (!svc) return error_of(error, SecretStage::Open, kKeychainAbsent);
    g_object_set_data(G_OBJECT(svc.get()), kWatchKey, &watch_);
    return svc;
  }

  std::unique_ptr<GCancellable, ObjectUnref> cancel_;
  PromptWatch watch_;
  std::atomic<unsigned> dismissals_{0};
};

}  // namespace

std::unique_ptr<Keychain> make_secret_service_keychain() { return std::make_unique<SecretServiceKeychain>(); }

}  // namespace moravine
