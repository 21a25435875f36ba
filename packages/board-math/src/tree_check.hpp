// What every reader of a parsed tree (text form, layout, speech) takes for
// granted: each child index names a node, each node hangs from one parent
// only, and each kind has the children its readers index.
#pragma once

#include "tree.hpp"

namespace bm {

bool tree_well_formed(const Tree& tree);

}  // namespace bm
