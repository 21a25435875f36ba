// The palette's ready-made formulas: items, groups, frequency ranks, the
// suggestion strip, the structure row and the keypad pages. Plain constant
// tables; the queries over them live in packs.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace bm {

// Subject families as the page side numbers them.
enum Family : std::uint8_t { FAM_MATH = 0, FAM_PHYSICS, FAM_CHEMISTRY, FAM_BIOLOGY, FAM_SCIENCE, FAM_INFORMATICS, FAM_OTHER };
inline constexpr int kFamilyCount = 7;

struct PackItemDef {
  std::string_view id;
  std::string_view vi;
  std::string_view en;
  std::string_view latex;  // holes \square; empty for the action item
  std::string_view group;
  // Family letters in order, the first being the item's own family:
  // M math, P physics, C chemistry, B biology, S science, I informatics,
  // O other.
  std::string_view families;
  std::uint8_t first, last;   // grades
  std::string_view keywords;  // without diacritics, space separated
  std::string_view tab;       // typed, then completed with Tab
  std::string_view type;      // what typing turns straight into this item
};

struct PackGroupDef {
  std::string_view id, vi, en;
  std::uint8_t first, last;
  std::string_view families;  // empty: every family
};

// A frequency rank: the first entry of an item that matches the query's
// family and contains its grade ranks it. Family '*' is the item's own.
struct RankDef {
  std::string_view id;
  std::uint8_t rank;
  char family;
  std::uint8_t first, last;
};

struct StripDef {
  Family family;
  std::uint8_t grade;
  std::string_view teacher;  // three ids, space separated
  std::string_view student;  // at most two
};

struct StructureDef {
  std::string_view id;
  std::uint8_t first, last;
};

struct KeyDef {
  std::string_view label, text, cmd, tpl;
};

struct KeypadPageDef {
  std::string_view id, label;
  std::uint8_t first_grade;  // shown from this grade on
  std::span<const std::span<const KeyDef>> rows;
};

std::span<const PackItemDef> pack_items();
std::span<const PackGroupDef> pack_groups();
std::span<const RankDef> pack_ranks();
std::span<const StripDef> pack_strips();
std::span<const StructureDef> pack_structures();
std::span<const KeypadPageDef> keypad_pages();

// The family letter's code, or -1.
int family_of_letter(char c);
bool has_family(std::string_view families, Family f);

}  // namespace bm
