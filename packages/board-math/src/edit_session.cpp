/*
 * Runs coded editing commands on a formula held as LaTeX text, with a byte offset as the caret.
 * Typed keys wait in pending, apart from the formula, until commit converts them and splices them
 * in at the caret; shown_latex lays a preview of them over the same place. exec_command reads one
 * command with its data, saves the state with remember before most edits, and leaves a notice
 * where it refuses one. A written calculation, once present, takes over the keys and the
 * deletions. Caret moves and hits are recorded in the session as requests, not carried out here.
 */
#include "edit_session.hpp"

#include "codes.hpp"
#include "paste.hpp"
#include "table_edit.hpp"
#include "table_templates.hpp"
#include "utf8.hpp"
#include "validate.hpp"

namespace bm {

namespace {

// Made on first use: the module runs no constructors.
struct Registry {
  std::vector<Session> live;
  // Starts at 1 and skips 0 when it wraps, so 0 is not given out as a handle.
  std::uint32_t next_handle = 1;
  std::uint64_t clock = 0;
};
Registry* g_reg = nullptr;
Registry& reg() {
  if (g_reg == nullptr) g_reg = new Registry();
  return *g_reg;
}

// Has to run before s.st is changed, since it copies the state as it stands. The oldest copy goes
// once there are more than kMaxHistory, and redo is emptied because its states no longer follow
// from the new edit.
void remember(Session& s) {
  s.undo.push_back(s.st);
  if (s.undo.size() > kMaxHistory) s.undo.erase(s.undo.begin());
  s.redo.clear();
}

std::string preview_of(const Session& s) {
  if (s.st.pending.empty()) return "";
  return convert_typing(s.st.pending, s.ctx, true).latex;
}

bool valid(std::string_view latex);

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether s ends with a control word (\pi), which a letter after it would
// lengthen.
bool ends_in_word(std::string_view s) {
  // Walks back over the letters and looks for a backslash right before them: "\pi" gives true,
  // "2x" false. With no letter at the end the answer is false too, so "\pi " needs no further
  // space.
  std::size_t i = s.size();
  while (i > 0 && is_letter(s[i - 1])) --i;
  return i < s.size() && i > 0 && s[i - 1] == '\\';
}

// before + mid + after, with a space where a command would run into letters.
std::string glue(std::string_view before, std::string_view mid, std::string_view after) {
  // "\pi" before "x" becomes "\pi x"; run together it would read as the command \pix. The second
  // test looks at out and not at mid, so it also holds when mid is empty and before meets after
  // directly.
  std::string out(before);
  if (!mid.empty() && is_letter(mid.front()) && ends_in_word(before)) out += ' ';
  out += mid;
  if (!after.empty() && is_letter(after.front()) && ends_in_word(out)) out += ' ';
  out += after;
  return out;
}


// A hole at the caret is filled by what is put there.
std::size_t hole_at(std::string_view latex, std::size_t a) {
  // Returns the bytes to skip, 7 for "\square" and 0 for no hole. A letter right after it means a
  // longer command name, which is left alone. The offset must not lie past the end, or substr
  // throws; caret_of sees to that.
  constexpr std::string_view kHole = "\\square";
  if (latex.substr(a, kHole.size()) != kHole) return 0;
  std::size_t e = a + kHole.size();
  bool letter = e < latex.size() && ((latex[e] >= 'a' && latex[e] <= 'z') || (latex[e] >= 'A' && latex[e] <= 'Z'));
  return letter ? 0 : kHole.size();
}

// The pending keys become part of the formula at the caret; keys that
// would not make a formula there are dropped.
void commit(Session& s) {
  // Takes no undo step itself: the key commands that filled pending saved theirs. Pending is
  // cleared before the result is tested, so refused keys are gone while formula and caret stay as
  // they were.
  if (s.st.pending.empty()) return;
  std::string add = convert_typing(s.st.pending, s.ctx, false).latex;
  s.st.pending.clear();
  std::size_t a = caret_of(s.st);
  std::size_t hole = hole_at(s.st.latex, a);
  std::string next = glue(std::string_view(s.st.latex).substr(0, a), add, std::string_view(s.st.latex).substr(a + hole));
  if (!valid(next)) {
    s.notice = "invalid";
    return;
  }
  // What was put in, with any spaces from glue. For "x+\square" with the caret at 2 and "y" added,
  // next has 3 bytes: 3 + 7 - 9 = 1, and the caret goes to 3. Adding the hole first keeps the
  // unsigned difference from going below zero.
  std::size_t grown = next.size() + hole - s.st.latex.size();
  s.st.latex = std::move(next);
  s.st.at = a + grown;
}

// An empty formula passes without asking the validator, so deleting the last piece is allowed.
bool valid(std::string_view latex) { return latex.empty() || validate_latex(latex) == R_NONE; }

// The last piece of a formula: a command with its braced arguments, a
// braced group, or one character.
std::size_t last_piece(std::string_view s) {
  // Returns where the last piece begins. In "2\frac{1}{2}" the walk passes "{2}" and "{1}", then
  // the letters of frac, and returns 1, the backslash. In "x^{2}" it returns 1 as well, the "^",
  // so the base stays.
  if (s.empty()) return 0;
  std::size_t end = s.size();
  if (s.back() == '}') {
    // Back over balanced groups, then the command that owns them.
    std::size_t i = end;
    while (i > 0 && s[i - 1] == '}') {
      // Depth counts from the closing brace backwards and reaches 0 at its own opening brace, so
      // groups nested inside are passed over. Without a partner j ends at 0, which also ends the
      // outer loop.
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
  // UTF-8 continuation bytes have 10 as their top bits; stepping over them keeps a multi-byte
  // character whole.
  std::size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  std::size_t c = i;
  while (c > 0 && ((s[c - 1] >= 'a' && s[c - 1] <= 'z') || (s[c - 1] >= 'A' && s[c - 1] <= 'Z')) && s[i] != ' ') --c;
  // The last byte must itself be a letter: in "\pi2" the letters before the 2 lead back to a
  // backslash too, but just the 2 may go. "\pi" gives 0, the whole command.
  if (s[i] >= 'a' && s[i] <= 'z' && c > 0 && s[c - 1] == '\\') return c - 1;
  // A space goes together with the piece before it, so one step back over "\pi " removes the
  // command and the space that glue may have put there.
  if (s[i] == ' ' && i > 0) return last_piece(s.substr(0, i));
  return i;
}

void drop_last_cp(std::string& s) {
  if (s.empty()) return;
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

// What stands before and after the wrapped formula. A \square in either part is a hole still to be
// filled.
struct Wrapper {
  std::string_view id, open, close;
};
// The ids are what CMD_WRAP and CMD_VARIANT name. The order matters to unwrap, which takes the
// first entry that fits: "\frac{\square}{\square}" fits both frac and div and is read as frac.
constexpr Wrapper kWrappers[] = {
    {"sqrt", "\\sqrt{", "}"},           {"cbrt", "\\sqrt[3]{", "}"},        {"nroot", "\\sqrt[\\square]{", "}"},
    {"pow2", "{", "}^{2}"},             {"pow3", "{", "}^{3}"},             {"pown", "{", "}^{\\square}"},
    {"sub1", "{", "}_{1}"},             {"sub12", "{", "}_{12}"},           {"frac", "\\frac{", "}{\\square}"},
    {"div", "\\frac{\\square}{", "}"},  {"paren", "\\left(", "\\right)"},   {"bracket", "\\left[", "\\right]"},
    {"brace", "\\left\\{", "\\right\\}"}, {"vec", "\\overrightarrow{", "}"}, {"overline", "\\overline{", "}"},
    {"angle", "\\widehat{", "}"},       {"abs", "\\left|", "\\right|"},     {"mixed", "\\square\\frac{", "}{\\square}"},
};

// Both ends must match to the letter, so "\frac{1}{2}" is not taken apart by frac, whose close
// still has the hole. Testing the inside guards against ends that belong to different structures:
// "{a}^{2}+{b}^{2}" fits pow2, but would leave "a}^{2}+{b". On false, latex is unchanged.
bool unwrap(std::string& latex) {
  for (const Wrapper& w : kWrappers) {
    // Keeps the opening and closing parts from overlapping and the length below from wrapping
    // round.
    if (latex.size() < w.open.size() + w.close.size()) continue;
    if (latex.compare(0, w.open.size(), w.open) != 0 || latex.compare(latex.size() - w.close.size(), w.close.size(), w.close) != 0) continue;
    std::string inner = latex.substr(w.open.size(), latex.size() - w.open.size() - w.close.size());
    if (!valid(inner)) continue;
    latex = inner;
    return true;
  }
  return false;
}

// LaTeX put in at the caret, which then stands after it.
void append(Session& s, std::string_view latex) {
  // Pending keys were typed earlier, so they go in first and the caret is read after them. Callers
  // that want the step undoable call remember beforehand.
  commit(s);
  std::size_t a = caret_of(s.st);
  std::string next = glue(std::string_view(s.st.latex).substr(0, a), latex,
                          std::string_view(s.st.latex).substr(a + hole_at(s.st.latex, a)));
  if (!valid(next)) {
    s.notice = "invalid";
    return;
  }
  // Worked out before the move, while s.st.latex is still the old formula that the hole is looked
  // up in.
  std::size_t grown = next.size() - s.st.latex.size() + hole_at(s.st.latex, a);
  s.st.latex = std::move(next);
  s.st.at = a + grown;
}

// The end of the piece that starts at i (see last_piece).
std::size_t next_piece(std::string_view s, std::size_t i) {
  // Returns the offset just after the piece: from 0 in "\frac{1}{2}x" the name ends at 5 and the
  // two groups at 8 and 11, so the result is 11. At the end of the string it returns the size,
  // which tells CMD_DELETE there is nothing to remove.
  if (i >= s.size()) return s.size();
  auto group_end = [&](std::size_t j) {
    int depth = 0;
    for (; j < s.size(); ++j) {
      if (s[j] == '{') ++depth;
      else if (s[j] == '}' && --depth == 0) return j + 1;
    }
    return s.size();
  };
  std::size_t j = i;
  // A script sign is taken along with what it carries, so "^{2}" goes as one piece and no bare
  // sign stays behind.
  if (s[j] == '^' || s[j] == '_') ++j;
  if (j < s.size() && s[j] == '\\') {
    ++j;
    while (j < s.size() && ((s[j] >= 'a' && s[j] <= 'z') || (s[j] >= 'A' && s[j] <= 'Z'))) ++j;
    // No letter followed the backslash, so the command is a single symbol such as "\," and that
    // one character belongs to it.
    if (j == i + 1 && j < s.size()) ++j;
    while (j < s.size() && (s[j] == '{' || s[j] == '[')) j = s[j] == '{' ? group_end(j) : s.find(']', j) + 1;
    return std::min(j, s.size());
  }
  if (j < s.size() && s[j] == '{') return group_end(j);
  if (j < s.size()) {
    next_cp(s, j);
    return j;
  }
  return s.size();
}

// Commands that would change what a calculation is: refused.
bool breaks_calc(std::uint8_t cmd) {
  // What is listed here works on the formula's text or puts something into it, which a calculation
  // made of cells has no place for.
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
  // A comma cell accepts "," or "." and stores "," for both; other cells accept a single digit, so
  // "12" is refused. The test comes before remember, so a refused key leaves no undo step.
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
      // In a division the kind is not compared, so the open cells of the whole group go blank at
      // once; in the other operations just those of the same kind do. Cells already filled keep
      // their value.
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
  // Rebuilt beside the old calculation with one more place, say 2 after 1. Remember waits until
  // that has worked, so a failed rebuild changes neither the calculation nor the history.
  CalcBuild b = rebuild_column(c, c.carries, c.places + 1);
  if (!b.calc) return;
  remember(s);
  s.st.calc = std::move(b.calc);
}

// The formula (with its pending keys) as a written calculation.
void to_column(Session& s) {
  // The keys are converted into a local string and stay pending for now, so a formula that is no
  // calculation is refused with nothing lost. Once it succeeds, undo brings back both the formula
  // and its keys.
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
  // The saved state still holds the pending keys. They are then cleared because the template takes
  // their place; otherwise the commit inside append would put them in as well. With auto_step set,
  // a Backspace right after restores them.
  remember(s);
  s.st.pending.clear();
  append(s, tpl);
  s.auto_step = true;
  return true;
}

// What is selected goes; the caret stands where it was.
bool take_selection(Session& s) {
  // Takes no undo step, so callers run remember first. With everything selected the pending keys
  // go too. True means something was removed; on false the selection is given up and the formula
  // is untouched.
  if (s.selected_all) {
    s.selected_all = s.selecting = false;
    s.st.latex.clear();
    s.st.pending.clear();
    s.st.at = kAtEnd;
    return true;
  }
  std::size_t lo, hi;
  if (!selected_range(s, lo, hi)) {
    s.selecting = false;
    return false;
  }
  s.selecting = false;
  std::string next = s.st.latex.substr(0, lo) + s.st.latex.substr(hi);
  // The remainder may not stand as a formula on its own; then nothing is removed.
  if (!valid(next)) return false;
  s.st.latex = std::move(next);
  s.st.at = lo;
  return true;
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
  // The cell offsets must come from the new LaTeX, so it is read again. A row or column that is
  // negative or outside the table leaves the caret at the end, as set above.
  std::optional<TableModel> t = read_table(e.latex);
  if (t && e.row >= 0 && e.row < static_cast<int>(t->rows.size()) && e.col >= 0 &&
      e.col < static_cast<int>(t->rows[static_cast<std::size_t>(e.row)].cells.size()))
    s.st.at = t->rows[static_cast<std::size_t>(e.row)].cells[static_cast<std::size_t>(e.col)].begin;
}

bool read_dir(bc::Reader& r, std::uint8_t& dir) {
  // The direction indexes the six entries of kMoves, so anything above 5 counts as malformed.
  dir = r.u8();
  return r.ok() && dir <= 5;
}

}  // namespace

// The pointer goes into the vector and holds only until the next open or close. LaTeX that is not
// valid gives an empty session with a notice rather than no session.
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
      // Each lookup renews the stamp that open_session compares when it needs room.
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

// Offsets past the end read as the end, so kAtEnd can be stored without knowing the length.
std::size_t caret_of(const EditState& st) { return st.at > st.latex.size() ? st.latex.size() : st.at; }

// The caret may lie before or after the anchor; lo and hi come out in order. The anchor is cut to
// the length because the formula may have become shorter since it was set. The two values are to
// be used only on true, and selected_all is not considered here.
bool selected_range(const Session& s, std::size_t& lo, std::size_t& hi) {
  if (!s.selecting || s.st.calc) return false;
  std::size_t c = caret_of(s.st), a = s.anchor > s.st.latex.size() ? s.st.latex.size() : s.anchor;
  lo = a < c ? a : c;
  hi = a < c ? c : a;
  return lo < hi;
}

std::string shown_latex(const Session& s) {
  if (s.st.calc) return stored_latex(*s.st.calc);
  std::size_t a = caret_of(s.st);
  std::string preview = preview_of(s);
  // The hole disappears from view just when there is a preview to fill it, as it will on commit.
  std::size_t hole = preview.empty() ? 0 : hole_at(s.st.latex, a);
  return s.st.latex.substr(0, a) + preview + s.st.latex.substr(a + hole);
}

std::size_t shown_caret(const Session& s) {
  if (s.st.calc) return kAtEnd;
  // An offset into what shown_latex returns, right after the preview.
  return caret_of(s.st) + preview_of(s).size();
}

// The last number of a path is a position in a row, the ones before it choose kids on the way
// down: {1, 0, 2} means kid 1 of the root, kid 0 of that, then position 2 there. A path that does
// not fit the tree gives kAtEnd.
std::size_t stop_offset(const Tree& t, const Path& path) {
  if (path.empty() || t.nodes.empty()) return kAtEnd;
  std::uint32_t n = t.root;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const Node& x = t.nodes[n];
    if (path[i] >= x.kids.size()) return kAtEnd;
    n = x.kids[path[i]];
  }
  const Node& row = t.nodes[n];
  if (row.kind != K::Row) return kAtEnd;
  std::size_t k = path.back();
  if (k < row.kids.size()) {
    const Node& kid = t.nodes[row.kids[k]];
    // A src_end of 0 marks a node with no recorded place in the source, so its src_begin cannot be
    // used.
    return kid.src_end == 0 ? kAtEnd : kid.src_begin;
  }
  // Past the last kid the stop is the end of the row. The root is let through with 0, which is the
  // right offset for an empty formula; other rows without a record fall back on the end of their
  // last kid.
  if (row.src_end != 0 || n == t.root) return row.src_end;
  if (!row.kids.empty() && t.nodes[row.kids.back()].src_end != 0) return t.nodes[row.kids.back()].src_end;
  return kAtEnd;
}

// False means an unknown command or malformed data; a refusal is true with a notice. The cases
// check their data with r.done() before they touch the formula, so a malformed command leaves it
// as it was.
bool exec_command(Session& s, bc::Reader& r) {
  std::uint8_t cmd = r.u8();
  if (!r.ok()) return false;
  s.notice.clear();
  s.exit_text = s.done = false;
  s.tab = 0;
  // Kept for this one command and cleared in the session, so an automatic step can be undone by
  // Backspace only if nothing came in between.
  const bool was_auto = s.auto_step;
  s.auto_step = false;
  if (s.st.calc && breaks_calc(cmd)) {
    // Read the command's data so that a malformed one is still malformed.
    if (cmd == CMD_PASTE) r.str();
    // Of the refused commands these two carry no data, paste carries two strings and the others
    // one.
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
        // Without a ghost to accept, Tab puts the keys in and asks for the next slot.
        if (!accept_ghost(s)) {
          remember(s);
          commit(s);
          s.move = Session::Move::NextSlot;
        }
      } else {
        remember(s);
        take_selection(s);
        // The key is kept as typed. Conversion looks at the whole run of pending keys, so later
        // keys can still change what earlier ones become.
        s.st.pending += key;
      }
      break;
    }
    case CMD_INSERT_TEXT: {
      std::string_view text = r.str();
      if (!r.done()) return false;
      // Converted before remember, so text that cannot be converted adds no undo step.
      Typed t = convert_typing(text, s.ctx, false);
      if (!t.ok) {
        s.notice = "invalid";
        break;
      }
      remember(s);
      take_selection(s);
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
      std::string with(tpl);
      std::size_t lo, hi;
      // The selected text is copied here, before take_selection removes it. With "b" selected, a
      // template "\sqrt{\square}" goes in as "\sqrt{b}"; the 7 is the length of "\square". A
      // template without a hole simply replaces the selection.
      if (selected_range(s, lo, hi) && with.find("\\square") != std::string::npos) {
        // The selection goes into the template's first hole.
        with.replace(with.find("\\square"), 7, s.st.latex.substr(lo, hi - lo));
      }
      take_selection(s);
      append(s, with);
      break;
    }
    case CMD_WRAP:
    case CMD_VARIANT: {
      std::string_view id = r.str();
      if (!r.done()) return false;
      commit(s);
      if (cmd == CMD_VARIANT && id.substr(0, 4) == "tbl_") {
        apply_table(s, table_variant(s.st.latex, id, caret_of(s.st)));
        break;
      }
      const Wrapper* found = nullptr;
      for (const Wrapper& w : kWrappers)
        if (w.id == id) found = &w;
      if (id == "unwrap") {
        // Unwrapping works on a copy, so the undo step is taken only when a wrapper was found.
        std::string l = s.st.latex;
        if (!unwrap(l)) {
          s.notice = "no_unwrap";
          break;
        }
        remember(s);
        s.st.latex = l;
        s.st.at = kAtEnd;
        break;
      }
      if (found == nullptr || s.st.latex.empty()) {
        s.notice = cmd == CMD_WRAP ? "no_structure" : "no_variant";
        break;
      }
      remember(s);
      std::size_t lo, hi;
      if (cmd == CMD_WRAP && selected_range(s, lo, hi)) {
        // Only the selection is wrapped.
        std::string wrapped = std::string(found->open) + s.st.latex.substr(lo, hi - lo) + std::string(found->close);
        std::string next = s.st.latex.substr(0, lo) + wrapped + s.st.latex.substr(hi);
        if (valid(next)) {
          s.st.latex = std::move(next);
          // The caret goes behind the closing part. With "b" selected in "a+b", sqrt gives
          // "a+\sqrt{b}", and the caret stands at 2 + 8 = 10.
          s.st.at = lo + wrapped.size();
        }
        s.selecting = false;
        break;
      }
      std::string inner = s.st.latex;
      // A variant replaces the wrapper already there, a wrap goes around it: pow3 turns "{x}^{2}"
      // into "{x}^{3}" as a variant, but into "{{x}^{2}}^{3}" as a wrap. A formula with no known
      // wrapper is just wrapped.
      if (cmd == CMD_VARIANT) unwrap(inner);
      s.st.latex = std::string(found->open) + inner + std::string(found->close);
      s.st.at = kAtEnd;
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
      s.st.at = kAtEnd;
      break;
    }
    case CMD_MOVE:
    case CMD_EXTEND: {
      std::uint8_t dir;
      if (!read_dir(r, dir) || !r.done()) return false;
      s.selected_all = false;
      // Commit shifts the caret, so it must come before the anchor is taken from it. The anchor is
      // set when an extension begins and kept while it goes on; a plain move ends the selection.
      commit(s);
      if (cmd == CMD_EXTEND && !s.selecting) s.anchor = caret_of(s.st);
      s.selecting = cmd == CMD_EXTEND;
      constexpr Session::Move kMoves[] = {Session::Move::Left, Session::Move::Right, Session::Move::Up,
                                          Session::Move::Down, Session::Move::Home,  Session::Move::End};
      s.move = kMoves[dir];
      break;
    }
    case CMD_NEXT_SLOT:
    case CMD_PREV_SLOT:
      if (!r.done()) return false;
      commit(s);
      s.move = cmd == CMD_NEXT_SLOT ? Session::Move::NextSlot : Session::Move::PrevSlot;
      break;
    case CMD_BACKSPACE:
    case CMD_DELETE: {
      if (!r.done()) return false;
      if (s.st.calc) {
        // The last entry made is taken back.
        ColumnCalc& c = *s.st.calc;
        int cur = c.current();
        // The cell before the current one, or the last one when no cell is open: with 6 cells,
        // current 4 gives 3 and a finished calculation gives 5. Below 0 nothing has been entered
        // yet.
        int k = (cur < 0 ? static_cast<int>(c.order.size()) : cur) - 1;
        if (cmd == CMD_DELETE || k < 0) {
          s.notice = "protected";
          break;
        }
        remember(s);
        s.st.calc->at(c.order[static_cast<std::size_t>(k)]).value.clear();
        // A cell skipped as blank counts as an entry too, so it is opened again just like one with
        // a value.
        s.st.calc->at(c.order[static_cast<std::size_t>(k)]).blank = false;
        break;
      }
      // Pending keys are newer than the selection, so they are dealt with first.
      if (s.st.pending.empty() && (s.selected_all || s.selecting)) {
        std::size_t lo, hi;
        if (s.selected_all || selected_range(s, lo, hi)) {
          remember(s);
          take_selection(s);
          break;
        }
        s.selecting = false;
      }
      if (cmd == CMD_DELETE) {
        commit(s);
        std::size_t a = caret_of(s.st);
        std::size_t b = next_piece(s.st.latex, a);
        std::string next = s.st.latex.substr(0, a) + s.st.latex.substr(b);
        // At the end of the formula b equals a, and no undo step is spent on a deletion that
        // removes nothing.
        if (b > a && valid(next)) {
          remember(s);
          s.st.latex = std::move(next);
          s.st.at = a;
        }
        break;
      }
      if (was_auto && !s.undo.empty()) {
        // Backspace right after an automatic step undoes it.
        s.redo.clear();
        // Restored straight from the history and not kept for redo; the pending keys that the step
        // had replaced come back with it.
        s.st = s.undo.back();
        s.undo.pop_back();
        break;
      }
      remember(s);
      if (!s.st.pending.empty()) {
        drop_last_cp(s.st.pending);
      } else {
        std::size_t a = caret_of(s.st);
        // With nothing pending a whole piece goes: at the end of "x\frac{1}{2}" the fraction is
        // removed and "x" stays, the caret at 1.
        std::size_t b = last_piece(std::string_view(s.st.latex).substr(0, a));
        std::string next = s.st.latex.substr(0, b) + s.st.latex.substr(a);
        if (valid(next)) {
          s.st.latex = std::move(next);
          s.st.at = b;
        }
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
      s.selected_all = false;
      commit(s);
      if (extend && !s.selecting) s.anchor = caret_of(s.st);
      s.selecting = extend;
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
      if (!r.done()) return false;
      commit(s);
      apply_table(s, table_row(s.st.latex, cmd == CMD_ADD_ROW, caret_of(s.st)));
      break;
    case CMD_NEXT_ROW:
    case CMD_PREV_ROW: {
      if (!r.done()) return false;
      commit(s);
      std::optional<TableModel> t = read_table(s.st.latex);
      int row = -1, col = -1;
      // No table at all gives "no_env"; a caret outside its cells gives "no_rows", as does a step
      // beyond the first or last row.
      if (!t || !table_cell_at(*t, caret_of(s.st), row, col)) {
        s.notice = t ? "no_rows" : "no_env";
        break;
      }
      int to = row + (cmd == CMD_NEXT_ROW ? 1 : -1);
      if (to < 0 || to >= static_cast<int>(t->rows.size())) {
        s.notice = "no_rows";
        break;
      }
      s.st.at = t->rows[static_cast<std::size_t>(to)].cells[static_cast<std::size_t>(col)].begin;
      break;
    }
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
      // Turning the carries off goes through whenever the rebuild does; turning them on needs a
      // calculation that has one, or the switch would show no change.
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
      // Leaves just the current cell blank, where next_step does so for the open cells of its
      // step.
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
      // The anchor is an offset into the formula being left and would point anywhere in the other
      // one.
      s.selecting = s.selected_all = false;
      // The current state moves to the other stack, so undo and redo reverse each other. Remember
      // is not used here, as it would empty redo.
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
      // Must come before the flags are cleared below, since take_selection finds the selection
      // through them.
      if (cmd == CMD_INSERT_LATEX) take_selection(s);
      s.selecting = s.selected_all = false;
      if (cmd == CMD_SET_LATEX) {
        s.st = EditState{std::string(latex), "", std::nullopt, kAtEnd};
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
      std::string keys = s.st.pending;
      // Cleared before append, whose commit would otherwise convert the same keys and put them in
      // a second time. Pending "sin" becomes "\text{sin}".
      s.st.pending.clear();
      append(s, "\\text{" + keys + "}");
      break;
    }
    case CMD_PASTE: {
      std::string_view text = r.str();
      std::string_view html = r.str();
      if (!r.done()) return false;
      Pasted p = classify_paste(s.ctx, true, false, text, html);
      // Just the first run is used, and it has to be a formula. Plain text is not put in here; the
      // notice "paste_text" reports it.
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
