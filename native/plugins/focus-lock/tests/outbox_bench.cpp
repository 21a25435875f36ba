// outbox_push on a full outbox: 500 items rewritten, flushed and renamed into
// place on this disk, then the folder flushed. Per-push latency percentiles.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "outbox.hpp"
#include "temp_folder.hpp"

using namespace moravine::focus_lock;

namespace {

// Every field present, the session id at its 64-byte limit: about 240 bytes
// an item, so a full outbox is about 120 KB.
Report report(std::uint64_t i) {
  std::string session = "lop-7a-toan-5f0c6a52-8d7e-4c1b-9a3e-" + std::to_string(100000000000 + i);
  session.resize(kReportTextMax, 'x');
  return Report{session, "LOCKED", "RETURNED", "FOCUS_LOST_TOO_LONG",
                "2025-03-01T08:00:00." + std::to_string(100 + i % 900) + "+07:00"};
}

}  // namespace

static void BM_PushOnAFullOutbox(benchmark::State& state) {
  weft::testing_support::TempFolder dir("focus-outbox-bench");
  std::uint64_t now = 1'700'000'000'000;
  OutboxStore store(dir / kOutboxFileName, Outbox{}, std::make_shared<PosixOutboxFiles>(), [&] { return now; });
  std::uint64_t i = 0;
  for (; i < kOutboxLimit; ++i) (void)store.push(report(i));
  const auto bytes = outbox_text(store.snapshot()).size();
  std::vector<double> us;
  for (auto _ : state) {
    ++now;
    auto t0 = std::chrono::steady_clock::now();
    auto id = store.push(report(i++));
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    if (!id) state.SkipWithError(id.error().c_str());
  }
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[static_cast<std::size_t>(q * static_cast<double>(us.size() - 1))]; };
  state.counters["p50_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PushOnAFullOutbox)->UseRealTime()->MinTime(2.0);

// The part of a push that is not the disk: the whole file's text.
static void BM_TextOfAFullOutbox(benchmark::State& state) {
  Outbox outbox;
  for (std::uint64_t i = 1; i <= kOutboxLimit; ++i) outbox.items.push_back({i, 1'700'000'000'000 + i, report(i)});
  outbox.next_id = kOutboxLimit;
  for (auto _ : state) benchmark::DoNotOptimize(outbox_text(outbox));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * outbox_text(outbox).size()));
}
BENCHMARK(BM_TextOfAFullOutbox);

BENCHMARK_MAIN();
