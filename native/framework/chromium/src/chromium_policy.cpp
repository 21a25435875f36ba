/*
 * Maps addresses between the application's form and Chromium's, and judges requests, device
 * origins and IPC messages by them. Nothing here keeps state: the permission list and the message
 * come in as arguments, and the verdict goes out as a value. Permission checks are made on the
 * application's form, so a browser address is mapped back before the list is asked.
 */
#include "chromium_policy.hpp"

#include <glib.h>

#include <algorithm>

#include "weft/ipc_message.hpp"
#include "weft/page_trust.hpp"
#include "weft/url.hpp"

namespace weft::chromium {

namespace {

constexpr std::string_view kBlob = "blob:";

std::string app_prefix() { return std::string(kAppScheme) + "://localhost"; }

// `url` with `from` (an origin) at its start replaced by `to`, when it is
// exactly that origin followed by a path, query, fragment or nothing.
std::optional<std::string> swap_origin(std::string_view url, std::string_view from, std::string_view to) {
  if (url.substr(0, from.size()) != from) return std::nullopt;
  std::string_view rest = url.substr(from.size());
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  std::string out(to);
  if (rest.empty()) out += "/";
  out += rest;
  return out;
}

// A blob address is mapped by the origin inside it, and keeps its prefix. An address of another
// origin comes back unchanged.
std::string map_url(std::string_view url, std::string_view from, std::string_view to) {
  if (url.substr(0, kBlob.size()) == kBlob) {
    if (auto inner = swap_origin(url.substr(kBlob.size()), from, to)) return std::string(kBlob) + *inner;
    return std::string(url);
  }
  return swap_origin(url, from, to).value_or(std::string(url));
}

// A capability that lists no commands gives no rights. The application's own pages are matched by
// app_protocol, others by the remote patterns; without a list or a parsable address the answer is
// no.
bool has_command_rights(const Acl* acl, const std::string& framework_url) {
  if (!acl) return false;
  auto parsed = Url::parse(framework_url);
  if (!parsed) return false;
  bool local = is_app_protocol_page(*parsed);
  return std::any_of(acl->capabilities().begin(), acl->capabilities().end(), [&](const Capability& cap) {
    if (cap.commands.empty()) return false;
    if (local) return cap.app_protocol;
    return std::any_of(cap.remote.begin(), cap.remote.end(), [&](const OriginPattern& p) { return p.matches(*parsed); });
  });
}

std::optional<std::string> text_of(const Json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string to_browser_url(std::string_view url) { return map_url(url, app_prefix(), kAppOrigin); }
std::string from_browser_url(std::string_view url) { return map_url(url, kAppOrigin, app_prefix()); }

bool is_app_request(std::string_view browser_url) {
  // Swapping the origin for itself changes nothing that matters; only whether it matched is used.
  // A blob address does not match.
  return swap_origin(browser_url, kAppOrigin, kAppOrigin).has_value();
}

// Only documents can be refused. Without a list each top document is, while a frame below is not,
// as no origin has command rights then. Images, scripts and the like are just sorted into served
// and continued.
RequestAction decide_request(const Acl* acl, std::string_view browser_url, bool document, bool top_frame) {
  std::string url = from_browser_url(browser_url);
  bool app = is_app_request(browser_url);
  if (document && top_frame) {
    if (!acl || !acl->is_own_page(url)) return RequestAction::Refuse;
  } else if (document && has_command_rights(acl, url)) {
    return RequestAction::Refuse;
  }
  return app ? RequestAction::Serve : RequestAction::Continue;
}

std::vector<std::string> device_origins(const Acl* acl, std::string_view window) {
  std::vector<std::string> out;
  if (!acl) return out;
  for (const std::string& origin : ipc_origins(acl)) {
    if (origin.ends_with(":*")) continue;
    if (!trusted_origin(acl, window, origin)) continue;
    std::string browser = to_browser_url(origin);
    // to_browser_url adds a path to a bare origin; an origin has none.
    if (browser.ends_with("/")) browser.pop_back();
    out.push_back(browser);
  }
  std::sort(out.begin(), out.end());
  // unique drops only neighbouring duplicates, so the sort has to come first.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool opens_outside(std::string_view url, bool user_gesture) {
  auto parsed = Url::parse(url);
  return user_gesture && parsed && (parsed->scheme == "http" || parsed->scheme == "https");
}

Result<BindingCall> call_of_binding(std::string_view payload, CallFrame frame) {
  // With exceptions off, malformed text gives a discarded value instead of a throw. The number
  // must be an unsigned integer: -1, 1.5 and "1" are refused.
  Json msg = Json::parse(payload, nullptr, false);
  if (msg.is_discarded() || !msg.is_object() || !msg.contains("n") || !msg["n"].is_number_unsigned())
    return Err{"invalid IPC message"};
  auto command = text_of(msg, "cmd");
  if (!command) return Err{"invalid IPC message"};
  BindingCall out;
  out.n = msg["n"].get<std::uint64_t>();
  IncomingCall& call = out.call;
  call.frame = frame;
  call.key = text_of(msg, "key").value_or("");
  call.command = std::move(*command);
  if (auto headers = text_of(msg, "headers")) {
    auto parsed = parse_call_headers(*headers);
    if (!parsed) return std::move(parsed).take_error();
    call.headers = std::move(parsed).value();
  }
  // When both are present, b64 wins over args; with neither, the body is a JSON null.
  if (auto b64 = text_of(msg, "b64")) {
    // GLib decodes a C string and would stop at an embedded NUL, quietly giving a shortened body.
    if (b64->find('\0') != std::string::npos) return Err{"invalid IPC message"};
    gsize len = 0;
    guchar* data = g_base64_decode(b64->c_str(), &len);
    call.body = data ? Bytes(data, data + len) : Bytes{};
    g_free(data);
  } else if (auto args = text_of(msg, "args")) {
    auto parsed = parse_call_args(*args);
    if (!parsed) return std::move(parsed).take_error();
    call.body = std::move(parsed).value();
  } else {
    call.body = Json();
  }
  return out;
}

// Tests the number just as call_of_binding does, but nothing after it: {"n":4} has no command and
// is refused there, yet gives 4 here.
std::optional<std::uint64_t> number_of_binding(std::string_view payload) {
  Json msg = Json::parse(payload, nullptr, false);
  if (msg.is_discarded() || !msg.is_object() || !msg.contains("n") || !msg["n"].is_number_unsigned()) return std::nullopt;
  return msg["n"].get<std::uint64_t>();
}

CallFrame frame_of(std::optional<std::string_view> context_frame, std::string_view top_frame) {
  // Tested before the comparison, as two empty ids would otherwise be equal and pass for the top
  // frame.
  if (!context_frame || context_frame->empty() || top_frame.empty()) return CallFrame::Unknown;
  return *context_frame == top_frame ? CallFrame::Top : CallFrame::Sub;
}

}  // namespace weft::chromium
