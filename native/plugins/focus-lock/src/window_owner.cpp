/*
 * Two questions answered from plain values: whether one window on the pointer's path qualifies,
 * and what the screens add up to.
 */
#include "window_owner.hpp"

#include <algorithm>
#include <limits>

namespace moravine::focus_lock {

bool scroll_stays_in_class(const std::vector<WindowUnderPointer>& path, std::uint32_t class_window,
                           const OwnProcesses& own) {
  return std::any_of(path.begin(), path.end(), [&](const WindowUnderPointer& w) {
    return w.id == class_window || made_by_us(w.client_pid, own);
  });
}

std::optional<std::uint32_t> display_monitors(const std::vector<std::optional<std::uint32_t>>& per_screen) {
  if (per_screen.empty()) return std::nullopt;
  // Summed in 64 bits and capped, so large counts cannot wrap; {2, absent} gives 3.
  std::uint64_t total = 0;
  for (const auto& n : per_screen) total += n.value_or(1);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace moravine::focus_lock
