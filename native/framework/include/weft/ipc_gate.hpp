#pragma once
// Whether a page's call goes on to the commands: it must come from the top
// frame of the window's page, carry the launch's key, be plain text where it
// names things, and be allowed by the permission list. The same rule for
// every backend; a backend only says which frame sent the call.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "weft/acl.hpp"
#include "weft/backend.hpp"

namespace weft {

enum class IpcRefusal {
  SubFrame,      // sent by a frame below the top one
  UnknownFrame,  // the backend could not say which frame sent it
  BadKey,
  BadText,       // a control character in the command name or a header
  NotAllowed,    // the permission list does not allow it
};

struct Refused {
  IpcRefusal cause;
  std::string message;  // the answer the page gets
};

// Nothing when the call may go on. `key` is the launch's IPC key.
std::optional<Refused> check_call(const IncomingCall& call, std::string_view window, std::string_view key,
                                  const Acl& acl);

// Says each cause of refusal once (a page that keeps trying would fill the
// log), with the window's label and never the call's own text or key.
class RefusalLog {
 public:
  using Write = std::function<void(const std::string& line)>;
  // Without `write`, lines go to standard error.
  explicit RefusalLog(Write write = {});
  void note(IpcRefusal cause, std::string_view window);

 private:
  Write write_;
  std::set<IpcRefusal> said_;
};

}  // namespace weft
