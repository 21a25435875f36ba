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

// --- writing ---

namespace {

void put_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s, plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    }
  }
  out.append(s, plain, s.size() - plain);
  out += '"';
}

void put_field(std::string& out, const char* key, const std::optional<std::string>& value) {
  if (!value) return;
  out += ",\"";
  out += key;
  out += "\":";
  put_string(out, *value);
}

void put_item(std::string& out, const Item& item) {
  out += "{\"id\":";
  out += std::to_string(item.id);
  out += ",\"queuedAt\":";
  out += std::to_string(item.queued_at);
  out += ",\"report\":{\"sessionId\":";
  put_string(out, item.report.session_id);
  put_field(out, "state", item.report.state);
  put_field(out, "event", item.report.event);
  put_field(out, "reason", item.report.reason);
  put_field(out, "occurredAt", item.report.occurred_at);
  out += "}}";
}

}  // namespace

std::string outbox_text(const Outbox& outbox) {
  std::string out;
  out.reserve(32 + outbox.items.size() * 256);
  out += "{\"nextId\":";
  out += std::to_string(outbox.next_id);
  out += ",\"items\":[";
  for (std::size_t i = 0; i < outbox.items.size(); ++i) {
    if (i) out += ',';
    put_item(out, outbox.items[i]);
  }
  out += "]}";
  return out;
}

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

weft::Result<void> save_outbox(OutboxFiles& files, const fs::path& file, const Outbox& outbox) {
  const fs::path dir = file.parent_path();
  auto made = files.create_dirs(dir);
  if (!made) return std::move(made).take_error();
  const std::string text = outbox_text(outbox);
  const fs::path tmp = temp_path_of(file);
  auto fd = files.open_truncate(tmp);
  if (!fd) return std::move(fd).take_error();
  auto r = files.write_all(fd.value(), text);
  if (r) r = files.flush(fd.value());
  files.close(fd.value());
  if (!r) return r;
  if (auto renamed = files.rename(tmp, file); !renamed) return renamed;
  // The new name lives in the folder: without flushing it a power cut can
  // bring back the old file, or none.
  if (auto flushed = files.flush_dir(dir); !flushed) return flushed;
  for (const fs::path& m : made.value())
    if (auto flushed = files.flush_dir(m.parent_path()); !flushed) return flushed;
  return {};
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
    : path_(std::move(path)), outbox_(std::move(outbox)), files_(std::move(files)), clock_(std::move(clock)) {}

void OutboxStore::save_locked() {
  // A failed save is not the page's problem: memory stays authoritative and
  // the next successful save writes all of it.
  if (path_) (void)save_outbox(*files_, *path_, outbox_);
}

weft::Result<std::uint64_t> OutboxStore::push(const Report& report) {
  std::lock_guard lock(mu_);
  if (!valid_report(report)) return Err{kInvalidReport};
  auto& items = outbox_.items;
  std::optional<std::uint64_t> id;
  if (report.occurred_at) {
    auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.report == report; });
    if (it != items.end()) id = it->id;
  } else if (!items.empty() && items.back().report == report) {
    // Without a time two equal reports are told apart only by what came between.
    id = items.back().id;
  }
  if (!id) {
    if (outbox_.next_id >= kOutboxMaxId) {
      if (!items.empty()) return Err{kOutboxIdsUsedUp};
      outbox_.next_id = 0;  // nothing left that an old id could reach
    }
    id = ++outbox_.next_id;
    items.push_back(Item{*id, clock_(), report});
    if (items.size() > kOutboxLimit)
      items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(items.size() - kOutboxLimit));
  }
  save_locked();
  return *id;
}

std::vector<Item> OutboxStore::list() {
  std::lock_guard lock(mu_);
  const std::uint64_t now = clock_();
  auto expired = [now](const Item& i) {
    if (i.queued_at > now) return i.queued_at - now > kOutboxMaxAgeMs;
    return now - i.queued_at >= kOutboxMaxAgeMs;
  };
  if (std::erase_if(outbox_.items, expired) > 0) save_locked();
  return outbox_.items;
}

void OutboxStore::ack(std::uint64_t id) {
  std::lock_guard lock(mu_);
  if (std::erase_if(outbox_.items, [id](const Item& i) { return i.id == id; }) > 0) save_locked();
}

Outbox OutboxStore::snapshot() const {
  std::lock_guard lock(mu_);
  return outbox_;
}

}  // namespace moravine::focus_lock
