/*
 * Checks the queue at three levels: the parsing rules alone, the file functions on real temporary
 * folders, and the commands sent through `dispatch` in a headless app. The file tests either
 * record the calls of a put and make one fail, or plant files by hand and look at what `load` and
 * `boards` make of them. The command tests share one `HeldFiles` and one `Lanes` per test, so they
 * can stop a put halfway and see what other commands do meanwhile. The app's loop runs on a thread
 * of its own and must be told to exit before it is joined.
 */
#include "op_mirror.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <random>
#include <set>
#include <thread>

#include "file_size_limit.hpp"
#include "recording_files.hpp"
#include "temp_folder.hpp"
#include "weft/headless.hpp"

namespace moravine::op_mirror {
namespace {

using weft::testing_support::TempFolder;

// A queue root not made yet, in a folder of the test's own.
struct QueueRoot {
  // Declared before `root`, whose initializer reads it: members are initialized in the order of
  // their declaration.
  TempFolder folder{"opm"};
  fs::path root = folder / "data" / "board-queue";
  // Lets a test hand the struct itself to `put`, `load` and the others, which take a `const
  // fs::path&`.
  operator const fs::path&() const { return root; }  // NOLINT
  fs::path operator/(const fs::path& rest) const { return root / rest; }
};

// Bytes this process has read so far, through any call (the kernel's count).
std::uint64_t bytes_read_so_far() {
  // The file holds lines such as `rchar: 1234`, read here as pairs of key and value. `rchar` also
  // counts reads served from the page cache, so a file read twice counts twice. Gives 0 when the
  // line is not found.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

weft::Bytes bytes_of(std::string_view s) { return weft::Bytes(s.begin(), s.end()); }

// Plants a file without going through `OpFiles`, so it can hold what `put` refuses to write. The
// stream is a temporary: it is closed, and the bytes visible to the next call, when the statement
// ends.
void write_file(const fs::path& p, const weft::Bytes& b) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

TEST(OpMirrorRules, KeysHeadersAndTimes) {
  // Both sides of the length limit (64 passes, 65 does not), and names such as `..` and `a/b` that
  // would lead to another folder when used as a path.
  const std::pair<std::string, bool> keys[] = {
      {"b1", true}, {std::string(64, 'a'), true}, {std::string(65, 'a'), false}, {"", false},
      {"a/b", false}, {"bảng", false}, {"a.b", false}, {"A_z-09", true}, {"..", false}, {"a b", false},
  };
  for (const auto& [k, ok] : keys) EXPECT_EQ(valid_key(k), ok) << k;

  // `~` is the last visible ASCII byte; 0x7f right after it is a control character, and bytes from
  // 0x80 up, as in UTF-8 text, are refused too.
  EXPECT_EQ(visible_header(std::string("ab\tc ~")), std::string("ab\tc ~"));
  EXPECT_FALSE(visible_header(std::string("a\x7f")));
  EXPECT_FALSE(visible_header(std::string("\xc3\xa1")));
  EXPECT_FALSE(visible_header(std::nullopt));

  // 18446744073709551615 is the largest u64. One more gives 0 rather than a wrapped or capped
  // value, and leading zeros do not make a number octal.
  const std::pair<std::optional<std::string>, std::uint64_t> ats[] = {
      {"1734567890123", 1734567890123ull}, {"+5", 5}, {"-5", 0}, {"", 0}, {"12a", 0}, {"+", 0},
      {"123456789012345678901", 0}, {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 0}, {" 5", 0}, {std::nullopt, 0}, {"007", 7},
  };
  for (const auto& [text, at] : ats) EXPECT_EQ(parse_at(text), at) << text.value_or("(absent)");
}

TEST(OpMirrorFiles, PutWritesFlushesThenRenamesAndFlushesTheFolders) {
  QueueRoot root;
  RecordingFiles files;
  ASSERT_TRUE(put(files, root, "b1", "op1", 7, bytes_of("abc")).ok());
  // The 8 bytes are the time, the 3 the op. The flush comes before the rename, so the name
  // `op1.op` never stands for bytes that may not be on the device yet; the folder flush after it
  // makes the name itself last.
  EXPECT_EQ(files.calls, (std::vector<std::string>{"create_dirs b1", "open op1.tmp", "write 8", "write 3", "flush",
                                                   "close", "rename op1.tmp op1.op", "flush_dir b1",
                                                   // three folders were new: their parents hold their names
                                                   "flush_dir " + root.folder.path().filename().string(),
                                                   "flush_dir data", "flush_dir board-queue"}));
  files.calls.clear();
  ASSERT_TRUE(put(files, root, "b1", "op2", 7, bytes_of("abc")).ok());
  // The parents are flushed after the board's folder, so `b1` as the last call shows that none of
  // them was flushed this time.
  EXPECT_EQ(files.calls.back(), "flush_dir b1");  // an existing folder: only itself
}

TEST(OpMirrorFiles, AFailingStepAnswersItsTextAndLeavesNoOpFile) {
  // Each text is the start of a recorded call. `write 8` and `write 3` fail the header and the op
  // separately, and `flush` already stops the put at the file's flush, so `flush_dir` needs its
  // own entry.
  for (const char* step : {"create_dirs", "open", "write 8", "write 3", "flush", "rename", "flush_dir"}) {
    QueueRoot root;
    RecordingFiles files;
    files.fail_at = step;
    auto r = put(files, root, "b1", "op1", 1, bytes_of("abc"));
    ASSERT_FALSE(r.ok()) << step;
    EXPECT_EQ(r.error(), "injected") << step;
    // The folder flush runs after the rename, so the op file is there although the put answers an
    // error: an error does not prove that the op is absent.
    bool renamed = std::string(step) == "flush_dir";
    EXPECT_EQ(fs::exists(root / "b1" / "op1.op"), renamed) << step;
    // An open file is closed whatever fails after the open.
    bool opened = std::find_if(files.calls.begin(), files.calls.end(), [](auto& c) { return c.rfind("open", 0) == 0; }) !=
                  files.calls.end();
    // A failing `open` is recorded as well, but it gave no descriptor, so there is nothing to
    // close.
    if (opened && std::string(step) != "open") {
      EXPECT_NE(std::find(files.calls.begin(), files.calls.end(), "close"), files.calls.end()) << step;
    }
  }
}

TEST(OpMirrorFiles, APutTheDiskCutsShortAnswersTheErrorAndKeepsThePreviousOp) {
  QueueRoot root;
  PosixOpFiles real;
  ASSERT_TRUE(put(real, root, "b1", "op1", 1, bytes_of("old")).ok());
  {
    // The 8 bytes of the time come first, which leaves 992 of the 1,000 for the op. The new bytes
    // go to `op1.tmp`, so a write that fails midway does not touch `op1.op`.
    weft::testing_support::FileSizeLimit cap(1000);  // the op's write stops at 992 of 5,000 bytes
    auto r = put(real, root, "b1", "op1", 2, weft::Bytes(5000, 9));
    EXPECT_FALSE(r.ok());
  }
  weft::Bytes all = load(real, root, "b1").value();
  // A record is 4 bytes of length, 8 of time, then the op, which therefore starts at byte 12.
  ASSERT_EQ(all.size(), 4u + 8 + 3);
  EXPECT_EQ(std::string(all.begin() + 12, all.end()), "old");
}

TEST(OpMirrorFiles, NothingIsTouchedBeforeTheChecksPass) {
  struct Case {
    std::string op;
    std::size_t size;
    const char* error;
  };
  // The sizes just outside the range, 0 and 65,537, and two bad keys with a good size.
  const Case cases[] = {{"op", 0, kBadSize}, {"op", kMaxOpBytes + 1, kBadSize}, {"o/p", 3, kBadKey}, {"", 3, kBadKey}};
  for (const Case& c : cases) {
    QueueRoot root;
    RecordingFiles files;
    auto r = put(files, root, "b1", c.op, 0, weft::Bytes(c.size, 1));
    EXPECT_EQ(r.error(), c.error);
    EXPECT_TRUE(files.calls.empty());
    // Not even the queue folder is made for a refused put.
    EXPECT_FALSE(fs::exists(root));
  }
  QueueRoot root;
  RecordingFiles files;
  // The limit itself is allowed: 65,536 bytes pass.
  EXPECT_TRUE(put(files, root, "b1", "op", 0, weft::Bytes(kMaxOpBytes, 1)).ok());
}

TEST(OpMirrorFiles, LoadKeepsWholeOpFilesOnly) {
  QueueRoot root;
  PosixOpFiles real;
  // A board without a folder is an empty queue, not an error.
  EXPECT_TRUE(load(real, root, "never").value().empty());

  // Eight different bytes in the time, so that a wrong byte order or a lost byte shows in the
  // comparison below.
  ASSERT_TRUE(put(real, root, "b1", "a", 0x0102030405060708ull, bytes_of("xyz")).ok());
  ASSERT_TRUE(put(real, root, "b1", "b", 9, bytes_of("12345")).ok());
  ASSERT_TRUE(put(real, root, "b1", "b", 9, bytes_of("hello")).ok());  // replaced
  // The planted files of 20 bytes are long enough to be ops, so it is their names that must keep
  // them out. `short.op` has a good name but ends after the time.
  write_file(root / "b1" / "c.tmp", weft::Bytes(20, 1));                // a put that never finished
  write_file(root / "b1" / "short.op", weft::Bytes(8, 0));              // header only
  write_file(root / "b1" / "noext", weft::Bytes(20, 1));
  write_file(root / "b1" / "x.OP", weft::Bytes(20, 1));
  write_file(root / "b1" / ".op", weft::Bytes(20, 1));  // no name before the extension
  weft::Bytes all = load(real, root, "b1").value();
  ASSERT_EQ(all.size(), 32u);  // 4+8+3 and 4+8+5, in listing order
  // Parse back: the two records, whatever their order.
  std::map<std::string, std::uint64_t> seen;
  for (std::size_t i = 0; i < all.size();) {
    std::uint32_t n = all[i] | all[i + 1] << 8 | all[i + 2] << 16 | static_cast<std::uint32_t>(all[i + 3]) << 24;
    std::uint64_t at = 0;
    // The time is little-endian, so the loop starts from its highest byte: for the first op, byte
    // 7 is 0x01 and ends up on top.
    for (int k = 7; k >= 0; --k) at = at << 8 | all[i + 4 + k];
    // A record does not carry the op's name, so the op's bytes serve as the key.
    seen[std::string(all.begin() + static_cast<long>(i) + 12, all.begin() + static_cast<long>(i + 12 + n))] = at;
    i += 12 + n;
  }
  // `12345` and `hello` have the same length, so the size check above could not tell the replaced
  // op from the new one.
  EXPECT_EQ(seen, (std::map<std::string, std::uint64_t>{{"xyz", 0x0102030405060708ull}, {"hello", 9}}));
}

TEST(OpMirrorFiles, LoadRefusesFilesNoPutWritesBeforeReadingThem) {
  QueueRoot root;
  PosixOpFiles real;
  // Its file is 8 + 65,536 = 65,544 bytes, the largest that `load` has to accept.
  ASSERT_TRUE(put(real, root, "b1", "largest", 5, weft::Bytes(kMaxOpBytes, 3)).ok());
  const fs::path dir = root / "b1";
  auto sized = [&](const char* name, off_t size) {
    int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << name;
    EXPECT_EQ(::ftruncate(fd, size), 0) << name;  // sparse: no disk used
    ::close(fd);
  };
  sized("stray.op", off_t{600} << 20);
  sized("over.op", static_cast<off_t>(8 + kMaxOpBytes + 1));  // one byte more than a put writes
  ASSERT_EQ(::mkfifo((dir / "pipe.op").c_str(), 0644), 0);   // opening it to read could wait forever

  const std::uint64_t before = bytes_read_so_far();
  // On another thread, because a load that opens the FIFO for reading would block until a writer
  // comes, and the test with it.
  auto loading = std::async(std::launch::async, [&] { return load(real, root, "b1"); });
  if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Opening the write end wakes a reader blocked in its open, and closing it gives that reader
    // an end of file. Without this, `loading.get()` below would never return.
    ADD_FAILURE() << "the load waits on the FIFO";
    ::close(::open((dir / "pipe.op").c_str(), O_WRONLY | O_NONBLOCK));  // lets it go
  }
  weft::Bytes all = loading.get().value();
  const std::uint64_t read = bytes_read_so_far() - before;
  EXPECT_EQ(all.size(), 4u + 8 + kMaxOpBytes);  // the largest op a put writes, alone
  // The 4,096 bytes leave room for small reads such as the one of `/proc/self/io` itself. Reading
  // `over.op` as well would add more than 65,000 bytes and break the bound.
  EXPECT_LT(read, 8 + kMaxOpBytes + 4096) << "bytes read to load one op";
}

TEST(OpMirrorFiles, BoardsRemoveAndClear) {
  QueueRoot root;
  PosixOpFiles real;
  // The queue folder does not exist yet; that counts as no boards.
  EXPECT_TRUE(boards(real, root).empty());
  ASSERT_TRUE(put(real, root, "b1", "a", 0, bytes_of("x")).ok());
  // A board is listed for its `.op` entries, so `b2` stays out until a put finishes there.
  write_file(root / "b2" / "a.tmp", bytes_of("xxxxxxxxxxxx"));  // only a temporary file
  write_file(root / "b3" / "short.op", weft::Bytes(8, 0));      // counts: it is an .op entry
  // The space makes the folder's name an invalid key, so it is skipped although it holds an op
  // file.
  write_file(root / "bad name" / "a.op", weft::Bytes(12, 0));
  write_file(root / "plainfile", weft::Bytes(12, 0));
  write_file(root / "b4" / ".op", weft::Bytes(12, 0));  // not an op: nothing before ".op"
  auto list = boards(real, root);
  // The order of a folder listing is not defined, so it is sorted before the comparison.
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<std::string>{"b1", "b3"}));

  // Removing an op that is not there succeeds, so a remove can be repeated without an error.
  EXPECT_TRUE(remove(real, root, "b1", "never").ok());
  EXPECT_TRUE(remove(real, root, "b1", "a").ok());
  EXPECT_TRUE(fs::is_directory(root / "b1"));  // the folder stays
  EXPECT_EQ(remove(real, root, "b1", "a/b").error(), kBadKey);
  EXPECT_TRUE(clear(real, root, "unknown").ok());
  // Clearing takes the whole folder, with the temporary file in it, unlike `remove`, which leaves
  // the folder.
  EXPECT_TRUE(clear(real, root, "b2").ok());
  EXPECT_FALSE(fs::exists(root / "b2"));
}

TEST(OpMirrorLanes, JobsOfOneKeyRunInOrderOthersInParallel) {
  auto backend = std::make_unique<weft::HeadlessBackend>();
  weft::Builder b(std::move(backend));
  b.pool_sizes(2, 8);
  weft::Context ctx;
  ctx.identifier = "t";
  weft::App app = b.build(ctx).value();
  // `run` blocks until `exit`, so it gets its own thread while the test hands out jobs.
  std::thread loop([&] { app.run(); });
  Lanes lanes;
  std::mutex mu;
  std::map<std::string, std::vector<int>> order;
  std::atomic<int> done{0};
  std::mt19937 rng(1);
  for (int i = 0; i < 400; ++i) {
    // Four keys with 100 jobs each. Key `b1` gets 1, 5, 9 and so on, so a sorted list per key
    // means its jobs ran in the order they came.
    std::string key = "b" + std::to_string(i % 4);
    // Uneven delays of up to 199 µs: jobs of one key running side by side would soon finish out of
    // order.
    int delay = static_cast<int>(rng() % 200);
    lanes.run(app, key, [&, key, i, delay] {
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      // Jobs of different keys can run at the same time, and they share the one map.
      std::lock_guard lock(mu);
      order[key].push_back(i);
      ++done;
    });
  }
  while (done.load() < 400) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (auto& [key, seq] : order) EXPECT_TRUE(std::is_sorted(seq.begin(), seq.end())) << key;
  app.exit(0);
  loop.join();
}

// The real file calls; the next flush can be held until the test lets it
// go, and the threads that read files are written down.
class HeldFiles final : public OpFiles {
 public:
  PosixOpFiles real;
  std::atomic<bool> hold_next_flush{false};
  std::promise<void> holding;  // set once a flush is held
  std::promise<void> go_on;

  // Hands out a copy made under the lock, since pool threads may still be adding to the set.
  std::set<std::thread::id> readers() {
    std::lock_guard lock(mu_);
    return readers_;
  }

  weft::Result<std::vector<fs::path>> create_dirs(const fs::path& d) override { return real.create_dirs(d); }
  weft::Result<int> open_truncate(const fs::path& f) override { return real.open_truncate(f); }
  weft::Result<void> write_all(int fd, std::span<const std::uint8_t> b) override { return real.write_all(fd, b); }
  weft::Result<void> flush(int fd) override {
    // The exchange takes the flag back in one step, so one flush is held and those after it pass.
    // A promise can be set once only, so a test can hold one flush.
    if (hold_next_flush.exchange(false)) {
      holding.set_value();
      go_on.get_future().wait();
    }
    return real.flush(fd);
  }
  void close(int fd) override { real.close(fd); }
  weft::Result<void> rename(const fs::path& a, const fs::path& b) override { return real.rename(a, b); }
  weft::Result<void> flush_dir(const fs::path& d) override { return real.flush_dir(d); }
  weft::Result<std::optional<std::vector<std::string>>> list(const fs::path& d) override { return real.list(d); }
  weft::Result<weft::Bytes> read(const fs::path& f, std::uint64_t most) override {
    {
      // The lock covers the note alone and not the read, so reads of different boards do not wait
      // for each other here.
      std::lock_guard lock(mu_);
      readers_.insert(std::this_thread::get_id());
    }
    return real.read(f, most);
  }
  weft::Result<void> remove_file(const fs::path& f) override { return real.remove_file(f); }
  weft::Result<void> remove_tree(const fs::path& d) override { return real.remove_tree(d); }

 private:
  std::mutex mu_;
  std::set<std::thread::id> readers_;
};

// The commands through the dispatcher, as the page calls them.
class OpMirrorCommands : public testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<weft::HeadlessBackend>();
    // Kept before the move: the builder takes the ownership, and the tests still need the backend
    // to send commands and read answers.
    fake = backend.get();
    weft::Builder b(std::move(backend));
    fs::path h = home.path();
    // `HOME` is the one variable that resolves, so the data folder falls under the test's own
    // folder and not the real user's. `queue_root` spells out the resulting path.
    b.paths(weft::PathResolver("vn.test.opm", [h](const std::string& k) -> std::optional<std::string> {
      if (k == "HOME") return h.string();
      return std::nullopt;
    }));
    b.invoke_handler([this](weft::App& app, weft::Invoke& call) { return dispatch(app, call, files, lanes); });
    weft::Context ctx;
    ctx.identifier = "vn.test.opm";
    weft::WindowConfig w;
    w.label = "main";
    w.url = "index.html";
    ctx.windows = {w};
    weft::Capability cap;
    cap.windows = {"main"};
    // The window may call these five commands; the access list is part of the context, so a new
    // command must be added here before a test can send it.
    cap.commands = {"queue_put", "queue_load", "queue_remove", "queue_clear", "queue_boards"};
    ctx.acl = weft::Acl({cap});
    app.emplace(b.build(ctx).value());
    loop = std::thread([this] { app->run(); });
    // An empty job on the main loop: once it returns, the loop is running and takes commands.
    fake->sync([] {});
  }
  // The loop thread uses `app`, so it has to end before the members go; destroying a thread that
  // was not joined would end the process.
  void TearDown() override {
    app->exit(0);
    loop.join();
  }
  // Sends one command and waits for its answer. Tests that need several commands under way at once
  // use `fake->call`, which gives an id, and wait for the ids later.
  weft::Answer call(const std::string& cmd, weft::InvokeBody body, weft::Headers headers = {}) {
    return *fake->window("main")->view.wait_answer(fake->call("main", cmd, std::move(body), std::move(headers)));
  }
  std::string put_error(weft::InvokeBody body, weft::Headers headers) {
    auto a = call("queue_put", std::move(body), std::move(headers));
    return a.error() ? *a.error() : "(ok)";
  }

  fs::path queue_root() const { return home / ".local/share/vn.test.opm/board-queue"; }

  TempFolder home{"opm-cmd"};
  weft::HeadlessBackend* fake = nullptr;
  std::optional<weft::App> app;
  std::thread loop;
  HeldFiles files;
  Lanes lanes;
};

TEST_F(OpMirrorCommands, PutChecksComeInTheirOrder) {
  const weft::Bytes op = bytes_of("op");
  const weft::Headers good = {{"x-board", "b1"}, {"x-op", "o1"}, {"x-at", "5"}};
  struct Case {
    weft::InvokeBody body;
    weft::Headers headers;
    std::string error;
  };
  // A header with a byte outside visible ASCII counts as missing, so it answers `kNoBoard` or
  // `kNoOp`; a readable one that breaks the key rules answers `kBadKey`. A time of `-5` refuses
  // nothing: it is stored as 0.
  const Case cases[] = {
      {op, good, "(ok)"},
      {weft::Json::array({1, 2, 255}), good, "(ok)"},  // the framework's JSON byte form
      {weft::Json::array({1, 256}), good, "expected an array of bytes"},
      {weft::Json::object(), good, "expected an array of bytes"},
      {op, {{"x-op", "o1"}}, kNoBoard},
      {op, {{"x-board", "b1"}}, kNoOp},
      {op, {{"x-board", "b\xc3\xa1"}, {"x-op", "o1"}}, kNoBoard},
      {op, {{"x-board", "b1"}, {"x-op", "o\x80"}}, kNoOp},
      {op, {{"x-board", std::string(65, 'b')}, {"x-op", "o1"}}, kBadKey},
      {op, {{"x-board", "b1"}, {"x-op", "o.1"}}, kBadKey},
      {weft::Bytes{}, good, kBadSize},
      {op, {{"x-board", "b1"}, {"x-op", "o2"}, {"x-at", "-5"}}, "(ok)"},
  };
  for (const Case& c : cases) {
    std::string e = put_error(c.body, c.headers);
    // The text has to occur in the answer, not to be all of it.
    EXPECT_NE(e.find(c.error), std::string::npos) << e << " wanted " << c.error;
  }
  auto root = queue_root();
  EXPECT_FALSE(fs::exists(root / std::string(65, 'b')));
  auto boards = call("queue_boards", weft::Json::object());
  // All the accepted puts went to `b1`; the refused ones left no board behind.
  EXPECT_EQ(*boards.json(), weft::Json({"b1"}));
  EXPECT_EQ(call("queue_load", weft::Json{{"board", "none"}}).bytes()->size(), 0u);
  EXPECT_NE(call("queue_load", weft::Json{{"board", "a/b"}}).error()->find(kBadKey), std::string::npos);
}

TEST_F(OpMirrorCommands, ARemoveNeverOvertakesThePutOfItsOp) {
  // The page sends the remove as soon as the server acknowledges, without
  // waiting for the put; the lane keeps them in order.
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 50; ++i) {
    std::string op = "o" + std::to_string(i);
    ids.push_back(fake->call("main", "queue_put", weft::Bytes(100, 7), {{"x-board", "b1"}, {"x-op", op}}));
    ids.push_back(fake->call("main", "queue_remove", weft::Json{{"board", "b1"}, {"op", op}}));
  }
  for (auto id : ids) ASSERT_TRUE(fake->window("main")->view.wait_answer(id).has_value());
  // Removing a missing op succeeds, so a remove that ran too early would give no error but leave
  // its op behind, as a record of 4 + 8 + 100 = 112 bytes.
  EXPECT_EQ(call("queue_load", weft::Json{{"board", "b1"}}).bytes()->size(), 0u);
  EXPECT_TRUE(call("queue_boards", weft::Json::object()).json()->empty());
}

TEST_F(OpMirrorCommands, ABoardsFirstCommandRemovesTheTemporaryFilesOfKilledPuts) {
  // A valid op file of 9 bytes: a time of 0, then one byte of op. Loaded, it gives 4 + 9 = 13
  // bytes, since the length is put before the file's content.
  weft::Bytes op_file(8, 0);
  op_file.push_back(42);
  // Each board's first command is another one; queue_boards touches no board.
  const std::pair<std::string, std::pair<weft::InvokeBody, weft::Headers>> firsts[] = {
      {"queue_put", {weft::Bytes{1}, {{"x-board", "b-put"}, {"x-op", "new"}}}},
      {"queue_load", {weft::Json{{"board", "b-load"}}, {}}},
      {"queue_remove", {weft::Json{{"board", "b-remove"}, {"op", "never"}}, {}}},
  };
  for (const auto& [cmd, args] : firsts) {
    const std::string board = cmd == "queue_put" ? "b-put" : cmd == "queue_load" ? "b-load" : "b-remove";
    // Planted while the app already runs: the tidying belongs to the board's first job, not to the
    // start of the app.
    write_file(queue_root() / board / "killed.tmp", weft::Bytes(20, 1));
    write_file(queue_root() / board / "kept.op", op_file);
  }
  // Lists the three boards for their `kept.op`, and must not count as the first command of any of
  // them, which the check of `killed.tmp` in the loop proves.
  EXPECT_EQ(call("queue_boards", weft::Json::object()).json()->size(), 3u);
  for (const auto& [cmd, args] : firsts) {
    const std::string board = cmd == "queue_put" ? "b-put" : cmd == "queue_load" ? "b-load" : "b-remove";
    EXPECT_TRUE(fs::exists(queue_root() / board / "killed.tmp")) << cmd << ": before the board's first command";
    auto answer = call(cmd, args.first, args.second);
    EXPECT_FALSE(answer.error()) << cmd << ": " << *answer.error();
    EXPECT_FALSE(fs::exists(queue_root() / board / "killed.tmp")) << cmd;
    EXPECT_TRUE(fs::exists(queue_root() / board / "kept.op")) << cmd;
  }
  EXPECT_EQ(call("queue_load", weft::Json{{"board", "b-load"}}).bytes()->size(), 4u + 9);

  // Later ones leave .tmp files alone: they belong to puts of this run.
  write_file(queue_root() / "b-load" / "later.tmp", weft::Bytes(20, 1));
  // The lane has already answered `first_run` for this board, so this load leaves the folder as it
  // is.
  EXPECT_EQ(call("queue_load", weft::Json{{"board", "b-load"}}).bytes()->size(), 4u + 9);
  EXPECT_TRUE(fs::exists(queue_root() / "b-load" / "later.tmp"));

  // The files were read on the blocking pool, never on the main loop.
  std::thread::id main_thread;
  fake->sync([&] { main_thread = std::this_thread::get_id(); });
  // Without a single read noted, the check below would pass and prove nothing.
  EXPECT_FALSE(files.readers().empty());
  EXPECT_EQ(files.readers().count(main_thread), 0u);
}

TEST_F(OpMirrorCommands, APutInProgressKeepsItsTemporaryFile) {
  // Set before the put is sent, so its flush is sure to be the one held.
  files.hold_next_flush = true;
  // Not through `call`, which would wait for an answer that cannot come before `go_on` is set.
  auto put_id = fake->call("main", "queue_put", weft::Bytes(10, 1), {{"x-board", "b1"}, {"x-op", "o1"}});
  files.holding.get_future().wait();  // between its write and its rename
  const fs::path tmp = queue_root() / "b1" / "o1.tmp";
  ASSERT_TRUE(fs::exists(tmp));
  // Commands meanwhile: of other boards, of no board, and of b1 (waiting in its lane).
  EXPECT_TRUE(call("queue_boards", weft::Json::object()).json()->empty());
  EXPECT_EQ(call("queue_load", weft::Json{{"board", "b2"}}).bytes()->size(), 0u);
  // This load is the first command after the put in the lane of `b1`. If it ran now, or tidied the
  // folder, the put's rename would find no `o1.tmp`.
  auto load_id = fake->call("main", "queue_load", weft::Json{{"board", "b1"}});
  EXPECT_TRUE(fs::exists(tmp));
  // Has to come before either wait below: the put needs it to finish, and the load waits behind
  // the put.
  files.go_on.set_value();
  auto put_answer = fake->window("main")->view.wait_answer(put_id);
  ASSERT_TRUE(put_answer.has_value());
  EXPECT_FALSE(put_answer->error()) << *put_answer->error();
  auto loaded = fake->window("main")->view.wait_answer(load_id);
  ASSERT_TRUE(loaded && loaded->bytes()) << (loaded && loaded->error() ? *loaded->error() : "no answer");
  // One whole record of 22 bytes: the load ran after the put. Run before it, the load would have
  // found nothing.
  EXPECT_EQ(loaded->bytes()->size(), 4u + 8 + 10);
}

}  // namespace
}  // namespace moravine::op_mirror
