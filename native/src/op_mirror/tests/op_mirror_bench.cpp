// queue_put's file work (write, flush, rename, folder flush) on this disk:
// per-put latency percentiles and sustained puts per second, one lane.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "op_mirror.hpp"
#include "temp_folder.hpp"

using namespace moravine::op_mirror;

static void BM_DurablePut(benchmark::State& state) {
  weft::testing_support::TempFolder folder("opm-bench");
  const fs::path root = folder / "board-queue";
  PosixOpFiles files;
  weft::Bytes op(static_cast<std::size_t>(state.range(0)), 7);
  std::vector<double> us;
  std::uint64_t i = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ++i;
    // Names repeat after 2,000 puts: the 2,001st writes `op1` again, so its rename replaces a file
    // and the folder stops growing at 2,000 ops.
    auto r = put(files, root, "b1", "op" + std::to_string(i % 2000), i, op);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    if (!r) state.SkipWithError(r.error().c_str());
  }
  std::sort(us.begin(), us.end());
  // Needs `us` sorted. The rank is cut down to an index: with 2,000 samples, p99 is 0.99 * 1999 =
  // 1979.01, so index 1979.
  auto at = [&](double q) { return us[static_cast<std::size_t>(q * static_cast<double>(us.size() - 1))]; };
  state.counters["p50_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
// Timed by the wall clock, since a put that waits for the disk uses little CPU time meanwhile.
BENCHMARK(BM_DurablePut)->Arg(300)->Arg(8000)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
