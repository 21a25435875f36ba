// A writer killed at any moment leaves every answered op loadable and intact,
// and never a partial record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>

#include "op_mirror.hpp"
#include "temp_folder.hpp"

namespace moravine::op_mirror {
namespace {

// The op of index i: its index, then a pattern of a length that varies.
weft::Bytes op_bytes(std::uint32_t i) {
  weft::Bytes b(4 + (i * 37) % 3000, 0);
  for (int k = 0; k < 4; ++k) b[k] = static_cast<std::uint8_t>(i >> (8 * k));
  for (std::size_t k = 4; k < b.size(); ++k) b[k] = static_cast<std::uint8_t>(i * 31 + k);
  return b;
}

TEST(OpMirrorCrash, KilledWritersLeaveOnlyWholeOps) {
  std::mt19937 rng(20261219);
  for (int round = 0; round < 12; ++round) {
    weft::testing_support::TempFolder folder("opm-crash");
    const fs::path root = folder / "q";
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipefd[0]);
      PosixOpFiles files;
      for (std::uint32_t i = 0;; ++i) {
        // Some ops are written again (same key, same bytes), as a retry does.
        std::uint32_t n = i % 7 == 6 ? i - 3 : i;
        if (!put(files, root, "b1", "op" + std::to_string(n), n, op_bytes(n))) ::_exit(3);
        if (::write(pipefd[1], &n, sizeof n) != sizeof n) ::_exit(4);
      }
    }
    ::close(pipefd[1]);
    ::usleep(static_cast<useconds_t>(5000 + rng() % 60000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::set<std::uint32_t> answered;
    std::uint32_t n;
    while (::read(pipefd[0], &n, sizeof n) == sizeof n) answered.insert(n);
    ::close(pipefd[0]);

    PosixOpFiles files;
    weft::Bytes all = load(files, root, "b1").value();
    std::set<std::uint32_t> loaded;
    for (std::size_t i = 0; i < all.size();) {
      ASSERT_LE(i + 12, all.size()) << "a cut record";
      std::uint32_t len = all[i] | all[i + 1] << 8 | all[i + 2] << 16 | static_cast<std::uint32_t>(all[i + 3]) << 24;
      ASSERT_LE(i + 12 + len, all.size()) << "a cut record";
      weft::Bytes op(all.begin() + static_cast<long>(i + 12), all.begin() + static_cast<long>(i + 12 + len));
      ASSERT_GE(op.size(), 4u);
      std::uint32_t idx = op[0] | op[1] << 8 | op[2] << 16 | static_cast<std::uint32_t>(op[3]) << 24;
      ASSERT_EQ(op, op_bytes(idx)) << "op " << idx << " is not intact";
      loaded.insert(idx);
      i += 12 + len;
    }
    for (std::uint32_t a : answered) EXPECT_TRUE(loaded.count(a)) << "answered op " << a << " lost in round " << round;
  }
}

}  // namespace
}  // namespace moravine::op_mirror
