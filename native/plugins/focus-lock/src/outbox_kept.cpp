#include "outbox_kept.hpp"

#include <functional>

#include "outbox_text.hpp"

namespace moravine::focus_lock {

namespace {

std::uint64_t report_hash(const Report& r) {
  std::uint64_t h = std::hash<std::string_view>{}(r.session_id);
  for (const auto* f : {&r.state, &r.event, &r.reason, &r.occurred_at}) {
    // An absent field mixes in differently from an empty one.
    std::uint64_t v = *f ? std::hash<std::string_view>{}(**f) : 0x9e3779b97f4a7c15u;
    h ^= v + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2);
  }
  return h;
}

}  // namespace

KeptItems::KeptItems(std::vector<Item> items) {
  for (Item& item : items) push_back(std::move(item));
}

void KeptItems::push_back(Item item) {
  append_item_text(text_, item);
  text_ += ',';
  meta_.push_back(Meta{report_hash(item.report), base_ + text_.size()});
  items_.push_back(std::move(item));
}

void KeptItems::pop_front() {
  start_ = meta_.front().end;
  meta_.pop_front();
  items_.pop_front();
  const std::size_t dead = offset(start_);
  if (dead >= text_.size() - dead) {
    text_.erase(0, dead);
    base_ = start_;
  }
}

void KeptItems::erase_marked(const std::vector<bool>& gone) {
  std::string text;
  text.reserve(text_.size() - offset(start_));
  std::deque<Item> items;
  std::deque<Meta> meta;
  std::size_t from = start_;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Meta m = meta_[i];
    if (!gone[i]) {
      text.append(text_, offset(from), m.end - from);
      meta.push_back(Meta{m.hash, text.size()});
      items.push_back(std::move(items_[i]));
    }
    from = m.end;
  }
  text_ = std::move(text);
  items_ = std::move(items);
  meta_ = std::move(meta);
  base_ = start_ = 0;
}

const Item* KeptItems::find(const Report& report, bool newest_only) const {
  if (items_.empty()) return nullptr;
  const std::uint64_t h = report_hash(report);
  const std::size_t first = newest_only ? items_.size() - 1 : 0;
  for (std::size_t i = first; i < items_.size(); ++i)
    if (meta_[i].hash == h && items_[i].report == report) return &items_[i];
  return nullptr;
}

std::string_view KeptItems::joined() const {
  const std::size_t from = offset(start_);
  if (from == text_.size()) return {};
  return std::string_view(text_).substr(from, text_.size() - from - 1);  // without the last comma
}

}  // namespace moravine::focus_lock
