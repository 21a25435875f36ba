// The archive is streamed to a file, never gathered in memory. The heap
// bytes that the downloading thread holds are counted by replacing the
// global operator new of this test program: an allocation made while the
// thread counts is tagged, and its release, on whatever thread, untagged.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "updater_release.hpp"

namespace {

struct alignas(std::max_align_t) Tag {
  std::size_t size;
  bool counted;
};

std::atomic<long long> tagged_bytes{0};
std::atomic<long long> tagged_peak{0};
thread_local bool counting = false;

}  // namespace

void* operator new(std::size_t n) {
  auto* tag = static_cast<Tag*>(std::malloc(sizeof(Tag) + n));
  if (!tag) throw std::bad_alloc();
  tag->size = n;
  tag->counted = counting;
  if (tag->counted) {
    const long long now = tagged_bytes.fetch_add(static_cast<long long>(n)) + static_cast<long long>(n);
    long long peak = tagged_peak.load();
    while (now > peak && !tagged_peak.compare_exchange_weak(peak, now)) {
    }
  }
  return tag + 1;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  Tag* tag = static_cast<Tag*>(p) - 1;
  if (tag->counted) tagged_bytes.fetch_sub(static_cast<long long>(tag->size));
  std::free(tag);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace weft {
namespace {

namespace fs = std::filesystem;
using testing_support::file;
using testing_support::make_tar;
using testing_support::Release;
using testing_support::SignOptions;

// The most this thread held at once since it began counting.
class HeapCount {
 public:
  HeapCount() : base_(tagged_bytes.load()) {
    tagged_peak.store(base_);
    counting = true;
  }
  ~HeapCount() { stop(); }
  long long stop() {
    if (counting) held_ = tagged_peak.load() - base_;
    counting = false;
    return held_;
  }

 private:
  long long base_;
  long long held_ = 0;
};

TEST(UpdaterDownloadTest, TheArchiveGoesToAPrivateFileNotToMemory) {
  const std::string archive =
      make_tar({file("moravine-student", "new executable", 0755), file("lib/data", testing_support::noise(8'000'000))});
  struct Case {
    const char* name;
    bool prehashed;
  } cases[] = {{"prehashed signature", true}, {"legacy signature", false}};
  for (const auto& c : cases) {
    Release r;
    SignOptions o;
    o.trusted_comment = "version:1.1.0";
    o.prehashed = c.prehashed;
    r.publish("1.1.0", archive, o);
    auto u = r.updater();
    CheckResult check = u->check("1.0.0");
    ASSERT_EQ(check.kind, CheckResult::Kind::Available) << check.error;

    long long held = -1;
    std::vector<fs::path> beside;
    InstallResult got;
    {
      HeapCount count;
      got = u->download_and_install(*check.update, nullptr, [&](std::uint64_t) {
        held = count.stop();  // downloaded and verified
        for (const auto& e : fs::directory_iterator(r.tmp.path()))
          if (e.path() != r.install) beside.push_back(e.path());
        return false;
      });
    }
    ASSERT_EQ(got.kind, InstallResult::Kind::Stopped) << c.name << ": " << got.error;
    EXPECT_GE(held, 0) << c.name;
    EXPECT_LT(held, static_cast<long long>(archive.size() / 8)) << c.name << ": the download was held in memory";
    ASSERT_EQ(beside.size(), 1u) << c.name;
    EXPECT_TRUE(beside[0].filename().string().starts_with(".app.download-")) << beside[0];
    EXPECT_EQ(beside[0].parent_path(), r.tmp.path()) << c.name;
    EXPECT_EQ(r.parent_listing(), std::vector<std::string>{"app"}) << c.name << ": the download was left behind";
  }
}

}  // namespace
}  // namespace weft
