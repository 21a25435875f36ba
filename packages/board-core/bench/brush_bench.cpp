// The brush natively: PEN_SHAPE of 1,000 and 3,000 points, the pen v1
// outline of 1,000 points and PEN_INK. Not a test: run by hand,
// build/<dir>/board-core/board_brush_bench; bench/callgrind.sh gives the
// instruction counts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "brush/brush.hpp"

namespace {

// Handwriting: loops and turns at about two units between samples (the
// same stroke as the wasm benchmark).
std::vector<float> writing(int n) {
  std::vector<float> pts;
  for (int i = 0; i < n; ++i) {
    double t = i * 0.03;
    pts.push_back(static_cast<float>(60 + i * 1.1 + 18 * std::sin(t * 1.7)));
    pts.push_back(static_cast<float>(450 + 70 * std::sin(t) + 25 * std::cos(t * 2.3)));
  }
  return pts;
}

void BM_PenShape(benchmark::State& state) {
  std::vector<float> pts = writing(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> ink = bc::pen_ink(pts, {}, true);
  for (auto _ : state) benchmark::DoNotOptimize(bc::pen_shape(pts, ink));
}
BENCHMARK(BM_PenShape)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_OutlineV1(benchmark::State& state) {
  std::vector<float> pts = writing(1000);
  for (auto _ : state) benchmark::DoNotOptimize(bc::outline_v1(pts, 4, false));
}
BENCHMARK(BM_OutlineV1)->Unit(benchmark::kMicrosecond);

void BM_PenInk(benchmark::State& state) {
  std::vector<float> pts = writing(1000);
  for (auto _ : state) benchmark::DoNotOptimize(bc::pen_ink(pts, {}, true));
}
BENCHMARK(BM_PenInk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
