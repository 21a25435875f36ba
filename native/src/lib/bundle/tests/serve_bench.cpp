// Cost of one answer from the packed front end: brotli decode every time, and
// for the entry page the nonces and the policy as well.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bundle/packed_front_end.hpp"
#include "bundle/serve.hpp"

namespace moravine::bundle {
namespace {

const Csp& policy() {
  static const Csp csp = Csp::parse(
      "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
      "img-src 'self' data: blob:; connect-src 'self' https: wss:; object-src 'none'");
  return csp;
}

void BM_ServeEntryPage(benchmark::State& state) {
  const AssetTable& table = packed_front_end();
  for (auto _ : state) {
    weft::ProtocolResponse r = serve_asset(table, policy(), "/index.html", ServeMode::AppProtocol);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ServeEntryPage);

// The largest file of the build, whatever it is.
void BM_ServeLargestFile(benchmark::State& state) {
  const AssetTable& table = packed_front_end();
  auto entries = table.entries();
  const PackedAsset& largest = *std::max_element(
      entries.begin(), entries.end(),
      [](const PackedAsset& a, const PackedAsset& b) { return a.plain_size < b.plain_size; });
  state.SetLabel(std::string(largest.key));
  for (auto _ : state) {
    weft::ProtocolResponse r = serve_asset(table, policy(), largest.key, ServeMode::LocalServer);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * largest.plain_size));
}
BENCHMARK(BM_ServeLargestFile);

}  // namespace
}  // namespace moravine::bundle

BENCHMARK_MAIN();
