/*
 * Turns the JSON text of a call's arguments and headers into values, and checks the command name
 * and headers for characters they may not hold. Both parsers go through parse_limited, which
 * measures nesting before it builds anything. Parsing headers does not check their characters;
 * that is the separate job of call_text_error, which works on the finished map.
 */
#include "weft/ipc_message.hpp"

#include "weft/text.hpp"

namespace weft {

namespace {

// Is the nesting of arrays and objects deeper than `limit`? Counted before
// parsing, so no parse ever goes that deep; brackets inside strings do not
// count. Text that is not JSON is left to the parser to refuse.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 1, {"a":[1]} reaches depth 1 at the brace and 2 at the bracket, so it is
      // refused there.
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth > 0 test above keeps a stray closing bracket from wrapping the unsigned counter
      // round to a huge value.
      --depth;
    }
  }
  return false;
}

Result<Json> parse_limited(std::string_view text, std::size_t limit, const char* what) {
  if (nests_deeper_than(text, limit))
    return Err{std::string("invalid IPC message: the ") + what + " nest deeper than " + std::to_string(limit) +
               " levels"};
  // The last argument turns exceptions off: bad text yields a discarded value, which the next line
  // must test before anyone uses it.
  Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
  if (parsed.is_discarded()) return Err{std::string("invalid IPC message: the ") + what + " are not JSON"};
  return parsed;
}

// Bytes from 0x80 up do not count, so UTF-8 text passes; callers cast to unsigned char because a
// negative char would compare as below 0x20.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

Result<Json> parse_call_args(std::string_view json_text) {
  return parse_limited(json_text, kMaxArgsDepth, "arguments");
}

Result<Headers> parse_call_headers(std::string_view json_text) {
  // A limit of 1 leaves room for the header object itself and nothing nested inside it.
  auto parsed = parse_limited(json_text, 1, "headers");
  if (!parsed) return std::move(parsed).take_error();
  if (!parsed->is_object()) return Err{"invalid IPC message: the headers are not an object"};
  Headers out;
  for (auto it = parsed->begin(); it != parsed->end(); ++it) {
    if (!it.value().is_string()) return Err{"invalid IPC message: a header is not a string"};
    // Names that differ only in case fall on the same key, and the one visited last wins.
    out[ascii_lower(it.key())] = it.value().get<std::string>();
  }
  return out;
}

std::optional<std::string> call_text_error(std::string_view command, const Headers& headers) {
  for (char c : command)
    if (is_control(static_cast<unsigned char>(c))) return "invalid command name";
  for (const auto& [name, value] : headers) {
    if (name.empty()) return "invalid header name";
    for (char c : name)
      if (is_control(static_cast<unsigned char>(c)) || c == ' ') return "invalid header name";
    for (char c : value)
      if (is_control(static_cast<unsigned char>(c)) && c != '\t') return "invalid value of header " + name;
  }
  return std::nullopt;
}

}  // namespace weft
