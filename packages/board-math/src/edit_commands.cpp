// One editor command read from its record and carried out on the session.
#include "codes.hpp"
#include "edit_internal.hpp"
#include "table_edit.hpp"
#include "utf8.hpp"

namespace bm {

using namespace edit;

namespace {

// The bound matches the six entries of kMoves in exec_command, which dir indexes without another
// check.
bool read_dir(bc::Reader& r, std::uint8_t& dir) {
  dir = r.u8();
  return r.ok() && dir <= 5;
}

// Bad characters are refused first, then a calculation takes the key before Enter and Tab get
// their formula meaning, so calc_key sees those too.
void key_command(Session& s, std::string_view key) {
  if (has_bad_chars(key, false)) {
    s.notice = "invalid";
  } else if (s.st.calc) {
    calc_key(s, key);
  } else if (key == "\n" || key == "enter") {
    remember(s);
    commit(s);
    s.done = true;
  } else if (key == "tab" || key == "\t") {
    // Tab completes a ghost when there is one. Otherwise the pending keys are committed and the
    // caret asks for the next hole.
    if (!accept_ghost(s)) {
      remember(s);
      commit(s);
      s.move = Session::Move::NextSlot;
    }
  } else {
    remember(s);
    // The selection goes before the key is added, so typing replaces it; the single remember above
    // lets one undo bring both back.
    take_selection(s);
    s.st.pending += key;
  }
}

// Erases in a fixed order of precedence: calculation entry, selection, then for Delete the piece
// after the caret, and for Backspace an automatic step, a pending key or the piece before the
// caret.
void erase_command(Session& s, bool forward, bool was_auto) {
  if (s.st.calc) {
    calc_backspace(s, forward);
    return;
  }
  if (s.st.pending.empty() && (s.selected_all || s.selecting)) {
    std::size_t lo, hi;
    if (s.selected_all || selected_range(s, lo, hi)) {
      remember(s);
      take_selection(s);
      return;
    }
    // Selecting was on but spans no range, so the mode is dropped and the key acts as a plain
    // erase.
    s.selecting = false;
  }
  if (forward) {
    // The caret offset below counts bytes of the committed formula, so pending keys must go in
    // before it is read.
    commit(s);
    std::size_t a = caret_of(s.st);
    std::size_t b = next_piece(s.st.latex, a);
    std::string next = s.st.latex.substr(0, a) + s.st.latex.substr(b);
    // At the end of the formula b equals a and nothing is recorded; a cut that would leave invalid
    // LaTeX is likewise dropped.
    if (b > a && valid(next)) {
      remember(s);
      s.st.latex = std::move(next);
      s.st.at = a;
    }
    return;
  }
  if (was_auto && !s.undo.empty()) {
    // Backspace right after an automatic step undoes it.
    s.redo.clear();
    s.st = s.undo.back();
    s.undo.pop_back();
    return;
  }
  remember(s);
  // Pending keys are not part of the formula yet, so one code point is taken from them and the
  // LaTeX stays as it is.
  if (!s.st.pending.empty()) {
    drop_last_cp(s.st.pending);
    return;
  }
  std::size_t a = caret_of(s.st);
  std::size_t b = last_piece(std::string_view(s.st.latex).substr(0, a));
  std::string next = s.st.latex.substr(0, b) + s.st.latex.substr(a);
  // The caret moves to b together with the cut, because its old offset lay behind the removed
  // bytes.
  if (valid(next)) {
    s.st.latex = std::move(next);
    s.st.at = b;
  }
}

void latex_command(Session& s, bool set, std::string_view latex) {
  // Inserted LaTeX must be valid alone and also joined to the present formula, which catches
  // limits that only the sum exceeds.
  if (!valid(latex) || (!set && !valid(s.st.latex + std::string(latex)))) {
    s.notice = "invalid";
    return;
  }
  remember(s);
  if (!set) take_selection(s);
  s.selecting = s.selected_all = false;
  if (set) {
    // The whole state is replaced, so pending keys and a written calculation go too, and the caret
    // stands at the end.
    s.st = EditState{std::string(latex), "", std::nullopt, kAtEnd};
  } else {
    append(s, latex);
  }
}

}  // namespace

// Runs one record: a command byte, then its fields. False means the record was malformed; a
// command that was understood but refused returns true and leaves a notice. Each case reads all
// its fields and checks r.done() before it acts, so a bad record does not edit the formula.
bool exec_command(Session& s, bc::Reader& r) {
  std::uint8_t cmd = r.u8();
  if (!r.ok()) return false;
  // Notice, exit, done and tab describe the outcome of one command, so they are cleared before the
  // next one runs.
  s.notice.clear();
  s.exit_text = s.done = false;
  s.tab = 0;
  // Saved before the flag is cleared, since Backspace has to know whether the command just before
  // it made an automatic step.
  const bool was_auto = s.auto_step;
  s.auto_step = false;
  // The paste chips live until the next command.
  std::optional<Session::PasteOffer> offer = std::move(s.paste);
  // Moving out of an optional leaves it holding a moved-from value, so it has to be emptied
  // explicitly.
  s.paste.reset();
  if (s.st.calc && breaks_calc(cmd)) {
    // Read the command's data so that a malformed one is still malformed.
    if (cmd == CMD_PASTE) r.str();
    // Paste carries two strings, the first read above and the second here; unwrap and build-up
    // carry none, and the other refused commands one.
    if (cmd != CMD_UNWRAP && cmd != CMD_BUILD_UP) r.str();
    if (!r.done()) return false;
    s.notice = "protected";
    return true;
  }
  switch (cmd) {
    case CMD_KEY: {
      std::string_view key = r.str();
      if (!r.done()) return false;
      key_command(s, key);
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
      take_selection(s);
      append(s, t.latex);
      break;
    }
    case CMD_INSERT_TEMPLATE: {
      std::string_view id = r.str();
      if (!r.done()) return false;
      insert_template(s, id);
      break;
    }
    case CMD_WRAP:
    case CMD_VARIANT: {
      std::string_view id = r.str();
      if (!r.done()) return false;
      // The paste chips arrive as variant ids but act on the offer set aside above. When that
      // fails the offer is put back, so the chips stay.
      if (cmd == CMD_VARIANT && (id == "paste_text" || id == "paste_formula")) {
        if (!paste_chip(s, offer, id)) {
          s.notice = "no_variant";
          s.paste = std::move(offer);
        }
        break;
      }
      wrap_or_variant(s, cmd == CMD_VARIANT, id);
      break;
    }
    case CMD_UNWRAP:
      if (!r.done()) return false;
      unwrap_command(s);
      break;
    case CMD_MOVE:
    case CMD_EXTEND: {
      std::uint8_t dir;
      if (!read_dir(r, dir) || !r.done()) return false;
      // While the comma of a product is being placed, left and right move the comma and the caret
      // is left alone.
      if (cmd == CMD_MOVE && s.st.calc && calc_move(s, dir)) break;
      s.selected_all = false;
      commit(s);
      // The anchor is set when an extension starts and kept while it goes on. It is an offset into
      // the committed formula, hence the commit before it.
      if (cmd == CMD_EXTEND && !s.selecting) s.anchor = caret_of(s.st);
      s.selecting = cmd == CMD_EXTEND;
      constexpr Session::Move kMoves[] = {Session::Move::Left, Session::Move::Right, Session::Move::Up,
                                          Session::Move::Down, Session::Move::Home,  Session::Move::End};
      // The move is only noted here, because finding the target needs a layout; resolve_caret
      // carries it out when the output is written.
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
    case CMD_DELETE:
      if (!r.done()) return false;
      erase_command(s, cmd == CMD_DELETE, was_auto);
      break;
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
      // Hovering is not an edit, so the paste chips survive it.
      s.paste = std::move(offer);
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
      // Committed first, so that the table and the caret offset handed over belong to the same
      // LaTeX.
      apply_table(s, table_row(s.st.latex, cmd == CMD_ADD_ROW, caret_of(s.st)));
      break;
    case CMD_NEXT_ROW:
    case CMD_PREV_ROW:
      if (!r.done()) return false;
      move_row(s, cmd == CMD_NEXT_ROW);
      break;
    case CMD_TO_COLUMN:
      if (!r.done()) return false;
      // A formula already written as a calculation is left as it is, with no notice.
      if (!s.st.calc) to_column(s);
      break;
    case CMD_TOGGLE_CARRY:
      if (!r.done()) return false;
      toggle_carry(s);
      break;
    case CMD_TOGGLE_UNIT:
      if (!r.done()) return false;
      toggle_unit(s);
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
    case CMD_FILL:
      if (!r.done()) return false;
      fill_cell(s);
      break;
    case CMD_NEXT_STEP:
      if (!r.done()) return false;
      if (!s.st.calc) {
        s.notice = "not_arith";
        break;
      }
      next_step(s);
      break;
    case CMD_UNDO:
    case CMD_REDO:
      if (!r.done()) return false;
      step_history(s, cmd == CMD_UNDO);
      break;
    case CMD_SET_LATEX:
    case CMD_INSERT_LATEX: {
      std::string_view latex = r.str();
      if (!r.done()) return false;
      latex_command(s, cmd == CMD_SET_LATEX, latex);
      break;
    }
    case CMD_TOKEN_CHIP: {
      std::string_view id = r.str();
      if (!r.done()) return false;
      token_chip(s, id);
      break;
    }
    case CMD_PASTE: {
      std::string_view text = r.str();
      std::string_view html = r.str();
      if (!r.done()) return false;
      paste_command(s, text, html);
      break;
    }
    default:
      return false;
  }
  return true;
}

}  // namespace bm
