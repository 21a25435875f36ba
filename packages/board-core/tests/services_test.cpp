/*
 * Checks the token bucket, the sample ring, the statistics, the status texts and the sample hash.
 * The bucket and ring are driven directly, while statistics and texts go through bct::call on a
 * handle and are decoded with a Reader. Times are passed in as plain milliseconds, so the tests
 * jump through seconds without waiting. Within a test the steps share one object, and later
 * expectations depend on the earlier calls.
 */
#include "services.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "call.hpp"
#include "ops.hpp"

namespace {

using bc::Reader;
using bc::Writer;

TEST(Bucket, GrantsFortyAtCreationThenRefillsAtFortyPerSecond) {
  bc::Bucket b;
  auto g = b.take(1000, 100);
  EXPECT_EQ(g.granted, 40u);
  // The bucket is now empty, and at 40 tokens per second the next one is 25 ms away.
  EXPECT_DOUBLE_EQ(g.wait_ms, 25);
  g = b.take(1500, 100);  // half a second: 20 tokens
  EXPECT_EQ(g.granted, 20u);
  g = b.take(1510, 0);  // 0.4 of a token
  EXPECT_EQ(g.granted, 0u);
  // The missing 0.6 of a token takes 0.6 · 25 = 15 ms.
  EXPECT_DOUBLE_EQ(g.wait_ms, 15);
  g = b.take(100000, 1);  // never above 40
  EXPECT_EQ(g.granted, 1u);
  // No time has passed since the last take, so the full 40 less the one granted leaves 39.
  EXPECT_EQ(b.take(100000, 100).granted, 39u);
}

TEST(Ring, PercentileRoundsTheIndexAndForgetsOldSamples) {
  bc::Ring r(10'000);
  // An empty ring answers 0 rather than failing.
  EXPECT_EQ(r.percentile(0.5), 0);
  for (int i = 0; i < 4; ++i) r.add(i, 10.0 * (4 - i));  // 40 30 20 10
  // round(0.5 · 3) = 2 → 30.
  EXPECT_EQ(r.percentile(0.5), 30);
  // round(0.99 · 3) = 3, the last index in ascending order, hence the largest value.
  EXPECT_EQ(r.percentile(0.99), 40);
  // The window is 10,000 ms, so the cutoff is 2; the sample at time 2 lies on the edge and stays.
  r.prune(10'002);  // drops times 0 and 1
  EXPECT_EQ(r.size(), 2u);
  for (int i = 0; i < 5000; ++i) r.add(10'002, 1);
  EXPECT_EQ(r.size(), bc::Ring::kMax);
}

struct Stats {
  std::uint32_t frames, legacy;
  double cap, base;
};

// The reply is positional, so the unused fields must still be read to reach cap and base. The
// final done() check catches a field added to or dropped from the reply.
Stats stats(std::uint32_t h, double now) {
  auto r = bct::call(h, bc::STATS, [=](Writer& w) { w.f64(now); });
  Reader rd(r->data(), r->size());
  // Braced initialisers are evaluated left to right, so frames is read before legacy.
  Stats s{rd.u32(), rd.u32(), 0, 0};
  rd.u32();
  rd.u32();
  rd.f64();
  rd.f64();
  rd.f64();
  s.cap = rd.f64();
  s.base = rd.f64();
  rd.u32();
  EXPECT_TRUE(rd.done());
  return s;
}

TEST(Stats, BaseIsTheMedianRoundTripOfTheLastTenSeconds) {
  bct::Handle h;
  // Without round trips the base falls back to 40.
  EXPECT_EQ(stats(h, 0).base, 40);
  EXPECT_EQ(stats(h, 0).cap, 80);
  auto rtt = [&](double now, double v) { return bct::call(h, bc::RTT, [=](Writer& w) { w.f64(now); w.f64(v); }); };
  ASSERT_TRUE(rtt(0, 100));
  ASSERT_TRUE(rtt(1, 120));
  ASSERT_TRUE(rtt(2, -5));  // ignored
  ASSERT_TRUE(rtt(3, 200));
  // The median of 100, 120 and 200; the negative sample would have pulled it down had it counted.
  EXPECT_EQ(stats(h, 5).base, 120);
  EXPECT_EQ(stats(h, 5).cap, 30);
  // The samples from times 0 and 1 have aged out, which leaves 200 alone.
  EXPECT_EQ(stats(h, 10'002).base, 200);
  EXPECT_EQ(stats(h, 10'002).cap, 0);
  EXPECT_EQ(stats(h, 30'000).base, 40);
}

TEST(Stats, CountsFramesAndLegacyFrames) {
  bct::Handle h;
  auto recv = [&](double sent) {
    return bct::call(h, bc::RECV, [=](Writer& w) {
      w.str("s");
      w.str("p");
      w.str("u");
      w.u32(1);
      w.str("ink");
      w.u32(4);
      w.u32(2);
      w.u32(0);
      w.i32s({1, 2});
      w.u32s({0});
      w.f64(sent);
      w.i32s({});
      w.u32s({});
      w.u8(0);
      w.f64(10);
      w.f64(1e12);
    });
  };
  ASSERT_TRUE(recv(1e12));
  // A frame whose sent time is NaN is accepted and counted as legacy, and it counts among the
  // frames too.
  ASSERT_TRUE(recv(NAN));
  Stats s = stats(h, 10);
  EXPECT_EQ(s.frames, 2u);
  EXPECT_EQ(s.legacy, 1u);
}

TEST(Texts, EveryCodeHasItsText) {
  struct Case {
    const char *code, *text;
  };
  const Case cases[] = {
      {"session.ended", "Buổi học đã kết thúc — bảng chỉ xem"},
      {"perm.waiting", "Tạm chỉ xem — đang chờ máy chủ"},
      {"perm.lost_draft", "Phần bạn vừa vẽ không được lưu"},
      {"perm.changed", "Quyền vừa được người khác đổi — xem lại danh sách"},
      {"sync.unsent", "Có nét chưa gửi"},
      {"sync.offline", "Mất kết nối — bạn vẫn vẽ được, có mạng sẽ tự gửi"},
      {"sync.saving", "Đang lưu…"},
      {"core.reloading", "Đang tải lại bảng…"},
      {"live.cancelled", "Nét của {name} không được lưu"},
      {"ink.brush_new", "Bảng có nét vẽ bằng bút mới — cập nhật app để thấy đúng"},
  };
  bct::Handle h;
  for (const Case& c : cases) {
    auto r = bct::call(h, bc::TEXT, [&](Writer& w) { w.str(c.code); });
    ASSERT_TRUE(r) << c.code;
    Reader rd(r->data(), r->size());
    EXPECT_EQ(rd.str(), c.text);
    EXPECT_TRUE(rd.done());
  }
  // Codes are matched with their case: the lower-case form is in the table above, this one has no
  // text.
  EXPECT_FALSE(bc::status_text("SYNC.SAVING"));
}

TEST(SampleHash, IsSixteenHexDigitsAndStable) {
  std::string h = bc::sample_hash();
  ASSERT_EQ(h.size(), 16u);
  EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(bc::sample_hash(), h);
  // Hashing no bytes gives the FNV-1a 64-bit offset basis, and the next line is the known result
  // for a single "a".
  EXPECT_EQ(bc::fnv1a("", 0), 0xcbf29ce484222325ull);
  EXPECT_EQ(bc::fnv1a("a", 1), 0xaf63dc4c8601ec8cull);
}

}  // namespace
