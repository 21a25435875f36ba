// What the LaTeX parser and the \ce parser share: the tree being built and
// the limits that bound the work.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "codes.hpp"
#include "parser.hpp"
#include "tree.hpp"

namespace bm {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

class ParseState {
 public:
  explicit ParseState(std::string_view s) : src(s) {}

  std::uint8_t status() const { return status_; }
  bool ok() const { return status_ == ST_OK; }

  // Records the first failure; always false, so callers can return it.
  bool fail(std::uint8_t st) {
    if (status_ == ST_OK) status_ = st;
    return false;
  }

  // One unit of work; false once the budget is spent.
  bool step() {
    if (++steps_ > kParseBudget) return fail(ST_OUT_OF_BUDGET);
    return ok();
  }

  // One level deeper in the tree, whether or not braces say so.
  bool enter() {
    if (++depth_ > kMaxTreeDepth) return fail(ST_TOO_DEEP);
    return ok();
  }
  void leave() { --depth_; }

  // A new node's index, or kNone (and TOO_MANY_NODES) past the limit.
  std::uint32_t add(K kind) {
    if (!ok()) return kNone;
    if (tree.nodes.size() >= kMaxNodes) {
      fail(ST_TOO_MANY_NODES);
      return kNone;
    }
    tree.nodes.emplace_back();
    tree.nodes.back().kind = kind;
    return static_cast<std::uint32_t>(tree.nodes.size() - 1);
  }

  void kid(std::uint32_t parent, std::uint32_t child) {
    if (ok() && parent != kNone && child != kNone) tree.nodes[parent].kids.push_back(child);
  }

  std::vector<Node>& nodes() { return tree.nodes; }

  std::string_view src;
  std::size_t pos = 0;
  Tree tree;

 private:
  std::uint8_t status_ = ST_OK;
  std::uint32_t steps_ = 0;
  int depth_ = 0;
};

}  // namespace bm
