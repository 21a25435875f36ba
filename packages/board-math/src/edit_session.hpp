// Editor sessions: a formula being edited with its uncommitted keys, its
// caret over the layout's stops, its undo history and, for written
// calculations, the calculation state. At most 8 live at once; opening
// another evicts the one unused longest.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calc_column.hpp"
#include "layout.hpp"
#include "typing.hpp"
#include "wire.hpp"

namespace bm {

inline constexpr std::size_t kMaxSessions = 8;
inline constexpr std::size_t kMaxHistory = 64;

enum EditCmd : std::uint8_t {
  CMD_KEY = 0, CMD_INSERT_TEXT = 1, CMD_INSERT_TEMPLATE = 2, CMD_WRAP = 3, CMD_UNWRAP = 4, CMD_VARIANT = 5,
  CMD_MOVE = 6, CMD_NEXT_SLOT = 7, CMD_PREV_SLOT = 8, CMD_BACKSPACE = 9, CMD_DELETE = 10, CMD_EXTEND = 11,
  CMD_SELECT_ALL = 12, CMD_SELECT_BLOCK = 13, CMD_HIT_TEST = 14, CMD_HOVER = 15, CMD_BUILD_UP = 16,
  CMD_ADD_ROW = 17, CMD_REMOVE_ROW = 18, CMD_TO_COLUMN = 19, CMD_NEXT_ROW = 20, CMD_PREV_ROW = 21,
  CMD_TOGGLE_CARRY = 22, CMD_TOGGLE_UNIT = 23, CMD_EXIT_TO_TEXT = 24, CMD_ACCEPT_GHOST = 25, CMD_FILL = 26,
  CMD_NEXT_STEP = 27, CMD_UNDO = 28, CMD_REDO = 29, CMD_SET_LATEX = 30, CMD_TOKEN_CHIP = 60,
  CMD_INSERT_LATEX = 61, CMD_PASTE = 62,
};

inline constexpr std::size_t kAtEnd = static_cast<std::size_t>(-1);

struct EditState {
  std::string latex;    // committed
  std::string pending;  // keys not yet committed, previewed at the caret
  std::optional<ColumnCalc> calc;
  std::size_t at = kAtEnd;  // the caret's byte offset in latex
};

struct Session {
  std::uint32_t handle = 0;
  std::uint64_t used = 0;
  TypingCtx ctx;
  std::int32_t size = 45000;
  std::uint8_t flags = 0;
  EditState st;
  std::vector<EditState> undo, redo;
  // A caret move asked for, resolved against the next layout.
  enum class Move : std::uint8_t { None, Left, Right, Up, Down, Home, End, NextSlot, PrevSlot, Hit } move = Move::None;
  std::int32_t move_x = 0, move_y = 0;
  bool selected_all = false;
  // A selection from the anchor to the caret (byte offsets in latex).
  bool selecting = false;
  std::size_t anchor = 0;
  // The last paste, while it may still be turned into text (or back).
  struct PasteOffer {
    std::size_t begin = 0, end = 0;  // its bytes in latex
    std::string text, latex;         // as pasted, and as a formula
    bool as_text = false;            // it stands as \text{…} now
  };
  std::optional<PasteOffer> paste;
  bool hovering = false;
  std::int32_t hover_x = 0, hover_y = 0;
  // What the last command said.
  std::string notice;
  bool auto_step = false, exit_text = false, done = false;
  std::uint8_t tab = 0;
};

// nullptr when the handle is closed or evicted.
Session* open_session(const TypingCtx& ctx, std::int32_t size, std::uint8_t flags, std::string_view latex);
Session* find_session(std::uint32_t handle);
void close_session(std::uint32_t handle);
std::size_t live_sessions();

// Runs one command read from r; false for a malformed command.
bool exec_command(Session& s, bc::Reader& r);

// The whole output record.
void write_output(Session& s, bc::Writer& w);

std::vector<std::string> session_variables(const Session& s);
std::string substitute(std::string_view latex, const std::vector<std::pair<std::string, std::string>>& values);

struct Ghost {
  std::string id, name, rest;
};
// The palette item whose Tab keyword the pending keys begin, if any.
std::optional<Ghost> ghost_for(const Session& s);

// The LaTeX shown: the calculation, or the formula with its pending keys
// previewed at the caret.
std::string shown_latex(const Session& s);
// Where the caret stands in the shown LaTeX.
std::size_t shown_caret(const Session& s);
std::size_t caret_of(const EditState& st);
// The selected bytes [lo, hi) of the formula, or false: grown to whole
// structures when its ends lie in different parts of one.
bool selected_range(const Session& s, std::size_t& lo, std::size_t& hi);

// A selection within one row of the tree: the row's path, its positions
// [a, b) and the bytes [lo, hi) they cover.
struct RowSelection {
  Path path;
  std::uint32_t a = 0, b = 0;
  std::size_t lo = 0, hi = 0;
};
std::optional<RowSelection> row_selection(const Tree& tree, std::size_t lo, std::size_t hi);

// The byte offset in the LaTeX that a caret stop stands for, or kAtEnd.
std::size_t stop_offset(const Tree& tree, const Path& path);

}  // namespace bm
