// SPEECH: a formula read aloud in Vietnamese or English.
#pragma once

#include <string>

#include "tree.hpp"

namespace bm {

enum Lang : std::uint8_t { LANG_VI = 0, LANG_EN = 1 };

std::string speech_of(const Tree& tree, std::uint8_t lang);

}  // namespace bm
