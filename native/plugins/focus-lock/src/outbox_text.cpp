#include "outbox_text.hpp"

#include <charconv>

namespace moravine::focus_lock {

namespace {

void put_number(std::string& out, std::uint64_t n) {
  char buf[20];
  auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  out.append(buf, static_cast<std::size_t>(end - buf));
}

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

void put_field(std::string& out, std::string_view key, const std::optional<std::string>& value) {
  if (!value) return;
  out += ",\"";
  out += key;
  out += "\":";
  put_string(out, *value);
}

}  // namespace

void append_item_text(std::string& out, const Item& item) {
  out += "{\"id\":";
  put_number(out, item.id);
  out += ",\"queuedAt\":";
  put_number(out, item.queued_at);
  out += ",\"report\":{\"sessionId\":";
  put_string(out, item.report.session_id);
  put_field(out, "state", item.report.state);
  put_field(out, "event", item.report.event);
  put_field(out, "reason", item.report.reason);
  put_field(out, "occurredAt", item.report.occurred_at);
  out += "}}";
}

void append_outbox_head(std::string& out, std::uint64_t next_id) {
  out += "{\"nextId\":";
  put_number(out, next_id);
  out += ",\"items\":[";
}

std::string outbox_text(const Outbox& outbox) {
  std::string out;
  out.reserve(32 + outbox.items.size() * 256);
  append_outbox_head(out, outbox.next_id);
  for (std::size_t i = 0; i < outbox.items.size(); ++i) {
    if (i) out += ',';
    append_item_text(out, outbox.items[i]);
  }
  out += kOutboxTail;
  return out;
}

}  // namespace moravine::focus_lock
