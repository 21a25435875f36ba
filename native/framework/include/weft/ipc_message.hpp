#pragma once
// What a page's IPC message may hold, the same for every backend: argument
// and header texts are parsed here with a nesting limit, and command names
// and headers that cannot be passed on as plain text are refused.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "weft/invoke.hpp"
#include "weft/json.hpp"
#include "weft/result.hpp"

namespace weft {

// Arrays and objects inside one another; our commands take flat objects.
inline constexpr std::size_t kMaxArgsDepth = 128;

// The arguments of a call, sent as JSON text.
Result<Json> parse_call_args(std::string_view json_text);

// The headers of a call, sent as the JSON text of an object of strings;
// names come out lower-case.
Result<Headers> parse_call_headers(std::string_view json_text);

// Why a call's command name or headers are refused, if they are. A NUL or
// another control character would be cut or read differently further on.
std::optional<std::string> call_text_error(std::string_view command, const Headers& headers);

}  // namespace weft
