#pragma once
// Which windows above the class window count as covering it.

#include <cstdint>
#include <vector>

#include "platform/focus_platform.hpp"
#include "platform/linux_owner_lists.hpp"
#include "window_owner.hpp"

namespace moravine::focus_lock {

// A window counts only with more opacity than this and at least this size.
inline constexpr double kMinAlpha = 0.01;
inline constexpr std::int64_t kMinSide = 2;

// Each starts before the other ends, on both axes: touching edges do not overlap.
bool overlaps_strictly(const platform::Rect& a, const platform::Rect& b);

// Whether one window above ours covers it. Windows of our own processes
// never do; those of programs we started do.
bool covers_class(const platform::StackedWindow& w, const platform::Rect& ours, const OwnProcesses& own,
                  const platform::OwnerLists& lists);

// The first covering window ends the walk.
bool any_covers(const std::vector<platform::StackedWindow>& above, const platform::Rect& ours, const OwnProcesses& own,
                const platform::OwnerLists& lists);

}  // namespace moravine::focus_lock
