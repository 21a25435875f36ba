/*
 * Decides whether an IPC call may run and reports refusals without flooding the log. check_call
 * puts the call through a fixed series of tests and returns the first failure as a Refused, or
 * nothing when the call may go ahead. RefusalLog is separate: it receives a cause and a window
 * name, and remembers which causes it has already written.
 */
#include "weft/ipc_gate.hpp"

#include <cstdio>

#include "weft/ipc_message.hpp"
#include "weft/random.hpp"

namespace weft {

namespace {

const char* why(IpcRefusal cause) {
  switch (cause) {
    case IpcRefusal::SubFrame: return "it came from a frame below the top-level document";
    case IpcRefusal::UnknownFrame: return "the frame that sent it is not known";
    case IpcRefusal::BadKey: return "its IPC key is wrong";
    case IpcRefusal::BadText: return "its command name or a header holds a control character";
    case IpcRefusal::NotAllowed: return "the permission list does not allow it";
  }
  return "unknown";
}

}  // namespace

std::optional<Refused> check_call(const IncomingCall& call, std::string_view window, std::string_view key,
                                  const Acl& acl) {
  // The frame first: a frame below the top one is refused even with the key.
  if (call.frame == CallFrame::Sub)
    return Refused{IpcRefusal::SubFrame, "IPC is only available to the top-level document"};
  if (call.frame != CallFrame::Top)
    return Refused{IpcRefusal::UnknownFrame,
                   "IPC is only available to the top-level document, and the sending frame is not known"};
  // Comes before the text and permission checks, so a caller without the key gets the same answer
  // whatever command it names.
  if (!constant_time_equal(call.key, key)) return Refused{IpcRefusal::BadKey, "invalid IPC key"};
  if (auto bad = call_text_error(call.command, call.headers)) return Refused{IpcRefusal::BadText, std::move(*bad)};
  if (!acl.allowed(window, call.url, call.command)) return Refused{IpcRefusal::NotAllowed, Acl::refusal(call.command)};
  return std::nullopt;
}

RefusalLog::RefusalLog(Write write) : write_(std::move(write)) {
  // Calling an empty std::function throws, so a log built without a writer falls back to stderr.
  if (!write_) write_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

void RefusalLog::note(IpcRefusal cause, std::string_view window) {
  // The set is keyed by cause alone: after one window's BadKey, a BadKey from another window is
  // silent too.
  if (!said_.insert(cause).second) return;
  write_("weft: an IPC call of window " + std::string(window) + " was refused: " + why(cause) +
         " (said once; later calls refused for this reason are not logged)");
}

}  // namespace weft
