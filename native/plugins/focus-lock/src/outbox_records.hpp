#pragma once
// The records of the focus outbox: a report as the page gives it, the item
// that queues it, and the outbox as its file holds it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace moravine::focus_lock {

// Texts are UTF-8; an absent field is nullopt.
struct Report {
  std::string session_id;
  std::optional<std::string> state;
  std::optional<std::string> event;
  std::optional<std::string> reason;
  std::optional<std::string> occurred_at;
  friend bool operator==(const Report&, const Report&) = default;
};

struct Item {
  std::uint64_t id = 0;
  std::uint64_t queued_at = 0;  // ms since the Unix epoch
  Report report;
  friend bool operator==(const Item&, const Item&) = default;
};

struct Outbox {
  std::uint64_t next_id = 0;  // the last id handed out
  std::vector<Item> items;    // ascending by id, oldest first
  friend bool operator==(const Outbox&, const Outbox&) = default;
};

}  // namespace moravine::focus_lock
