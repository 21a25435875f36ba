#include "edit_session.hpp"

#include "codes.hpp"
#include "paste.hpp"
#include "table_templates.hpp"
#include "utf8.hpp"
#include "validate.hpp"

namespace bm {

namespace {

// Made on first use: the module runs no constructors.
struct Registry {
  std::vector<Session> live;
  std::uint32_t next_handle = 1;
  std::uint64_t clock = 0;
};
Registry* g_reg = nullptr;
Registry& reg() {
  if (g_reg == nullptr) g_reg = new Registry();
  return *g_reg;
}

void remember(Session& s) {
  s.undo.push_back(s.st);
  if (s.undo.size() > kMaxHistory) s.undo.erase(s.undo.begin());
  s.redo.clear();
}

std::string preview_of(const Session& s) {
  if (s.st.pending.empty()) return "";
  return convert_typing(s.st.pending, s.ctx, true).latex;
}

// The pending keys become part of the formula.
void commit(Session& s) {
  if (s.st.pending.empty()) return;
  s.st.latex += convert_typing(s.st.pending, s.ctx, false).latex;
  s.st.pending.clear();
}

bool valid(std::string_view latex) { return latex.empty() || validate_latex(latex) == R_NONE; }

// The last piece of a formula: a command with its braced arguments, a
// braced group, or one character.
std::size_t last_piece(std::string_view s) {
  if (s.empty()) return 0;
  std::size_t end = s.size();
  if (s.back() == '}') {
    // Back over balanced groups, then the command that owns them.
    std::size_t i = end;
    while (i > 0 && s[i - 1] == '}') {
      int depth = 0;
      std::size_t j = i;
      while (j > 0) {
        --j;
        if (s[j] == '}') ++depth;
        else if (s[j] == '{' && --depth == 0) break;
      }
      i = j;
    }
    // A script goes with its sign.
    if (i > 0 && (s[i - 1] == '^' || s[i - 1] == '_')) return i - 1;
    std::size_t c = i;
    while (c > 0 && ((s[c - 1] >= 'a' && s[c - 1] <= 'z') || (s[c - 1] >= 'A' && s[c - 1] <= 'Z'))) --c;
    if (c > 0 && s[c - 1] == '\\') return c - 1;
    return i;
  }
  std::size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  std::size_t c = i;
  while (c > 0 && ((s[c - 1] >= 'a' && s[c - 1] <= 'z') || (s[c - 1] >= 'A' && s[c - 1] <= 'Z')) && s[i] != ' ') --c;
  if (s[i] >= 'a' && s[i] <= 'z' && c > 0 && s[c - 1] == '\\') return c - 1;
  if (s[i] == ' ' && i > 0) return last_piece(s.substr(0, i));
  return i;
}

void drop_last_cp(std::string& s) {
  if (s.empty()) return;
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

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

void append(Session& s, std::string_view latex) {
  commit(s);
  s.st.latex += latex;
}

// Commands that would change what a calculation is: refused.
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
  bool comma = cell.kind == "quotient_comma" || cell.kind == "comma_pick";
  if (comma ? (key != "," && key != ".") : !(key.size() == 1 && key[0] >= '0' && key[0] <= '9')) {
    s.notice = "protected";
    return;
  }
  remember(s);
  s.st.calc->at(c.order[static_cast<std::size_t>(cur)]).value = comma ? "," : std::string(key);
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

bool accept_ghost(Session& s) {
  std::optional<Ghost> g = ghost_for(s);
  if (!g) return false;
  std::string_view tpl = template_latex(g->id);
  if (tpl.empty()) return false;
  remember(s);
  s.st.pending.clear();
  s.st.latex += tpl;
  s.auto_step = true;
  return true;
}

bool read_dir(bc::Reader& r, std::uint8_t& dir) {
  dir = r.u8();
  return r.ok() && dir <= 5;
}

}  // namespace

Session* open_session(const TypingCtx& ctx, std::int32_t size, std::uint8_t flags, std::string_view latex) {
  Registry& g = reg();
  if (g.live.size() >= kMaxSessions) {
    std::size_t oldest = 0;
    for (std::size_t k = 1; k < g.live.size(); ++k)
      if (g.live[k].used < g.live[oldest].used) oldest = k;
    g.live.erase(g.live.begin() + static_cast<std::ptrdiff_t>(oldest));
  }
  Session s;
  s.handle = g.next_handle++;
  if (g.next_handle == 0) g.next_handle = 1;
  s.used = ++g.clock;
  s.ctx = ctx;
  s.size = size;
  s.flags = flags;
  s.st.latex = valid(latex) ? std::string(latex) : std::string();
  if (!valid(latex)) s.notice = "invalid";
  g.live.push_back(std::move(s));
  return &g.live.back();
}

Session* find_session(std::uint32_t handle) {
  Registry& g = reg();
  for (Session& s : g.live) {
    if (s.handle == handle) {
      s.used = ++g.clock;
      return &s;
    }
  }
  return nullptr;
}

void close_session(std::uint32_t handle) {
  std::erase_if(reg().live, [&](const Session& s) { return s.handle == handle; });
}

std::size_t live_sessions() { return reg().live.size(); }

std::string shown_latex(const Session& s) {
  if (s.st.calc) return stored_latex(*s.st.calc);
  return s.st.latex + preview_of(s);
}

bool exec_command(Session& s, bc::Reader& r) {
  std::uint8_t cmd = r.u8();
  if (!r.ok()) return false;
  s.notice.clear();
  s.exit_text = s.done = false;
  s.tab = 0;
  const bool was_auto = s.auto_step;
  s.auto_step = false;
  if (s.st.calc && breaks_calc(cmd)) {
    // Read the command's data so that a malformed one is still malformed.
    if (cmd == CMD_PASTE) r.str();
    if (cmd != CMD_UNWRAP && cmd != CMD_BUILD_UP) r.str();
    if (!r.done()) return false;
    s.notice = "protected";
    return true;
  }
  switch (cmd) {
    case CMD_KEY: {
      std::string_view key = r.str();
      if (!r.done()) return false;
      if (has_bad_chars(key, false)) {
        s.notice = "invalid";
      } else if (s.st.calc) {
        calc_key(s, key);
      } else if (key == "\n" || key == "enter") {
        remember(s);
        commit(s);
        s.done = true;
      } else if (key == "tab" || key == "\t") {
        if (!accept_ghost(s)) {
          remember(s);
          commit(s);
          s.move = Session::Move::NextSlot;
        }
      } else {
        remember(s);
        s.st.pending += key;
      }
      break;
    }
    case CMD_INSERT_TEXT: {
      std::string_view text = r.str();
      if (!r.done()) return false;
      Typed t = convert_typing(text, s.ctx, false);
      if (!t.ok) {
        s.notice = "invalid";
        break;
      }
      remember(s);
      append(s, t.latex);
      break;
    }
    case CMD_INSERT_TEMPLATE: {
      std::string_view id = r.str();
      if (!r.done()) return false;
      if (id == "column_calc") {
        to_column(s);
        break;
      }
      std::string_view tpl = template_latex(id);
      if (tpl.empty()) {
        s.notice = "no_template";
        break;
      }
      remember(s);
      append(s, tpl);
      break;
    }
    case CMD_WRAP:
    case CMD_VARIANT: {
      std::string_view id = r.str();
      if (!r.done()) return false;
      commit(s);
      const Wrapper* found = nullptr;
      for (const Wrapper& w : kWrappers)
        if (w.id == id) found = &w;
      if (id == "unwrap") {
        std::string l = s.st.latex;
        if (!unwrap(l)) {
          s.notice = "no_unwrap";
          break;
        }
        remember(s);
        s.st.latex = l;
        break;
      }
      if (found == nullptr || s.st.latex.empty()) {
        s.notice = cmd == CMD_WRAP ? "no_structure" : "no_variant";
        break;
      }
      remember(s);
      std::string inner = s.st.latex;
      if (cmd == CMD_VARIANT) unwrap(inner);
      s.st.latex = std::string(found->open) + inner + std::string(found->close);
      break;
    }
    case CMD_UNWRAP: {
      if (!r.done()) return false;
      commit(s);
      std::string l = s.st.latex;
      if (!unwrap(l)) {
        s.notice = "no_unwrap";
        break;
      }
      remember(s);
      s.st.latex = l;
      break;
    }
    case CMD_MOVE:
    case CMD_EXTEND: {
      std::uint8_t dir;
      if (!read_dir(r, dir) || !r.done()) return false;
      s.selected_all = cmd == CMD_EXTEND && s.selected_all;
      constexpr Session::Move kMoves[] = {Session::Move::Left, Session::Move::Right, Session::Move::Up,
                                          Session::Move::Down, Session::Move::Home,  Session::Move::End};
      s.move = kMoves[dir];
      break;
    }
    case CMD_NEXT_SLOT:
    case CMD_PREV_SLOT:
      if (!r.done()) return false;
      s.move = cmd == CMD_NEXT_SLOT ? Session::Move::NextSlot : Session::Move::PrevSlot;
      break;
    case CMD_BACKSPACE:
    case CMD_DELETE: {
      if (!r.done()) return false;
      if (s.st.calc) {
        // The last entry made is taken back.
        ColumnCalc& c = *s.st.calc;
        int cur = c.current();
        int k = (cur < 0 ? static_cast<int>(c.order.size()) : cur) - 1;
        if (cmd == CMD_DELETE || k < 0) {
          s.notice = "protected";
          break;
        }
        remember(s);
        s.st.calc->at(c.order[static_cast<std::size_t>(k)]).value.clear();
        s.st.calc->at(c.order[static_cast<std::size_t>(k)]).blank = false;
        break;
      }
      if (cmd == CMD_DELETE) break;  // the caret stands at the end
      if (was_auto && !s.undo.empty()) {
        // Backspace right after an automatic step undoes it.
        s.redo.clear();
        s.st = s.undo.back();
        s.undo.pop_back();
        break;
      }
      remember(s);
      if (s.selected_all) {
        s.st = EditState{};
        s.selected_all = false;
      } else if (!s.st.pending.empty()) {
        drop_last_cp(s.st.pending);
      } else {
        s.st.latex.erase(last_piece(s.st.latex));
      }
      break;
    }
    case CMD_SELECT_ALL:
    case CMD_SELECT_BLOCK:
      if (!r.done()) return false;
      s.selected_all = true;
      break;
    case CMD_HIT_TEST: {
      std::int32_t x = r.i32(), y = r.i32();
      bool extend = r.boolean();
      if (!r.done()) return false;
      s.selected_all = extend && s.selected_all;
      s.move = Session::Move::Hit;
      s.move_x = x;
      s.move_y = y;
      break;
    }
    case CMD_HOVER: {
      std::int32_t x = r.i32(), y = r.i32();
      if (!r.done()) return false;
      s.hovering = true;
      s.hover_x = x;
      s.hover_y = y;
      break;
    }
    case CMD_BUILD_UP:
      if (!r.done()) return false;
      remember(s);
      commit(s);
      break;
    case CMD_ADD_ROW:
    case CMD_REMOVE_ROW:
    case CMD_NEXT_ROW:
    case CMD_PREV_ROW:
      if (!r.done()) return false;
      s.notice = s.st.latex.find("\\begin{") == std::string::npos ? "no_env" : "no_rows";
      break;
    case CMD_TO_COLUMN:
      if (!r.done()) return false;
      if (!s.st.calc) to_column(s);
      break;
    case CMD_TOGGLE_CARRY: {
      if (!r.done()) return false;
      if (!s.st.calc || s.st.calc->op == CalcOp::Div) {
        s.notice = "no_carry";
        break;
      }
      CalcBuild b = rebuild_column(*s.st.calc, !s.st.calc->carries, s.st.calc->places);
      if (!b.calc) break;
      if (!b.calc->carries || b.calc->has_carry) {
        remember(s);
        s.st.calc = std::move(b.calc);
      } else {
        s.notice = "no_carry";
      }
      break;
    }
    case CMD_TOGGLE_UNIT:
      if (!r.done()) return false;
      s.notice = "no_unit";
      break;
    case CMD_EXIT_TO_TEXT:
      if (!r.done()) return false;
      commit(s);
      s.exit_text = true;
      break;
    case CMD_ACCEPT_GHOST:
      if (!r.done()) return false;
      if (!accept_ghost(s)) s.notice = "no_token";
      break;
    case CMD_FILL: {
      if (!r.done()) return false;
      if (!s.st.calc) {
        s.notice = "not_arith";
        break;
      }
      int cur = s.st.calc->current();
      if (cur < 0) {
        s.notice = "all_done";
        break;
      }
      remember(s);
      s.st.calc->at(s.st.calc->order[static_cast<std::size_t>(cur)]).blank = true;
      break;
    }
    case CMD_NEXT_STEP:
      if (!r.done()) return false;
      if (!s.st.calc) {
        s.notice = "not_arith";
        break;
      }
      next_step(s);
      break;
    case CMD_UNDO:
    case CMD_REDO: {
      if (!r.done()) return false;
      std::vector<EditState>& from = cmd == CMD_UNDO ? s.undo : s.redo;
      std::vector<EditState>& to = cmd == CMD_UNDO ? s.redo : s.undo;
      if (from.empty()) break;
      to.push_back(s.st);
      s.st = from.back();
      from.pop_back();
      break;
    }
    case CMD_SET_LATEX:
    case CMD_INSERT_LATEX: {
      std::string_view latex = r.str();
      if (!r.done()) return false;
      if (!valid(latex) || (cmd == CMD_INSERT_LATEX && !valid(s.st.latex + std::string(latex)))) {
        s.notice = "invalid";
        break;
      }
      remember(s);
      if (cmd == CMD_SET_LATEX) {
        s.st = EditState{std::string(latex), "", std::nullopt};
      } else {
        append(s, latex);
      }
      break;
    }
    case CMD_TOKEN_CHIP: {
      std::string_view id = r.str();
      if (!r.done()) return false;
      if (id != "text" || s.st.pending.empty()) {
        s.notice = "no_token";
        break;
      }
      remember(s);
      s.st.latex += "\\text{" + s.st.pending + "}";
      s.st.pending.clear();
      break;
    }
    case CMD_PASTE: {
      std::string_view text = r.str();
      std::string_view html = r.str();
      if (!r.done()) return false;
      Pasted p = classify_paste(s.ctx, true, false, text, html);
      if (p.status != ST_OK || p.runs.empty() || !p.runs[0].math) {
        s.notice = p.runs.empty() ? "no_paste" : "paste_text";
        break;
      }
      if (!valid(s.st.latex + p.runs[0].text)) {
        s.notice = "invalid";
        break;
      }
      remember(s);
      append(s, p.runs[0].text);
      s.notice = "paste_formula";
      break;
    }
    default:
      return false;
  }
  return true;
}

}  // namespace bm
