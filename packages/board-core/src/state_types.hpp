// Small records shared by the handle's state and its lanes.
#pragma once

#include <cstdint>
#include <string>

namespace bc {

struct Style {
  std::uint32_t kind = 0;
  std::string color;
  std::uint32_t size = 0;
  std::uint32_t brush = 0;
};

}  // namespace bc
