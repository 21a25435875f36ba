// Text folded for searching: lower case, Vietnamese letters without their
// marks (đ as d), punctuation as spaces.
#pragma once

#include <string>
#include <string_view>

namespace bm {

std::string fold_text(std::string_view s);

}  // namespace bm
