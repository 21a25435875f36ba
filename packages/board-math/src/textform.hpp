// The one-line plain-text reading of a formula stored beside its LaTeX.
#pragma once

#include <string>

#include "tree.hpp"

namespace bm {

std::string text_form(const Tree& tree);

}  // namespace bm
