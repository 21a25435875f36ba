#include "overlay_rules.hpp"

#include <algorithm>
#include <string_view>

#include "window_owner.hpp"

namespace moravine::focus_lock {

using platform::OwnerLists;
using platform::Rect;
using platform::StackedWindow;

bool overlaps_strictly(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

namespace {

bool named_in(const StackedWindow& w, const std::vector<std::string_view>& names) {
  for (std::string_view n : names) {
    if (n == w.process || n == w.wm_class || n == w.wm_instance) return true;
  }
  return false;
}

bool typed_in(const StackedWindow& w, const std::vector<std::string_view>& types) {
  return std::any_of(w.types.begin(), w.types.end(), [&](const std::string& t) {
    return std::find(types.begin(), types.end(), t) != types.end();
  });
}

}  // namespace

bool covers_class(const StackedWindow& w, const Rect& ours, const OwnProcesses& own, const OwnerLists& lists) {
  if (!w.pid) return false;
  // A program we started (a browser for a link) covers like any other.
  if (made_by_us(w.pid, own)) return false;
  if (!(w.alpha > kMinAlpha)) return false;
  if (w.bounds.width < kMinSide || w.bounds.height < kMinSide) return false;
  if (!overlaps_strictly(w.bounds, ours)) return false;
  if (named_in(w, lists.always)) return true;
  if (typed_in(w, lists.passed_types)) return false;
  return !named_in(w, lists.ignored);
}

bool any_covers(const std::vector<StackedWindow>& above, const Rect& ours, const OwnProcesses& own,
                const OwnerLists& lists) {
  return std::any_of(above.begin(), above.end(),
                     [&](const StackedWindow& w) { return covers_class(w, ours, own, lists); });
}

}  // namespace moravine::focus_lock
