// Palette queries over the pack tables: the strip, the frequent items, the
// structure row, the groups, search and the keypad.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pack_table.hpp"

namespace bm {

struct PackQuery {
  std::uint32_t grade = 9;
  Family family = FAM_MATH;
  bool student = false;
  std::uint8_t language = 0;
};

// Grade 0 counts as 9, a grade past 12 as 12, and a family whose grades do
// not include the grade (or an unknown family code) as OTHER.
PackQuery normalise_query(std::uint32_t grade, std::uint8_t family, bool student, std::uint8_t language);

using ItemList = std::vector<const PackItemDef*>;

struct GroupAnswer {
  const PackGroupDef* group;
  ItemList items;
};

const PackItemDef* find_item(std::string_view id);
bool item_has_family(const PackItemDef& item, Family f);

ItemList pack_strip(const PackQuery& q);
ItemList pack_frequent(const PackQuery& q);
ItemList pack_structure(const PackQuery& q);
std::vector<GroupAnswer> pack_groups_for(const PackQuery& q, bool other_family);
ItemList pack_search(const PackQuery& q, std::string_view text);
std::vector<const KeypadPageDef*> keypad_for(std::uint32_t grade);

inline constexpr std::size_t kMaxSearchResults = 24;

}  // namespace bm
