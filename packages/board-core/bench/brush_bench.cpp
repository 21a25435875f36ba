// The brush natively: PEN_SHAPE of 1,000 and 3,000 points, the pen v1
// outline of 1,000 points of handwriting and of a mouse stroke on a pixel
// grid, and PEN_INK. Not a test: run by hand,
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

// A mouse stroke: loops drawn slowly, each sample rounded to a whole pixel
// of 1.25 units, repeats dropped (the staircase of a real mouse trace).
std::vector<float> mouse(int n) {
  std::vector<float> pts;
  for (int i = 0; pts.size() < 2 * static_cast<std::size_t>(n); ++i) {
    double t = i * 0.04;
    float x = static_cast<float>(std::round(200 + i * 0.6 + 40 * std::cos(t)) * 1.25);
    float y = static_cast<float>(std::round(300 + 40 * std::sin(t)) * 1.25);
    if (pts.empty() || x != pts[pts.size() - 2] || y != pts.back()) {
      pts.push_back(x);
      pts.push_back(y);
    }
  }
  return pts;
}

void BM_PenShape(benchmark::State& state) {
  std::vector<float> pts = writing(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> ink = bc::pen_ink(pts, {}, true);
  for (auto _ : state) benchmark::DoNotOptimize(bc::pen_shape(pts, ink));
}
BENCHMARK(BM_PenShape)->Arg(30)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_OutlineV1(benchmark::State& state) {
  std::vector<float> pts = writing(1000);
  for (auto _ : state) benchmark::DoNotOptimize(bc::outline_v1(pts, 4, false));
}
BENCHMARK(BM_OutlineV1)->Unit(benchmark::kMicrosecond);

void BM_OutlineMouse(benchmark::State& state) {
  std::vector<float> pts = mouse(1000);
  for (auto _ : state) benchmark::DoNotOptimize(bc::outline_v1(pts, 4, false));
}
BENCHMARK(BM_OutlineMouse)->Unit(benchmark::kMicrosecond);

void BM_PenInk(benchmark::State& state) {
  std::vector<float> pts = writing(1000);
  for (auto _ : state) benchmark::DoNotOptimize(bc::pen_ink(pts, {}, true));
}
BENCHMARK(BM_PenInk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
