/*
 * Checks event names and keeps track of which listener ids wait for which event. Ids come from one
 * counter shared by all events, but removal needs the event name as well as the id. The registry
 * does not check names itself, so a caller that wants that has to use valid_event_name() first.
 */
#include "weft/events.hpp"

namespace weft {

bool valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > 256) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::uint32_t ListenerRegistry::listen(const std::string& event) {
  std::uint32_t id = next_id_++;
  if (next_id_ == 0) next_id_ = 1;  // 0 never names a listener
  by_event_[event].insert(id);
  return id;
}

bool ListenerRegistry::unlisten(const std::string& event, std::uint32_t id) {
  auto it = by_event_.find(event);
  if (it == by_event_.end()) return false;
  bool erased = it->second.erase(id) > 0;
  // has() asks just whether the event has an entry, so an empty set must not stay behind.
  if (it->second.empty()) by_event_.erase(it);
  return erased;
}

// The ids are returned as a copy, so the caller can go through them while listeners are added or
// removed.
std::vector<std::uint32_t> ListenerRegistry::listeners(const std::string& event) const {
  auto it = by_event_.find(event);
  if (it == by_event_.end()) return {};
  return {it->second.begin(), it->second.end()};
}

bool ListenerRegistry::has(const std::string& event) const {
  return by_event_.find(event) != by_event_.end();
}

void ListenerRegistry::clear() { by_event_.clear(); }

}  // namespace weft
