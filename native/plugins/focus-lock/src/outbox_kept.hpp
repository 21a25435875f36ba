#pragma once
// The queued items with what a push and a save need of them at hand. Each
// item's text in the file is made once, when it is queued or loaded, and
// kept with the others in one buffer in their order, so a save writes that
// buffer instead of serialising every item again. Beside it a hash of each
// report, so the duplicate test of a push reads a few kilobytes rather than
// every report.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "outbox_records.hpp"

namespace moravine::focus_lock {

class KeptItems {
 public:
  KeptItems() = default;
  explicit KeptItems(std::vector<Item> items);

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const std::deque<Item>& items() const { return items_; }

  void push_back(Item item);
  void pop_front();
  // Removes every item `gone` answers true for; answers how many.
  template <class Gone>
  std::size_t erase_if(Gone gone);

  // The oldest item whose report equals `report`; with `newest_only`, the
  // newest item when its report does. Null when there is none.
  const Item* find(const Report& report, bool newest_only = false) const;

  // The items' texts joined by commas: the file between `[` and `]`.
  std::string_view joined() const;

 private:
  struct Meta {
    std::uint64_t hash;  // of the report
    std::size_t end;     // where the item's text and its comma end in text_
  };
  std::size_t offset(std::size_t at) const { return at - base_; }
  void erase_marked(const std::vector<bool>& gone);

  std::deque<Item> items_;
  std::deque<Meta> meta_;  // one per item, in the same order
  // Each kept item's text followed by a comma. Positions count from the first
  // byte ever kept: the bytes before `start_` belong to dropped items and are
  // cut off once they are as many as the live ones.
  std::string text_;
  std::size_t base_ = 0;   // the position of text_[0]
  std::size_t start_ = 0;  // the position of the oldest item's text
};

template <class Gone>
std::size_t KeptItems::erase_if(Gone gone) {
  std::vector<bool> marked(items_.size());
  std::size_t n = 0, leading = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    marked[i] = gone(static_cast<const Item&>(items_[i]));
    n += marked[i];
    if (marked[i] && leading == i) ++leading;
  }
  if (n == leading) {
    for (std::size_t i = 0; i < n; ++i) pop_front();  // acks come mostly in order
  } else {
    erase_marked(marked);
  }
  return n;
}

}  // namespace moravine::focus_lock
