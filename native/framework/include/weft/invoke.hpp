#pragma once
// The command call model: a name with JSON arguments or raw bytes with request
// headers, answered exactly once with JSON, raw bytes or a plain error string.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "weft/json.hpp"
#include "weft/result.hpp"

namespace weft {

using Bytes = std::vector<std::uint8_t>;
// Header names are kept lower-case.
using Headers = std::map<std::string, std::string>;

using InvokeBody = std::variant<Json, Bytes>;

struct Answer {
  std::variant<Json, Bytes, Err> value;

  bool is_error() const { return value.index() == 2; }
  const Json* json() const { return std::get_if<Json>(&value); }
  const Bytes* bytes() const { return std::get_if<Bytes>(&value); }
  const std::string* error() const {
    auto* e = std::get_if<Err>(&value);
    return e ? &e->message : nullptr;
  }
};

// The one way to answer a call. Copies share one slot: the first answer wins,
// later ones are ignored and reported as false. When the last copy goes away
// unanswered, the caller gets an error instead of waiting for ever.
class Responder {
 public:
  using Deliver = std::function<void(Answer)>;

  Responder() = default;
  Responder(std::string command, Deliver deliver);

  bool resolve(Json value);
  bool resolve_bytes(Bytes bytes);
  bool reject(std::string message);
  bool answer(Answer answer);
  // Json on success, the error text on failure.
  bool answer(Result<Json> result);

  bool answered() const;

 private:
  struct Slot;
  std::shared_ptr<Slot> slot_;
};

// Who made the call: window label and the URL of the calling page.
struct Caller {
  std::string window;
  std::string url;
};

class Invoke {
 public:
  Invoke(std::string command, InvokeBody body, Headers headers, Caller caller, Responder responder);

  const std::string& command() const { return command_; }
  const InvokeBody& body() const { return body_; }
  const Headers& headers() const { return headers_; }
  const Caller& caller() const { return caller_; }
  Responder& responder() { return responder_; }

  // The raw body, or nullptr when the call carries JSON.
  const Bytes* bytes() const { return std::get_if<Bytes>(&body_); }
  // A header by (case-insensitive) name.
  std::optional<std::string> header(std::string_view name) const;

  // Extracts one argument of the JSON object. Supported: std::string, bool,
  // std::int64_t, std::uint64_t, std::uint32_t, double, Json, and std::optional
  // of those (missing or null gives nullopt).
  template <class T>
  Result<T> arg(std::string_view key) const;

  // Extraction errors carry this command's name and the key.
  std::string arg_error(std::string_view key, std::string_view why) const;

 private:
  struct ArgLookup {
    const Json* value = nullptr;  // null when the key is absent
    std::string body_error;       // set when the body is not a JSON object
  };
  ArgLookup find_arg(std::string_view key) const;

  std::string command_;
  InvokeBody body_;
  Headers headers_;
  Caller caller_;
  Responder responder_;
};

namespace detail {
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

Result<std::string> json_as_string(const Json& v);
Result<bool> json_as_bool(const Json& v);
Result<std::int64_t> json_as_i64(const Json& v);
Result<std::uint64_t> json_as_u64(const Json& v);
Result<std::uint32_t> json_as_u32(const Json& v);
Result<double> json_as_double(const Json& v);

template <class T>
Result<T> json_as(const Json& v) {
  if constexpr (std::is_same_v<T, std::string>) return json_as_string(v);
  else if constexpr (std::is_same_v<T, bool>) return json_as_bool(v);
  else if constexpr (std::is_same_v<T, std::int64_t>) return json_as_i64(v);
  else if constexpr (std::is_same_v<T, std::uint64_t>) return json_as_u64(v);
  else if constexpr (std::is_same_v<T, std::uint32_t>) return json_as_u32(v);
  else if constexpr (std::is_same_v<T, double>) return json_as_double(v);
  else if constexpr (std::is_same_v<T, Json>) return v;
  else static_assert(sizeof(T) == 0, "unsupported argument type");
}
}  // namespace detail

template <class T>
Result<T> Invoke::arg(std::string_view key) const {
  ArgLookup found = find_arg(key);
  if (!found.body_error.empty()) return Err{arg_error(key, found.body_error)};
  const Json* v = found.value;
  if constexpr (detail::is_optional<T>::value) {
    using Inner = typename T::value_type;
    if (v == nullptr || v->is_null()) return T{};
    auto r = detail::json_as<Inner>(*v);
    if (!r) return Err{arg_error(key, r.error())};
    return T{std::move(r).value()};
  } else {
    if (v == nullptr) return Err{arg_error(key, "missing required key")};
    auto r = detail::json_as<T>(*v);
    if (!r) return Err{arg_error(key, r.error())};
    return std::move(r).value();
  }
}

}  // namespace weft
