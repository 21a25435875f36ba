#pragma once
// What the Chromium window lets through, from the permission list: which
// requests go out, which are answered by the application protocol, which are
// failed before they leave; where camera and microphone are granted; and the
// page's IPC messages as calls. Pure decisions; the backend applies them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/acl.hpp"
#include "weft/backend.hpp"

namespace weft::chromium {

// Chromium cannot be taught a scheme of ours, so the application protocol's
// pages are shown under this address, which no request ever leaves for:
// every one is answered by the shell. A `localhost` name makes it a secure
// context, as the application protocol is.
inline constexpr std::string_view kAppOrigin = "http://weft.localhost";

// weft://localhost/... <-> http://weft.localhost/...; anything else as it is.
// blob: URLs keep their inner origin's form.
std::string to_browser_url(std::string_view url);
std::string from_browser_url(std::string_view url);

// Is this request (in Chromium's form) one the application protocol answers?
bool is_app_request(std::string_view browser_url);

enum class RequestAction {
  Continue,  // let it go out
  Serve,     // answer it with the application protocol
  Refuse,    // fail it before it leaves
};

// A paused request of the page, in Chromium's form. The top frame loads only
// pages the permission list names; a frame below it never loads a page of
// an origin with command rights (it could call the page's own functions,
// and nothing could tell those calls from the page's).
RequestAction decide_request(const Acl* acl, std::string_view browser_url, bool document, bool top_frame);

// The origins (Chromium's form) whose pages get camera and microphone in
// `window`: those with command rights there. Patterns with any port cannot
// be named to Chromium and get none.
std::vector<std::string> device_origins(const Acl* acl, std::string_view window);

// A new-window request goes to the user's browser only for http(s) pages
// asked for with a gesture; it never opens a second window of ours.
bool opens_outside(std::string_view url, bool user_gesture);

// A message the IPC world posted through the binding:
// {n, key, cmd, headers, args | b64}, headers and args as JSON text. `n` is
// the world's own number for the answer.
struct BindingCall {
  std::uint64_t n = 0;
  IncomingCall call;
};
Result<BindingCall> call_of_binding(std::string_view payload, CallFrame frame);
// The world's number of a message call_of_binding refused, when it has one:
// such a call is answered with the refusal, not left waiting for ever.
std::optional<std::uint64_t> number_of_binding(std::string_view payload);

// Which frame a call came from, by the frame of the script context it was
// made in: Chromium says this itself, the page has no say in it.
CallFrame frame_of(std::optional<std::string_view> context_frame, std::string_view top_frame);

}  // namespace weft::chromium
