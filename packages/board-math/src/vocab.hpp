// The named symbols and commands the parser knows.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace bm {

struct SymbolInfo {
  std::string_view name;
  char32_t cp;
  std::uint8_t cls;
};

// A symbol of the math font by command name (Greek, relations, operators,
// arrows, delimiters and the rest), or nullptr.
const SymbolInfo* find_symbol(std::string_view name);
// A large operator by command name, or nullptr.
const SymbolInfo* find_large_op(std::string_view name);
// Delimiter after \left, \right or \big: a command's name without its
// backslash, an escaped character with it (\| \{ \}), or the single
// character; 0 when it is no delimiter, '.' for the empty one.
char32_t find_delimiter(std::string_view token);

bool is_function(std::string_view name);
bool is_accent(std::string_view name);
bool is_math_font(std::string_view name);
bool is_text_command(std::string_view name);
// Size of \big and friends (1 to 4), or 0.
int big_size(std::string_view name);
// Width of a spacing command in eighteenths of an em; false when not one.
bool space_width(std::string_view name, int& width);
// Environments laid out as rows of cells.
bool is_known_env(std::string_view name);
// Commands that give nothing to draw (\notag, \limits and friends).
bool is_dropped_command(std::string_view name);
// \textstyle, \displaystyle and the script styles.
bool is_style_command(std::string_view name);
// Characters a backslash turns into themselves (\{ \% \_ …), and \| .
bool is_escaped_char(char c);
// Every command the parser takes whole, with no argument after it, without
// its backslash: the symbols, large operators, functions, spaces, styles,
// escapes and the commands that give nothing. For tests that put each one
// before every kind of token.
std::vector<std::string_view> commands_without_argument();
// \mathbb letter, or the letter itself.
char32_t blackboard(char32_t c);

}  // namespace bm
