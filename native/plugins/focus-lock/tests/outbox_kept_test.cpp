// The store writes the items' kept texts instead of serialising the outbox
// on every save: whatever happened to the outbox, the file must hold exactly
// what serialising it afresh gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "outbox_fixture.hpp"
#include "outbox_kept.hpp"

namespace moravine::focus_lock {
namespace {

// Texts that need every kind of care: several UTF-8 lengths, the escaped
// characters, controls, and characters JSON leaves as they are.
const Report kVietnamese{"Lớp 7A – Toán · Đề ôn tập", "LOCKED", std::nullopt, std::nullopt, std::nullopt};
const Report kEmoji{"học sinh 😀🎓", std::nullopt, "LOST", "Ứng dụng khác ✍️", std::nullopt};
const Report kEscapes{"\"quoted\" \\ back/slash", "S\n\t\r", "E\b\f", "\x01\x1f\x7f", "2025-03-01T08:00:00Z\u2028"};

struct Step {
  enum class Do { push, push_many, ack, list, clock, fail, heal } what;
  Report report{};      // push
  std::uint64_t n = 0;  // push: the id it answers; push_many: how many; ack: the id; clock: ms from the start
  std::string call{};   // fail: the file call that fails until heal
};
Step push(Report r, std::uint64_t id) { return {Step::Do::push, std::move(r), id}; }
Step push_many(std::uint64_t n) { return {Step::Do::push_many, {}, n}; }
Step ack(std::uint64_t id) { return {Step::Do::ack, {}, id}; }
Step list() { return {Step::Do::list}; }
Step clock(std::uint64_t ms) { return {Step::Do::clock, {}, ms}; }
Step fail(std::string call) { return {Step::Do::fail, {}, 0, std::move(call)}; }
Step heal() { return {Step::Do::heal}; }

std::vector<std::uint64_t> ids(std::uint64_t from, std::uint64_t to, std::vector<std::uint64_t> but = {}) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t i = from; i <= to; ++i)
    if (std::find(but.begin(), but.end(), i) == but.end()) out.push_back(i);
  return out;
}

constexpr std::uint64_t kHour = 3'600'000;

TEST(OutboxKept, TheFileIsAlwaysTheOutboxSerialisedAfresh) {
  Outbox loaded{510, {}};  // more than the limit, absent and empty fields: loads are not held to the rules
  for (std::uint64_t i = 1; i <= 502; ++i)
    loaded.items.push_back({i, 1'700'000'000'000, i % 3 ? event_report("l" + std::to_string(i), "E") : Report{}});
  const Item last_id{kOutboxMaxId, 1'700'000'000'000, kEmoji};
  struct Case {
    const char* name;
    Outbox start;
    std::vector<Step> steps;
    std::vector<std::uint64_t> ids;  // left at the end
  };
  const Case cases[] = {
      {"unicode, escapes and absent fields",
       {},
       {push(kVietnamese, 1), push(kEmoji, 2), push(kEscapes, 3), push(kVietnamese, 4), push(kEscapes, 3), ack(2),
        ack(1), push(kEmoji, 5), ack(5), ack(99)},
       {3, 4}},
      {"the limit drops the oldest, then acks at the front, inside and at the back",
       {},
       {push_many(503), ack(4), ack(250), ack(503), push_many(600)},
       ids(604, 1103)},
      {"every item acknowledged, then more",
       {},
       {push(kEmoji, 1), push(kEscapes, 2), push(kVietnamese, 3), ack(1), ack(2), ack(3), push(kEmoji, 4)},
       {4}},
      {"lists drop old items wherever they are",
       {},
       {push(kVietnamese, 1), clock(7 * kHour), push(kEmoji, 2), clock(0), push(kEscapes, 3),
        clock(kHour - 1), list(),  // 2 is stamped more than 6 h ahead
        clock(7 * kHour + 2), list(), push(kVietnamese, 4)},  // 1 and 3 are 7 h old
       {4}},
      {"a loaded outbox over the limit", loaded, {list(), ack(7), push(kEmoji, 511)}, [] {
         auto v = ids(3, 502, {7});
         v.push_back(511);
         return v;
       }()},
      {"failed saves, then one that writes it all",
       {},
       {push(kEmoji, 1), fail("write"), push(kEscapes, 2), ack(1), push(kVietnamese, 3), fail("rename"),
        push(kEmoji, 4), heal(), push(kEmoji, 4)},
       {2, 3, 4}},
      {"ids used up start again once the last item is acknowledged",
       {kOutboxMaxId, {last_id}},
       {ack(kOutboxMaxId), push(kEscapes, 1), push(kVietnamese, 2)},
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f("kept", c.start);
    const std::uint64_t start = f.now;
    bool stale = false;  // a save failed and none has succeeded since
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
      const Step& step = c.steps[s];
      const std::size_t saves = f.files->saves();
      switch (step.what) {
        case Step::Do::push: {
          auto id = f.store.push(step.report);
          ASSERT_TRUE(id.ok()) << "step " << s << ": " << id.error();
          EXPECT_EQ(id.value(), step.n) << "step " << s;
          break;
        }
        case Step::Do::push_many:
          for (std::uint64_t k = 0; k < step.n; ++k) {
            const std::uint64_t want = f.store.snapshot().next_id + 1;
            const std::string tag = std::to_string(want);
            ASSERT_EQ(f.store.push(event_report("phiên-" + tag, "LOST", "t" + tag)).value(), want) << "step " << s;
          }
          break;
        case Step::Do::ack: f.store.ack(step.n); break;
        case Step::Do::list: (void)f.store.list(); break;
        case Step::Do::clock: f.now = start + step.n; break;
        case Step::Do::fail:
          f.files->fail = {step.call};
          stale = true;
          break;
        case Step::Do::heal: f.files->fail.clear(); break;
      }
      if (f.files->fail.empty() && f.files->saves() > saves) stale = false;
      if (!stale && fs::exists(f.file())) {
        ASSERT_EQ(file_text(f.file()), outbox_text(f.store.snapshot())) << "after step " << s;
      }
    }
    EXPECT_EQ(f.ids(), c.ids);
    EXPECT_FALSE(stale) << "the case ends on a failing save: its file is not compared";
  }
}

// The same promise one level down, without the disk: a long walk through
// every operation, checking the kept text and the duplicate search after each.
TEST(OutboxKept, AWalkThroughEveryOperationNeverDrifts) {
  const Report texts[] = {kVietnamese, kEmoji, kEscapes};
  KeptItems kept;
  std::uint64_t next = 0, seed = 12345;
  auto rnd = [&seed](std::uint64_t n) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;  // fixed: the walk is the same every run
    return (seed >> 33) % n;
  };
  auto check = [&](std::size_t step) {
    const Outbox fresh{0, {kept.items().begin(), kept.items().end()}};
    const std::string want = outbox_text(fresh);
    ASSERT_EQ(std::string(R"({"nextId":0,"items":[)") + std::string(kept.joined()) + "]}", want) << "step " << step;
    // Every report kept is found at its oldest item, a dropped one not at all.
    if (!kept.empty()) {
      const Item& probe = kept.items()[rnd(kept.size())];
      auto oldest = std::find_if(fresh.items.begin(), fresh.items.end(),
                                 [&](const Item& i) { return i.report == probe.report; });
      const Item* found = kept.find(probe.report);
      ASSERT_NE(found, nullptr) << "step " << step;
      EXPECT_EQ(found->id, oldest->id) << "step " << step;
      const Item* newest = kept.find(probe.report, /*newest_only=*/true);
      EXPECT_EQ(newest != nullptr, fresh.items.back().report == probe.report) << "step " << step;
    }
    EXPECT_EQ(kept.find(event_report("never", "KEPT")), nullptr) << "step " << step;
  };
  for (std::size_t step = 0; step < 6000; ++step) {
    // Spells of growth up to the limit, where the oldest go as new ones
    // come, and spells of shrinking down to nothing.
    const bool growing = (step / 1000) % 2 == 0;
    if (rnd(100) < (growing ? 85u : 35u) || kept.empty()) {
      // Some reports come back: equal reports under different ids.
      Report r = rnd(4) == 0 ? texts[rnd(3)] : event_report("s-" + std::to_string(rnd(400)), "E" + std::to_string(next));
      kept.push_back(Item{++next, 1'700'000'000'000 + next, std::move(r)});
      while (kept.size() > 300) kept.pop_front();
    } else if (const std::uint64_t op = rnd(100); op < 45) {
      kept.pop_front();
    } else if (op < 65) {
      const std::uint64_t upto = kept.items().front().id + rnd(5);  // the front run only
      kept.erase_if([upto](const Item& i) { return i.id <= upto; });
    } else if (op < 95) {
      const std::uint64_t id = kept.items()[rnd(kept.size())].id;  // anywhere, as an ack
      ASSERT_EQ(kept.erase_if([id](const Item& i) { return i.id == id; }), 1u);
    } else {
      const std::uint64_t mod = 2 + rnd(5);  // many at once, as a list after a clock jump
      kept.erase_if([mod](const Item& i) { return i.id % mod == 0; });
    }
    check(step);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(OutboxKept, EqualReportsAreFoundWhateverTheirHashes) {
  const Report base{"s", "LOCKED", "LOST", "OS_ERROR", "t"};
  auto with = [&](std::optional<std::string> Report::*field, std::optional<std::string> v) {
    Report r = base;
    r.*field = std::move(v);
    return r;
  };
  struct Case {
    const char* name;
    Report probe;
    bool found;
  };
  const Case cases[] = {
      {"the same report", base, true},
      {"another session", Report{"t", "LOCKED", "LOST", "OS_ERROR", "t"}, false},
      {"state absent", with(&Report::state, std::nullopt), false},
      {"event differs", with(&Report::event, "RETURNED"), false},
      {"reason empty rather than absent", with(&Report::reason, ""), false},
      {"occurredAt differs", with(&Report::occurred_at, "u"), false},
      {"two fields swapped", Report{"s", "LOST", "LOCKED", "OS_ERROR", "t"}, false},
  };
  for (const Case& c : cases) {
    KeptItems kept(std::vector<Item>{{1, 1, c.probe}, {2, 1, base}, {3, 1, event_report("x", "E")}});
    const Item* hit = kept.find(base);
    ASSERT_NE(hit, nullptr) << c.name;
    EXPECT_EQ(hit->id, c.found ? 1u : 2u) << c.name;
    EXPECT_EQ(kept.find(base, /*newest_only=*/true), nullptr) << c.name;
  }
}

}  // namespace
}  // namespace moravine::focus_lock
