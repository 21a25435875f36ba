// The call contract: every op code answers its defined reply or 0xFFFFFFFF
// for a malformed request.
#include <gtest/gtest.h>

#include "call.hpp"
#include "codes.hpp"

namespace bm {
namespace {

using test::call_op;
using test::call_str;
using Bytes = std::vector<std::uint8_t>;

// Sends both well-formed and deliberately broken requests and checks the status byte or the
// refusal that comes back, mostly without looking at the payload. call_op turns kFail into
// nullopt, so nullopt means the request itself was malformed, while a one-byte reply means it was
// read and then answered with a status alone. The numbers here are a status byte and a
// little-endian u32, so raising either version means changing this test.
TEST(Contract, VersionAndPackVersion) {
  EXPECT_EQ(call_op(VERSION, nullptr), (Bytes{ST_OK, 4, 0, 0, 0}));
  EXPECT_EQ(call_op(PACK_VERSION, nullptr), (Bytes{ST_OK, 1, 0, 0, 0}));
  // A request where none is expected is malformed.
  EXPECT_EQ(call_op(VERSION, [](bc::Writer& w) { w.u8(1); }), std::nullopt);
}

// A code on this list has to leave it once an op takes that number.
TEST(Contract, UnknownOpsAreMalformed) {
  for (std::uint32_t op : {0u, 19u, 46u, 100u, 0xFFFFFFFFu}) EXPECT_EQ(call_op(op, nullptr), std::nullopt) << op;
}

TEST(Contract, TruncatedStringsAreMalformed) {
  for (std::uint32_t op : {VALIDATE, VALIDATE_RUN, FALLBACK_TEXT, LAYOUT, SPEECH}) {
    // The length says 10 but one byte follows. The bytes are laid out by hand because Writer::str
    // takes its length from the string it is given.
    Bytes req = {10, 0, 0, 0, 'x'};
    EXPECT_EQ(bm::call(op, req.data(), req.size()), kFail) << op;
  }
}

TEST(Contract, FallbackTextAnswersTheTextOrTheParseStatus) {
  auto ok = call_str(FALLBACK_TEXT, "\\frac{1}{2}");
  ASSERT_TRUE(ok);
  bc::Reader r(ok->data(), ok->size());
  EXPECT_EQ(r.u8(), ST_OK);
  EXPECT_EQ(r.str(), "1/2");
  EXPECT_TRUE(r.done());
  // The denominator is absent, so the reply is the status byte alone, with no empty string after
  // it.
  EXPECT_EQ(call_str(FALLBACK_TEXT, "\\frac{1}"), (Bytes{ST_BAD_LATEX}));
}

TEST(Contract, LaterOpsAnswerUnimplementedAndPacksAnswer) {
  // The leading fields that CONVERT, CHIPS and PASTE share, in the order in which open in
  // edit_driver.hpp writes them too.
  auto ctx = [](bc::Writer& w) {
    w.u32(7);
    w.u8(0);
    w.str("Toán");
    w.u8(0);
  };
  // The whole request for the strip, frequent and structure ops; PACK_GROUPS adds a byte to it and
  // PACK_SEARCH a string.
  auto query = [](bc::Writer& w) {
    w.u32(7);
    w.u8(0);
    w.u8(1);
    w.u8(0);
  };
  const Bytes unimpl = {ST_UNIMPLEMENTED};
  EXPECT_EQ(call_op(CONVERT, [&](bc::Writer& w) { ctx(w); w.u8(1); w.str("x/2"); })->at(0), ST_OK);
  EXPECT_EQ(call_op(CONVERT, [&](bc::Writer& w) { ctx(w); w.u8(1); }), std::nullopt);
  EXPECT_EQ(call_op(CHIPS, [&](bc::Writer& w) { ctx(w); w.str("abc"); })->at(0), ST_OK);
  // The palette answers; a search past 256 bytes and trailing bytes are malformed.
  for (std::uint32_t op : {PACK_STRIP, PACK_FREQUENT, PACK_STRUCTURE}) {
    auto res = call_op(op, query);
    ASSERT_TRUE(res) << op;
    EXPECT_EQ(res->at(0), ST_OK) << op;
    EXPECT_EQ(call_op(op, [&](bc::Writer& w) { query(w); w.u8(0); }), std::nullopt) << op;
  }
  EXPECT_EQ(call_op(PACK_GROUPS, [&](bc::Writer& w) { query(w); w.u8(1); })->at(0), ST_OK);
  // With the next line this pins the limit as inclusive: 256 bytes pass, 257 do not.
  EXPECT_EQ(call_op(PACK_SEARCH, [&](bc::Writer& w) { query(w); w.str(std::string(256, 'a')); })->at(0), ST_OK);
  EXPECT_EQ(call_op(PACK_SEARCH, [&](bc::Writer& w) { query(w); w.str(std::string(257, 'a')); }), std::nullopt);
  EXPECT_EQ(call_op(PACK_KEYPAD, [](bc::Writer& w) { w.u32(3); })->at(0), ST_OK);
  EXPECT_EQ(call_op(PASTE, [&](bc::Writer& w) { ctx(w); w.u8(0); w.u8(0); w.str("x"); w.str(""); })->at(0), ST_OK);
  // The second string has to be written even when it is empty, as the line above does.
  EXPECT_EQ(call_op(PASTE, [&](bc::Writer& w) { ctx(w); w.u8(0); w.u8(0); w.str("x"); }), std::nullopt);
  // The session ops need their handle; the rest of the editor range is reserved.
  for (std::uint32_t op = EDIT_OPEN; op <= EDIT_OUTPUT; ++op) EXPECT_EQ(call_op(op, nullptr), std::nullopt) << op;
  // Both loops rely on the editor codes being contiguous. A new op placed after EDIT_OUTPUT must
  // move that bound, or it is still expected to answer unimplemented.
  for (std::uint32_t op = EDIT_OUTPUT + 1; op <= EDIT_LAST; ++op) EXPECT_EQ(call_op(op, nullptr), unimpl) << op;
}

TEST(Contract, FormulaOpsAnswerTheParseStatusOrMalformed) {
  EXPECT_EQ(call_op(LAYOUT, [](bc::Writer& w) { w.str("\\frac{"); w.i32(45000); w.u8(0); }), (Bytes{ST_BAD_LATEX}));
  EXPECT_EQ(call_op(SPEECH, [](bc::Writer& w) { w.u8(0); w.str("\\frac{"); }), (Bytes{ST_BAD_LATEX}));
  EXPECT_EQ(call_op(LAYOUT, [](bc::Writer& w) { w.str("x"); w.i32(45000); }), std::nullopt);
  EXPECT_EQ(call_op(RULED_SIZE, [](bc::Writer& w) { w.u8(0); }), std::nullopt);
  EXPECT_EQ(call_op(SRC_KEY, [](bc::Writer& w) { w.str("x"); w.u32(0); }), std::nullopt);
  EXPECT_EQ(call_op(SRC_HOLE, [](bc::Writer& w) { w.str("x"); }), std::nullopt);
  // A count that runs past the request is malformed.
  EXPECT_EQ(call_op(TEXT_LINE_METRICS, [](bc::Writer& w) { w.i32(45000); w.u32(3); w.i32(1); }), std::nullopt);
}

// Compares two runs in one process; no expected value is pinned.
TEST(Contract, SelftestIsStable) { EXPECT_EQ(selftest(), selftest()); }

}  // namespace
}  // namespace bm
