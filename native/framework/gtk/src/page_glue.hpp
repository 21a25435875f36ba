#pragma once
// The scripts injected at document start: the page's IPC internals, in two
// halves, into the top frame of our own pages; a guard and a report into
// every frame below it.
//
// The message handler that carries calls lives in a script world of its own,
// where no page script ever runs, so no frame's page can post to it, with
// the key or without. The half in that world holds the key in a closure,
// checks that it runs in the top frame and says so in each call. The page's
// half, `window.__WEFT_IPC__`, hands calls to it through events on the top
// document, which frames of other origins cannot reach.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace weft::gtk {

// The script world of the key-holding half and of its message handler.
inline constexpr const char* kIpcWorld = "weft-ipc";
// The name of the script message handler the internals post to.
inline constexpr const char* kMessageHandler = "weft";
// Events on the top document from the page's half (a call, cancelled when
// taken) and back (its answer); their detail is JSON text.
inline constexpr const char* kCallEvent = "weft:call";
inline constexpr const char* kAnswerEvent = "weft:answer";

// `origins`: the exact origins that get the internals, "scheme://host[:port]"
// or "scheme://host:*" for any port. WebKit's own allow list has no ports, so
// both halves check again.
std::string page_internals_script(const std::vector<std::string>& origins);
std::string world_internals_script(const std::string& ipc_key, const std::vector<std::string>& origins);

// Runs in the IPC world of every frame below the top one, before the frame's
// own scripts. A frame of the top page's own origin could call the page's
// internals as the page itself would: the document rules keep pages loaded
// from an address out, and this takes out the rest (srcdoc, blob: and the
// like) before anything in them runs.
std::string frame_guard_script(const std::vector<std::string>& origins);

// The handler to which every frame below the top one names its origin, from
// a script that runs before any of the frame's own.
inline constexpr const char* kFrameHandler = "weftframe";
std::string frame_report_script();

// Adds every script above to a web view's content. `allow`: WebKit's URL
// patterns of the pages that get the internals.
void add_page_scripts(WebKitUserContentManager* content, const std::string& ipc_key,
                      const std::vector<std::string>& origins, const std::vector<std::string>& allow);

// Body of the function that hands an event to the page; its argument `m` is
// the message as JSON text, so nothing is spliced into script text.
inline constexpr const char* kDispatchBody =
    "const i = window.__WEFT_IPC__; if (i) i.__dispatch(JSON.parse(m));";

}  // namespace weft::gtk
