/*
 * Carries one command call from its arguments to its answer. Invoke holds the body, headers,
 * caller and a Responder, and the json_as_ functions turn single arguments into C++ types or an
 * error text. The different ways to answer meet in one method that lets a single answer through. A
 * command that drops its Responder unanswered still produces an error for the caller.
 */
#include "weft/invoke.hpp"

#include <atomic>
#include <limits>

#include "weft/text.hpp"

namespace weft {

// The state behind a Responder, held by shared_ptr. When the last holder goes away without an
// answer, the destructor delivers an error, so the caller is not left waiting.
struct Responder::Slot {
  std::string command;
  Deliver deliver;
  std::atomic<bool> done{false};

  ~Slot() {
    if (!done.load() && deliver)
      deliver(Answer{Err{"command " + command + " ended without an answer"}});
  }
};

Responder::Responder(std::string command, Deliver deliver)
    : slot_(std::make_shared<Slot>()) {
  slot_->command = std::move(command);
  slot_->deliver = std::move(deliver);
}

bool Responder::answer(Answer a) {
  if (!slot_) return false;
  bool expected = false;
  // The exchange lets one answer win even if several threads try at once. The others get false and
  // their value is dropped.
  if (!slot_->done.compare_exchange_strong(expected, true)) return false;
  if (slot_->deliver) slot_->deliver(std::move(a));
  return true;
}

bool Responder::answer(Result<Json> result) {
  if (result) return answer(Answer{std::move(result).value()});
  return answer(Answer{std::move(result).take_error()});
}

bool Responder::resolve(Json value) { return answer(Answer{std::move(value)}); }
bool Responder::resolve_bytes(Bytes bytes) { return answer(Answer{std::move(bytes)}); }
bool Responder::reject(std::string message) { return answer(Answer{Err{std::move(message)}}); }
bool Responder::answered() const { return slot_ && slot_->done.load(); }

Invoke::Invoke(std::string command, InvokeBody body, Headers headers, Caller caller,
               Responder responder)
    : command_(std::move(command)),
      body_(std::move(body)),
      headers_(std::move(headers)),
      caller_(std::move(caller)),
      responder_(std::move(responder)) {}

std::optional<std::string> Invoke::header(std::string_view name) const {
  // The name asked for is lowered here, but the stored keys are not changed.
  auto it = headers_.find(ascii_lower(name));
  if (it == headers_.end()) return std::nullopt;
  return it->second;
}

std::string Invoke::arg_error(std::string_view key, std::string_view why) const {
  std::string out = "invalid args `";
  out.append(key);
  out += "` for command `";
  out += command_;
  out += "`: ";
  out.append(why);
  return out;
}

// There are three outcomes: `body_error` is set if the body cannot hold named arguments, `value`
// is set if the key exists, and neither is set if the key is missing. A key that holds null counts
// as present.
Invoke::ArgLookup Invoke::find_arg(std::string_view key) const {
  ArgLookup out;
  const Json* args = std::get_if<Json>(&body_);
  if (args == nullptr) {
    out.body_error = "the command takes JSON arguments, not raw bytes";
    return out;
  }
  if (args->is_null()) return out;  // no arguments at all: every key is missing
  if (!args->is_object()) {
    out.body_error = "the arguments are not a JSON object";
    return out;
  }
  auto it = args->find(std::string(key));
  // This points into the body of this Invoke, so it is valid only while that body lives unchanged.
  if (it != args->end()) out.value = &*it;
  return out;
}

namespace detail {

static std::string type_error(const char* expected, const Json& v) {
  return std::string("expected ") + expected + ", found " + v.type_name();
}

Result<std::string> json_as_string(const Json& v) {
  if (!v.is_string()) return Err{type_error("a string", v)};
  return v.get<std::string>();
}

Result<bool> json_as_bool(const Json& v) {
  if (!v.is_boolean()) return Err{type_error("a boolean", v)};
  return v.get<bool>();
}

Result<std::int64_t> json_as_i64(const Json& v) {
  // The JSON library also reports unsigned values as integers, so they are tested first.
  // 9223372036854775808 is one above the signed maximum and is refused here; reading it as signed
  // would turn it negative.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return Err{"number out of range"};
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return Err{type_error("an integer", v)};
}

Result<std::uint64_t> json_as_u64(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // A value stored as signed may still be positive, for example when it was set from a C++ int, so
  // only negative ones are refused. A float such as 5.0 is not an integer and gets the type error.
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i < 0) return Err{"number out of range"};
    return static_cast<std::uint64_t>(i);
  }
  return Err{type_error("an unsigned integer", v)};
}

Result<std::uint32_t> json_as_u32(const Json& v) {
  auto r = json_as_u64(v);
  if (!r) return std::move(r).take_error();
  // The 64-bit step has already refused negatives and fractions; this one stops 4294967296 from
  // being cut to 0.
  if (r.value() > std::numeric_limits<std::uint32_t>::max()) return Err{"number out of range"};
  return static_cast<std::uint32_t>(r.value());
}

Result<double> json_as_double(const Json& v) {
  // Integers are accepted too, though above 2^53 a double may not hold them exactly.
  if (!v.is_number()) return Err{type_error("a number", v)};
  return v.get<double>();
}

}  // namespace detail
}  // namespace weft
