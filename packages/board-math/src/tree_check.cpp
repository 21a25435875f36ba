/*
 * Walks a tree from its root with an explicit stack, so a deep tree does not use up the call
 * stack, and stops at the first node that breaks a rule. Nodes that the root does not lead to are
 * not looked at.
 */
#include "tree_check.hpp"

#include <cstddef>
#include <vector>

namespace bm {

namespace {

// How many children a kind must have: [least, most].
bool kid_count_fits(const Node& n) {
  std::size_t k = n.kids.size();
  switch (n.kind) {
    case K::Frac:
    case K::Binom: return k == 2;
    case K::Sqrt: return k == 1 || k == 2;
    case K::Scripts: return k == 3;
    case K::Fence:
    case K::Accent:
    case K::Font:
    case K::Box:
    case K::Phantom:
    case K::Not:
    case K::Underbrace: return k == 1;
    case K::Sym:
    case K::Text:
    case K::Func:
    case K::Big:
    case K::LargeOp:
    case K::Space:
    case K::Raw:
    case K::Hole:
    case K::Style:
    case K::Tag: return k == 0;
    case K::Row:
    case K::Env:
    case K::Chem: return true;
  }
  return false;
}

}  // namespace

bool tree_well_formed(const Tree& tree) {
  const std::size_t size = tree.nodes.size();
  if (tree.root >= size) return false;
  std::vector<bool> seen(size, false);
  std::vector<std::uint32_t> todo{tree.root};
  seen[tree.root] = true;
  while (!todo.empty()) {
    const Node& n = tree.nodes[todo.back()];
    todo.pop_back();
    if (!kid_count_fits(n)) return false;
    for (std::uint32_t k : n.kids) {
      // Marking a node when it is pushed catches both a shared child and a cycle, and puts each
      // node on the stack at most once, so the loop ends.
      if (k >= size || seen[k]) return false;
      seen[k] = true;
      todo.push_back(k);
    }
  }
  return true;
}

}  // namespace bm
