/*
 * Flattens the menu tree into key grabs, and later maps a pressed key back to an item id. Both
 * ways lower-case one-letter keysyms, so a change to one needs the same change in the other.
 */
#include "key_grabs.hpp"

#include "weft/text.hpp"

namespace weft::chromium {

namespace {

constexpr unsigned kAccelerators = kShift | kControl | kAlt | kSuper;

void collect(const std::vector<MenuItem>& items, std::vector<KeyGrab>& out) {
  for (const MenuItem& item : items) {
    if (item.submenu) {
      collect(item.items, out);
      continue;
    }
    auto a = parse_accelerator(item.accelerator);
    if (!a || item.id.empty()) continue;
    unsigned mods = (a->control ? kControl : 0) | (a->shift ? kShift : 0) | (a->alt ? kAlt : 0) | (a->super ? kSuper : 0);
    // Letters are grabbed by their unshifted keysym, as X names the key.
    out.push_back({a->key.size() == 1 ? ascii_lower(a->key) : a->key, mods, item.id});
  }
}

}  // namespace

std::vector<KeyGrab> key_grabs(const std::vector<MenuItem>& menu) {
  std::vector<KeyGrab> out;
  collect(menu, out);
  return out;
}

std::vector<unsigned> with_lock_states(unsigned modifiers) {
  return {modifiers, modifiers | kCapsLock, modifiers | kNumLock, modifiers | kCapsLock | kNumLock};
}

std::optional<std::string> item_of_key(const std::vector<KeyGrab>& grabs, std::string_view keysym, unsigned state) {
  // Lock and mouse button bits are dropped: Ctrl+Q with Num Lock on arrives as 0x14 and is
  // compared as 0x04.
  unsigned mods = state & kAccelerators;
  std::string key = keysym.size() == 1 ? ascii_lower(std::string(keysym)) : std::string(keysym);
  // When two items share an accelerator, the one earlier in the menu wins.
  for (const KeyGrab& g : grabs)
    if (g.modifiers == mods && g.keysym == key) return g.item;
  return std::nullopt;
}

}  // namespace weft::chromium
