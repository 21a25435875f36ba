/*
 * Turns a parsed formula into a box of positioned glyphs, rules and paths, and writes that box as
 * bytes. layout_tree starts at the root in display style, and node picks a routine by kind and
 * recurses. A child's box is measured from its own baseline; the parent places it at an offset and
 * grows its own extents to cover it. The context handed down carries size, style, font switches
 * and the path of child indices, which ends up in the caret stops and frames. Offsets grow
 * downwards, so a top edge is the negative of the ascent.
 */
#include "layout.hpp"

#include <algorithm>

#include "codes.hpp"
#include "layout_impl.hpp"
#include "utf8.hpp"
#include "vocab.hpp"
#include "wire.hpp"

namespace bm {

namespace {

// The class an item spaces as; an Op for operator names and large operators.
enum SpaceCls : std::uint8_t { S_ORD, S_BIN, S_REL, S_OPEN, S_CLOSE, S_PUNCT, S_OP, S_INNER, S_NONE };

// Spaces in eighteenths of an em, TeX's table for text and display style.
constexpr std::int8_t kSpace[8][8] = {
    //        ord bin rel open close punct op inner
    /*ord*/ {0, 4, 5, 0, 0, 0, 3, 0},
    /*bin*/ {4, 0, 0, 4, 0, 0, 4, 4},
    /*rel*/ {5, 0, 0, 5, 0, 0, 5, 5},
    /*open*/ {0, 0, 0, 0, 0, 0, 0, 0},
    /*close*/ {0, 4, 5, 0, 0, 0, 3, 0},
    /*punct*/ {3, 0, 3, 3, 3, 3, 3, 3},
    /*op*/ {3, 0, 5, 0, 0, 0, 3, 0},
    /*inner*/ {0, 4, 5, 3, 0, 3, 3, 3},
};

// Scripts take the class of their base, kids[0], so a relation with a superscript is still spaced
// as a relation.
std::uint8_t cls_of(const Tree& t, std::uint32_t i) {
  const Node& n = t.nodes[i];
  switch (n.kind) {
    case K::Sym:
      switch (n.sub) {
        case C_BIN: return S_BIN;
        case C_REL: return S_REL;
        case C_OPEN: return S_OPEN;
        case C_CLOSE: return S_CLOSE;
        case C_PUNCT: return S_PUNCT;
        default: return S_ORD;
      }
    case K::Func:
    case K::LargeOp: return S_OP;
    case K::Scripts: return cls_of(t, n.kids[0]);
    case K::Fence:
    case K::Frac:
    case K::Binom: return S_INNER;
    case K::Space:
    case K::Style:
    case K::Phantom: return S_NONE;
    default: return S_ORD;
  }
}

// The math face has no bold form here, so bold is ignored for F_MATH.
FaceId face_of(std::uint8_t font, bool bold) {
  if (font == F_MATH) return FACE_MATH;
  if (font == F_ITALIC) return bold ? FACE_ITALIC_BOLD : FACE_ITALIC;
  return bold ? FACE_TEXT_BOLD : FACE_TEXT;
}

// Feeds all eight bytes, low byte first. The cast to unsigned comes before the shift so that
// negative offsets hash the same way everywhere.
void hash_mix(std::uint64_t& h, std::int64_t v) {
  for (int k = 0; k < 8; ++k) {
    h ^= static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * k));
    h *= 1099511628211ull;
  }
}

// Covers the extents and the items but not stops, slots or chips: layouts that differ only in
// those share a hash.
std::uint64_t layout_hash(const Box& b) {
  std::uint64_t h = 14695981039346656037ull;
  hash_mix(h, b.w);
  hash_mix(h, b.asc);
  hash_mix(h, b.desc);
  for (const Item& it : b.items) {
    hash_mix(h, it.tag);
    hash_mix(h, it.font | (it.bold << 8));
    hash_mix(h, it.cp);
    hash_mix(h, it.x);
    hash_mix(h, it.y);
    hash_mix(h, it.size);
    hash_mix(h, it.w);
    hash_mix(h, it.h);
    for (std::int32_t p : it.pts) hash_mix(h, p);
  }
  return h;
}

// Slots and chips share this form: a count, then for each entry its path, kind, position and size.
void write_boxed(bc::Writer& w, const std::vector<Boxed>& list) {
  w.u32(static_cast<std::uint32_t>(list.size()));
  for (const Boxed& s : list) {
    w.u32s(s.path);
    w.u8(s.kind);
    w.i32(s.x);
    w.i32(s.y);
    w.i32(s.w);
    w.i32(s.h);
  }
}

}  // namespace

// Scales from the base size and not from the current one, so nested styles do not compound. The
// product is taken in 64 bits before the division, which truncates.
std::int32_t style_size(std::int32_t base, Style s) {
  switch (s) {
    case Style::S: return static_cast<std::int32_t>(static_cast<std::int64_t>(base) * kMathConstants.script_percent_scale_down / 100);
    case Style::SS:
      return static_cast<std::int32_t>(static_cast<std::int64_t>(base) * kMathConstants.script_script_percent_scale_down / 100);
    default: return base;
  }
}

Ctx Layouter::sub_ctx(const Ctx& c, Style s, std::uint32_t kid) const {
  Ctx out = c;
  out.style = s;
  out.size = style_size(base_, s);
  // A tiny base can truncate to 0 in a script style; sizes stay at 1 or more.
  if (out.size < 1) out.size = 1;
  out.path.push_back(kid);
  return out;
}

// Scripts stop shrinking at SS, so a third level of nesting has the size of the second.
Ctx Layouter::script_ctx(const Ctx& c, std::uint32_t kid) const {
  return sub_ctx(c, c.style == Style::D || c.style == Style::T ? Style::S : Style::SS, kid);
}

Ctx Layouter::frac_ctx(const Ctx& c, std::uint32_t kid) const {
  // On the board a top-level fraction keeps its parts at full size (text
  // style); inside a fraction or a script they shrink one step.
  Style s = c.style == Style::D ? Style::T : c.style == Style::T ? Style::S : Style::SS;
  return sub_ctx(c, s, kid);
}

// Looks in the requested face first, then in the other family: text and italic fall back to math,
// math falls back to text. The item records the font that really had the glyph, since its code
// point must be drawn from that one. If neither has it, the requested font stays and the layout is
// flagged as unsupported.
Box Layouter::glyph(char32_t cp, std::uint8_t font, const Ctx& c) {
  bool bold = (c.bold || bold_) && font != F_MATH;
  FaceId face = face_of(font, bold);
  const Glyph* g = find_glyph(face, cp);
  std::uint8_t used = font;
  if (g == nullptr && font != F_MATH) {
    g = find_glyph(FACE_MATH, cp);
    if (g != nullptr) used = F_MATH;
  }
  if (g == nullptr && font == F_MATH) {
    g = find_glyph(face_of(F_TEXT, bold), cp);
    if (g != nullptr) used = F_TEXT;
  }
  Box b;
  Item it;
  it.tag = I_GLYPH;
  it.font = used;
  it.bold = bold && used != F_MATH ? 1 : 0;
  it.cp = cp;
  it.size = c.size;
  if (g == nullptr) {
    // The browser draws the symbol from another font; the box is a guess.
    unsupported_ = true;
    b.w = fu(600, c);
    b.asc = fu(700, c);
    b.desc = 0;
  } else {
    b.w = fu(g->advance, c);
    // A glyph lying wholly on one side of the baseline gets 0 on the other side, never a negative
    // extent.
    b.asc = std::max<std::int32_t>(0, fu(g->y_max, c));
    b.desc = std::max<std::int32_t>(0, -fu(g->y_min, c));
  }
  b.items.push_back(std::move(it));
  return b;
}

// Sets the characters side by side by their widths. A space adds width without looking for a
// glyph, and bytes that do not decode are skipped.
Box Layouter::text(std::string_view s, std::uint8_t font, const Ctx& c, bool bold) {
  Box out;
  Ctx cc = c;
  cc.bold = c.bold || bold;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = next_cp(s, i);
    if (cp == kBadUtf8) continue;
    Box g;
    if (cp == ' ') {
      g.w = fu(250, c);
    } else {
      g = glyph(cp, font, cc);
    }
    out.asc = std::max(out.asc, g.asc);
    out.desc = std::max(out.desc, g.desc);
    // Taken before the width grows, so the glyph starts where the earlier ones ended.
    std::int32_t x = out.w;
    out.w += g.w;
    out.place(std::move(g), x, 0);
  }
  return out;
}

Box Layouter::condition(std::string_view s, const Ctx& c) {
  // A reaction's condition as written in \ce: text with ^x, _x, ^{…} and _{…}.
  Box out;
  Ctx sc = c;
  // In 64 bits: a script size times a capped size still overflows 32.
  sc.size = static_cast<std::int32_t>(std::max<std::int64_t>(
      1, std::int64_t{style_size(base_, Style::S)} * c.size / std::max<std::int32_t>(1, base_)));
  std::size_t i = 0;
  // Each turn sets a plain run, which may be empty, and then one script. For "SO_4^{2-}" the first
  // turn sets "SO" and a lowered "4", the second an empty run and a raised "2-". The index always
  // moves past the marker, so the loop ends.
  while (i < s.size()) {
    std::size_t j = i;
    while (j < s.size() && s[j] != '^' && s[j] != '_') ++j;
    Box t = text(s.substr(i, j - i), F_TEXT, c, false);
    out.asc = std::max(out.asc, t.asc);
    out.desc = std::max(out.desc, t.desc);
    std::int32_t x = out.w;
    out.w += t.w;
    out.place(std::move(t), x, 0);
    if (j >= s.size()) break;
    bool up = s[j] == '^';
    std::size_t start = j + 1, end = start;
    if (start < s.size() && s[start] == '{') {
      end = s.find('}', start);
      // Without a closing brace the script runs to the end of the string.
      if (end == std::string_view::npos) end = s.size();
      ++start;
    } else if (start < s.size()) {
      // An unbraced script is one whole code point, so next_cp finds its end and a multi-byte
      // letter is not split.
      std::size_t k = start;
      next_cp(s, k);
      end = k;
    }
    Box script = text(s.substr(start, end - start), F_TEXT, sc, false);
    // Negative is up. A script with ascent 50 raised by 30 has dy = -30 and needs 50 + 30 = 80
    // above the baseline.
    std::int32_t dy = up ? -fu(kMathConstants.superscript_shift_up, c) : fu(kMathConstants.subscript_shift_down, c);
    out.asc = std::max(out.asc, script.asc - dy);
    out.desc = std::max(out.desc, script.desc + dy);
    std::int32_t sx = out.w;
    out.w += script.w;
    out.place(std::move(script), sx, dy);
    i = end < s.size() && s[end] == '}' ? end + 1 : end;
  }
  return out;
}

Box Layouter::row(const Node& n, const Ctx& c0) {
  // A copy, because style commands change it for the rest of this row; the caller's context stays
  // as it was.
  Ctx c = c0;
  Box out;
  // An empty row still has the height of a letter, for the caret.
  out.asc = fu(kFaces[FACE_TEXT].x_height, c);
  std::uint8_t prev = S_NONE;
  for (std::size_t k = 0; k < n.kids.size(); ++k) {
    std::uint32_t kid = n.kids[k];
    const Node& kn = t_.nodes[kid];
    // A style command affects the siblings after it, up to the end of the row. It gives no box and
    // no caret stop, but it still uses up an index, so paths keep matching the tree.
    if (kn.kind == K::Style) {
      Style s = kn.text == "displaystyle" ? Style::D
                : kn.text == "textstyle"  ? Style::T
                : kn.text == "scriptstyle" ? Style::S
                                           : Style::SS;
      c.style = s;
      c.size = std::max<std::int32_t>(1, style_size(base_, s));
      continue;
    }
    // In "a=-b" the minus follows a relation and becomes ordinary: it keeps the 5-unit gap after
    // "=" and has none before "b".
    std::uint8_t cls = cls_of(t_, kid);
    // A binary sign with nothing to combine on its left is a sign of what follows.
    if (cls == S_BIN && (prev == S_NONE || prev == S_BIN || prev == S_REL || prev == S_OPEN || prev == S_PUNCT || prev == S_OP))
      cls = S_ORD;
    // S_NONE lies one past the last row and column of the table, so it has to be ruled out before
    // the lookup.
    if (prev != S_NONE && cls != S_NONE) {
      std::int32_t mu = kSpace[prev][cls];
      // Scripts keep only the thin space around operator names.
      bool tight = c.style == Style::S || c.style == Style::SS;
      if (tight && prev != S_OP && cls != S_OP) mu = 0;
      // At size 36 the 4 units on each side of the plus in "a+b" come to 4 * 36 / 18 = 8.
      out.w += static_cast<std::int32_t>(static_cast<std::int64_t>(mu) * c.size / 18);
    }
    Ctx kc = c;
    kc.path.push_back(static_cast<std::uint32_t>(k));
    Box b = node(kid, kc);
    std::int32_t x = out.w;
    // Top and bottom stay 0 as a mark until the row's height is known; the loop at the end fills
    // them in.
    out.stops.push_back(Stop{kc.path, x, 0, 0});
    out.asc = std::max(out.asc, b.asc);
    out.desc = std::max(out.desc, b.desc);
    out.w += b.w;
    out.place(std::move(b), x, 0);
    // Explicit spaces leave prev alone, so in "a\,+b" the plus still sees the "a", stays binary
    // and gets its normal gap as well.
    if (cls != S_NONE) prev = cls;
  }
  // The index after the last child marks the caret position at the row's end. An empty row
  // therefore still has one stop.
  Path end = c0.path;
  end.push_back(static_cast<std::uint32_t>(n.kids.size()));
  out.stops.push_back(Stop{end, out.w, 0, 0});
  // The row's own stops span the row's height.
  std::size_t own = out.stops.size();
  for (std::size_t k = 0; k < own; ++k) {
    Stop& s = out.stops[k];
    // The path length picks out this row's own stops; those from rows inside its children are
    // deeper and keep their own heights.
    if (s.top == 0 && s.bottom == 0 && s.path.size() == c0.path.size() + 1) {
      s.top = -out.asc;
      s.bottom = out.desc;
    }
  }
  return out;
}

// Expects c.path to name node i already: row adds the child's index before it calls, and the
// single-child cases below add 0.
Box Layouter::node(std::uint32_t i, const Ctx& c) {
  const Node& n = t_.nodes[i];
  switch (n.kind) {
    case K::Row:
    case K::Chem: return row(n, c);
    case K::Sym: {
      std::uint8_t font = n.font;
      char32_t cp = n.cp;
      // Blackboard wins over a chosen font, and a chosen font wins over upright. A character that
      // blackboard() returns unchanged keeps its own font.
      if (c.blackboard) {
        char32_t bb = blackboard(cp);
        if (bb != cp) {
          cp = bb;
          font = F_MATH;
        }
      } else if (c.font != 0xFF && n.font != F_MATH) {
        // 0xFF means that no font was chosen. Symbols of the math font ignore the choice.
        font = c.font;
      } else if (c.upright && font == F_ITALIC) {
        font = F_TEXT;
      }
      if (cp == '-' && font == F_TEXT) {
        cp = 0x2212;  // a minus sign, not a hyphen
        font = F_MATH;
      }
      return glyph(cp, font, c);
    }
    case K::Text: {
      // An empty aux marks text in which ^ and _ start scripts; in other text they are ordinary
      // characters.
      if (n.aux.empty()) return condition(n.text, c);
      bool bold = n.aux == "textbf";
      std::uint8_t font = n.aux == "textit" ? F_ITALIC : F_TEXT;
      return text(n.text, font, c, bold);
    }
    case K::Func: return text(n.text, F_TEXT, c, false);
    case K::Frac: return frac(n, c);
    case K::Binom: return binom(n, c);
    case K::Sqrt: return sqrt(n, c);
    case K::Scripts: return scripts(n, c);
    case K::Fence: return fence(n, c);
    case K::Big: return big(n, c);
    case K::LargeOp: return large_op(n, c);
    case K::Accent: return accent(n, c);
    case K::Font: {
      Ctx fc = c;
      fc.path.push_back(0);
      std::string_view f = n.text;
      if (f == "mathbb") fc.blackboard = true;
      else if (f == "mathbf" || f == "boldsymbol" || f == "bm") fc.bold = true;
      else if (f == "mathit") fc.font = F_ITALIC;
      else fc.upright = true;
      // mathbf is both bold and upright, while boldsymbol and bm add weight and leave italic
      // letters italic.
      if (f == "mathbf") fc.upright = true;
      Box b = node(n.kids[0], fc);
      // The frame carries the command's own path, not its child's, and runs from the top of the
      // content to its bottom.
      b.chips.push_back(Boxed{c.path, CHIP_CMD, 0, -b.asc, b.w, b.asc + b.desc});
      return b;
    }
    case K::Space: {
      Box b;
      // The amount is read as a signed byte: 253 means -3, which at size 36 gives a width of -6
      // and pulls what follows to the left.
      b.w = static_cast<std::int32_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(n.sub)) * c.size / 18);
      return b;
    }
    case K::Env: return env(n, c);
    case K::Raw: {
      Box b = text(n.text, F_TEXT, c, false);
      b.slots.push_back(Boxed{c.path, SLOT_RAW, 0, -b.asc, b.w, b.asc + b.desc});
      return b;
    }
    case K::Hole: {
      Box b;
      std::int32_t side = fu(600, c), pad = fu(60, c), lw = std::max<std::int32_t>(1, fu(50, c));
      std::int32_t top = -fu(680, c), bottom = fu(40, c);
      b.w = side + 2 * pad;
      b.asc = -top;
      b.desc = bottom;
      // The first corner is repeated at the end to close the outline.
      b.path(lw, {pad, top, pad + side, top, pad + side, bottom, pad, bottom, pad, top});
      b.slots.push_back(Boxed{c.path, SLOT_EMPTY, 0, top, b.w, bottom - top});
      return b;
    }
    case K::Box:
    case K::Underbrace:
      return n.kind == K::Box ? boxed(n, c) : underbrace(n, c);
    case K::Phantom: {
      Ctx pc = c;
      pc.path.push_back(0);
      Box body = node(n.kids[0], pc);
      Box b;
      // vphantom keeps only the height and hphantom only the width; the plain form keeps both.
      // Only measures are copied, so the body's glyphs, caret stops and frames do not reach the
      // result.
      if (n.text != "vphantom") b.w = body.w;
      if (n.text != "hphantom") {
        b.asc = body.asc;
        b.desc = body.desc;
      }
      return b;
    }
    case K::Not: {
      Ctx nc = c;
      nc.path.push_back(0);
      Box b = node(n.kids[0], nc);
      std::int32_t lw = rule_thickness(c), a = axis(c), h = fu(420, c);
      // The stroke runs from three quarters of the width at the top to one quarter at the bottom,
      // centred on the axis, and the extents grow to hold both ends.
      b.path(lw, {b.w * 3 / 4, -a - h, b.w / 4, -a + h});
      b.asc = std::max(b.asc, a + h);
      b.desc = std::max(b.desc, h - a);
      return b;
    }
    case K::Style: return Box{};
    case K::Tag: {
      // The parentheses are added here and are not part of the node's text; a fixed gap sets the
      // tag off from the formula.
      Box t = text("(" + n.text + ")", F_TEXT, c, false);
      Box b;
      b.w = fu(1000, c);
      b.asc = t.asc;
      b.desc = t.desc;
      std::int32_t x = b.w;
      b.w += t.w;
      b.place(std::move(t), x, 0);
      return b;
    }
  }
  return Box{};
}

Layout layout_tree(const Tree& tree, std::int32_t size, std::uint8_t flags) {
  Layout l;
  l.size = std::clamp(size, 1, kMaxLayoutSize);
  Layouter lay(tree, l.size, (flags & LF_BOLD) != 0);
  Ctx c;
  c.size = l.size;
  c.style = Style::D;
  // A tree without nodes keeps the default box, as there is no root to visit.
  if (!tree.nodes.empty()) l.box = lay.node(tree.root, c);
  // Negative space (\!) may pull a row to the left; the formula itself never
  // takes less than nothing.
  l.box.w = std::max(0, l.box.w);
  l.box.asc = std::max(0, l.box.asc);
  l.box.desc = std::max(0, l.box.desc);
  if (lay.unsupported()) l.flags |= LR_UNSUPPORTED;
  if (tree.has_raw) l.flags |= LR_HAS_RAW;
  if ((flags & LF_SLOTS) == 0) {
    // Without the show-slots flag only raw text keeps its frame.
    std::vector<Boxed> raw;
    for (Boxed& s : l.box.slots)
      if (s.kind == SLOT_RAW) raw.push_back(std::move(s));
    l.box.slots = std::move(raw);
  }
  if ((flags & LF_RULED) != 0) {
    // On the ruled background the formula sits in whole cells: centred
    // across them, its baseline on a ruling and its top under a cell's top.
    std::int32_t cells = (l.box.w + kRuledPitch - 1) / kRuledPitch;
    // A formula of no width still takes one cell.
    if (cells < 1) cells = 1;
    // Half of the space left over goes on the left: a formula 1.25 pitches wide takes 2 cells and
    // moves right by 0.375 of a pitch.
    l.snap_dx = (cells * kRuledPitch - l.box.w) / 2;
    l.snap_dy = 0;
  }
  // Computed after the clamps, so it covers the extents that are sent; the snap offsets and flags
  // are not part of it.
  l.hash = layout_hash(l.box);
  return l;
}

// The field order is the wire format, so a change here has to be matched by whatever decodes the
// reply. Items carry no length: the tag alone tells which fields follow.
void write_layout(const Layout& l, bc::Writer& w) {
  w.u8(l.flags);
  w.i32(l.box.w);
  w.i32(l.box.asc);
  w.i32(l.box.desc);
  w.i32(l.size);
  w.i32(l.snap_dx);
  w.i32(l.snap_dy);
  // The 64-bit hash goes out as two halves, the low one first.
  w.u32(static_cast<std::uint32_t>(l.hash));
  w.u32(static_cast<std::uint32_t>(l.hash >> 32));
  w.u32(static_cast<std::uint32_t>(l.box.items.size()));
  for (const Item& it : l.box.items) {
    w.u8(it.tag);
    if (it.tag == I_GLYPH) {
      w.u8(it.font);
      w.u8(it.bold);
      w.u32(it.cp);
      w.i32(it.x);
      w.i32(it.y);
      w.i32(it.size);
    } else if (it.tag == I_RULE) {
      w.i32(it.x);
      w.i32(it.y);
      w.i32(it.w);
      w.i32(it.h);
    } else {
      w.i32(it.size);
      // The points are a flat list of x and y, so the count sent is half the number of values that
      // follow.
      w.u32(static_cast<std::uint32_t>(it.pts.size() / 2));
      for (std::int32_t p : it.pts) w.i32(p);
    }
  }
  w.u32(static_cast<std::uint32_t>(l.box.stops.size()));
  for (const Stop& s : l.box.stops) {
    w.u32s(s.path);
    w.i32(s.x);
    w.i32(s.top);
    w.i32(s.bottom);
  }
  write_boxed(w, l.box.slots);
  write_boxed(w, l.box.chips);
}

// asc_desc holds one ascent and one descent for each run. The text face sets the least height, so
// a line without runs is still one text line high; an unpaired last value is ignored.
void text_line_metrics(std::int32_t size, const std::vector<std::int32_t>& asc_desc, std::int32_t& height,
                       std::int32_t& baseline) {
  const Face& f = kFaces[FACE_TEXT];
  std::int64_t asc = static_cast<std::int64_t>(f.ascender) * size / f.upem;
  // The font's descender is negated to give a distance below the baseline, comparable with the
  // runs' descents.
  std::int64_t desc = static_cast<std::int64_t>(-f.descender) * size / f.upem;
  for (std::size_t k = 0; k + 1 < asc_desc.size(); k += 2) {
    asc = std::max<std::int64_t>(asc, asc_desc[k]);
    desc = std::max<std::int64_t>(desc, asc_desc[k + 1]);
  }
  std::int64_t h = asc + desc;
  // Two large 32-bit values can add up to more than 32 bits hold, so the sum is made in 64 and
  // capped.
  height = static_cast<std::int32_t>(std::min<std::int64_t>(h, 0x7FFFFFFF));
  baseline = static_cast<std::int32_t>(std::min<std::int64_t>(asc, 0x7FFFFFFF));
}

// Finds the font size at which the digit 0 is as tall as one ruled pitch. Any part of the digit
// below the baseline counts: y_max 690 and y_min -10 make 700 units. The same 700 is used when the
// glyph is missing or has no height, which also keeps the divisor above 0.
std::int32_t ruled_size() {
  const Glyph* zero = find_glyph(FACE_TEXT, '0');
  std::int32_t digit = zero != nullptr && zero->y_max > 0 ? zero->y_max - std::min<std::int16_t>(0, zero->y_min) : 700;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(kRuledPitch) * kFaces[FACE_TEXT].upem / digit);
}

}  // namespace bm
