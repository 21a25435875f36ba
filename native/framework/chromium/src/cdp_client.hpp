#pragma once
// Commands, their answers and events of the DevTools protocol, with the
// session ids of flattened targets. No I/O here: what is to be sent goes to
// `send`, and what came in is handed to receive().

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "weft/json.hpp"
#include "weft/result.hpp"

namespace weft::cdp {

// A command's answer: its `result`, or the peer's error message.
using Reply = std::function<void(Result<Json>)>;
// An event: its method, params and the session it came from ("" for the browser).
using EventHandler = std::function<void(const std::string& method, const Json& params, const std::string& session)>;

class Client {
 public:
  explicit Client(std::function<void(std::string message)> send) : send_(std::move(send)) {}

  // Sends a command; `reply`, if any, gets its answer once. `session` ""
  // addresses the browser itself.
  std::uint64_t call(std::string_view method, Json params = Json::object(), std::string_view session = {},
                     Reply reply = {});
  void on_event(EventHandler handler) { events_ = std::move(handler); }

  // One whole message from the peer. False when it is no protocol message at all.
  bool receive(std::string_view message);

  // The peer is gone: every waiting command gets `why` as its error.
  void fail_all(const std::string& why);
  // Commands of a session that went away are never answered.
  void fail_session(const std::string& session, const std::string& why);
  std::size_t waiting() const { return waiting_.size(); }

 private:
  struct Waiting {
    std::string session;
    Reply reply;
  };
  std::function<void(std::string)> send_;
  EventHandler events_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Waiting> waiting_;
};

}  // namespace weft::cdp
