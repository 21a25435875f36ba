// Not a test: run by hand. Verifying the signature of a 100 MB archive, and
// how many progress events a 100 MB download makes with and without a
// Content-Length (counter "events").
#include <benchmark/benchmark.h>

#include "updater_fixtures.hpp"
#include "updater_http.hpp"
#include "updater_minisign.hpp"
#include "weft/updater_progress.hpp"

namespace {

using namespace weft;
using testing_support::RawHttpServer;

// Decimal megabytes, so 100,000,000 bytes, which stays well below the 536,870,912 bytes that
// `download` allows for a response.
constexpr std::size_t kArchive = 100 * 1000 * 1000;

// Built on the first call and then shared by all four benchmarks. `verify` and `download` both
// reach it before their timed loops, so making the noise is not part of a measurement.
const std::string& archive() {
  static const std::string a = testing_support::noise(kArchive);
  return a;
}

// Signing and parsing are done before the loop, so an iteration times `verify_minisign` alone. The
// "1.1.0" passed there matches the version in the default trusted comment of `SignOptions`.
void verify(benchmark::State& state, bool prehashed) {
  testing_support::TestKey key;
  testing_support::SignOptions o;
  o.prehashed = prehashed;
  const std::string sig_text = key.sign(archive(), o);
  auto pub = updater::MinisignKey::parse(key.pubkey_setting()).value();
  auto sig = updater::MinisignSignature::parse(sig_text).value();
  std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(archive().data()), archive().size());
  for (auto _ : state) {
    auto r = updater::verify_minisign(data, sig, pub, "1.1.0");
    if (!r) state.SkipWithError(r.error().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArchive));
}

void BM_Verify100MBPrehashed(benchmark::State& state) { verify(state, true); }
void BM_Verify100MBLegacy(benchmark::State& state) { verify(state, false); }
BENCHMARK(BM_Verify100MBPrehashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Verify100MBLegacy)->Unit(benchmark::kMillisecond);

// A real loopback download; the chunks are what libcurl hands over.
void download(benchmark::State& state, bool sized) {
  // Held as statics so that the replies are put together once. The handler still copies about 100
  // MB into a new `Reply` for each request, which counts towards the wall time.
  static const std::string sized_reply = RawHttpServer::ok(archive()).raw;
  static const std::string unsized_reply = RawHttpServer::ok_unsized(archive()).raw;
  RawHttpServer server([&](const std::string&, const std::string&) {
    return RawHttpServer::Reply{sized ? sized_reply : unsized_reply};
  });
  std::int64_t events = 0;
  for (auto _ : state) {
    DownloadProgress progress;
    // Starts again with each download, as `progress` does, so the counter reports the events of
    // the last download and not a sum that grows with the iteration count.
    events = 0;
    updater::HttpRequest req;
    req.url = server.url("/release.tar.gz");
    req.release = false;
    req.max_bytes = 512ull * 1024 * 1024;
    auto r = updater::http_get(req, [&](std::span<const unsigned char> d, std::optional<std::uint64_t> length) {
      if (progress.add(d.size(), length).emit) ++events;
      return Result<void>();
    });
    if (!r) state.SkipWithError(r.error().c_str());
  }
  state.counters["events"] = static_cast<double>(events);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArchive));
}

void BM_Download100MBWithLength(benchmark::State& state) { download(state, true); }
void BM_Download100MBWithoutLength(benchmark::State& state) { download(state, false); }
BENCHMARK(BM_Download100MBWithLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Download100MBWithoutLength)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
