#pragma once
// Scripts every backend injects at document start: the page's half of the
// IPC internals (`window.__WEFT_IPC__`) in the top frame of our own pages,
// and a guard in every frame below it. Each backend adds its own half in a
// script world of its own that holds the key and carries calls to native.
//
// The page's half hands calls on through events on the top document, which
// frames of other origins cannot reach; the world half answers the same way.

#include <string>
#include <vector>

namespace weft {

// The script world of the key-holding half.
inline constexpr const char* kIpcWorld = "weft-ipc";
// Events on the top document from the page's half (a call, cancelled when
// taken) and back (its answer); their detail is JSON text.
inline constexpr const char* kCallEvent = "weft:call";
inline constexpr const char* kAnswerEvent = "weft:answer";

// `origins`: the exact origins that get the internals, "scheme://host[:port]"
// or "scheme://host:*" for any port.
std::string page_internals_script(const std::vector<std::string>& origins);

// Runs in the IPC world of every frame below the top one, before the frame's
// own scripts. A frame of the top page's own origin could call the page's
// internals as the page itself would: the document rules keep pages loaded
// from an address out, and this takes out the rest (srcdoc, blob: and the
// like) before anything in them runs.
std::string frame_guard_script(const std::vector<std::string>& origins);

// Fills a script template's @OWN_PAGE@ (return unless this is the top frame
// of a page of `origins`), @ORIGINS@, @CALL@ and @ANSWER@.
std::string fill_page_script(std::string script, const std::vector<std::string>& origins);
void replace_all(std::string& s, const std::string& from, const std::string& to);

// Body of the function that hands an event to the page; its argument `m` is
// the message as JSON text, so nothing is spliced into script text.
inline constexpr const char* kDispatchBody =
    "const i = window.__WEFT_IPC__; if (i) i.__dispatch(JSON.parse(m));";

}  // namespace weft
