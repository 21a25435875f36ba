// Pasted clipboard text and HTML as text runs and formula runs: TeX from a
// MathML annotation (the board's own copies among them) or from TeX
// delimiters as it is, a word processor's linear form through the typing
// rules, anything not understood as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "typing.hpp"

namespace bm {

struct PasteRun {
  bool math;
  std::string text;
};

struct Pasted {
  std::uint8_t status = 0;  // ST_OK, ST_INVALID (not UTF-8) or ST_OUT_OF_BUDGET
  bool has_math = false;
  bool offer_keep_text = false;  // converted automatically
  bool offer_convert = false;    // kept as text but looks like a formula
  std::vector<PasteRun> runs;
};

// The module's own bound on what it reads, whatever the page cut before.
inline constexpr std::size_t kMaxPasteBytes = 256 * 1024;

Pasted classify_paste(const TypingCtx& ctx, bool in_formula, bool force_formula, std::string_view text,
                      std::string_view html);

// Pasted TeX wholly inside $$…$$, \[…\], \(…\) or $…$: the inside, trimmed;
// empty when it is not so wrapped or holds several formulas.
std::string unwrap_tex(std::string_view s);

}  // namespace bm
