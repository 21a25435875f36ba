/*
 * Turns the configured port text into a number, falling back to a fixed port.
 */
#include "local_port.hpp"

#include <charconv>

namespace moravine {

std::uint16_t local_server_port_of(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  // from_chars accepts no plus sign, so one is dropped here; "++47850" still falls back.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint16_t port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The end check refuses trailing text such as "47872x"; 70000 overflows and sets ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return kFallbackLocalPort;
  if (port < 47800 || port > 47899) return kFallbackLocalPort;
  return port;
}

}  // namespace moravine
