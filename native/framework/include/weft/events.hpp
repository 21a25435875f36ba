#pragma once
// Event names and the per-page registry of listeners. A page registers a
// listener by name and gets an id back; a new document starts with none.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace weft {

// Scope, "://" and the event's own name, e.g. "focus-lock://changed". Only
// letters, digits and - / : _ are allowed.
bool valid_event_name(std::string_view name);

// Emitted to the page when the user asks to close a window and no guard kept it.
inline constexpr std::string_view kCloseRequestedEvent = "window://close-requested";

class ListenerRegistry {
 public:
  std::uint32_t listen(const std::string& event);
  // False when no such listener exists.
  bool unlisten(const std::string& event, std::uint32_t id);
  // The ids listening to `event`, in registration order.
  std::vector<std::uint32_t> listeners(const std::string& event) const;
  bool has(const std::string& event) const;
  void clear();

 private:
  std::uint32_t next_id_ = 1;
  std::map<std::string, std::set<std::uint32_t>, std::less<>> by_event_;
};

}  // namespace weft
