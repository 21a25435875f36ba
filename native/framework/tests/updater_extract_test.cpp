/*
 * Checks that unpacking an archive reproduces harmless contents, and that hostile, damaged or
 * oversized archives are refused with nothing written outside the target folder. Archives come
 * from `make_tar` as strings, and `extract_via` hands the same bytes to the in-memory and the file
 * entry point, so one table of cases holds both to the same result. Afterwards the tests look at
 * the disk itself: contents, permissions, times, link counts and what lies around the target.
 * Tests share no state, as each makes its own temporary folders. The last one feeds the extraction
 * through a pipe from a second thread, where the order of opening, writing and closing matters.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "temp_folder.hpp"
#include "updater_extract.hpp"
#include "updater_fixtures.hpp"

namespace weft::updater {
namespace {

namespace fs = std::filesystem;
using testing_support::file;
using testing_support::make_tar;
using testing_support::sparse_file;
using testing_support::TarEntry;
using testing_support::TempFolder;
using Type = TarEntry::Type;

// A view, not a copy: the string must outlive whatever uses the span.
std::span<const unsigned char> bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// A file that cannot be opened reads as an empty string, not as an error. The pipe test relies on
// this when it polls for a file that may not exist yet. Symbolic links are followed, which lets
// tests read through them.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// is complete when the function returns.
void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// Every path under `root`, links not followed.
std::set<std::string> listing(const fs::path& root) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    out.insert(fs::relative(it->path(), root).string());
  return out;
}

// The apparent sizes of the regular files under `root`, added up.
std::uint64_t apparent_total(const fs::path& root) {
  // `st_size` includes holes, so a sparse file counts with its full claimed length even though it
  // takes up few blocks on disk. A path that `lstat` fails on adds nothing.
  std::uint64_t total = 0;
  for (const auto& p : listing(root)) {
    struct stat st{};
    if (::lstat((root / p).c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += static_cast<std::uint64_t>(st.st_size);
  }
  return total;
}

// Both ways in: the archive in memory, and the archive as a file of its own.
enum class Via { Memory, File };

// The archive file gets a temporary folder of its own rather than a place beside `into`, because
// the hostile cases compare everything around the target with a fixed list. `where` lives until
// the extraction has returned.
Result<void> extract_via(Via via, const std::string& archive, const fs::path& into, ExtractLimits limits = {}) {
  if (via == Via::Memory) return extract_archive(bytes(archive), into, limits);
  TempFolder where("weft-extract-archive");
  write(where / "release.tar.gz", archive);
  return extract_archive_file(where / "release.tar.gz", into, limits);
}

const char* via_name(Via via) { return via == Via::Memory ? "memory" : "file"; }

// An empty target folder `into` in a folder of its own, with the folder
// `outside` beside it, where nothing an archive holds may land.
struct Target {
  // `into` is initialised from `tmp`, so `tmp` has to be declared first. With `outside` as a
  // sibling of `into`, the path "../outside" seen from the target names a folder that really
  // exists, and an escape would leave a trace there.
  TempFolder tmp{"weft-extract"};
  fs::path into = tmp / "into";
  Target() {
    fs::create_directory(into);
    fs::create_directory(tmp / "outside");
  }
};

// Waits until `done` holds, checking often; false if it never did within `limit`.
bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  // The deadline is looked at only after a failed check, so `done` runs at least once. It may run
  // many times and may have side effects, as the pipe test's `open` does; it is not called again
  // once it has returned true.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The order of the entries is part of the test: "share/" comes after files that already needed the
// folder, and "locked" is without write permission before a file is put in it.
TEST(ExtractTest, UnpacksFilesFoldersAndInsideLinks) {
  const std::string tar = make_tar({
      {"./", Type::Dir, "", 0755},
      file("moravine-student", "#!/bin/sh\n", 04755),  // setuid is dropped
      {"lib", Type::Dir, "", 0700},
      file("lib/libx.so.1", "elf"),
      {"lib/libx.so", Type::Symlink, "libx.so.1"},
      {"share/icons/app.png", Type::File, "png"},  // parents made as needed
      {"share/icons/again.png", Type::Hardlink, "share/icons/app.png"},
      {"share/lib", Type::Symlink, "../lib"},      // climbs, but stays inside
      {"share/", Type::Dir, "", 0755},             // named after it was made for a file in it
      {"here", Type::Symlink, "."},
      {"locked", Type::Dir, "", 0555},
      file("locked/inside", "still written"),
      sparse_file("data/holey", "head", 1 << 20),
  });
  // Each way in starts with an empty target, since a second extraction into the same folder would
  // meet the first one's files.
  for (Via via : {Via::Memory, Via::File}) {
    TempFolder tmp("weft-extract");
    const fs::path into = tmp / "into";
    fs::create_directory(into);
    auto r = extract_via(via, tar, into);
    ASSERT_TRUE(r) << via_name(via) << ": " << r.error();
    EXPECT_EQ(read(into / "moravine-student"), "#!/bin/sh\n");
    // The mask covers the setuid, setgid and sticky bits too, so equality with 0755 also proves
    // that the 04000 of the entry's 04755 is gone.
    EXPECT_EQ(fs::status(into / "moravine-student").permissions() & fs::perms::mask, fs::perms(0755));
    EXPECT_EQ(fs::status(into / "lib/libx.so.1").permissions() & fs::perms::mask, fs::perms(0644));
    EXPECT_EQ(read(into / "lib/libx.so"), "elf");
    EXPECT_EQ(read(into / "share/icons/again.png"), "png");
    // Equal contents could come from a copy; being the same file on disk shows that a hard link
    // was made.
    EXPECT_TRUE(fs::equivalent(into / "share/icons/again.png", into / "share/icons/app.png"));
    EXPECT_EQ(fs::read_symlink(into / "share/lib"), "../lib");
    EXPECT_EQ(read(into / "share/lib/libx.so.1"), "elf");
    EXPECT_EQ(fs::read_symlink(into / "here"), ".");
    EXPECT_EQ(read(into / "locked/inside"), "still written");
    // The entry asked for 0555, but the folder ends up writable by its owner.
    EXPECT_EQ(fs::status(into / "locked").permissions() & fs::perms::mask, fs::perms(0755));
    // The archive stores only the four bytes "head"; the file must still be 1,048,576 bytes long,
    // and everything from offset 4 on must read as zeros.
    std::string holey = read(into / "data/holey");
    EXPECT_EQ(holey.size(), 1u << 20);
    EXPECT_EQ(holey.substr(0, 4), "head");
    EXPECT_EQ(holey.find_first_not_of('\0', 4), std::string::npos);
    // Times are the archive's, folders' too though files were made in them later.
    for (const char* p : {"moravine-student", "lib", "share", "share/icons/app.png"}) {
      // 1700000000 is the time `make_tar` gives every entry. Creating a file in a folder changes
      // the folder's own time, so "lib" and "share" match only if their times are set after their
      // contents are made.
      struct stat st{};
      ASSERT_EQ(::lstat((into / p).c_str(), &st), 0) << p;
      EXPECT_EQ(st.st_mtime, 1700000000) << via_name(via) << ": " << p;
    }
  }
}

TEST(ExtractTest, RefusesHostileArchives) {
  // "$OUT" stands for the folder around the target: `outside` and `secret` lie there.
  struct Case {
    const char* name;
    std::vector<TarEntry> entries;
    // Must occur in the error text, so that a case refused for some unrelated reason does not
    // pass.
    const char* error_part;
    // Defaulted, so only the cases about limits name one. Two sparse files of 3 MiB each, for
    // example, are fine singly but make 6 MiB against a `max_bytes` of 5 MiB.
    ExtractLimits limits = {};
  } cases[] = {
      {"absolute path", {file("/tmp/evil", "x")}, "absolute"},
      {"absolute path to the folder beside", {file("$OUT/outside/evil", "x")}, "absolute"},
      {"dot-dot", {file("../outside/evil", "x")}, "leads out"},
      {"dot-dot in the middle", {file("a/../../outside/evil", "x")}, "leads out"},
      {"absolute link", {{"l", Type::Symlink, "/etc"}}, "outside"},
      {"link climbing out", {{"a/l", Type::Symlink, "../../etc"}}, "outside"},
      {"link climbing out at the top", {{"l", Type::Symlink, ".."}}, "outside"},
      {"link climbing after descending", {{"d", Type::Symlink, "."}, {"l", Type::Symlink, "d/../.."}}, "climbs after"},
      {"link to outside, then a file through it", {{"l", Type::Symlink, "../outside"}, file("l/evil", "x")}, "outside"},
      {"absolute link to outside, then a file through it",
       {{"l", Type::Symlink, "$OUT/outside"}, file("l/evil", "x")},
       "outside"},
      {"deep link to outside, then a file through it",
       {{"a/b/l", Type::Symlink, "../../../outside"}, file("a/b/l/evil", "x")},
       "outside"},
      {"file written through a link", {{"d", Type::Symlink, "."}, file("d/x", "x")}, "beneath"},
      {"file written beneath a file", {file("f", "x"), file("f/x", "x")}, "beneath"},
      {"link replaced by a file", {{"d", Type::Symlink, "x"}, file("d", "x")}, "replaces"},
      // A file, a link of the same name that is harmless where it lies, a hard
      // link to it where it leads out, and a file beneath that.
      {"file, link of the same name, hard link to it, file beneath",
       {file("a/x", "x"), {"a/x", Type::Symlink, "../outside"}, {"h", Type::Hardlink, "a/x"}, file("h/evil", "x")},
       "replaces"},
      {"hard link to a link, then a file beneath it",
       {{"a/l", Type::Symlink, "../outside"}, {"h", Type::Hardlink, "a/l"}, file("h/evil", "x")},
       "no earlier file"},
      {"hard link to a folder", {{"d", Type::Dir, "", 0755}, {"h", Type::Hardlink, "d"}}, "no earlier file"},
      {"hard link to the folder itself", {{"h", Type::Hardlink, "./"}}, "no earlier file"},
      {"hard link to a path outside", {{"h", Type::Hardlink, "$OUT/secret"}}, "absolute"},
      {"hard link to /etc/passwd", {{"h", Type::Hardlink, "/etc/passwd"}}, "absolute"},
      {"hard link climbing out", {{"h", Type::Hardlink, "../secret"}}, "leads out"},
      {"hard link to no earlier file", {{"h", Type::Hardlink, "later"}, file("later", "x")}, "no earlier file"},
      {"same name with a dot", {file("a/b", "1"), file("a/./b", "2")}, "replaces"},
      {"same name with a leading dot", {file("a/b", "1"), file("./a/b", "2")}, "replaces"},
      {"same name with a double slash", {file("a/b", "1"), file("a//b", "2")}, "replaces"},
      {"same folder with and without a slash", {{"d/", Type::Dir, "", 0755}, {"d", Type::Dir, "", 0700}}, "replaces"},
      {"file, then a folder of its name", {file("f", "x"), {"f/", Type::Dir, "", 0755}}, "replaces"},
      {"folder, then a file of its name", {{"d", Type::Dir, "", 0755}, file("d", "x")}, "replaces"},
      {"made folder, then a file of its name", {file("d/x", "x"), file("d", "x")}, "replaces"},
      {"file, then a link of its name", {file("f", "x"), {"f", Type::Symlink, "g"}}, "replaces"},
      {"file, then a hard link of its name to another", {file("f", "x"), file("g", "y"), {"f", Type::Hardlink, "g"}},
       "replaces"},
      {"the folder itself as a file", {file(".", "x")}, "folder itself"},
      {"sparse file claiming a terabyte", {sparse_file("huge", "x", 1ull << 40)}, "limit"},
      {"sparse file past the limit", {sparse_file("holey", "x", 4 << 20)}, "limit", {.max_bytes = 1 << 20}},
      {"sparse file past the limit of one entry",
       {sparse_file("holey", "x", 4 << 20)},
       "limit",
       {.max_entry_bytes = 1 << 20}},
      {"sparse files past the limit together",
       {sparse_file("a", "x", 3 << 20), sparse_file("b", "x", 3 << 20)},
       "limit",
       {.max_bytes = 5 << 20}},
      {"fifo", {{"fifo", Type::Fifo, ""}}, "special file"},
      {"character device", {{"null", Type::CharDevice, ""}}, "special file"},
      {"block device", {{"disk", Type::BlockDevice, ""}}, "special file"},
  };
  for (const auto& c : cases) {
    for (Via via : {Via::Memory, Via::File}) {
      const std::string name = std::string(c.name) + " (" + via_name(via) + ")";
      const Target target;
      const auto& [tmp, into] = target;
      write(tmp / "secret", "secret");
      // A copy, because "$OUT" becomes a different folder on each run. Both strings are searched,
      // as a link keeps its target in `content`: "$OUT/secret" loses its first four characters and
      // gains the path of `tmp`.
      auto entries = c.entries;
      for (auto& e : entries)
        for (std::string* s : {&e.path, &e.content})
          if (s->starts_with("$OUT")) s->replace(0, 4, tmp.string());
      auto r = extract_via(via, make_tar(entries), into, c.limits);
      // Ends the whole test on an unexpected success, since there would be no error to read below.
      // The EXPECT checks let the remaining cases run.
      ASSERT_FALSE(r) << name;
      EXPECT_NE(r.error().find(c.error_part), std::string::npos) << name << ": " << r.error();
      // Nothing outside the target: the folder around it holds what it held,
      // the sentinel folder is empty and the secret has no second name.
      std::set<std::string> around = listing(tmp.path());
      // The slash keeps the entry "into" itself in the set and drops only what lies in it. Entries
      // unpacked before the refusal may stay there.
      std::erase_if(around, [](const std::string& p) { return p.starts_with("into/"); });
      EXPECT_EQ(around, (std::set<std::string>{"into", "outside", "secret"})) << name;
      EXPECT_TRUE(fs::is_empty(tmp / "outside")) << name;
      EXPECT_EQ(read(tmp / "secret"), "secret") << name;
      // A hard link to the secret made inside the target would not show in the filtered listing,
      // but it would raise this count to 2.
      EXPECT_EQ(fs::hard_link_count(tmp / "secret"), 1u) << name;
      // Nor inside it past the limit.
      EXPECT_LE(apparent_total(into), c.limits.max_bytes) << name;
    }
  }
}

// A link the archive did not make (another process's, say) is not followed
// either: every path is walked without following links.
TEST(ExtractTest, NeverFollowsALinkOnTheWay) {
  struct Case {
    const char* name;
    std::vector<TarEntry> entries;
  } cases[] = {
      {"file", {file("pre/evil", "x")}},
      {"file in folders made on the way", {file("pre/a/b/evil", "x")}},
      {"folder", {{"pre/d/", Type::Dir, "", 0755}}},
      {"link", {{"pre/l", Type::Symlink, "x"}}},
      {"hard link", {file("f", "x"), {"pre/h", Type::Hardlink, "f"}}},
  };
  for (const auto& c : cases) {
    for (Via via : {Via::Memory, Via::File}) {
      const std::string name = std::string(c.name) + " (" + via_name(via) + ")";
      const Target target;
      const auto& [tmp, into] = target;
      // The link is resolved from the folder it lies in, so it leads to the sibling `outside`. A
      // followed "pre/evil" would land there as "evil".
      fs::create_directory_symlink("../outside", into / "pre");
      EXPECT_FALSE(extract_via(via, make_tar(c.entries), into)) << name;
      EXPECT_TRUE(fs::is_empty(tmp / "outside")) << name;
    }
  }
}

TEST(ExtractTest, RefusesDamagedAndOversizedArchives) {
  // Two entries of 10,000 bytes make 20,000, past the total limit of 15,000, while 9,999 is one
  // byte too few for a single entry. Noise hardly compresses, so the gzip archive stays large
  // enough for a cut at three quarters to fall well inside the data.
  const std::vector<TarEntry> two = {file("a", testing_support::noise(10'000)), file("b", testing_support::noise(10'000, 7))};
  const std::string good = make_tar(two);
  const std::string plain = make_tar(two, /*gzip=*/false);
  struct Case {
    const char* name;
    std::string archive;
    ExtractLimits limits;
    const char* error_part;
  } cases[] = {
      {"not an archive", "hello, this is not a tar", {}, "cannot be read"},
      {"cut short", plain.substr(0, plain.size() * 3 / 4), {}, "damaged"},
      {"cut short, compressed", good.substr(0, good.size() * 3 / 4), {}, "truncated"},
      {"empty", make_tar({}), {}, "empty"},
      {"contents past the limit", good, {.max_bytes = 15'000}, "limit"},
      {"one entry past its limit", good, {.max_entry_bytes = 9'999}, "limit"},
      {"too many entries", good, {.max_entries = 1}, "too many"},
  };
  for (const auto& c : cases) {
    for (Via via : {Via::Memory, Via::File}) {
      TempFolder tmp("weft-extract");
      auto r = extract_via(via, c.archive, tmp.path(), c.limits);
      ASSERT_FALSE(r) << c.name << " (" << via_name(via) << ")";
      EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
    }
  }
}

TEST(ExtractTest, RefusesAMissingArchiveFile) {
  TempFolder tmp("weft-extract");
  // Only the file entry point takes a path that can be missing, so `extract_via` is not used here.
  auto r = extract_archive_file(tmp / "nothing.tar.gz", tmp.path());
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("cannot open"), std::string::npos) << r.error();
}

// The archive file is read as it is unpacked, not first as a whole: through a
// pipe, the first entry is on disk while the rest has not been written yet.
TEST(ExtractTest, UnpacksAnArchiveFileAsItIsRead) {
  TempFolder tmp("weft-extract");
  const fs::path into = tmp / "into", pipe = tmp / "release.tar";
  fs::create_directory(into);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string first = testing_support::noise(10'000);
  const std::string tar = make_tar({file("first", first), file("second", "2")}, /*gzip=*/false);
  // Tar pads contents to whole blocks of 512 bytes: 10,000 rounds up to 20 blocks, or 10,240, and
  // with the header the second entry begins at 10,752. This holds only without gzip.
  const std::size_t cut = 512 + 10'240;  // the first entry's header and padded contents
  // An entry's header begins with its name, so this catches a change in the layout before the cut
  // is relied on.
  ASSERT_EQ(tar.compare(cut, 6, "second"), 0) << "the second entry starts where expected";

  // Runs on its own thread because opening a pipe for reading normally blocks until a writer opens
  // it, and the writer is this thread.
  auto job = std::async(std::launch::async, [&] { return extract_archive_file(pipe, into); });
  int w = -1;  // opened once the extraction has opened its end
  // A non-blocking open for writing fails as long as the pipe has no reader, so it is retried; a
  // blocking one could hang the test if the extraction never opened its end. The flag is cleared
  // afterwards so that writes wait when the pipe is full.
  ASSERT_TRUE(eventually([&] { return (w = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }));
  ::fcntl(w, F_SETFL, 0);
  // `write` may take fewer bytes than offered, so it goes on from where it stopped. An interrupted
  // call is repeated; another failure gives up quietly and shows in the checks that follow.
  auto send = [&](std::size_t from, std::size_t n) {
    for (std::size_t done = 0; done < n;) {
      ssize_t k = ::write(w, tar.data() + from + done, n - done);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return;
      done += static_cast<std::size_t>(k);
    }
  };
  send(0, cut);
  // Nothing past the first entry has been sent at this point. The result is kept and checked
  // later: leaving the test here would make the future's destructor wait for an extraction that is
  // itself waiting for the rest of the pipe.
  const bool early = eventually([&] { return read(into / "first") == first; });
  send(cut, tar.size() - cut);
  ::close(w);
  // Comes after the close, which is what gives the reader its end of file; waiting with the write
  // end still open could last forever.
  auto r = job.get();
  EXPECT_TRUE(early) << "the first entry waited for the end of the archive";
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read(into / "second"), "2");
}

}  // namespace
}  // namespace weft::updater
