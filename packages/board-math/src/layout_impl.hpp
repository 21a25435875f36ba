// The layout engine's shared state: the tree, the style of the piece being
// laid out, and the helpers every part of the layout uses. Each structure
// lives in its own file (layout_frac.cpp, layout_scripts.cpp, ...).
#pragma once

#include <cstdint>
#include <string_view>

#include "layout_box.hpp"
#include "metrics.hpp"
#include "tree.hpp"

namespace bm {

// Display, text, script and scriptscript style.
enum class Style : std::uint8_t { D = 0, T = 1, S = 2, SS = 3 };

struct Ctx {
  Style style = Style::D;
  std::int32_t size = 0;  // thousandths of a board unit per em at this style
  bool bold = false;
  std::uint8_t font = 0xFF;  // forced glyph font (SymFont), or 0xFF
  bool upright = false;      // \mathrm and friends: letters from the text face
  bool blackboard = false;
  Path path;
};

class Layouter {
 public:
  Layouter(const Tree& t, std::int32_t size, bool bold) : t_(t), base_(size), bold_(bold) {}

  Box node(std::uint32_t i, const Ctx& c);
  bool unsupported() const { return unsupported_; }

  // Font units (thousandths of an em) at the context's size.
  static std::int32_t fu(std::int32_t v, const Ctx& c) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(v) * c.size) / 1000);
  }
  static std::int32_t rule_thickness(const Ctx& c) {
    std::int32_t t = fu(kMathConstants.fraction_rule_thickness, c);
    return t < 1 ? 1 : t;
  }
  static std::int32_t axis(const Ctx& c) { return fu(kMathConstants.axis_height, c); }

  Ctx sub_ctx(const Ctx& c, Style s, std::uint32_t kid) const;
  Ctx script_ctx(const Ctx& c, std::uint32_t kid) const;
  Ctx frac_ctx(const Ctx& c, std::uint32_t kid) const;

  Box glyph(char32_t cp, std::uint8_t font, const Ctx& c);
  Box text(std::string_view s, std::uint8_t font, const Ctx& c, bool upright_bold);
  Box condition(std::string_view s, const Ctx& c);

  // Parts in their own files.
  Box row(const Node& n, const Ctx& c);
  Box frac(const Node& n, const Ctx& c);
  Box binom(const Node& n, const Ctx& c);
  Box sqrt(const Node& n, const Ctx& c);
  Box scripts(const Node& n, const Ctx& c);
  Box large_op(const Node& n, const Ctx& c);
  Box arrow_over(const Node& arrow, Box&& cond, const Ctx& c);
  Box fence(const Node& n, const Ctx& c);
  Box big(const Node& n, const Ctx& c);
  Box accent(const Node& n, const Ctx& c);
  Box boxed(const Node& n, const Ctx& c);
  Box underbrace(const Node& n, const Ctx& c);
  Box env(const Node& n, const Ctx& c);

  // A delimiter drawn as a path spanning [top, bottom] (y down), its box.
  Box delimiter(char32_t cp, std::int32_t top, std::int32_t bottom, const Ctx& c);
  // A delimiter around an axis-centred body of this ascent and descent.
  Box delimiter_around(char32_t cp, std::int32_t asc, std::int32_t desc, const Ctx& c);

  const Tree& tree() const { return t_; }
  void mark_unsupported() { unsupported_ = true; }

 private:
  const Tree& t_;
  std::int32_t base_;
  bool bold_;
  bool unsupported_ = false;
};

std::int32_t style_size(std::int32_t base, Style s);

}  // namespace bm
