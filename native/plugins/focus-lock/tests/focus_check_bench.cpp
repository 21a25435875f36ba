// check_focus on the main thread against a real X server with 100 other
// top-level windows. The worst case: all stacked over the class window
// (half framed by the window manager, half popups), every one overlapping
// it, so that none is passed over on geometry alone and the walk reads all
// of them (they are this process's own, so none ends it early). The usual
// case: all under the locked class window. Run on a
// display: bash scripts/with-xvfb.sh build/<dir>/plugins/focus-lock/moravine_focus_check_bench
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "focus_monitor.hpp"
#include "platform/fake_window_ops.hpp"
#include "weft/headless.hpp"

using namespace moravine::focus_lock;

namespace {

constexpr int kWindows = 100;

struct Desk {
  xcb_connection_t* c = nullptr;
  xcb_window_t ours = 0;

  // `above`: the others stacked over the class window; else under it, as
  // they are while the class window is locked (fullscreen, kept above).
  bool open(bool above) {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto make = [&](std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h, const char* name, bool popup) {
      xcb_window_t id = xcb_generate_id(c);
      std::uint32_t values[] = {screen->white_pixel, popup ? 1u : 0u};
      xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                        screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
      // The position is the user's: the window manager keeps it.
      std::uint32_t hints[18] = {1 | 2, 0, 0, 0, 0};
      hints[1] = static_cast<std::uint32_t>(x);
      hints[2] = static_cast<std::uint32_t>(y);
      hints[3] = w;
      hints[4] = h;
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
      std::string cls = std::string(name) + '\0' + "Bench" + '\0';
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                          static_cast<std::uint32_t>(cls.size()), cls.data());
      xcb_map_window(c, id);
      return id;
    };
    if (above) ours = make(0, 0, 1280, 800, "ours", false);
    // Half of them framed by the window manager, half popups of their own.
    for (int i = 0; i < kWindows; ++i)
      make(static_cast<std::int16_t>(10 * i), static_cast<std::int16_t>(5 * i), 300, 200, "other", i % 2 == 1 && above);
    if (!above) ours = make(0, 0, 1280, 800, "ours", false);
    xcb_aux_sync();
    return true;
  }
  void xcb_aux_sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
  ~Desk() {
    if (c) xcb_disconnect(c);
  }
};

}  // namespace

static void BM_CheckFocusWith100Windows(benchmark::State& state) {
  Desk desk;
  if (!desk.open(state.range(0) == 1)) {
    state.SkipWithError("no X display: run through scripts/with-xvfb.sh");
    return;
  }
  // Let the window manager frame and stack them all.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  auto backend = std::make_unique<weft::HeadlessBackend>();
  weft::HeadlessBackend* fake = backend.get();
  weft::Builder b(std::move(backend));
  FocusMonitorOptions m;
  m.platform = platform::make_x11_focus_platform_on(desk.ours);
  m.dispatch = [](weft::App&, const FocusChange&) {};
  m.pause = [] { std::this_thread::sleep_for(std::chrono::hours(1)); };
  auto monitor = std::make_shared<FocusMonitor>(std::move(m));
  FocusLockOptions o;
  o.windows = std::make_shared<platform::FakeWindowOps>();
  o.monitoring = monitor;
  b.plugin(std::make_unique<FocusLockPlugin>(std::move(o)));
  weft::Context ctx;
  ctx.product_name = "Bench";
  ctx.identifier = "vn.edu.bench.focus";
  weft::WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  ctx.windows = {w};
  weft::App app = b.build(ctx).value();
  std::thread loop([&] { app.run(); });
  fake->sync([&] {
    app.state<FocusLock>().with_flags([](LockFlags& f) { f.locked = true; });
  });

  // Wall time on the main thread (waits for the server included) and the
  // main thread's own processor time.
  std::vector<double> ms, cpu_ms;
  auto thread_cpu_ms = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
  };
  for (auto _ : state) {
    fake->sync([&] {
      auto t0 = std::chrono::steady_clock::now();
      double c0 = thread_cpu_ms();
      monitor->check_focus(app);
      cpu_ms.push_back(thread_cpu_ms() - c0);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    });
  }
  auto at = [](std::vector<double>& v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(v.size() * q))];
  };
  state.counters["p50_ms"] = at(ms, 0.5);
  state.counters["p99_ms"] = at(ms, 0.99);
  state.counters["cpu_p50_ms"] = at(cpu_ms, 0.5);
  state.counters["cpu_p99_ms"] = at(cpu_ms, 0.99);
  fake->sync([&] { app.state<FocusLock>().with_flags([](LockFlags& f) { f.locked = false; }); });
  app.restart();
  loop.join();
}
// 1: all 100 over the class window (the walk reads every one); 0: all under it.
BENCHMARK(BM_CheckFocusWith100Windows)->ArgName("above")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(200);

BENCHMARK_MAIN();
