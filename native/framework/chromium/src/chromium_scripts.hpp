#pragma once
// The Chromium window's half of the IPC internals, in the IPC world of the
// top frame of our own pages. It holds the key in a closure and posts calls
// through a binding that exists only in that world, so no page script can
// reach it; the shell answers by evaluating the world's answer function in
// the same script context.

#include <cstdint>
#include <string>
#include <vector>

namespace weft::chromium {

// The binding the world half posts to, and the function that takes answers.
inline constexpr const char* kBinding = "__weftPost";
inline constexpr const char* kAnswerFunction = "__weftAnswer";

std::string world_internals_script(const std::string& ipc_key, const std::vector<std::string>& origins);

// The script that hands `reply` (a JSON envelope) to the call the world
// numbered `n`.
std::string answer_script(std::uint64_t n, const std::string& reply);

// The script that hands an event to the page's listeners with these ids.
std::string event_script(const std::string& message_json);

}  // namespace weft::chromium
