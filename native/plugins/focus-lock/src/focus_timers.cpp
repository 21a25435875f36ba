#include "focus_timers.hpp"

#include <algorithm>

namespace moravine::focus_lock {

bool advance_timers(CheckTimers& t, const Observation& seen, std::uint64_t now) {
  bool lost = false;
  auto hold = [&](std::optional<std::uint64_t>& since, bool holds, std::uint64_t after) {
    if (!holds) {
      since.reset();
    } else if (!since) {
      since = now;
    } else if (elapsed_ms(now, *since) >= after) {
      lost = true;
    }
  };
  hold(t.not_front_since, !seen.front, LOST_AFTER_MS);
  hold(t.no_key_since, !seen.key_ok, LOST_AFTER_MS);
  hold(t.overlay_since, seen.overlay, LOST_AFTER_MS);
  hold(t.mouse_off_since, !seen.mouse_in, MOUSE_OFF_AFTER_MS);
  if (t.foreign_scroll_at && elapsed_ms(now, *t.foreign_scroll_at) < FOREIGN_SCROLL_MS) lost = true;
  if (!lost) t.foreign_scroll_at.reset();
  return lost;
}

void note_foreign_scroll(CheckTimers& t, std::uint64_t now) {
  t.foreign_scroll_at = now;
  std::uint64_t back = now > MOUSE_OFF_AFTER_MS ? now - MOUSE_OFF_AFTER_MS : 0;
  t.mouse_off_since = t.mouse_off_since ? std::min(*t.mouse_off_since, back) : back;
}

}  // namespace moravine::focus_lock
