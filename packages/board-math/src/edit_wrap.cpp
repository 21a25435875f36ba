// Structures put around a formula or taken off it: wrap, the chips'
// variants and unwrap.
#include "edit_internal.hpp"
#include "table_edit.hpp"

namespace bm::edit {

namespace {

struct Wrapper {
  std::string_view id, open, close;
};
constexpr Wrapper kWrappers[] = {
    {"sqrt", "\\sqrt{", "}"},           {"cbrt", "\\sqrt[3]{", "}"},        {"nroot", "\\sqrt[\\square]{", "}"},
    {"pow2", "{", "}^{2}"},             {"pow3", "{", "}^{3}"},             {"pown", "{", "}^{\\square}"},
    {"sub1", "{", "}_{1}"},             {"sub12", "{", "}_{12}"},           {"frac", "\\frac{", "}{\\square}"},
    {"div", "\\frac{\\square}{", "}"},  {"paren", "\\left(", "\\right)"},   {"bracket", "\\left[", "\\right]"},
    {"brace", "\\left\\{", "\\right\\}"}, {"vec", "\\overrightarrow{", "}"}, {"overline", "\\overline{", "}"},
    {"angle", "\\widehat{", "}"},       {"abs", "\\left|", "\\right|"},     {"mixed", "\\square\\frac{", "}{\\square}"},
};

bool unwrap(std::string& latex) {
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

}  // namespace

void unwrap_command(Session& s) {
  commit(s);
  std::string l = s.st.latex;
  if (!unwrap(l)) {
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
  const Wrapper* found = nullptr;
  for (const Wrapper& w : kWrappers)
    if (w.id == id) found = &w;
  if (found == nullptr || s.st.latex.empty()) {
    s.notice = variant ? "no_variant" : "no_structure";
    return;
  }
  remember(s);
  std::size_t lo, hi;
  if (!variant && selected_range(s, lo, hi)) {
    // Only the selection is wrapped.
    std::string wrapped = std::string(found->open) + s.st.latex.substr(lo, hi - lo) + std::string(found->close);
    std::string next = s.st.latex.substr(0, lo) + wrapped + s.st.latex.substr(hi);
    if (valid(next)) {
      s.st.latex = std::move(next);
      s.st.at = lo + wrapped.size();
    }
    s.selecting = false;
    return;
  }
  std::string inner = s.st.latex;
  if (variant) unwrap(inner);
  s.st.latex = std::string(found->open) + inner + std::string(found->close);
  s.st.at = kAtEnd;
}

}  // namespace bm::edit
