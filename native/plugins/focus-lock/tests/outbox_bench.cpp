// outbox_push on a full outbox (500 items rewritten, flushed and renamed into
// place on this disk, then the folder flushed), measured against the bare
// syscalls of the same rewrite: open, write, fsync, close, rename and fsync
// of a folder held open, for a file of the same size in a sibling folder.
// The two run in turn, one push then one bare rewrite (which goes first
// alternates), so the disk's and the machine's moods fall on both alike.
// Each round prints both p50/p99 and their ratios; the summary gives the
// ratios' median and min–max over the rounds.
//
//   moravine_focus_outbox_bench [rounds [pairs per round]] [benchmark flags]
//
// Then the CPU parts alone (Google Benchmark): the whole file's text, and a
// push with file calls that do nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

// The least a durable rewrite can do.
class BareRewrite {
 public:
  explicit BareRewrite(const fs::path& dir)
      : tmp_(dir / "focus-outbox.json.tmp"), file_(dir / kOutboxFileName),
        dir_fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (dir_fd_ < 0) die("open folder");
  }
  ~BareRewrite() { ::close(dir_fd_); }
  void operator()(const std::string& bytes) const {
    int fd = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) die("open");
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) die("write");
    if (::fsync(fd) != 0) die("fsync");
    ::close(fd);
    if (::rename(tmp_.c_str(), file_.c_str()) != 0) die("rename");
    if (::fsync(dir_fd_) != 0) die("fsync folder");
  }

 private:
  fs::path tmp_, file_;
  int dir_fd_;
};

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

struct Spread {
  std::vector<double> v;
  double median() const { return quantile(v, 0.5); }
  double min() const { return *std::min_element(v.begin(), v.end()); }
  double max() const { return *std::max_element(v.begin(), v.end()); }
};

void compare_with_bare(int rounds, int pairs) {
  weft::testing_support::TempFolder top("focus-outbox-bench");
  const fs::path ours_dir = top / "ours", bare_dir = top / "bare";
  fs::create_directory(ours_dir);
  fs::create_directory(bare_dir);
  std::uint64_t now = 1'700'000'000'000;
  OutboxStore store(ours_dir / kOutboxFileName, Outbox{}, std::make_shared<PosixOutboxFiles>(), [&] { return now; });
  std::uint64_t i = 0;
  for (; i < kOutboxLimit; ++i) (void)store.push(report(i));
  // The bare rewrite writes the bytes our next push writes, give or take a
  // digit; taken again every round, as the ids grow longer.
  std::string bytes = outbox_text(store.snapshot());
  const BareRewrite bare(bare_dir);
  for (int w = 0; w < 20; ++w) bare(bytes);

  using Us = std::chrono::duration<double, std::micro>;
  auto push_us = [&] {
    ++now;
    Report next = report(i++);  // as the command hands it over, parsed
    auto t0 = std::chrono::steady_clock::now();
    auto id = store.push(std::move(next));
    Us took = std::chrono::steady_clock::now() - t0;
    if (!id) {
      std::fprintf(stderr, "push: %s\n", id.error().c_str());
      std::exit(1);
    }
    return took.count();
  };
  auto bare_us = [&] {
    auto t0 = std::chrono::steady_clock::now();
    bare(bytes);
    return Us(std::chrono::steady_clock::now() - t0).count();
  };

  std::printf("outbox_push on a full outbox (%zu items, %zu bytes) against a bare rewrite of as many bytes\n",
              kOutboxLimit, bytes.size());
  std::printf("%-6s %10s %10s %10s %10s %8s %8s\n", "round", "p50 us", "bare p50", "p99 us", "bare p99", "p50 x",
              "p99 x");
  Spread p50_ratio, p99_ratio, p50_ours, p99_ours, p50_bare, p99_bare;
  for (int r = 0; r < rounds; ++r) {
    bytes = outbox_text(store.snapshot());
    std::vector<double> ours, ref;
    for (int p = 0; p < pairs; ++p) {
      if ((p + r) % 2 == 0) {
        ours.push_back(push_us());
        ref.push_back(bare_us());
      } else {
        ref.push_back(bare_us());
        ours.push_back(push_us());
      }
    }
    const double o50 = quantile(ours, 0.5), o99 = quantile(ours, 0.99);
    const double b50 = quantile(ref, 0.5), b99 = quantile(ref, 0.99);
    std::printf("%-6d %10.0f %10.0f %10.0f %10.0f %8.3f %8.3f\n", r + 1, o50, b50, o99, b99, o50 / b50, o99 / b99);
    p50_ratio.v.push_back(o50 / b50);
    p99_ratio.v.push_back(o99 / b99);
    p50_ours.v.push_back(o50);
    p99_ours.v.push_back(o99);
    p50_bare.v.push_back(b50);
    p99_bare.v.push_back(b99);
  }
  std::printf("over %d rounds of %d pairs (median, min-max):\n", rounds, pairs);
  std::printf("  ours p50 %.0f us (%.0f-%.0f), p99 %.0f us (%.0f-%.0f)\n", p50_ours.median(), p50_ours.min(),
              p50_ours.max(), p99_ours.median(), p99_ours.min(), p99_ours.max());
  std::printf("  bare p50 %.0f us (%.0f-%.0f), p99 %.0f us (%.0f-%.0f)\n", p50_bare.median(), p50_bare.min(),
              p50_bare.max(), p99_bare.median(), p99_bare.min(), p99_bare.max());
  std::printf("  ratio p50 %.3fx (%.3f-%.3f), p99 %.3fx (%.3f-%.3f)\n\n", p50_ratio.median(), p50_ratio.min(),
              p50_ratio.max(), p99_ratio.median(), p99_ratio.min(), p99_ratio.max());
  std::fflush(stdout);
}

// File calls that succeed and touch nothing: what is left of a push is its CPU.
class NoFiles final : public OutboxFiles {
 public:
  weft::Result<std::optional<std::string>> read(const fs::path&) override { return std::optional<std::string>(); }
  weft::Result<std::vector<fs::path>> create_dirs(const fs::path&) override { return std::vector<fs::path>(); }
  weft::Result<int> open_truncate(const fs::path&) override { return 3; }
  weft::Result<void> write_all(int, std::span<const std::string_view> parts) override {
    benchmark::DoNotOptimize(parts.data());
    return {};
  }
  weft::Result<void> flush(int) override { return {}; }
  void close(int) override {}
  weft::Result<void> rename(const fs::path&, const fs::path&) override { return {}; }
  weft::Result<bool> rename_noreplace(const fs::path&, const fs::path&) override { return true; }
  weft::Result<void> flush_dir(const fs::path&) override { return {}; }
};

}  // namespace

static void BM_PushCpuOnAFullOutbox(benchmark::State& state) {
  std::uint64_t now = 1'700'000'000'000;
  OutboxStore store(fs::path("/nowhere") / kOutboxFileName, Outbox{}, std::make_shared<NoFiles>(), [&] { return now; });
  std::uint64_t i = 0;
  for (; i < kOutboxLimit; ++i) (void)store.push(report(i));
  std::vector<Report> next;
  for (std::uint64_t k = 0; k < 4096; ++k) next.push_back(report(i + k));
  std::size_t k = 0;
  for (auto _ : state) {
    ++now;
    benchmark::DoNotOptimize(store.push(next[k++ % next.size()]));
  }
}
BENCHMARK(BM_PushCpuOnAFullOutbox);

// The whole file serialised afresh: what every push would pay if the items
// did not keep their texts.
static void BM_TextOfAFullOutbox(benchmark::State& state) {
  Outbox outbox;
  for (std::uint64_t i = 1; i <= kOutboxLimit; ++i) outbox.items.push_back({i, 1'700'000'000'000 + i, report(i)});
  outbox.next_id = kOutboxLimit;
  for (auto _ : state) benchmark::DoNotOptimize(outbox_text(outbox));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * outbox_text(outbox).size()));
}
BENCHMARK(BM_TextOfAFullOutbox);

int main(int argc, char** argv) {
  int rounds = 10, pairs = 300;
  int first_flag = 1;
  if (argc > first_flag && argv[first_flag][0] != '-') rounds = std::max(1, std::atoi(argv[first_flag++]));
  if (argc > first_flag && argv[first_flag][0] != '-') pairs = std::max(2, std::atoi(argv[first_flag++]));
  compare_with_bare(rounds, pairs);

  std::vector<char*> rest{argv[0]};
  for (int a = first_flag; a < argc; ++a) rest.push_back(argv[a]);
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
