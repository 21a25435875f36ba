// The formula tree: nodes in one arena, children by index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bm {

enum class K : std::uint8_t {
  Row,       // kids in order; a braced group, a cell, the root
  Sym,       // one symbol: cp, sub = Cls, font in aux[0]
  Text,      // \text and friends: text, sub = text style
  Func,      // upright function name: text
  Frac,      // kids: numerator, denominator; sub = FracStyle
  Binom,     // kids: n, k
  Sqrt,      // kids: radicand, then the index when present
  Scripts,   // kids: base, sub (or empty Row), sup (or empty Row); sub/sup presence in sub bits
  Fence,     // \left … \right: text = left delimiter, aux = right delimiter; kids: body
  Big,       // sized delimiter: text = delimiter, sub = size 1..4
  LargeOp,   // cp; sub = 1 when \nolimits
  Accent,    // text = accent command; kids: body
  Font,      // text = font command; kids: body
  Space,     // sub = width in eighteenths of an em (negative for \!)
  Env,       // text = name, aux = column specification; kids: rows (Row nodes, aux = rule)
  Raw,       // text kept as written
  Hole,      // \square
  Box,       // \boxed, \colorbox: text = command, aux = colour; kids: body
  Phantom,   // text = command; kids: body
  Not,       // kids: the negated symbol
  Underbrace,// kids: body
  Style,     // \textstyle and friends: text = command
  Tag,       // \tag: text
  Chem,      // \ce: kids are the formula's pieces
};

enum Cls : std::uint8_t { C_ORD = 0, C_BIN = 1, C_REL = 2, C_OPEN = 3, C_CLOSE = 4, C_PUNCT = 5 };
enum SymFont : std::uint8_t { F_TEXT = 0, F_ITALIC = 1, F_MATH = 2 };
enum ScriptBits : std::uint8_t { HAS_SUB = 1, HAS_SUP = 2 };

struct Node {
  K kind = K::Row;
  std::uint8_t sub = 0;
  std::uint8_t font = F_TEXT;
  char32_t cp = 0;
  std::string text;
  std::string aux;
  std::vector<std::uint32_t> kids;
  // Where the node was written in the LaTeX: an item's bytes, a row's (or a
  // braced group's) content; 0, 0 when not recorded. Editors map caret
  // positions back to the source with these.
  std::uint32_t src_begin = 0, src_end = 0;
};

struct Tree {
  std::vector<Node> nodes;
  std::uint32_t root = 0;
  bool has_raw = false;
};

}  // namespace bm
