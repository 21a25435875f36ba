// LaTeX to formula tree, bounded by a work budget, a tree depth and a node
// count so that no input can run long or exhaust the stack.
#pragma once

#include <cstdint>
#include <string_view>

#include "tree.hpp"

namespace bm {

inline constexpr std::uint32_t kParseBudget = 200000;
inline constexpr int kMaxTreeDepth = 48;
inline constexpr std::size_t kMaxNodes = 4096;

struct ParseResult {
  std::uint8_t status;  // ST_OK or the failing status
  Tree tree;
};

ParseResult parse_latex(std::string_view latex);

}  // namespace bm
