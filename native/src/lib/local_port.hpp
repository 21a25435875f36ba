#pragma once
#include <cstdint>
#include <string_view>

namespace moravine {

// The local asset server's port, fixed when the client is built.
inline constexpr std::string_view kLocalServerPortText = "47872";
inline constexpr std::uint16_t kFallbackLocalPort = 47822;

// Trimmed, one leading "+" allowed, decimal; outside 47800..47899 or
// unparsable gives the fallback port.
std::uint16_t local_server_port_of(std::string_view text);

}  // namespace moravine
