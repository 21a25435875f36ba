/*
 * Answers the palette queries by scanning the constant tables of pack_table.hpp. The queries that
 * take a PackQuery expect one from normalise_query, with a grade from 1 to 12 and a family that is
 * taught in it. Results are pointers into the tables, not copies. Search alone keeps state: folded
 * texts built at the first search and reused afterwards.
 */
#include "packs.hpp"

#include <algorithm>
#include <string>

#include "fold.hpp"

namespace bm {

namespace {

struct Range {
  std::uint8_t first, last;
};

// Indexed by Family, so the order must follow the enum.
constexpr Range kFamilyGrades[kFamilyCount] = {{1, 12}, {10, 12}, {10, 12}, {10, 12}, {4, 9}, {6, 12}, {1, 12}};

bool in_range(std::uint32_t g, std::uint8_t first, std::uint8_t last) { return g >= first && g <= last; }

// Calls ids(each id) for the space-separated ids of s.
template <class F>
void each_id(std::string_view s, F&& fn) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = s.find(' ', i);
    if (j == std::string_view::npos) j = s.size();
    // Empty pieces are skipped, so doubled, leading or trailing spaces yield no id.
    if (j > i) fn(s.substr(i, j - i));
    i = j + 1;
  }
}

// An empty list or an unknown first letter counts as OTHER.
Family own_family(const PackItemDef& item) {
  int f = item.families.empty() ? -1 : family_of_letter(item.families[0]);
  return f < 0 ? FAM_OTHER : static_cast<Family>(f);
}

// Search texts folded once, on first use: the module has no constructors.
struct Haystack {
  std::string label;  // the labels
  std::string all;    // labels, keywords, Tab keyword and id
};
// Entry k belongs to item k of pack_items(); pack_search relies on the two having the same order.
std::vector<Haystack>* g_hay = nullptr;

const std::vector<Haystack>& haystacks() {
  if (g_hay != nullptr) return *g_hay;
  g_hay = new std::vector<Haystack>();
  for (const PackItemDef& it : pack_items()) {
    std::string labels = std::string(it.vi) + " " + std::string(it.en);
    std::string id(it.id);
    // Words start after a space, so unit_cm has to become "unit cm" for a search for cm to find
    // it.
    std::replace(id.begin(), id.end(), '_', ' ');
    g_hay->push_back({fold_text(labels), fold_text(labels + " " + std::string(it.keywords) + " " + std::string(it.tab) + " " + id)});
  }
  return *g_hay;
}

// Every word of the query begins some word of the text.
bool words_match(std::string_view text, const std::vector<std::string_view>& words) {
  for (std::string_view w : words) {
    bool found = false;
    // The search goes on past a hit inside a word: "in" in "sin in" is first found at 1, after an
    // s, and then at 4, after a space, which counts.
    for (std::size_t at = text.find(w); at != std::string_view::npos; at = text.find(w, at + 1)) {
      if (at == 0 || text[at - 1] == ' ') {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

PackQuery normalise_query(std::uint32_t grade, std::uint8_t family, bool student, std::uint8_t language) {
  PackQuery q;
  // The grade is settled before the family, because the family check depends on it. Physics with
  // grade 0 becomes grade 9, which lies outside 10 to 12, so the family turns into OTHER.
  q.grade = grade == 0 ? 9 : std::min<std::uint32_t>(grade, 12);
  q.family = family < kFamilyCount ? static_cast<Family>(family) : FAM_OTHER;
  const Range& r = kFamilyGrades[q.family];
  if (!in_range(q.grade, r.first, r.last)) q.family = FAM_OTHER;
  q.student = student;
  q.language = language;
  return q;
}

const PackItemDef* find_item(std::string_view id) {
  for (const PackItemDef& it : pack_items())
    if (it.id == id) return &it;
  return nullptr;
}

bool item_has_family(const PackItemDef& item, Family f) { return has_family(item.families, f); }

ItemList pack_strip(const PackQuery& q) {
  ItemList out;
  for (const StripDef& s : pack_strips()) {
    if (s.family != q.family || s.grade != q.grade) continue;
    each_id(q.student ? s.student : s.teacher, [&](std::string_view id) {
      // An id without an item is left out.
      if (const PackItemDef* it = find_item(id)) out.push_back(it);
    });
    break;
  }
  return out;
}

ItemList pack_frequent(const PackQuery& q) {
  struct Ranked {
    const PackItemDef* item;
    std::uint8_t rank;
  };
  std::vector<Ranked> ranked;
  for (const PackItemDef& it : pack_items()) {
    for (const RankDef& r : pack_ranks()) {
      if (r.id != it.id) continue;
      // '*' has no letter code, so it is resolved from the item before family_of_letter is asked.
      Family f = r.family == '*' ? own_family(it) : static_cast<Family>(family_of_letter(r.family));
      if (f == q.family && in_range(q.grade, r.first, r.last)) {
        ranked.push_back({&it, r.rank});
        // One matching entry is enough; going on could list the item twice.
        break;
      }
    }
  }
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    // std::sort does not keep equal elements in order, so the id breaks ties and makes the result
    // repeatable.
    return a.rank != b.rank ? a.rank < b.rank : a.item->id < b.item->id;
  });
  ItemList out;
  for (const Ranked& r : ranked) out.push_back(r.item);
  return out;
}

ItemList pack_structure(const PackQuery& q) {
  ItemList out;
  for (const StructureDef& s : pack_structures()) {
    const PackItemDef* it = find_item(s.id);
    if (it != nullptr && in_range(q.grade, s.first, s.last) && item_has_family(*it, q.family)) out.push_back(it);
  }
  return out;
}

// other_family lifts both family tests, on the group and on its items, while the grade tests stay.
std::vector<GroupAnswer> pack_groups_for(const PackQuery& q, bool other_family) {
  std::vector<GroupAnswer> out;
  for (const PackGroupDef& g : pack_groups()) {
    if (!in_range(q.grade, g.first, g.last)) continue;
    if (!other_family && !g.families.empty() && !has_family(g.families, q.family)) continue;
    GroupAnswer a{&g, {}};
    for (const PackItemDef& it : pack_items()) {
      if (it.group != g.id || !in_range(q.grade, it.first, it.last)) continue;
      if (!other_family && !item_has_family(it, q.family)) continue;
      a.items.push_back(&it);
    }
    if (!a.items.empty()) out.push_back(std::move(a));
  }
  return out;
}

ItemList pack_search(const PackQuery& q, std::string_view text) {
  std::string folded = fold_text(text);
  std::vector<std::string_view> words;
  // The words are views into folded, which must stay unchanged while they are in use.
  each_id(folded, [&](std::string_view w) { words.push_back(w); });
  if (words.empty()) return {};
  struct Hit {
    const PackItemDef* item;
    int score;  // lower is better
    std::size_t order;
  };
  std::vector<Hit> hits;
  const std::vector<Haystack>& hay = haystacks();
  std::span<const PackItemDef> items = pack_items();
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (!words_match(hay[k].all, words)) continue;
    // The grade first, then the family, then how well the label answers.
    int score = in_range(q.grade, items[k].first, items[k].last) ? 0 : 8;
    if (!item_has_family(items[k], q.family)) score += 4;
    // A label equal to the whole query adds 0, words found in the labels add 1, and words found
    // only elsewhere add 2. The steps 8, 4 and 2 cannot overtake each other: in grade but of
    // another family scores at most 6, ahead of the 8 of an exact label outside the grade.
    if (fold_text(items[k].vi) != folded && fold_text(items[k].en) != folded) score += words_match(hay[k].label, words) ? 1 : 2;
    hits.push_back({&items[k], score, k});
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    // Equal scores keep the table order.
    return a.score != b.score ? a.score < b.score : a.order < b.order;
  });
  ItemList out;
  for (std::size_t k = 0; k < hits.size() && k < kMaxSearchResults; ++k) out.push_back(hits[k].item);
  return out;
}

std::vector<const KeypadPageDef*> keypad_for(std::uint32_t grade) {
  // The same grade rule as in normalise_query, repeated because this takes the grade as sent.
  std::uint32_t g = grade == 0 ? 9 : std::min<std::uint32_t>(grade, 12);
  std::vector<const KeypadPageDef*> out;
  for (const KeypadPageDef& p : keypad_pages())
    if (g >= p.first_grade) out.push_back(&p);
  return out;
}

}  // namespace bm
