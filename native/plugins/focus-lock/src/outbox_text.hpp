#pragma once
// The outbox file's text: compact JSON, keys in a fixed order, absent report
// fields left out. An item's text does not change while it is queued, so the
// store keeps each one (KeptItems) and a save writes them as they are.

#include <string>
#include <string_view>

#include "outbox_records.hpp"

namespace moravine::focus_lock {

// `{"id":…,"queuedAt":…,"report":{…}}`, appended to `out`.
void append_item_text(std::string& out, const Item& item);

// The whole file: `{"nextId":…,"items":[`, the items' texts joined by
// commas, `]}`.
std::string outbox_text(const Outbox& outbox);

// The file around the items: `{"nextId":…,"items":[` and `]}`.
void append_outbox_head(std::string& out, std::uint64_t next_id);
inline constexpr std::string_view kOutboxTail = "]}";

}  // namespace moravine::focus_lock
