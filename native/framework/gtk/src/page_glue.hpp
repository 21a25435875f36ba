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

#include "weft/page_scripts.hpp"

namespace weft::gtk {

using weft::kAnswerEvent;
using weft::kCallEvent;
using weft::kDispatchBody;
using weft::kIpcWorld;
using weft::frame_guard_script;
using weft::page_internals_script;

// The name of the script message handler the internals post to.
inline constexpr const char* kMessageHandler = "weft";
// The key-holding half, posting to that handler. WebKit's own allow list has
// no ports, so both halves check the origin again.
std::string world_internals_script(const std::string& ipc_key, const std::vector<std::string>& origins);

// The handler to which every frame below the top one names its origin, from
// a script that runs before any of the frame's own.
inline constexpr const char* kFrameHandler = "weftframe";
std::string frame_report_script();

// Adds every script above to a web view's content. `allow`: WebKit's URL
// patterns of the pages that get the internals.
void add_page_scripts(WebKitUserContentManager* content, const std::string& ipc_key,
                      const std::vector<std::string>& origins, const std::vector<std::string>& allow);

}  // namespace weft::gtk
