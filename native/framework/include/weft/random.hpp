#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace weft {

// Fills the span from the operating system's random source; fatal if it cannot.
void random_bytes(std::span<std::uint8_t> out);

// `bytes` random bytes as lower-case hex.
std::string random_hex(std::size_t bytes);

// Compares in time that depends only on the lengths, not on where they differ.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace weft
