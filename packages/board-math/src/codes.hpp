// Op codes, reply statuses and validation reasons shared with the page side.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bm {

// Numbers are spelled out and leave gaps (19, and 26 to 38) because the page side uses the same
// values; changing one here alone would make the two sides disagree.
enum Op : std::uint32_t {
  VERSION = 1,
  VALIDATE = 2,
  VALIDATE_RUN = 3,
  FALLBACK_TEXT = 4,
  LAYOUT = 5,
  CONVERT = 6,
  TEXT_LINE_METRICS = 7,
  RULED_SIZE = 8,
  CHIPS = 9,
  PACK_VERSION = 10,
  PACK_STRIP = 11,
  PACK_FREQUENT = 12,
  PACK_STRUCTURE = 13,
  PACK_GROUPS = 14,
  PACK_SEARCH = 15,
  PACK_KEYPAD = 16,
  PASTE = 17,
  SPEECH = 18,
  EDIT_OPEN = 20,
  EDIT_EXEC = 21,
  EDIT_CLOSE = 22,
  EDIT_VARIABLES = 23,
  EDIT_SUBSTITUTE = 24,
  EDIT_OUTPUT = 25,
  EDIT_LAST = 39,
  SRC_TO_LATEX = 40,
  SRC_FROM_LATEX = 41,
  SRC_KEY = 42,
  SRC_INSERT = 43,
  SRC_CHECK = 44,
  SRC_HOLE = 45,
};

// The editor ops write one of these as the first byte of a reply. After ST_OK the op's own fields
// may follow, while ST_NO_SESSION stands alone.
enum Status : std::uint8_t {
  ST_OK = 0,
  ST_BAD_LATEX = 1,
  ST_OUT_OF_BUDGET = 2,
  ST_TOO_DEEP = 3,
  ST_TOO_MANY_NODES = 4,
  ST_UNIMPLEMENTED = 5,
  ST_INVALID = 6,
  ST_NO_SESSION = 7,
};

// One byte each, with R_NONE as zero so that a cleared reason reads as no complaint.
enum Reason : std::uint8_t {
  R_NONE = 0,
  R_EMPTY = 1,
  R_TOO_LONG = 2,
  R_UNBALANCED_BRACE = 3,
  R_UNBALANCED_ENV = 4,
  R_TOO_DEEP = 5,
  R_CONTROL_CHAR = 6,
  R_FORMAT_CHAR = 7,
  R_TEXT_EMPTY = 8,
  R_TEXT_TOO_LONG = 9,
};

// Limits of a LaTeX formula and of a run's text form.
inline constexpr std::size_t kMaxLatexBytes = 4096;
inline constexpr std::size_t kMaxTextBytes = 4096;
inline constexpr int kMaxBraceDepth = 16;
inline constexpr int kMaxEnvDepth = 16;

}  // namespace bm
