// PEN_SHAPES: the drawing shapes of many strokes in one call, each the
// PEN_SHAPE reply of its stroke alone (with the points' own PEN_INK when it
// brings no ink), a stroke without a shape a value of its own, and a
// malformed request a failure of the whole call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "call.hpp"
#include "ops.hpp"

namespace {

using bct::call;
using bct::Handle;
using bc::Writer;

// The ink has three states the tests tell apart: absent, present but empty, and present with
// bytes. An empty vector still announces an ink in the request, so it must not be folded into
// nullopt.
struct Stroke {
  std::string name;
  std::vector<float> points;
  std::optional<std::vector<std::uint8_t>> ink;  // none: the points' own
};

// Returns 2n floats, x and y interleaved: x advances by step from 100 while y swings around 300 by
// at most amp.
std::vector<float> wave(int n, double step, double amp) {
  std::vector<float> p;
  for (int i = 0; i < n; ++i) {
    p.push_back(static_cast<float>(100 + i * step));
    p.push_back(static_cast<float>(300 + amp * std::sin(i * 0.2)));
  }
  return p;
}

std::vector<float> zigzag(int n) {
  std::vector<float> p;
  for (int i = 0; i < n; ++i) {
    p.push_back(static_cast<float>(100 + 3 * i));
    p.push_back(i % 2 ? 200.0f : 240.0f);
  }
  return p;
}

// Other tests lean on this list: the malformed-request test picks entries 0 and 2 by position, and
// the first test expects exactly five strokes without a shape. Adding or moving an entry means
// updating both.
std::vector<Stroke> strokes() {
  std::vector<float> w = wave(120, 2, 30);
  return {
      {"a wave with its ink", w, std::vector<std::uint8_t>(120, 140)},
      {"a wave without ink", w, std::nullopt},
      {"a zigzag", zigzag(80), std::nullopt},
      {"a dot", {5, 5}, std::nullopt},
      {"no points", {}, std::nullopt},
      {"an empty ink", w, std::vector<std::uint8_t>{}},
      {"three bytes over 120 points", w, std::vector<std::uint8_t>{10, 255, 3}},
      {"an odd value count", {1, 2, 3}, std::nullopt},
      {"NaN", {0, 0, NAN, 4}, std::vector<std::uint8_t>{128, 128}},
      {"an infinity", {0, 0, INFINITY, 4}, std::nullopt},
      {"far beyond the page", {0, 0, 1e30f, 0, 0, 5}, std::nullopt},
      {"longer than any page holds", {0, 0, 1e7f, 0, 0, 0}, std::nullopt},
  };
}

// The flag is written even when there is no ink, since it tells the reader whether a blob follows.
// The order of points, flag and blob is the request format itself.
void write_item(Writer& w, const Stroke& s) {
  w.f32s(s.points);
  w.boolean(s.ink.has_value());
  if (s.ink) w.blob(*s.ink);
}

// What PEN_SHAPE alone replies for the stroke, or nothing.
std::optional<std::vector<std::uint8_t>> alone(std::uint32_t h, const Stroke& s) {
  std::vector<std::uint8_t> ink;
  if (s.ink) {
    ink = *s.ink;
  } else {
    // A stroke without ink gets its bytes from PEN_INK first, because PEN_SHAPE is given an
    // explicit ink blob. This mirrors what PEN_SHAPES is expected to do when the flag is false.
    auto r = call(h, bc::PEN_INK, [&](Writer& w) {
      w.f32s(s.points);
      w.f64s({});
      w.boolean(false);
    });
    // Points that PEN_INK refuses have no shape either, so the failure is passed on as nullopt.
    if (!r) return std::nullopt;
    bc::Reader rd(r->data(), r->size());
    ink = rd.blob();
  }
  return call(h, bc::PEN_SHAPE, [&](Writer& w) {
    w.f32s(s.points);
    w.blob(ink);
  });
}

// Assembles four bytes, low byte first. There is no bounds check, so the caller must make sure
// that at + 4 lies within b.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::optional<std::vector<std::uint8_t>> shapes(std::uint32_t h, const std::vector<Stroke>& all) {
  return call(h, bc::PEN_SHAPES, [&](Writer& w) {
    w.u32(static_cast<std::uint32_t>(all.size()));
    for (const Stroke& s : all) write_item(w, s);
  });
}

TEST(PenShapes, EachStrokeGetsTheReplyItGetsAlone) {
  Handle h;
  std::vector<Stroke> all = strokes();
  auto r = shapes(h, all);
  ASSERT_TRUE(r);
  ASSERT_EQ(u32_at(*r, 0), all.size());
  // The cursor starts behind the four-byte stroke count. Each entry is then a length word followed
  // by that many reply bytes.
  std::size_t at = 4;
  int none = 0;
  for (const Stroke& s : all) {
    // Asserts rather than expects, because u32_at would read past the buffer if the length word
    // were cut off.
    ASSERT_LE(at + 4, r->size()) << s.name;
    std::uint32_t len = u32_at(*r, at);
    at += 4;
    std::optional<std::vector<std::uint8_t>> want = alone(h, s);
    // A stroke without a shape takes only its length word, set to kFail. No bytes follow, so the
    // cursor must not move further before the next entry.
    if (!want) {
      EXPECT_EQ(len, bc::kFail) << s.name;
      ++none;
      continue;
    }
    // A wrong length would misplace the later entries, so the test stops here instead of reporting
    // follow-on mismatches.
    ASSERT_EQ(len, want->size()) << s.name;
    EXPECT_EQ(std::vector<std::uint8_t>(r->begin() + static_cast<std::ptrdiff_t>(at), r->begin() + static_cast<std::ptrdiff_t>(at + len)), *want) << s.name;
    at += len;
  }
  // Ending exactly at the reply's size shows that nothing trails the last entry.
  EXPECT_EQ(at, r->size());
  // The odd count, NaN, the infinity, the stroke beyond the page and the one too long.
  EXPECT_EQ(none, 5);
}

// With no strokes the reply is still a success: just the count, four zero bytes.
TEST(PenShapes, AnEmptyListGivesAnEmptyReply) {
  Handle h;
  auto r = shapes(h, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(PenShapes, AMalformedRequestFailsTheWholeCall) {
  Handle h;
  std::vector<Stroke> two = {strokes()[0], strokes()[2]};
  auto whole = [&](Writer& w) {
    w.u32(2);
    for (const Stroke& s : two) write_item(w, s);
  };
  std::vector<std::uint8_t> good = bct::request(whole);
  // The unchanged request has to succeed first, otherwise the failures below would not show that
  // the damage caused them.
  ASSERT_NE(bc::call(h, bc::PEN_SHAPES, good.data(), good.size()), bc::kFail);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // The second stroke brings no ink, so the byte cut from the end is its ink flag.
  std::vector<std::uint8_t> cut(good.begin(), good.end() - 1), more = good, counted = good, flagged;
  more.push_back(0);
  // Changes the low byte of the little-endian count from 2 to 3, announcing a third stroke that
  // the bytes don't hold.
  counted[0] = 3;
  flagged = bct::request([](Writer& w) {
    w.u32(1);
    w.f32s({1, 1, 2, 2});
    w.boolean(true);  // an ink is announced, none follows
  });
  const Case cases[] = {
      {"a byte short", cut},
      {"a byte left over", more},
      {"more strokes counted than given", counted},
      {"an ink announced and missing", flagged},
      {"a count beyond the bytes", bct::request([](Writer& w) { w.u32(0x40000000); })},
      {"no count", {}},
  };
  for (const Case& c : cases) {
    // An empty request is passed as a null pointer with size 0, which must fail like the others.
    EXPECT_EQ(bc::call(h, bc::PEN_SHAPES, c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size()), bc::kFail) << c.name;
  }
}

}  // namespace
