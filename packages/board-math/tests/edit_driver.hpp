// Drives editor sessions through the ops for the tests: opens, runs
// commands and reads every field of the output record that they check.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "call.hpp"
#include "codes.hpp"
#include "edit_session.hpp"

namespace bm::test {

// Holds the parts of an editor reply that the tests compare. open and exec send a request through
// call_op, then read_out walks the record field by field, with skip_layout consuming the drawing
// data in the middle. The record can only be read in order, so a field added to it must be read
// here at the same place. read_out leaves status alone: exec sets it, and 0xFF stays when the
// request was malformed. A handle from open belongs to the test, which passes it to close.
struct Out {
  std::uint8_t status = 0xFF;
  std::string latex, text, pending, notice;
  std::vector<std::uint32_t> cursor;
  bool caret = false;
  std::int32_t caret_x = 0;
  bool underline = false, selection = false, ghost = false;
  std::vector<std::uint32_t> sel_path;
  std::vector<std::string> chips;  // id:kind, with a star when pressed
  bool hover = false;
  std::vector<std::uint32_t> hover_path;
  std::uint32_t sel_a = 0, sel_b = 0;
  std::string ghost_rest;
  std::vector<std::string> tokens;
  std::uint8_t flags = 0, tab = 0;
  bool calc = false;
  std::string calc_op;
  std::uint8_t calc_flags = 0;
  std::uint32_t places = 0, cells = 0;
  // -1 means no cell, as when no calculation is open or its last step is done.
  std::int32_t current = -1, next = -1;
};

// Keeps nothing, but must consume exactly the layout's bytes, since no total length is there to
// jump by. One read too many or too few shifts every field after it.
inline void skip_layout(bc::Reader& r) {
  r.u8();
  for (int k = 0; k < 6; ++k) r.i32();
  r.u32();
  r.u32();
  std::uint32_t n = r.u32();
  // The r.ok() test ends the loop once a read has failed, however large n is.
  for (std::uint32_t k = 0; k < n && r.ok(); ++k) {
    std::uint8_t tag = r.u8();
    if (tag == 1) {
      r.u8();
      r.u8();
      r.u32();
      r.i32();
      r.i32();
      r.i32();
    } else if (tag == 2) {
      for (int j = 0; j < 4; ++j) r.i32();
    } else {
      // Any tag other than 1 and 2 lands here. Points are pairs, so a count of 3 means six reads.
      r.i32();
      std::uint32_t pts = r.u32();
      for (std::uint32_t j = 0; j < pts * 2; ++j) r.i32();
    }
  }
  std::uint32_t stops = r.u32();
  for (std::uint32_t k = 0; k < stops; ++k) {
    r.u32s();
    r.i32();
    r.i32();
    r.i32();
  }
  // Two lists with the same entry shape follow each other: a path, a byte and four numbers.
  for (int list = 0; list < 2; ++list) {
    std::uint32_t m = r.u32();
    for (std::uint32_t k = 0; k < m; ++k) {
      r.u32s();
      r.u8();
      for (int j = 0; j < 4; ++j) r.i32();
    }
  }
}

inline Out read_out(bc::Reader& r) {
  Out o;
  o.latex = std::string(r.str());
  o.text = std::string(r.str());
  skip_layout(r);
  o.cursor = r.u32s();
  o.selection = r.boolean();
  // The fields of an optional group are present only when its flag is true, so they must be read
  // inside the branch; the groups below work the same way.
  if (o.selection) {
    o.sel_path = r.u32s();
    o.sel_a = r.u32();
    o.sel_b = r.u32();
  }
  o.pending = std::string(r.str());
  o.underline = r.boolean();
  if (o.underline) {
    r.i32();
    r.i32();
    r.i32();
  }
  o.caret = r.boolean();
  if (o.caret) {
    o.caret_x = r.i32();
    r.i32();
    r.i32();
  }
  std::uint32_t chips = r.u32();
  for (std::uint32_t k = 0; k < chips; ++k) {
    std::string id(r.str());
    std::string kind(r.str());
    bool pressed = r.boolean();
    for (int j = 0; j < 4; ++j) r.i32();
    // For example "cbrt:sqrt*" is the pressed chip cbrt of kind sqrt.
    o.chips.push_back(id + ":" + kind + (pressed ? "*" : ""));
  }
  o.tokens = r.strs();
  o.ghost = r.boolean();
  if (o.ghost) {
    r.str();
    r.str();
    o.ghost_rest = std::string(r.str());
  }
  o.hover = r.boolean();
  if (o.hover) o.hover_path = r.u32s();
  o.flags = r.u8();
  o.tab = r.u8();
  // Without a notice the string stays empty, which is what tests compare with "".
  if (r.boolean()) o.notice = std::string(r.str());
  o.calc = r.boolean();
  if (o.calc) {
    o.calc_op = std::string(r.str());
    r.str();
    o.calc_flags = r.u8();
    o.places = r.u32();
    o.cells = r.u32();
    for (std::uint32_t k = 0; k < o.cells; ++k) {
      r.u32s();
      r.str();
      r.str();
      r.u32();
      r.u8();
    }
    o.current = r.i32();
    o.next = r.i32();
  }
  // Catches a record that has grown at its end or was read out of step.
  EXPECT_TRUE(r.done());
  return o;
}

// The reply is the status, the new handle, then the same record that exec gets. The 45000 matters
// to tests that compute a layout of their own to find coordinates.
inline std::uint32_t open(std::string_view latex, Out* first = nullptr, std::uint32_t grade = 9) {
  auto res = call_op(EDIT_OPEN, [&](bc::Writer& w) {
    w.u32(grade);
    w.u8(0);
    w.str("Toán");
    w.u8(0);
    w.i32(45000);
    w.u8(0);
    w.str(latex);
  });
  EXPECT_TRUE(res);
  bc::Reader r(res->data(), res->size());
  EXPECT_EQ(r.u8(), ST_OK);
  std::uint32_t h = r.u32();
  Out o = read_out(r);
  if (first) *first = o;
  return h;
}

using Fill = std::function<void(bc::Writer&)>;

// Has three outcomes: status 0xFF for a malformed request, another status with all other fields at
// their defaults, or ST_OK with the full record. Leave data out for commands that take no
// argument.
inline Out exec(std::uint32_t h, std::uint8_t cmd, const Fill& data = {}) {
  auto res = call_op(EDIT_EXEC, [&](bc::Writer& w) {
    w.u32(h);
    w.u8(cmd);
    if (data) data(w);
  });
  Out o;
  if (!res) return o;
  bc::Reader r(res->data(), res->size());
  o.status = r.u8();
  if (o.status == ST_OK) {
    Out full = read_out(r);
    full.status = ST_OK;
    return full;
  }
  return o;
}

// Captures the view, not a copy, so the text must outlive the Fill; string literals do.
inline Fill str(std::string_view s) {
  return [s](bc::Writer& w) { w.str(s); };
}
// In the tests 0 is left, 1 right, 3 down a line, 4 the start and 5 the end.
inline Fill dir(std::uint8_t d) {
  return [d](bc::Writer& w) { w.u8(d); };
}

inline void close(std::uint32_t h) { call_op(EDIT_CLOSE, [&](bc::Writer& w) { w.u32(h); }); }

using Cursor = std::vector<std::uint32_t>;
using Steps = std::vector<std::pair<std::uint8_t, Fill>>;

}  // namespace bm::test
