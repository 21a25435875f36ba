#pragma once
// The outbox of focus reports: every report the page wants to send to the
// school's server waits here, in memory and in one JSON file, until the page
// acknowledges it, so that reports survive a lost network, a closed
// application and a crash.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "outbox_files.hpp"
#include "outbox_kept.hpp"
#include "outbox_records.hpp"
#include "outbox_text.hpp"
#include "weft/json.hpp"
#include "weft/result.hpp"

namespace moravine::focus_lock {

inline constexpr std::size_t kOutboxLimit = 500;
inline constexpr std::uint64_t kOutboxMaxAgeMs = 21'600'000;  // 6 hours
inline constexpr std::size_t kReportTextMax = 64;             // bytes
inline constexpr const char* kOutboxFileName = "focus-outbox.json";
inline constexpr const char* kInvalidReport = "báo cáo không hợp lệ";
// The largest id the page's numbers hold exactly (2^53 - 1): a larger one
// could not come back in an `outbox_ack`.
inline constexpr std::uint64_t kOutboxMaxId = 9'007'199'254'740'991;
inline constexpr const char* kOutboxIdsUsedUp = "the outbox has no id left until its items are acknowledged";
// Names tried for unreadable files moved aside before this run gives up writing.
inline constexpr unsigned kAsideNames = 1000;

// Milliseconds since the Unix epoch; 0 before it.
using Clock = std::function<std::uint64_t()>;
std::uint64_t system_now_ms();

// One item as the page gets it, the same as in the file.
weft::Json item_json(const Item& item);
// Object or array forms, unknown keys ignored, duplicate keys and anything
// after the value refused. Items come back sorted by id and `next_id` at
// least the largest id; a file counting past kOutboxMaxId has its items
// numbered again from 1.
weft::Result<Outbox> parse_outbox(std::string_view text);

// The page's `report` argument: an object with a string `sessionId` and the
// other four strings, null or missing. The error says what is mistyped.
weft::Result<Report> report_of(const weft::Json& value);
// The rules a new report must meet before it is queued.
bool valid_report(const Report& report);

// `focus-outbox.json.tmp` beside the file, and the names for unreadable
// copies: `focus-outbox.json.bad`, then `.bad.1`, `.bad.2`, ...
fs::path temp_path_of(const fs::path& file);
fs::path aside_path_of(const fs::path& file, unsigned n = 0);

// Where the outbox is written: the file, the temporary file beside it, and
// their folder.
struct OutboxPaths {
  explicit OutboxPaths(fs::path file);
  fs::path file, tmp, dir;
};

// Writes the file's text, given in parts, through the temporary file: write,
// flush, rename, then flush the folder (and the parents of folders it had
// to make).
weft::Result<void> save_outbox_text(OutboxFiles& files, const OutboxPaths& at,
                                    std::span<const std::string_view> text);
// The same with the whole outbox serialised afresh.
weft::Result<void> save_outbox(OutboxFiles& files, const fs::path& file, const Outbox& outbox);

struct LoadedOutbox {
  Outbox outbox;
  // False when an unreadable file could not be moved aside: it must not be
  // overwritten, so this run keeps its reports in memory only.
  bool writable = true;
};
// A missing file is an empty outbox. A file that does not load is moved to
// the first free aside name, never over an earlier one, with a line on
// `log`, and the outbox starts empty.
LoadedOutbox load_outbox(OutboxFiles& files, const fs::path& file, std::ostream& log);

// The managed outbox. One mutex covers the contents and every file write.
class OutboxStore {
 public:
  // Without a path the outbox lives in memory only.
  OutboxStore(std::optional<fs::path> path, Outbox outbox, std::shared_ptr<OutboxFiles> files, Clock clock);

  // The id of the item that now holds the report; kInvalidReport when it
  // breaks the rules. An equal report already queued is not queued again.
  // Ids are never handed out twice while an item may still be sent or
  // acknowledged: past kOutboxMaxId they start again from 1 only once the
  // outbox is empty, and until then a new report is refused (kOutboxIdsUsedUp).
  weft::Result<std::uint64_t> push(Report report);
  // The items younger than 6 hours (and not stamped as far in the future).
  std::vector<Item> list();
  void ack(std::uint64_t id);

  Outbox snapshot() const;
  std::optional<fs::path> path() const;

 private:
  void save_locked();

  mutable std::mutex mu_;
  const std::optional<OutboxPaths> paths_;
  std::uint64_t next_id_ = 0;
  KeptItems items_;   // ascending by id, oldest first
  std::string head_;  // the file's text before the items, its buffer reused
  std::shared_ptr<OutboxFiles> files_;
  Clock clock_;
};

}  // namespace moravine::focus_lock
