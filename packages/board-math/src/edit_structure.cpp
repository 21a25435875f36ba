// The structure at the caret (a root, a power or an index, a fraction, a
// pair of delimiters, an accent), what variant of its family it is, and its
// LaTeX rewritten as another variant or with the structure taken off.
#include "edit_internal.hpp"

namespace bm::edit {

namespace {

// Finds the root, scripts, fraction, fence or accent the caret belongs to and rewrites its LaTeX.
// structure_at walks the parsed tree and returns a CaretStructure with the node, its byte range,
// its family and its current variant. as_variant and without_structure take that result and build
// the replacement text, leaving the splice to the caller. Node indices and byte offsets tie the
// three together, so the tree, the LaTeX and the CaretStructure must all belong to the same parse.
struct Family {
  std::string_view name;
  std::string_view variants[3];
};
// An empty string fills an unused slot, as in sub with its two variants; both lookups below skip
// it, so an empty id belongs to no family.
constexpr Family kFamilies[] = {
    {"sqrt", {"sqrt", "cbrt", "nroot"}}, {"pow", {"pow2", "pow3", "pown"}},
    {"sub", {"sub1", "sub12", ""}},      {"frac", {"frac", "mixed", "div"}},
    {"group", {"paren", "bracket", "brace"}}, {"accent", {"vec", "overline", "angle"}},
};

std::string_view text_of(std::string_view latex, std::size_t a, std::size_t b) {
  return a <= b && b <= latex.size() ? latex.substr(a, b - a) : std::string_view{};
}

// What a row holds as written; a single group's braces dropped.
std::string row_text(const Tree& t, std::string_view latex, std::uint32_t r) {
  const Node& row = t.nodes[r];
  if (recorded(row)) return std::string(text_of(latex, row.src_begin, row.src_end));
  if (row.kids.empty()) return "";
  // A lone nested group is entered again, so braces don't pile up when a caller puts its own
  // around the text.
  if (row.kids.size() == 1 && t.nodes[row.kids[0]].kind == K::Row) return row_text(t, latex, row.kids[0]);
  const Node& first = t.nodes[row.kids.front()];
  const Node& last = t.nodes[row.kids.back()];
  return std::string(text_of(latex, written_begin(t, first), written_end(t, last)));
}

bool single_piece(std::string_view s) {
  if (s.empty()) return false;
  std::size_t end = next_piece(s, 0);
  // next_piece counts a sign with its script as one piece, so ^{2} would pass the length test
  // alone; piece must still brace it.
  return end == s.size() && s[0] != '^' && s[0] != '_';
}

// A part as it can stand before a script or beside a colon.
std::string piece(std::string_view s) { return single_piece(s) ? std::string(s) : "{" + std::string(s) + "}"; }

bool is_structure(const Node& n) {
  return n.kind == K::Sqrt || n.kind == K::Scripts || n.kind == K::Frac || n.kind == K::Fence || n.kind == K::Accent;
}

std::string_view accent_variant(const std::string& cmd) {
  if (cmd == "vec" || cmd == "overrightarrow") return "vec";
  if (cmd == "overline") return "overline";
  if (cmd == "widehat" || cmd == "hat") return "angle";
  return "";
}

std::string_view group_variant(const Node& n) {
  if (n.text == "(" && n.aux == ")") return "paren";
  if (n.text == "[" && n.aux == "]") return "bracket";
  if (n.text == "{" && n.aux == "}") return "brace";
  return "";
}

struct Found {
  std::uint32_t node;
  Path path;
  std::size_t depth;
};

// Fills two candidates in one walk: in is the deepest structure with the caret strictly inside,
// ends the outermost one that stops exactly at the caret. In \sqrt{\frac{1}{2}} with the caret
// after the 1, root and fraction both contain it and the fraction wins.
void search(const Tree& t, std::uint32_t n, Path& path, std::size_t caret, std::optional<Found>& in,
            std::optional<Found>& ends) {
  const Node& x = t.nodes[n];
  if (is_structure(x) && recorded(x)) {
    std::size_t e = written_end(t, x);
    if (x.src_begin < caret && caret < e && (!in || path.size() > in->depth)) in = Found{n, path, path.size()};
    if (e == caret && (!ends || path.size() < ends->depth)) ends = Found{n, path, path.size()};
  }
  for (std::uint32_t k = 0; k < x.kids.size(); ++k) {
    // One path serves the whole walk; the pop restores it for the next sibling, while Found keeps
    // its own copy.
    path.push_back(k);
    search(t, x.kids[k], path, caret, in, ends);
    path.pop_back();
  }
}

}  // namespace

std::optional<CaretStructure> structure_at(const Tree& t, std::string_view latex, std::size_t caret) {
  if (t.nodes.empty()) return std::nullopt;
  std::optional<Found> in, ends;
  Path path;
  search(t, t.root, path, caret, in, ends);
  // Being inside a structure beats standing right after one.
  std::optional<Found> f = in ? in : ends;
  if (!f) return std::nullopt;
  const Node& n = t.nodes[f->node];
  CaretStructure c;
  c.node = f->node;
  c.path = f->path;
  c.begin = written_begin(t, n);
  c.end = written_end(t, n);
  switch (n.kind) {
    case K::Sqrt:
      c.family = "sqrt";
      // Only an index of exactly 3 makes a cube root; \sqrt[n]{x} is nroot, and a root without a
      // second child is plain sqrt.
      c.current = n.kids.size() < 2 ? "sqrt" : row_text(t, latex, n.kids[1]) == "3" ? "cbrt" : "nroot";
      break;
    case K::Scripts: {
      // A power unless there is only an index, or the caret is in the index.
      const Node& sub = t.nodes[n.kids[1]];
      // Both ends count as inside: in x_{1}^{2} the caret right after the 1 (offset 4) picks the
      // index, at the end (offset 9) the power.
      bool in_sub = false;
      for (std::uint32_t k : sub.kids)
        if (recorded(t.nodes[k]) && written_begin(t, t.nodes[k]) <= caret && caret <= written_end(t, t.nodes[k])) in_sub = true;
      c.family = (n.sub & HAS_SUP) && !in_sub ? "pow" : "sub";
      std::string script = row_text(t, latex, n.kids[c.family == "pow" ? 2 : 1]);
      if (c.family == "pow") c.current = script == "2" ? "pow2" : script == "3" ? "pow3" : "pown";
      else c.current = script == "1" ? "sub1" : script == "1,2" || script == "12" ? "sub12" : "";
      break;
    }
    // mixed and div can be asked for as variants but are not reported as the current one.
    case K::Frac: c.family = "frac"; c.current = n.text == "frac" || n.text == "dfrac" || n.text == "tfrac" ? "frac" : ""; break;
    case K::Fence: c.family = "group"; c.current = group_variant(n); break;
    default: c.family = "accent"; c.current = accent_variant(n.text); break;
  }
  return c;
}

std::vector<std::string_view> family_variants(std::string_view family) {
  std::vector<std::string_view> out;
  for (const Family& f : kFamilies)
    if (f.name == family)
      for (std::string_view v : f.variants)
        if (!v.empty()) out.push_back(v);
  return out;
}

std::string_view family_of_variant(std::string_view id) {
  for (const Family& f : kFamilies)
    for (std::string_view v : f.variants)
      if (!v.empty() && v == id) return f.name;
  return "";
}

std::optional<std::string> as_variant(const Tree& t, std::string_view latex, const CaretStructure& c, std::string_view id) {
  // An unknown id has the empty family and ends here too; wrap_or_variant answers nullopt by
  // wrapping the structure instead.
  if (family_of_variant(id) != c.family) return std::nullopt;
  const Node& n = t.nodes[c.node];
  auto part = [&](std::size_t k) { return k < n.kids.size() ? row_text(t, latex, n.kids[k]) : std::string(); };
  if (c.family == "sqrt") {
    std::string body = part(0), index = part(1);
    if (id == "sqrt") return "\\sqrt{" + body + "}";
    if (id == "cbrt") return "\\sqrt[3]{" + body + "}";
    // A 3 isn't carried over, or the result would still be a cube root: \sqrt[3]{x} becomes
    // \sqrt[\square]{x}, while an index n stays.
    return "\\sqrt[" + (index.empty() || index == "3" ? std::string("\\square") : index) + "]{" + body + "}";
  }
  if (c.family == "pow" || c.family == "sub") {
    const Node& base = t.nodes[n.kids[0]];
    std::string b(text_of(latex, written_begin(t, base), written_end(t, base)));
    std::string sub = part(1), sup = part(2);
    // The other script is kept as it was: x_{1}^{2} as pow3 gives x_{1}^{3}.
    if (c.family == "pow") sup = id == "pow2" ? "2" : id == "pow3" ? "3" : "\\square";
    else sub = id == "sub1" ? "1" : "1,2";
    std::string out = b;
    if (!sub.empty()) out += "_{" + sub + "}";
    if (!sup.empty()) out += "^{" + sup + "}";
    return out;
  }
  if (c.family == "frac") {
    std::string num = part(0), den = part(1);
    if (id == "frac") return "\\frac{" + num + "}{" + den + "}";
    if (id == "mixed") return "\\square\\frac{" + num + "}{" + den + "}";
    // Braces hold a longer part together beside the colon: \frac{a+b}{2} gives {a+b}:2.
    return piece(num) + ":" + piece(den);
  }
  if (c.family == "group") {
    std::string body = part(0);
    if (id == "paren") return "\\left(" + body + "\\right)";
    if (id == "bracket") return "\\left[" + body + "\\right]";
    return "\\left\\{" + body + "\\right\\}";
  }
  std::string body = part(0);
  if (id == "vec") return "\\overrightarrow{" + body + "}";
  if (id == "overline") return "\\overline{" + body + "}";
  return "\\widehat{" + body + "}";
}

std::string without_structure(const Tree& t, std::string_view latex, const CaretStructure& c) {
  const Node& n = t.nodes[c.node];
  auto part = [&](std::size_t k) { return k < n.kids.size() ? row_text(t, latex, n.kids[k]) : std::string(); };
  switch (n.kind) {
    case K::Scripts: {
      // Only the script of the family goes.
      const Node& base = t.nodes[n.kids[0]];
      std::string out(text_of(latex, written_begin(t, base), written_end(t, base)));
      // Taking the power off x_{1}^{2} leaves x_{1}, taking the index off leaves x^{2}.
      std::string keep = c.family == "pow" ? part(1) : part(2);
      if (!keep.empty()) out += (c.family == "pow" ? "_{" : "^{") + keep + "}";
      return out;
    }
    case K::Frac: {
      std::string num = part(0), den = part(1);
      // An empty or unfilled denominator leaves the numerator alone: \frac{x}{\square} gives x,
      // not x:\square.
      if (den.empty() || den == "\\square") return num;
      return piece(num) + ":" + piece(den);
    }
    // The first child is the body, so a root's index goes with the root: \sqrt[3]{x} leaves x.
    default: return part(0);
  }
}

}  // namespace bm::edit
