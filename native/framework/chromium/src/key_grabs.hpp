#pragma once
// The menu's accelerators as keys grabbed on Chromium's window: the window
// has no menu of ours, so its keys are taken before Chromium sees them,
// hung page or not. Pure: X11 modifier bits and keysym names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/menu.hpp"

namespace weft::chromium {

// X11's modifier bits (X.h), named here to keep this module free of Xlib.
inline constexpr unsigned kShift = 1u << 0, kCapsLock = 1u << 1, kControl = 1u << 2, kAlt = 1u << 3,
                          kNumLock = 1u << 4, kSuper = 1u << 6;
// Caps Lock and Num Lock never change which accelerator a key is.
inline constexpr unsigned kLockModifiers = kCapsLock | kNumLock;

struct KeyGrab {
  std::string keysym;  // X's name of the key, e.g. "q", "F5"
  unsigned modifiers = 0;
  std::string item;    // the menu item's id
};

// Every item of the menu, submenus included, that has an accelerator.
std::vector<KeyGrab> key_grabs(const std::vector<MenuItem>& menu);

// The lock states a grab is made under too, so it holds whatever locks are on.
std::vector<unsigned> with_lock_states(unsigned modifiers);

// The item a pressed key names: `keysym` unshifted, `state` the event's.
std::optional<std::string> item_of_key(const std::vector<KeyGrab>& grabs, std::string_view keysym, unsigned state);

}  // namespace weft::chromium
