/*
 * Decodes palette requests, runs the matching query from packs.hpp and encodes the result. Each op
 * finishes reading and checking its request before it writes, so a false return leaves the writer
 * untouched. An answer is ST_OK, a count and then the entries, with strings in a fixed field order
 * that the receiving side has to read in the same way.
 */
#include "pack_ops.hpp"

#include "codes.hpp"
#include "packs.hpp"

namespace bm {

namespace {

constexpr std::size_t kMaxSearchBytes = 256;

// The role byte means student only when it is 1. The read is checked before the query is built, so
// q is unchanged on failure.
bool read_query(bc::Reader& r, PackQuery& q) {
  std::uint32_t grade = r.u32();
  std::uint8_t family = r.u8();
  std::uint8_t role = r.u8();
  std::uint8_t language = r.u8();
  if (!r.ok()) return false;
  q = normalise_query(grade, family, role == 1, language);
  return true;
}

void write_item(bc::Writer& w, const PackItemDef& it) {
  w.str(it.id);
  w.str(it.vi);
  w.str(it.en);
  w.str(it.latex);
  w.str(it.group);
  // This flag is 1 for the id column_calc alone.
  w.u8(it.id == "column_calc" ? 1 : 0);
  w.str(it.tab);
  w.str(it.type);
}

void write_items(bc::Writer& w, const ItemList& items) {
  w.u32(static_cast<std::uint32_t>(items.size()));
  for (const PackItemDef* it : items) write_item(w, *it);
}

// The query is a template argument, so the three list ops share one body and differ just in the
// function called.
template <ItemList (*Query)(const PackQuery&)>
bool op_items(bc::Reader& r, bc::Writer& w) {
  PackQuery q;
  if (!read_query(r, q) || !r.done()) return false;
  w.u8(ST_OK);
  write_items(w, Query(q));
  return true;
}

}  // namespace

bool op_pack_strip(bc::Reader& r, bc::Writer& w) { return op_items<pack_strip>(r, w); }
bool op_pack_frequent(bc::Reader& r, bc::Writer& w) { return op_items<pack_frequent>(r, w); }
bool op_pack_structure(bc::Reader& r, bc::Writer& w) { return op_items<pack_structure>(r, w); }

bool op_pack_groups(bc::Reader& r, bc::Writer& w) {
  PackQuery q;
  if (!read_query(r, q)) return false;
  bool other = r.boolean();
  if (!r.done()) return false;
  std::vector<GroupAnswer> groups = pack_groups_for(q, other);
  w.u8(ST_OK);
  w.u32(static_cast<std::uint32_t>(groups.size()));
  for (const GroupAnswer& g : groups) {
    w.str(g.group->id);
    w.str(g.group->vi);
    w.str(g.group->en);
    write_items(w, g.items);
  }
  return true;
}

bool op_pack_search(bc::Reader& r, bc::Writer& w) {
  PackQuery q;
  if (!read_query(r, q)) return false;
  std::string_view text = r.str();
  // The limit counts raw UTF-8 bytes before folding: 256 pass, 257 are refused.
  if (!r.done() || text.size() > kMaxSearchBytes) return false;
  w.u8(ST_OK);
  write_items(w, pack_search(q, text));
  return true;
}

bool op_pack_keypad(bc::Reader& r, bc::Writer& w) {
  std::uint32_t grade = r.u32();
  if (!r.done()) return false;
  std::vector<const KeypadPageDef*> pages = keypad_for(grade);
  w.u8(ST_OK);
  w.u32(static_cast<std::uint32_t>(pages.size()));
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const KeypadPageDef& p = *pages[k];
    w.str(p.id);
    w.str(p.label);
    // Marks the first page of this answer.
    w.boolean(k == 0);
    w.u32(static_cast<std::uint32_t>(p.rows.size()));
    for (std::span<const KeyDef> row : p.rows) {
      w.u32(static_cast<std::uint32_t>(row.size()));
      for (const KeyDef& key : row) {
        w.str(key.label);
        w.str(key.text);
        w.str(key.cmd);
        w.str(key.tpl);
      }
    }
  }
  return true;
}

}  // namespace bm
