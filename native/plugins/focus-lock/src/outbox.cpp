#include "outbox.hpp"

#include <algorithm>
#include <chrono>
#include <set>

namespace moravine::focus_lock {

using weft::Err;
using weft::Json;

std::uint64_t system_now_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// --- the page's form ---

Json item_json(const Item& item) {
  Json report = Json::object();
  report["sessionId"] = item.report.session_id;
  if (item.report.state) report["state"] = *item.report.state;
  if (item.report.event) report["event"] = *item.report.event;
  if (item.report.reason) report["reason"] = *item.report.reason;
  if (item.report.occurred_at) report["occurredAt"] = *item.report.occurred_at;
  Json out = Json::object();
  out["id"] = item.id;
  out["queuedAt"] = item.queued_at;
  out["report"] = std::move(report);
  return out;
}

// --- reading ---

namespace {

// The fields of a record, from its object form (by key, others ignored) or
// its array form (in order; `min` of them required, missing ones count as
// absent). Null where a field is absent.
Json fields_of(const Json& v, const std::vector<const char*>& keys, std::size_t min, const char* what,
               std::string& error) {
  Json out = Json::array();
  if (v.is_object()) {
    for (const char* k : keys) {
      auto it = v.find(k);
      out.push_back(it == v.end() ? Json() : *it);
    }
    return out;
  }
  if (v.is_array() && v.size() >= min && v.size() <= keys.size()) {
    for (std::size_t i = 0; i < keys.size(); ++i) out.push_back(i < v.size() ? v[i] : Json());
    return out;
  }
  error = std::string(what) + ": expected an object or an array of " +
          (min == keys.size() ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(keys.size())) +
          ", found " + v.type_name();
  return Json();
}

bool read_u64(const Json& v, std::uint64_t& out) {
  if (!v.is_number_unsigned()) return false;
  out = v.get<std::uint64_t>();
  return true;
}

bool read_text(const Json& v, std::optional<std::string>& out) {
  if (v.is_null()) return true;
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

weft::Result<Report> report_in_file(const Json& v) {
  std::string error;
  Json f = fields_of(v, {"sessionId", "state", "event", "reason", "occurredAt"}, 1, "report", error);
  if (!error.empty()) return Err{error};
  Report r;
  if (!f[0].is_string()) return Err{"report: sessionId must be a string"};
  r.session_id = f[0].get<std::string>();
  if (!read_text(f[1], r.state) || !read_text(f[2], r.event) || !read_text(f[3], r.reason) ||
      !read_text(f[4], r.occurred_at))
    return Err{"report: a field is neither a string nor null"};
  return r;
}

weft::Result<Item> item_in_file(const Json& v) {
  std::string error;
  Json f = fields_of(v, {"id", "queuedAt", "report"}, 3, "item", error);
  if (!error.empty()) return Err{error};
  Item item;
  if (!read_u64(f[0], item.id)) return Err{"item: id must be an unsigned integer"};
  if (!read_u64(f[1], item.queued_at)) return Err{"item: queuedAt must be an unsigned integer"};
  auto r = report_in_file(f[2]);
  if (!r) return std::move(r).take_error();
  item.report = std::move(r).value();
  return item;
}

}  // namespace

weft::Result<Outbox> parse_outbox(std::string_view text) {
  // The parser would skip a byte-order mark; the file never has one.
  if (text.starts_with("\xEF\xBB\xBF")) return Err{"a byte-order mark before the value"};
  std::string duplicate;
  std::vector<std::set<std::string>> keys;
  auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) keys.emplace_back();
    else if (event == Json::parse_event_t::object_end) keys.pop_back();
    else if (event == Json::parse_event_t::key && !keys.back().insert(parsed.get<std::string>()).second &&
             duplicate.empty())
      duplicate = parsed.get<std::string>();
    return true;
  };
  Json doc = Json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Err{"not JSON"};
  if (!duplicate.empty()) return Err{"the key " + duplicate + " appears twice in one object"};

  std::string error;
  Json f = fields_of(doc, {"nextId", "items"}, 2, "outbox", error);
  if (!error.empty()) return Err{error};
  Outbox out;
  if (!read_u64(f[0], out.next_id)) return Err{"outbox: nextId must be an unsigned integer"};
  if (!f[1].is_array()) return Err{"outbox: items must be an array"};
  for (const Json& v : f[1]) {
    auto item = item_in_file(v);
    if (!item) return std::move(item).take_error();
    out.items.push_back(std::move(item).value());
  }
  std::stable_sort(out.items.begin(), out.items.end(), [](const Item& a, const Item& b) { return a.id < b.id; });
  if (!out.items.empty()) out.next_id = std::max(out.next_id, out.items.back().id);
  if (out.next_id > kOutboxMaxId) {
    // Only a damaged file counts this far, and the page could never ack such
    // ids. Renumbering from 1 in the same order keeps every report (dropping
    // them would lose reports the school has not had), and it is safe: the
    // file is read before the page has seen any of its ids.
    std::uint64_t id = 0;
    for (Item& item : out.items) item.id = ++id;
    out.next_id = id;
  }
  return out;
}

weft::Result<Report> report_of(const Json& v) {
  if (!v.is_object()) return Err{std::string("expected an object, found ") + v.type_name()};
  Report r;
  auto sid = v.find("sessionId");
  if (sid == v.end()) return Err{"missing field sessionId"};
  if (!sid->is_string()) return Err{std::string("sessionId: expected a string, found ") + sid->type_name()};
  r.session_id = sid->get<std::string>();
  const std::pair<const char*, std::optional<std::string>*> optional_fields[] = {
      {"state", &r.state}, {"event", &r.event}, {"reason", &r.reason}, {"occurredAt", &r.occurred_at}};
  for (const auto& [key, slot] : optional_fields) {
    auto it = v.find(key);
    if (it == v.end()) continue;
    if (!read_text(*it, *slot))
      return Err{std::string(key) + ": expected a string or null, found " + it->type_name()};
  }
  return r;
}

bool valid_report(const Report& r) {
  auto fits = [](const std::string& s) { return !s.empty() && s.size() <= kReportTextMax; };
  if (!fits(r.session_id)) return false;
  if (!r.state && !r.event) return false;
  for (const auto* f : {&r.state, &r.event, &r.reason, &r.occurred_at})
    if (*f && !fits(**f)) return false;
  return true;
}

// --- the file ---

fs::path temp_path_of(const fs::path& file) {
  fs::path p = file;
  p += ".tmp";
  return p;
}

fs::path aside_path_of(const fs::path& file, unsigned n) {
  fs::path p = file;
  p += ".bad";
  if (n > 0) p += "." + std::to_string(n);
  return p;
}

OutboxPaths::OutboxPaths(fs::path f) : file(std::move(f)), tmp(temp_path_of(file)), dir(file.parent_path()) {}

weft::Result<void> save_outbox_text(OutboxFiles& files, const OutboxPaths& at,
                                    std::span<const std::string_view> text) {
  auto made = files.create_dirs(at.dir);
  if (!made) return std::move(made).take_error();
  auto fd = files.open_truncate(at.tmp);
  if (!fd) return std::move(fd).take_error();
  auto r = files.write_all(fd.value(), text);
  if (r) r = files.flush(fd.value());
  files.close(fd.value());
  if (!r) return r;
  if (auto renamed = files.rename(at.tmp, at.file); !renamed) return renamed;
  // The new name lives in the folder: without flushing it a power cut can
  // bring back the old file, or none.
  if (auto flushed = files.flush_dir(at.dir); !flushed) return flushed;
  for (const fs::path& m : made.value())
    if (auto flushed = files.flush_dir(m.parent_path()); !flushed) return flushed;
  return {};
}

weft::Result<void> save_outbox(OutboxFiles& files, const fs::path& file, const Outbox& outbox) {
  const std::string text = outbox_text(outbox);
  const std::string_view parts[] = {text};
  return save_outbox_text(files, OutboxPaths(file), parts);
}

LoadedOutbox load_outbox(OutboxFiles& files, const fs::path& file, std::ostream& log) {
  auto text = files.read(file);
  if (text && !text.value()) return {};  // no file yet
  std::string why;
  if (!text) {
    why = text.error();
  } else {
    auto parsed = parse_outbox(*text.value());
    if (parsed) return {std::move(parsed).value(), true};
    why = parsed.error();
  }
  // Left in place, the next save would replace it and every report in it;
  // an earlier copy set aside may hold reports too, so each keeps its name.
  std::optional<fs::path> aside;
  std::string stuck = "every name up to " + aside_path_of(file, kAsideNames - 1).filename().string() + " is taken";
  for (unsigned n = 0; n < kAsideNames && !aside; ++n) {
    auto moved = files.rename_noreplace(file, aside_path_of(file, n));
    if (!moved) {
      stuck = moved.error();
      break;
    }
    if (moved.value()) aside = aside_path_of(file, n);
  }
  if (!aside) {
    log << "[focus-lock] cannot read " << file.string() << " (" << why << ") nor move it aside (" << stuck
        << "); this run keeps its focus reports in memory only" << std::endl;
    return {Outbox{}, false};
  }
  (void)files.flush_dir(file.parent_path());
  log << "[focus-lock] cannot read " << file.string() << " (" << why << "); moved it to " << aside->string()
      << " and started an empty outbox" << std::endl;
  return {};
}

// --- the store ---

OutboxStore::OutboxStore(std::optional<fs::path> path, Outbox outbox, std::shared_ptr<OutboxFiles> files,
                         Clock clock)
    : paths_(path ? std::optional<OutboxPaths>(std::in_place, std::move(*path)) : std::nullopt),
      next_id_(outbox.next_id),
      items_(std::move(outbox.items)),
      files_(std::move(files)),
      clock_(std::move(clock)) {}

void OutboxStore::save_locked() {
  if (!paths_) return;
  head_.clear();
  append_outbox_head(head_, next_id_);
  const std::string_view parts[] = {head_, items_.joined(), kOutboxTail};
  // A failed save is not the page's problem: memory stays authoritative and
  // the next successful save writes all of it.
  (void)save_outbox_text(*files_, *paths_, parts);
}

weft::Result<std::uint64_t> OutboxStore::push(Report report) {
  std::lock_guard lock(mu_);
  if (!valid_report(report)) return Err{kInvalidReport};
  // Without a time two equal reports are told apart only by what came
  // between, so only the newest counts.
  const Item* same = items_.find(report, /*newest_only=*/!report.occurred_at);
  std::uint64_t id = 0;
  if (same) {
    id = same->id;
  } else {
    if (next_id_ >= kOutboxMaxId) {
      if (!items_.empty()) return Err{kOutboxIdsUsedUp};
      next_id_ = 0;  // nothing left that an old id could reach
    }
    id = ++next_id_;
    items_.push_back(Item{id, clock_(), std::move(report)});
    while (items_.size() > kOutboxLimit) items_.pop_front();
  }
  save_locked();
  return id;
}

std::vector<Item> OutboxStore::list() {
  std::lock_guard lock(mu_);
  const std::uint64_t now = clock_();
  auto expired = [now](const Item& i) {
    if (i.queued_at > now) return i.queued_at - now > kOutboxMaxAgeMs;
    return now - i.queued_at >= kOutboxMaxAgeMs;
  };
  if (items_.erase_if(expired) > 0) save_locked();
  return {items_.items().begin(), items_.items().end()};
}

void OutboxStore::ack(std::uint64_t id) {
  std::lock_guard lock(mu_);
  if (items_.erase_if([id](const Item& i) { return i.id == id; }) > 0) save_locked();
}

Outbox OutboxStore::snapshot() const {
  std::lock_guard lock(mu_);
  return Outbox{next_id_, {items_.items().begin(), items_.items().end()}};
}

std::optional<fs::path> OutboxStore::path() const {
  if (!paths_) return std::nullopt;
  return paths_->file;
}

}  // namespace moravine::focus_lock
