/*
 * Pairs each outgoing DevTools command with its answer by a numeric id, and passes events to one
 * handler. call() parks the reply callback in waiting_ before sending, and receive() takes it out
 * when a message with that id arrives. A message without an id is treated as an event. The two
 * fail functions empty the same table when the peer or one session is gone, so a callback that was
 * taken out is not found a second time.
 */
#include "cdp_client.hpp"

namespace weft::cdp {

std::uint64_t Client::call(std::string_view method, Json params, std::string_view session, Reply reply) {
  std::uint64_t id = next_id_++;
  Json msg{{"id", id}, {"method", std::string(method)}, {"params", std::move(params)}};
  if (!session.empty()) msg["sessionId"] = std::string(session);
  // Stored before send_ runs: a write that fails inside send_ can lead straight to fail_all(),
  // which has to find this command too.
  waiting_[id] = Waiting{std::string(session), std::move(reply)};
  // Invalid UTF-8 from a page (a title, a URL) must not throw here.
  send_(msg.dump(-1, ' ', false, Json::error_handler_t::replace));
  return id;
}

bool Client::receive(std::string_view message) {
  Json msg = Json::parse(message, nullptr, false);
  if (msg.is_discarded() || !msg.is_object()) return false;
  std::string session = msg.contains("sessionId") && msg["sessionId"].is_string() ? msg["sessionId"].get<std::string>() : "";
  if (msg.contains("id")) {
    // An id such as -1 or "7" is no answer to us: ids count up from 1 as unsigned numbers.
    if (!msg["id"].is_number_unsigned()) return false;
    auto it = waiting_.find(msg["id"].get<std::uint64_t>());
    if (it == waiting_.end()) return true;  // an answer nobody waits for any more
    // Moved out and erased before the call, because the callback may issue commands of its own and
    // so change waiting_.
    Reply reply = std::move(it->second.reply);
    waiting_.erase(it);
    if (!reply) return true;
    if (msg.contains("error")) {
      const Json& e = msg["error"];
      std::string text = e.is_object() && e.contains("message") && e["message"].is_string()
                             ? e["message"].get<std::string>()
                             : "protocol error";
      reply(Err{text});
    } else {
      reply(msg.contains("result") ? msg["result"] : Json::object());
    }
    return true;
  }
  if (!msg.contains("method") || !msg["method"].is_string()) return false;
  if (events_) events_(msg["method"].get<std::string>(), msg.value("params", Json::object()), session);
  return true;
}

void Client::fail_all(const std::string& why) {
  // The callbacks walk a local map, so a command issued from one of them lands in the emptied
  // member and not in the map being walked.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& [id, w] : waiting)
    if (w.reply) w.reply(Err{why});
}

void Client::fail_session(const std::string& session, const std::string& why) {
  std::map<std::uint64_t, Waiting> gone;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->second.session == session) {
      // it++ steps on before the node leaves the map, which keeps the loop's iterator valid.
      // Callbacks wait for the second loop, when waiting_ is no longer being walked.
      gone.insert(waiting_.extract(it++));
    } else {
      ++it;
    }
  }
  for (auto& [id, w] : gone)
    if (w.reply) w.reply(Err{why});
}

}  // namespace weft::cdp
