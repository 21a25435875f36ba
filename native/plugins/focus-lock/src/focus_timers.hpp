#pragma once
// The timers of the focus check: how long each sign of the student being
// away has lasted, and when that counts as "lost". Pure: the clock is passed
// in, so that tests can step it.

#include <cstdint>

#include "focus_lock.hpp"

namespace moravine::focus_lock {

inline constexpr std::uint64_t CHECK_INTERVAL_MS = 500;
// Not in front, no keyboard focus or a covering window counts from this long.
inline constexpr std::uint64_t LOST_AFTER_MS = 800;
// The pointer off the class window's monitor counts from this long.
inline constexpr std::uint64_t MOUSE_OFF_AFTER_MS = 1500;
// A scroll in another application counts for this long.
inline constexpr std::uint64_t FOREIGN_SCROLL_MS = 1000;

// What one check saw.
struct Observation {
  bool front = true;     // our application is the one in front
  bool key_ok = true;    // in front with the keyboard, or not in front at all
  bool mouse_in = true;  // the pointer is on the class window's monitor
  bool overlay = false;  // another application's window covers the class window
};

// now − since, floored at 0 when the clock went backwards.
inline std::uint64_t elapsed_ms(std::uint64_t now, std::uint64_t since) { return now > since ? now - since : 0; }

// Advances the timers by one check at `now`; true when the student counts as
// gone. A timer started by this check never counts in it.
bool advance_timers(CheckTimers& t, const Observation& seen, std::uint64_t now);

// A scroll reached another application: it counts at once and for a while,
// and a pointer already off the monitor counts at the next check.
void note_foreign_scroll(CheckTimers& t, std::uint64_t now);

}  // namespace moravine::focus_lock
