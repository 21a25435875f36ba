/*
 * Pins down the binary record format by writing values with Writer and reading them back with
 * Reader. Values are packed in call order without padding, so a reader must ask for the same types
 * in the same sequence. Strings, blobs and lists carry a four-byte count in front. A failed read
 * marks the Reader for good, and done() holds only when no read failed and no bytes are left over.
 */
#include "wire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using bc::Reader;
using bc::Writer;

TEST(Wire, RoundTripsEveryElementLittleEndianWithoutPadding) {
  std::vector<std::uint8_t> buf;
  Writer w(buf);
  w.u8(0xAB);
  w.boolean(true);
  w.u32(0x01020304);
  w.i32(-2);
  w.f32(1.5f);
  w.f64(-0.25);
  w.str("Đang lưu…");
  w.i32s({-1, 7});
  w.u32s({3});
  w.f32s({0.5f, 2.0f});
  w.f64s({1e300});
  w.blob({9, 8, 7});
  w.strs({"a", ""});
  // Spot-check the layout: 1 + 1 bytes, then the u32 low byte first.
  ASSERT_GE(buf.size(), 6u);
  EXPECT_EQ(buf[2], 0x04);
  EXPECT_EQ(buf[5], 0x01);
  // String lengths count UTF-8 bytes, not characters: the nine characters of the text take 13
  // bytes. The string list has its own count, then a length for each string, so the empty one
  // still costs four bytes.
  EXPECT_EQ(buf.size(), 1u + 1 + 4 + 4 + 4 + 8 + (4 + 13) + (4 + 8) + (4 + 4) + (4 + 8) + (4 + 8) + (4 + 3) +
                            (4 + 4 + 1 + 4));

  Reader r(buf.data(), buf.size());
  EXPECT_EQ(r.u8(), 0xAB);
  EXPECT_TRUE(r.boolean());
  EXPECT_EQ(r.u32(), 0x01020304u);
  EXPECT_EQ(r.i32(), -2);
  EXPECT_EQ(r.f32(), 1.5f);
  EXPECT_EQ(r.f64(), -0.25);
  EXPECT_EQ(r.str(), "Đang lưu…");
  EXPECT_EQ(r.i32s(), (std::vector<std::int32_t>{-1, 7}));
  EXPECT_EQ(r.u32s(), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(r.f32s(), (std::vector<float>{0.5f, 2.0f}));
  EXPECT_EQ(r.f64s(), (std::vector<double>{1e300}));
  EXPECT_EQ(r.blob(), (std::vector<std::uint8_t>{9, 8, 7}));
  EXPECT_EQ(r.strs(), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(r.done());
}

TEST(Wire, AnyNonZeroByteReadsAsTrue) {
  const std::uint8_t b[] = {2};
  Reader r(b, 1);
  EXPECT_TRUE(r.boolean());
}

TEST(Wire, ShortRecordsFailAndStayFailed) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*read)(Reader&);
  };
  const Case cases[] = {
      {"u32 of 3 bytes", {1, 2, 3}, [](Reader& r) { r.u32(); }},
      {"f64 of 7 bytes", {0, 0, 0, 0, 0, 0, 0}, [](Reader& r) { r.f64(); }},
      {"string longer than the record", {5, 0, 0, 0, 'a', 'b'}, [](Reader& r) { r.str(); }},
      {"array count beyond the record", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}, [](Reader& r) { r.f64s(); }},
      {"huge string list", {0xFF, 0xFF, 0xFF, 0xFF}, [](Reader& r) { r.strs(); }},
      {"empty record", {}, [](Reader& r) { r.u8(); }},
  };
  for (const Case& c : cases) {
    Reader r(c.bytes.data(), c.bytes.size());
    c.read(r);
    EXPECT_FALSE(r.ok()) << c.what;
    // After a failure further reads give 0 instead of touching the bytes.
    EXPECT_EQ(r.u32(), 0u) << c.what;
    // For the empty record nothing is left to read, yet done() is still false, because a failed
    // record never counts as finished.
    EXPECT_FALSE(r.done()) << c.what;
  }
}

TEST(Wire, LeftoverBytesAreNotDone) {
  const std::uint8_t b[] = {1, 0, 0, 0, 9};
  Reader r(b, sizeof b);
  // The u32 takes four of the five bytes. The read itself succeeds, and only done() reveals the
  // leftover 9.
  EXPECT_EQ(r.u32(), 1u);
  EXPECT_TRUE(r.ok());
  EXPECT_FALSE(r.done());
}

TEST(Wire, FinRefusesNonFiniteValues) {
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    std::vector<std::uint8_t> buf;
    // The temporary Writer is gone after this line, but the bytes stay in buf, which it only
    // refers to.
    Writer(buf).f64(v);
    Reader r(buf.data(), buf.size());
    r.fin();
    EXPECT_FALSE(r.ok()) << v;
    // The same bytes pass through f64(), so the refusal belongs to fin() and not to the format.
    Reader raw(buf.data(), buf.size());
    double back = raw.f64();
    EXPECT_TRUE(raw.done());
    // Compares NaN-ness rather than values, since NaN is not equal to itself.
    EXPECT_EQ(std::isnan(back), std::isnan(v));
  }
}

}  // namespace
