// LaTeX to formula tree, bounded by a work budget, a tree depth and a node
// count so that no input can run long or exhaust the stack.
#pragma once

#include <cstdint>
#include <string_view>

#include "tree.hpp"

namespace bm {

inline constexpr std::uint32_t kParseBudget = 200000;
// Levels of the tree, counted by the parser itself (a group, an argument,
// \left, \not), not only by braces: every recursive walk of the tree
// (layout, text form, speech) stays within the module's 256 KiB stack.
inline constexpr int kMaxTreeDepth = 48;
// About one node per byte of the longest formula (4,096 bytes).
inline constexpr std::size_t kMaxNodes = 4096;

struct ParseResult {
  std::uint8_t status;  // ST_OK or the failing status
  Tree tree;
};

ParseResult parse_latex(std::string_view latex);

}  // namespace bm
