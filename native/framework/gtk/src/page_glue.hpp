#pragma once
// The script injected at document start into the top frame of our own pages.
// It defines the page's IPC internals and keeps the per-launch key in a closure.
#include <string>
#include <vector>

namespace weft::gtk {

// The name of the script message handler the internals post to.
inline constexpr const char* kMessageHandler = "weft";

// `origins`: the exact origins that get the internals, "scheme://host[:port]"
// or "scheme://host:*" for any port. WebKit's own allow list has no ports, so
// the script checks again.
std::string internals_script(const std::string& ipc_key, const std::vector<std::string>& origins);

// The handler to which every frame below the top one names its origin, from
// a script that runs before any of the frame's own.
inline constexpr const char* kFrameHandler = "weftframe";
std::string frame_report_script();

// Body of the function that hands an event to the page; its argument `m` is
// the message as JSON text, so nothing is spliced into script text.
inline constexpr const char* kDispatchBody =
    "const i = window.__WEFT_IPC__; if (i) i.__dispatch(JSON.parse(m));";

}  // namespace weft::gtk
