#include <gtest/gtest.h>

#include <vector>

#include "weft/updater_progress.hpp"

namespace weft {
namespace {

struct Tally {
  int events = 0;
  std::vector<std::uint32_t> logged;
  DownloadProgress::Step last;
};

Tally feed(std::uint64_t size, std::size_t chunk, std::optional<std::uint64_t> length) {
  DownloadProgress p;
  Tally t;
  for (std::uint64_t sent = 0; sent < size;) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size - sent));
    sent += n;
    t.last = p.add(n, length);
    if (t.last.emit) ++t.events;
    if (t.last.log_percent) t.logged.push_back(*t.last.log_percent);
  }
  return t;
}

TEST(DownloadProgressTest, StepsAndLogMarks) {
  struct Case {
    const char* name;
    std::uint64_t size;
    std::size_t chunk;
    std::optional<std::uint64_t> length;
    int events;
    std::vector<std::uint32_t> logged;
  } cases[] = {
      // One event per whole percent (0 % included), the 25 % marks logged.
      {"1 MB with its length", 1'000'000, 1000, 1'000'000, 101, {25, 50, 75, 100}},
      // Chunks larger than a percent skip percents, not events.
      {"chunks of 30 %", 100, 30, 100, 4, {30, 60, 90, 100}},
      // Without a length: one per 262,144 bytes (the first chunk counts as step 0).
      {"1 MiB without length", 1'048'576, 4096, std::nullopt, 5, {}},
      {"under one step", 1000, 100, std::nullopt, 1, {}},
      // A server that sends more than it announced: clamped at 100, logged once.
      {"longer than announced", 300, 100, 200, 2, {50, 100}},
  };
  for (const auto& c : cases) {
    Tally t = feed(c.size, c.chunk, c.length);
    EXPECT_EQ(t.events, c.events) << c.name;
    EXPECT_EQ(t.logged, c.logged) << c.name;
    EXPECT_EQ(t.last.downloaded, c.size) << c.name;
    EXPECT_EQ(t.last.total, c.length) << c.name;
  }
}

TEST(DownloadProgressTest, ALengthOfZeroCountsBytesInsteadOfDividing) {
  Tally t = feed(600'000, 100'000, 0);
  EXPECT_EQ(t.events, 3);  // steps 0, 1, 2 of 262,144 bytes
  EXPECT_TRUE(t.logged.empty());
  EXPECT_EQ(t.last.total, std::optional<std::uint64_t>(0));
}

TEST(DownloadProgressTest, LogDetail) {
  EXPECT_EQ(DownloadProgress::log_detail(50, 100, 200), "50% (100/200)");
}

}  // namespace
}  // namespace weft
