#pragma once
// Which windows belong to the class window, and how many monitors the
// student has, from facts the platform reads. Pure, for the tests.

#include <cstdint>
#include <optional>
#include <vector>

namespace moravine::focus_lock {

// A window on the way from the root down to the deepest one under the
// pointer, with the process of the X client that made it (absent when the
// server cannot tell: a client on another host, or a window gone meanwhile).
struct WindowUnderPointer {
  std::uint32_t id = 0;
  std::optional<std::int64_t> client_pid;
};

// A window is ours when the X server says that this process made it. The
// server's word, not the window's own properties (_NET_WM_PID,
// WM_TRANSIENT_FOR, the window group), which any program can set to point
// at us; and not process parentage, which would make a browser we launched
// ours. The page's popups (<select> lists, context menus) are made by our
// own connection, so they are ours.
inline bool made_by_us(const std::optional<std::int64_t>& client_pid, std::int64_t own_pid) {
  return client_pid && *client_pid == own_pid;
}

// The processes whose windows are the class's own: this one, and the
// browser that draws the class window when another process does (0: none).
// That browser draws the page's lists and menus too.
struct OwnProcesses {
  OwnProcesses(std::int64_t self_pid, std::int64_t drawer_pid = 0) : self(self_pid), drawer(drawer_pid) {}
  std::int64_t self;
  std::int64_t drawer;
};

inline bool made_by_us(const std::optional<std::int64_t>& client_pid, const OwnProcesses& own) {
  return made_by_us(client_pid, own.self) || (own.drawer != 0 && made_by_us(client_pid, own.drawer));
}

// A wheel step under the pointer went to the class: the pointer lies over
// the class window or over a window of ours (a popup of the page, a frame's
// client of ours). Over the bare root or anything else, it went elsewhere.
bool scroll_stays_in_class(const std::vector<WindowUnderPointer>& path, std::uint32_t class_window,
                           const OwnProcesses& own);

// The monitors of the whole display: each X screen's own list, summed. A
// screen whose list cannot be read is still a display of its own: one.
// Absent without any screen.
std::optional<std::uint32_t> display_monitors(const std::vector<std::optional<std::uint32_t>>& per_screen);

}  // namespace moravine::focus_lock
