// Templates put in at the caret (from the palette or a Tab keyword), the
// "as text" chip, and the sign and variation tables' own edits.
#include "edit_internal.hpp"
#include "table_templates.hpp"

namespace bm::edit {

bool accept_ghost(Session& s) {
  std::optional<Ghost> g = ghost_for(s);
  if (!g) return false;
  std::string_view tpl = template_latex(g->id);
  if (tpl.empty()) return false;
  remember(s);
  s.st.pending.clear();
  append(s, tpl);
  s.auto_step = true;
  return true;
}

void insert_template(Session& s, std::string_view id) {
  if (id == "column_calc") {
    to_column(s);
    return;
  }
  std::string_view tpl = template_latex(id);
  if (tpl.empty()) {
    s.notice = "no_template";
    return;
  }
  remember(s);
  std::string with(tpl);
  std::size_t lo, hi;
  if (selected_range(s, lo, hi) && with.find("\\square") != std::string::npos) {
    // The selection goes into the template's first hole.
    with.replace(with.find("\\square"), 7, s.st.latex.substr(lo, hi - lo));
  }
  take_selection(s);
  append(s, with);
}

void token_chip(Session& s, std::string_view id) {
  if (id != "text" || s.st.pending.empty()) {
    s.notice = "no_token";
    return;
  }
  remember(s);
  std::string keys = s.st.pending;
  s.st.pending.clear();
  append(s, "\\text{" + keys + "}");
}

// A table edit taken, the caret in the cell it names.
void apply_table(Session& s, const TableEdit& e) {
  if (!e.ok) {
    s.notice = e.notice;
    return;
  }
  remember(s);
  s.st.latex = e.latex;
  s.st.at = kAtEnd;
  std::optional<TableModel> t = read_table(e.latex);
  if (t && e.row >= 0 && e.row < static_cast<int>(t->rows.size()) && e.col >= 0 &&
      e.col < static_cast<int>(t->rows[static_cast<std::size_t>(e.row)].cells.size()))
    s.st.at = t->rows[static_cast<std::size_t>(e.row)].cells[static_cast<std::size_t>(e.col)].begin;
}

void move_row(Session& s, bool next) {
  commit(s);
  std::optional<TableModel> t = read_table(s.st.latex);
  int row = -1, col = -1;
  if (!t || !table_cell_at(*t, caret_of(s.st), row, col)) {
    s.notice = t ? "no_rows" : "no_env";
    return;
  }
  int to = row + (next ? 1 : -1);
  if (to < 0 || to >= static_cast<int>(t->rows.size())) {
    s.notice = "no_rows";
    return;
  }
  s.st.at = t->rows[static_cast<std::size_t>(to)].cells[static_cast<std::size_t>(col)].begin;
}

}  // namespace bm::edit
