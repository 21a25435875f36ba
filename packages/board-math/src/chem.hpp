// \ce{…}: chemical formulas with automatic subscripts and charges, reaction
// arrows (with a condition in brackets) and the gas mark.
#pragma once

#include <cstdint>
#include <string_view>

#include "parse_state.hpp"

namespace bm {

// A K::Chem node built into st's tree, or kNone when st failed.
std::uint32_t parse_chem(ParseState& st, std::string_view body);

}  // namespace bm
