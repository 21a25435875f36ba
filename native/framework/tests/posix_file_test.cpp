// The durable file steps against faults the disk and signals bring: short
// writes and reads, interrupted calls, a write that stops, a file size cap.
// This executable puts its own write, read and fsync in front of the C
// library's, so a test can cut calls short or interrupt them.
#include "weft/posix_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "file_size_limit.hpp"
#include "temp_folder.hpp"

namespace {

// What the calls below do to the next calls; all off by default.
struct Faults {
  std::atomic<std::size_t> most_per_call{0};  // 0: as asked
  std::atomic<bool> interrupt_every_other{false};
  std::atomic<bool> write_nothing{false};  // a write that moves no byte and no error
  // Counted on entry, so calls that are then interrupted are included.
  std::atomic<int> writes{0}, reads{0}, fsyncs{0};
  std::atomic<int> tick{0};
  // Clears the counters along with the switches, so a test must read its counts before calling
  // this.
  void reset() {
    most_per_call = 0;
    interrupt_every_other = false;
    write_nothing = false;
    writes = reads = fsyncs = tick = 0;
  }
  // Even ticks are interrupted: after a reset the first call fails and the second goes through.
  // The tick is shared by all the replaced calls, and does not move while the switch is off.
  bool interrupt_now() { return interrupt_every_other && tick.fetch_add(1) % 2 == 0; }
  // With a limit of 7, a request for 1000 becomes 7 and one for 5 stays 5.
  std::size_t cut(std::size_t n) const { return most_per_call && n > most_per_call ? most_per_call.load() : n; }
};
Faults faults;

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
  ++faults.writes;
  if (faults.interrupt_now()) {
    errno = EINTR;
    return -1;
  }
  if (faults.write_nothing) return 0;
  // Goes straight to the kernel, because calling write here would land in this same function.
  // syscall sets errno and returns -1 on failure, just as callers of write expect.
  return ::syscall(SYS_write, fd, buf, faults.cut(n));
}

// Cut like write: at most `most_per_call` bytes over all the parts.
extern "C" ssize_t writev(int fd, const struct iovec* iov, int count) {
  ++faults.writes;
  if (faults.interrupt_now()) {
    errno = EINTR;
    return -1;
  }
  if (faults.write_nothing) return 0;
  // The caller's array is const, so the lengths are trimmed in a copy.
  std::vector<struct iovec> cut(iov, iov + count);
  std::size_t room = faults.most_per_call ? faults.most_per_call.load() : SIZE_MAX;
  // Hands the allowance out from the front. With 7 bytes of room, parts of 7, 14 and 2979 become
  // 7, 0 and 0; the emptied entries are still passed on, so count stays right.
  for (auto& v : cut) {
    v.iov_len = std::min(v.iov_len, room);
    room -= v.iov_len;
  }
  return ::syscall(SYS_writev, fd, cut.data(), count);
}

extern "C" ssize_t read(int fd, void* buf, size_t n) {
  ++faults.reads;
  if (faults.interrupt_now()) {
    errno = EINTR;
    return -1;
  }
  return ::syscall(SYS_read, fd, buf, faults.cut(n));
}

extern "C" int fsync(int fd) {
  ++faults.fsyncs;
  if (faults.interrupt_now()) {
    errno = EINTR;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace weft::posix {
namespace {

using testing_support::FileSizeLimit;
using testing_support::TempFolder;

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The letters repeat every 26 bytes, so a piece that is lost, doubled or out of place shows up in
// a comparison unless the shift is a multiple of 26.
std::string pattern(std::size_t n) {
  std::string s(n, 0);
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

class PosixFile : public testing::Test {
 protected:
  // Runs even when a failed ASSERT leaves a test early, so faults do not carry over into the next
  // test.
  void TearDown() override { faults.reset(); }
  TempFolder dir{"weft-posix"};
};

TEST_F(PosixFile, WriteAllGoesOnAfterShortAndInterruptedWrites) {
  const std::string text = pattern(1000);
  auto fd = open_truncate(dir / "f");
  ASSERT_TRUE(fd.ok()) << fd.error();
  // At most 7 bytes per call means 1000 bytes need at least 143 successful writes, with every
  // other call interrupted.
  faults.most_per_call = 7;
  faults.interrupt_every_other = true;
  auto r = write_all(fd.value(), text.data(), text.size());
  faults.reset();
  // Closed before the ASSERT below, which would return from the test and leak the descriptor.
  close(fd.value());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(file_text(dir / "f"), text);
}

TEST_F(PosixFile, AWriteThatStopsIsAnErrorNotAFinish) {
  struct Case {
    const char* name;
    rlim_t cap;            // 0: no file size cap
    bool write_nothing;    // write answers 0
    std::size_t on_disk;   // bytes the file keeps
  };
  const Case cases[] = {
      // The kernel cuts the write at the cap, then refuses the next with EFBIG.
      {"file size cap", 100, false, 100},
      {"a write that moves nothing", 0, true, 0},
  };
  const std::string text = pattern(1000);
  for (const Case& c : cases) {
    auto fd = open_truncate(dir / c.name);
    ASSERT_TRUE(fd.ok()) << fd.error();
    Result<void> r;
    {
      // The inner scope ends the cap's lifetime before the checks that follow. A cap of 0 leaves
      // the optional empty.
      std::optional<FileSizeLimit> cap;
      if (c.cap) cap.emplace(c.cap);
      faults.write_nothing = c.write_nothing;
      r = write_all(fd.value(), text.data(), text.size());
      faults.reset();
    }
    close(fd.value());
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(fs::file_size(dir / c.name), c.on_disk) << c.name;
  }
}

TEST_F(PosixFile, WriteAllOfPartsGoesOnWhereAWriteStopped) {
  const std::string text = pattern(3000);
  const std::string_view all = text;
  std::vector<std::string_view> many;  // more parts than one writev takes
  // Gives 1500 views of two bytes each, above the 1024 entries that Linux accepts in one writev.
  for (std::size_t i = 0; i < text.size(); i += 2) many.push_back(all.substr(i, 2));
  struct Case {
    const char* name;
    std::vector<std::string_view> parts;
    std::size_t most_per_call;  // 0: as asked
    bool interrupt;
  };
  // The limits are chosen for where a write stops. With 7, parts of 7 and 14 bytes see stops at
  // the end of the first part, in the middle of the second and at its end. With 999 and two-byte
  // parts, the first stop falls inside the 500th part.
  const Case cases[] = {
      {"one part", {all}, 0, false},
      {"three parts whole", {all.substr(0, 23), all.substr(23, 2900), all.substr(2923)}, 0, false},
      {"cut inside parts and at their ends", {all.substr(0, 7), all.substr(7, 14), all.substr(21)}, 7, true},
      {"empty parts anywhere", {{}, all.substr(0, 10), {}, {}, all.substr(10), {}}, 4, false},
      {"1,500 parts", many, 999, true},
  };
  for (const Case& c : cases) {
    auto fd = open_truncate(dir / "f");
    ASSERT_TRUE(fd.ok()) << fd.error();
    faults.most_per_call = c.most_per_call;
    faults.interrupt_every_other = c.interrupt;
    auto r = write_all(fd.value(), std::span<const std::string_view>(c.parts));
    faults.reset();
    close(fd.value());
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
    EXPECT_EQ(file_text(dir / "f"), text) << c.name;
  }

  // Nothing to write is done at once; a write that stops is an error.
  auto fd = open_truncate(dir / "g");
  ASSERT_TRUE(fd.ok()) << fd.error();
  const std::string_view none[] = {{}, {}};
  EXPECT_TRUE(write_all(fd.value(), std::span<const std::string_view>(none)).ok());
  // The loop's last case reset the counter and nothing has been written since, so 0 shows that
  // empty parts cause neither a write nor a writev.
  EXPECT_EQ(faults.writes.load(), 0);
  const std::string_view two[] = {all.substr(0, 10), all.substr(10)};
  faults.write_nothing = true;
  auto stopped = write_all(fd.value(), std::span<const std::string_view>(two));
  faults.reset();
  ASSERT_FALSE(stopped.ok());
  // The message counts the bytes of both parts together, 10 and 2990, not those of the part it
  // stopped in.
  EXPECT_EQ(stopped.error(), "the write stopped after 0 of 3000 bytes");
  {
    // The stopped write above moved nothing, so the file is still empty here and the capped write
    // leaves exactly 100 bytes.
    FileSizeLimit cap(100);
    EXPECT_FALSE(write_all(fd.value(), std::span<const std::string_view>(two)).ok());
  }
  close(fd.value());
  EXPECT_EQ(fs::file_size(dir / "g"), 100u);
}

TEST_F(PosixFile, FlushCallsFsyncAgainWhenInterrupted) {
  auto fd = open_truncate(dir / "f");
  ASSERT_TRUE(fd.ok()) << fd.error();
  faults.interrupt_every_other = true;
  EXPECT_TRUE(flush(fd.value()).ok());
  EXPECT_EQ(faults.fsyncs.load(), 2);  // interrupted once, then done
  // Starts the count afresh and turns interruption off, so the 1 below belongs to flush_dir alone.
  faults.reset();
  EXPECT_TRUE(flush_dir(dir).ok());
  EXPECT_EQ(faults.fsyncs.load(), 1);  // the folder's own descriptor
  close(fd.value());
  faults.reset();
  EXPECT_FALSE(flush_dir(dir / "missing").ok());
  // A missing folder is refused before any fsync is tried.
  EXPECT_EQ(faults.fsyncs.load(), 0);
}

TEST_F(PosixFile, ReadRegularSizesBeforeItReads) {
  const std::string text = pattern(5000);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(dir / "f", std::ios::binary) << text;
  faults.most_per_call = 3;
  faults.interrupt_every_other = true;
  // The limit is inclusive: 5000 bytes pass with a limit of 5000 and are refused with 4999. At 3
  // bytes per call this needs at least 1667 successful reads.
  auto whole = read_regular(dir / "f", 5000);
  faults.reset();
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(std::string(whole.value().begin(), whole.value().end()), text);

  struct Case {
    const char* name;
    fs::path file;
    std::uint64_t most;
  };
  // A plain blocking open of a FIFO for reading waits for a writer, and there is none here, so an
  // implementation that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  const Case refused[] = {
      {"a byte too large", dir / "f", 4999},
      {"a FIFO", dir / "fifo", 5000},
      {"a folder", dir / "folder", 5000},
      {"missing", dir / "missing", 5000},
  };
  for (const Case& c : refused) {
    auto r = read_regular(c.file, c.most);
    EXPECT_FALSE(r.ok()) << c.name;
    // The counter is not reset between cases, so a read in one case would also fail the cases
    // after it.
    EXPECT_EQ(faults.reads.load(), 0) << c.name << ": read before it was refused";
  }
  EXPECT_TRUE(read_regular(dir / "f", 5000).ok());
}

TEST_F(PosixFile, RenameNoReplaceNeverTakesATakenName) {
  std::ofstream(dir / "a") << "a";
  std::ofstream(dir / "b") << "b";
  auto taken = rename_noreplace(dir / "a", dir / "b");
  ASSERT_TRUE(taken.ok()) << taken.error();
  // A taken name is an ok result holding false, and a completed move one holding true. Errors are
  // kept for other failures, such as the missing source at the end.
  EXPECT_FALSE(taken.value());
  EXPECT_EQ(file_text(dir / "a"), "a");
  EXPECT_EQ(file_text(dir / "b"), "b");
  auto free = rename_noreplace(dir / "a", dir / "c");
  ASSERT_TRUE(free.ok()) << free.error();
  EXPECT_TRUE(free.value());
  EXPECT_FALSE(fs::exists(dir / "a"));
  EXPECT_EQ(file_text(dir / "c"), "a");
  EXPECT_FALSE(rename_noreplace(dir / "gone", dir / "d").ok());
}

}  // namespace
}  // namespace weft::posix
