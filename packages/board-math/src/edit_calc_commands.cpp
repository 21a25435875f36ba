// The editor's commands on a written calculation: digits into the current
// cell, taking an entry back, the next step, carries shown or hidden.
#include "edit_internal.hpp"

namespace bm::edit {

bool breaks_calc(std::uint8_t cmd) {
  switch (cmd) {
    case CMD_INSERT_TEXT: case CMD_INSERT_TEMPLATE: case CMD_WRAP: case CMD_UNWRAP: case CMD_VARIANT:
    case CMD_SET_LATEX: case CMD_INSERT_LATEX: case CMD_PASTE: case CMD_TOKEN_CHIP: case CMD_BUILD_UP:
      return true;
    default:
      return false;
  }
}

void calc_key(Session& s, std::string_view key) {
  ColumnCalc& c = *s.st.calc;
  int cur = c.current();
  if (cur < 0) {
    s.notice = "all_done";
    return;
  }
  CalcCell& cell = c.at(c.order[static_cast<std::size_t>(cur)]);
  const bool pick = cell.kind == "comma_pick";
  if (pick && (key == "ArrowLeft" || key == "ArrowRight")) {
    calc_move(s, key == "ArrowLeft" ? 0 : 1);
    return;
  }
  // The product's comma is set down where it stands, with the comma or Enter.
  bool comma = cell.kind == "quotient_comma" || pick;
  bool set_down = key == "," || key == "." || (pick && (key == "enter" || key == "\n"));
  if (comma ? !set_down : !(key.size() == 1 && key[0] >= '0' && key[0] <= '9')) {
    s.notice = "protected";
    return;
  }
  remember(s);
  s.st.calc->at(c.order[static_cast<std::size_t>(cur)]).value = comma ? "," : std::string(key);
}

bool calc_move(Session& s, std::uint8_t dir) {
  if (!s.st.calc->picking_comma() || dir > 1) return false;
  ColumnCalc moved = *s.st.calc;
  if (move_comma(moved, dir == 0)) {
    remember(s);
    s.st.calc = std::move(moved);
  }
  return true;
}

// The last entry made is taken back.
void calc_backspace(Session& s, bool forward) {
  ColumnCalc& c = *s.st.calc;
  int cur = c.current();
  int k = (cur < 0 ? static_cast<int>(c.order.size()) : cur) - 1;
  if (forward || k < 0) {
    s.notice = "protected";
    return;
  }
  remember(s);
  s.st.calc->at(c.order[static_cast<std::size_t>(k)]).value.clear();
  s.st.calc->at(c.order[static_cast<std::size_t>(k)]).blank = false;
}

// Every empty cell of the current step left blank; a finished division goes
// on with one more decimal place.
void next_step(Session& s) {
  ColumnCalc& c = *s.st.calc;
  int cur = c.current();
  if (cur >= 0) {
    remember(s);
    CellRef first = c.order[static_cast<std::size_t>(cur)];
    std::string kind = c.at(first).kind;
    std::uint32_t group = c.at(first).group;
    for (CellRef r : c.order) {
      CalcCell& cell = s.st.calc->at(r);
      if (!cell.filled() && cell.group == group && (cell.kind == kind || c.op == CalcOp::Div)) cell.blank = true;
    }
    return;
  }
  if (c.op != CalcOp::Div) {
    s.notice = "all_done";
    return;
  }
  if (c.places >= kMaxPlaces) {
    s.notice = "places_reached";
    return;
  }
  if (!c.can_add_zero()) {
    s.notice = "no_remainder";
    return;
  }
  CalcBuild b = rebuild_column(c, c.carries, c.places + 1);
  if (!b.calc) return;
  remember(s);
  s.st.calc = std::move(b.calc);
}

// The formula (with its pending keys) as a written calculation.
void to_column(Session& s) {
  std::string expr = s.st.latex + (s.st.pending.empty() ? "" : convert_typing(s.st.pending, s.ctx, false).latex);
  std::optional<CalcExpr> e = parse_calc_expr(expr);
  if (!e) {
    s.notice = "not_arith";
    return;
  }
  CalcBuild b = build_column(e->op, e->a, e->b, false, DivStyle::Mental);
  if (!b.calc) {
    s.notice = b.notice;
    return;
  }
  remember(s);
  s.st.pending.clear();
  s.st.calc = std::move(b.calc);
  s.auto_step = true;
}

void toggle_carry(Session& s) {
  if (!s.st.calc || s.st.calc->op == CalcOp::Div) {
    s.notice = "no_carry";
    return;
  }
  CalcBuild b = rebuild_column(*s.st.calc, !s.st.calc->carries, s.st.calc->places);
  if (!b.calc) return;
  if (!b.calc->carries || b.calc->has_carry) {
    remember(s);
    s.st.calc = std::move(b.calc);
  } else {
    s.notice = "no_carry";
  }
}

void fill_cell(Session& s) {
  if (!s.st.calc) {
    s.notice = "not_arith";
    return;
  }
  int cur = s.st.calc->current();
  if (cur < 0) {
    s.notice = "all_done";
    return;
  }
  remember(s);
  s.st.calc->at(s.st.calc->order[static_cast<std::size_t>(cur)]).blank = true;
}

}  // namespace bm::edit
