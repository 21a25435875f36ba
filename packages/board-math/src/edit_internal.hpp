// What the editor session's modules share: splicing LaTeX at the caret, the
// undo history, wrappers and the calculation commands. Not part of the ops.
#pragma once

#include <string>
#include <string_view>

#include "edit_session.hpp"
#include "tree.hpp"
#include "table_edit.hpp"

namespace bm::edit {

// --- LaTeX at the caret (edit_text.cpp)
bool valid(std::string_view latex);
// before + mid + after, with a space where a command would run into letters.
std::string glue(std::string_view before, std::string_view mid, std::string_view after);
// The length of a hole standing at byte a, which what is put there fills; 0
// when there is none.
std::size_t hole_at(std::string_view latex, std::size_t a);
// The pending keys previewed as LaTeX.
std::string preview_of(const Session& s);
// The pending keys become part of the formula at the caret.
void commit(Session& s);
// LaTeX put in at the caret, which then stands after it.
void append(Session& s, std::string_view latex);
// The start of the last piece of s: a command with its braced arguments, a
// braced group, or one character.
std::size_t last_piece(std::string_view s);
// The end of the piece that starts at i.
std::size_t next_piece(std::string_view s, std::size_t i);
void drop_last_cp(std::string& s);
// What is selected goes; the caret stands where it was.
bool take_selection(Session& s);

// --- where nodes were written (edit_selection.cpp)
bool recorded(const Node& n);
// The bytes a node was written in, braces of a group included.
std::size_t written_begin(const Tree& t, const Node& n);
std::size_t written_end(const Tree& t, const Node& n);

// --- the structure at the caret (edit_structure.cpp)
struct CaretStructure {
  std::uint32_t node = 0;
  Path path;                  // in the tree, as layouts name it
  std::size_t begin = 0, end = 0;  // its bytes
  std::string_view family;    // sqrt, pow, sub, frac, group, accent
  std::string_view current;   // the variant it is now, or empty
};
// The innermost structure the caret stands in, else the outermost one that
// ends at the caret.
std::optional<CaretStructure> structure_at(const Tree& t, std::string_view latex, std::size_t caret);
// The variant ids of a family, as chips offer them.
std::vector<std::string_view> family_variants(std::string_view family);
std::string_view family_of_variant(std::string_view id);
// The structure's LaTeX as the variant `id` of its own family, or nothing
// when `id` is of another family.
std::optional<std::string> as_variant(const Tree& t, std::string_view latex, const CaretStructure& c, std::string_view id);
// The structure's LaTeX with the structure taken off.
std::string without_structure(const Tree& t, std::string_view latex, const CaretStructure& c);

// --- history (edit_history.cpp)
void remember(Session& s);
// Undo (or redo) one step; false when there is none.
bool step_history(Session& s, bool undo);

// --- structures (edit_wrap.cpp)
void wrap_or_variant(Session& s, bool variant, std::string_view id);
void unwrap_command(Session& s);

// --- written calculations (edit_calc_commands.cpp)
// Commands that would change what a calculation is.
bool breaks_calc(std::uint8_t cmd);
void calc_key(Session& s, std::string_view key);
// Left (0) or right (1) while the product's comma is placed moves it; false
// when the calculation is not at that step.
bool calc_move(Session& s, std::uint8_t dir);
void calc_backspace(Session& s, bool forward);
void next_step(Session& s);
void to_column(Session& s);
void toggle_carry(Session& s);
void fill_cell(Session& s);

// --- paste (edit_paste.cpp)
void paste_command(Session& s, std::string_view text, std::string_view html);
// The paste chips: the last paste as text, or back as a formula.
bool paste_chip(Session& s, const std::optional<Session::PasteOffer>& offer, std::string_view id);

// --- units (edit_units.cpp)
void toggle_unit(Session& s);

// --- templates and tables (edit_templates.cpp)
bool accept_ghost(Session& s);
void insert_template(Session& s, std::string_view id);
void apply_table(Session& s, const TableEdit& e);
void move_row(Session& s, bool next);
void token_chip(Session& s, std::string_view id);

}  // namespace bm::edit
