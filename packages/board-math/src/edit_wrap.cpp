// Structures put around a piece of a formula or taken off it: wrap (the
// selection, else the piece before the caret), the chips' variants (the
// structure at the caret) and unwrap.
#include "codes.hpp"
#include "edit_internal.hpp"
#include "parser.hpp"
#include "table_edit.hpp"

namespace bm::edit {

namespace {

struct Wrapper {
  std::string_view id, open, close;
};
constexpr Wrapper kWrappers[] = {
    {"sqrt", "\\sqrt{", "}"},           {"cbrt", "\\sqrt[3]{", "}"},        {"nroot", "\\sqrt[\\square]{", "}"},
    {"pow2", "{", "}^{2}"},             {"pow3", "{", "}^{3}"},             {"pown", "{", "}^{\\square}"},
    {"sub1", "{", "}_{1}"},             {"sub12", "{", "}_{1,2}"},          {"frac", "\\frac{", "}{\\square}"},
    {"div", "\\frac{\\square}{", "}"},  {"paren", "\\left(", "\\right)"},   {"bracket", "\\left[", "\\right]"},
    {"brace", "\\left\\{", "\\right\\}"}, {"vec", "\\overrightarrow{", "}"}, {"overline", "\\overline{", "}"},
    {"angle", "\\widehat{", "}"},       {"abs", "\\left|", "\\right|"},     {"mixed", "\\square\\frac{", "}{\\square}"},
};

const Wrapper* wrapper(std::string_view id) {
  for (const Wrapper& w : kWrappers)
    if (w.id == id) return &w;
  return nullptr;
}

// The whole formula when it is one wrapped structure: its inside.
bool unwrap_whole(std::string& latex) {
  for (const Wrapper& w : kWrappers) {
    if (latex.size() < w.open.size() + w.close.size()) continue;
    if (latex.compare(0, w.open.size(), w.open) != 0 || latex.compare(latex.size() - w.close.size(), w.close.size(), w.close) != 0) continue;
    std::string inner = latex.substr(w.open.size(), latex.size() - w.open.size() - w.close.size());
    if (!valid(inner)) continue;
    latex = inner;
    return true;
  }
  return false;
}

// Where the piece before the caret begins, its scripts and their base
// taken together; kAtEnd when the caret opens a row.
std::size_t piece_before(std::string_view latex, std::size_t a) {
  if (a == 0) return kAtEnd;
  char c = latex[a - 1];
  if (c == '{' || c == '[' || c == '&') return kAtEnd;
  std::size_t b = last_piece(latex.substr(0, a));
  while (b > 0 && b < latex.size() && (latex[b] == '^' || latex[b] == '_')) b = last_piece(latex.substr(0, b));
  return b;
}

// [lo, hi) replaced by `mid`, the caret after it.
bool replace(Session& s, std::size_t lo, std::size_t hi, const std::string& mid) {
  std::string next = glue(std::string_view(s.st.latex).substr(0, lo), mid, std::string_view(s.st.latex).substr(hi));
  if (!valid(next)) return false;
  remember(s);
  // Past `mid` and any space glued around it.
  std::size_t after = lo + mid.size() + (next.size() + (hi - lo) - s.st.latex.size() - mid.size());
  s.st.latex = std::move(next);
  s.st.at = after;
  s.selecting = s.selected_all = false;
  return true;
}

}  // namespace

void unwrap_command(Session& s) {
  commit(s);
  ParseResult p = parse_latex(s.st.latex);
  std::optional<CaretStructure> c;
  if (p.status == ST_OK) c = structure_at(p.tree, s.st.latex, caret_of(s.st));
  if (c && replace(s, c->begin, c->end, without_structure(p.tree, s.st.latex, *c))) return;
  std::string l = s.st.latex;
  if (!unwrap_whole(l)) {
    s.notice = "no_unwrap";
    return;
  }
  remember(s);
  s.st.latex = l;
  s.st.at = kAtEnd;
}

void wrap_or_variant(Session& s, bool variant, std::string_view id) {
  commit(s);
  if (variant && id.substr(0, 4) == "tbl_") {
    apply_table(s, table_variant(s.st.latex, id, caret_of(s.st)));
    return;
  }
  if (id == "unwrap") {
    unwrap_command(s);
    return;
  }
  const Wrapper* found = wrapper(id);
  const char* refused = variant ? "no_variant" : "no_structure";
  if (found == nullptr || s.st.latex.empty()) {
    s.notice = refused;
    return;
  }
  auto wrapped = [&](std::size_t lo, std::size_t hi) {
    return std::string(found->open) + s.st.latex.substr(lo, hi - lo) + std::string(found->close);
  };
  std::size_t lo = 0, hi = 0;
  if (s.selected_all) {
    hi = s.st.latex.size();
  } else if (!selected_range(s, lo, hi)) {
    const std::size_t a = caret_of(s.st);
    ParseResult p = parse_latex(s.st.latex);
    std::optional<CaretStructure> c;
    if (variant && p.status == ST_OK) c = structure_at(p.tree, s.st.latex, a);
    if (c) {
      // A variant of the structure's own family changes it; any other
      // variant goes around it.
      std::optional<std::string> v = as_variant(p.tree, s.st.latex, *c, id);
      if (!replace(s, c->begin, c->end, v ? *v : wrapped(c->begin, c->end))) s.notice = refused;
      return;
    }
    // The piece before the caret; at the very start, the whole formula.
    lo = piece_before(s.st.latex, a);
    hi = a;
    if (a == 0) {
      lo = 0;
      hi = s.st.latex.size();
    } else if (lo == kAtEnd) {
      s.notice = refused;
      return;
    }
  }
  if (!replace(s, lo, hi, wrapped(lo, hi))) s.notice = refused;
}

}  // namespace bm::edit
