/*
 * Runs the single-instance plugin over real lock files and Unix sockets inside a temporary root.
 * The usual path is that a first app is built on the root and given a Loop, then a second build on
 * the same root hands its arguments over the socket and comes back as a failed result, with the
 * exit code recorded instead of the process ending. The first app's callback stores the start in
 * Received, and the test waits there before it looks. Other tests put junk, foreign folders,
 * foreign users or oversized arguments in that path and check both what is refused and that
 * nothing leaks across.
 */
#include "weft/single_instance.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <condition_variable>
#include <mutex>
#include <fstream>
#include <map>

#include "plugin_test_support.hpp"

namespace weft {
namespace {

using namespace testing_support;

// Holds what the first instance's callback was given. The callback keeps a pointer to this object,
// so each test declares it before the app, which makes it outlive the app.
struct Received {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<SecondInstance> starts;
  bool on_main = false;

  SingleInstancePlugin::Callback callback() {
    return [this](App& app, const SecondInstance& s) {
      std::lock_guard lock(mu);
      // Overwritten by each delivery, so it tells about the latest one only.
      on_main = app.on_main_thread();
      starts.push_back(s);
      cv.notify_all();
    };
  }
  // Returns at once if n starts have already arrived, so a delivery that comes before the wait is
  // not missed. It gives up after five seconds with false. More than n also counts as success,
  // which is why tests that need exactly one check the size as well.
  bool wait_for(std::size_t n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(5), [&] { return starts.size() >= n; });
  }
};

constexpr const char* kId = "vn.edu.test.plugins";

// Takes the resolver by value, so a test can pass the same `paths` to two builds and have both
// work out the same folders. A start that hands over shows up as a failed Result.
Result<App> build_with(PathResolver paths, std::unique_ptr<SingleInstancePlugin> plugin) {
  Builder b(std::make_unique<HeadlessBackend>());
  b.paths(std::move(paths)).plugin(std::move(plugin));
  return b.build(plugin_context());
}

// Two builds with the same root share the id and the environment, so they meet at the same lock
// and socket; the tests look for these under `root/run`.
Result<App> build(const std::filesystem::path& root, std::unique_ptr<SingleInstancePlugin> plugin) {
  return build_with(PathResolver(kId, env_in(root)), std::move(plugin));
}

// A second start that records how it ended instead of ending the process.
struct SecondStart {
  std::vector<int> exits;
  // The exit function captures this object, so it must outlive the plugin that gets the options.
  // As the function returns, the build carries on and the test can look at both the codes and the
  // failed result.
  SingleInstancePlugin::Options options() {
    SingleInstancePlugin::Options o;
    o.exit = [this](int code) { exits.push_back(code); };
    return o;
  }
};

// Uses lstat, so a link is judged itself and not its target. The mask keeps the sticky bit, so
// 01777 compares whole. A path that cannot be read gives 0.
mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

sockaddr_un address_of(const std::filesystem::path& p) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The struct starts zeroed and the last byte is never written, so the path stays terminated.
  std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
  return addr;
}

// The uid of `nobody`, for tests that run a process as another user (root only).
std::optional<uid_t> other_user() {
  // Only root can give a folder away or become another user, so callers skip their case on an
  // empty result.
  if (::geteuid() != 0) return std::nullopt;
  passwd* pw = ::getpwnam("nobody");
  // A `nobody` with uid 0 would be the same user as the test, and the check between users would
  // prove nothing.
  if (!pw || pw->pw_uid == 0) return std::nullopt;
  return pw->pw_uid;
}

// Forks a child that becomes `uid` and runs `body`, which may use only
// system calls (the parent has threads). `body` writes its findings to the
// pipe end it is given.
pid_t as_user(uid_t uid, int report_fd, const std::function<void(int)>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The order matters: groups and gid go first, because once the uid is given up the process may
    // no longer change them. Status 99 marks a child that could not switch, apart from whatever
    // `body` reports.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(99);
    // When `body` returns, the child leaves through _exit, so it runs no exit handlers and flushes
    // no stdio buffers copied from the parent.
    body(report_fd);
    ::_exit(0);
  }
  return pid;
}

TEST(SingleInstance, ASecondStartHandsOverAndEnds) {
  auto root = temp_dir("single");
  Received got;
  auto first = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{{"first"}, "/", ""}));
  ASSERT_TRUE(first.ok()) << first.error();
  Loop loop(first.value());

  std::vector<int> exits;
  // The non-ASCII folder, the flag and the token check that each field crosses the socket
  // unchanged.
  SecondInstance second{{"moravine://j/abc", "--flag"}, "/home/an/Tải về", "token-123"};
  auto again = build(root, std::make_unique<SingleInstancePlugin>(
                               SingleInstancePlugin::Callback{}, second, [&](int code) { exits.push_back(code); }));
  // The build fails even though the exit code is 0: the hand-over worked, but there is no second
  // app to run.
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(exits, (std::vector<int>{0}));

  // The second build and the callback are not in step, so the test waits before reading `starts`.
  ASSERT_TRUE(got.wait_for(1));
  EXPECT_TRUE(got.on_main);
  EXPECT_EQ(got.starts[0].args, second.args);
  EXPECT_EQ(got.starts[0].cwd, second.cwd);
  EXPECT_EQ(got.starts[0].activation_token, "token-123");
}

TEST(SingleInstance, TheLockGoesWithTheProcessAndAStaleSocketIsReplaced) {
  auto root = temp_dir("single-stale");
  // A socket file left by a crashed instance, with nobody holding the lock.
  std::filesystem::create_directories(root / "run");
  // Binding creates the socket file and closing the descriptor does not remove it, which leaves
  // just what a crash leaves: a file at the path with no listener behind it.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = (root / "run" / "vn.edu.test.plugins.sock").string();
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);

  Received got;
  {
    // The inner block ends the first instance: its locals go in reverse order, the Loop before the
    // app it was made from. Starting at all proves that the leftover socket file was replaced, as
    // a plain bind to an existing path fails.
    auto first = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{}));
    ASSERT_TRUE(first.ok()) << first.error();
    Loop loop(first.value());
    loop.stop();
  }
  // The first one has ended: the next start is a first instance again.
  auto next = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{},
                                                                  [](int) { FAIL() << "must not hand over"; }));
  // Nothing delivers here; success means the lock was free again, and the exit function fails the
  // test if a hand-over is tried.
  EXPECT_TRUE(next.ok());
}

TEST(SingleInstance, JunkOnTheSocketIsIgnored) {
  auto root = temp_dir("single-junk");
  Received got;
  auto first = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{}));
  ASSERT_TRUE(first.ok());
  Loop loop(first.value());
  std::string path = (root / "run" / "vn.edu.test.plugins.sock").string();
  // Three kinds of bad input: text that is not JSON, an object whose arguments are numbers, and
  // valid JSON that is not an object.
  for (const char* junk : {"not json\n", "{\"args\": [1, 2]}\n", "[]\n"}) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_GT(::send(fd, junk, std::strlen(junk), MSG_NOSIGNAL), 0);
    char buf[8];
    // 0 is an orderly close and -1 a reset; both mean that no answer came back.
    EXPECT_LE(::recv(fd, buf, sizeof buf, 0), 0) << junk;  // closed without "ok"
    ::close(fd);
  }
  // A real hand-over still works after the junk.
  auto again = build(root, std::make_unique<SingleInstancePlugin>(SingleInstancePlugin::Callback{},
                                                                   SecondInstance{{"x"}, "/", ""}, [](int) {}));
  EXPECT_FALSE(again.ok());
  ASSERT_TRUE(got.wait_for(1));
  // The wait accepts one or more, so the exact count is what shows that none of the junk lines
  // reached the callback.
  EXPECT_EQ(got.starts.size(), 1u);
}

TEST(SingleInstance, TheDesktopsRuntimeFolderIsUsedAsItIs) {
  auto root = temp_dir("single-xdg");
  // A shared folder given as the runtime folder keeps its mode.
  std::filesystem::create_directories(root / "run");
  // Set with chmod because the umask would take bits off the mode given at creation.
  ASSERT_EQ(::chmod((root / "run").c_str(), 01777), 0);
  Received got;
  auto first = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{}));
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(mode_of(root / "run"), 01777);
  // What we make in it is ours alone.
  EXPECT_EQ(mode_of(root / "run" / (std::string(kId) + ".lock")), 0600);
  // Only the bits for group and others are checked; the owner's bits on the socket may be
  // anything.
  EXPECT_EQ(mode_of(root / "run" / (std::string(kId) + ".sock")) & 077, 0);
}

// Checks prepare_runtime_dir by itself, without an app: it makes a missing folder, accepts our own
// with mode 700, and refuses the rest without changing the mode of what it found.
TEST(SingleInstance, TheFallbackFolderMustBeOursAndPrivate) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& dir)> make;  // nothing: the folder does not exist
    bool accepted;
    mode_t mode_after;  // 0: not looked at
  };
  const bool root_user = ::geteuid() == 0;
  const Case cases[] = {
      {"missing: made with mode 700", nullptr, true, 0700},
      {"ours with mode 700", [](const auto& d) { std::filesystem::create_directory(d); ::chmod(d.c_str(), 0700); },
       true, 0700},
      {"ours but open to others: refused and left alone",
       [](const auto& d) { std::filesystem::create_directory(d); ::chmod(d.c_str(), 0755); }, false, 0755},
      {"ours but sticky and open: refused",
       [](const auto& d) { std::filesystem::create_directory(d); ::chmod(d.c_str(), 01777); }, false, 01777},
      {"a link to a private folder of ours",
       [](const auto& d) {
         // The target would pass if it were given directly, so the refusal can only come from the
         // link.
         std::filesystem::create_directory(d.string() + "-real");
         ::chmod((d.string() + "-real").c_str(), 0700);
         std::filesystem::create_directory_symlink(d.string() + "-real", d);
       },
       false, 0},
      {"a plain file", [](const auto& d) { std::ofstream(d) << "x"; }, false, 0},
  };
  for (const Case& c : cases) {
    auto root = temp_dir("single-fallback");
    auto dir = root / "weft-x";
    // An empty function leaves the path missing, which is the one case where the folder has to be
    // made.
    if (c.make) c.make(dir);
    auto r = prepare_runtime_dir(dir, true);
    EXPECT_EQ(r.ok(), c.accepted) << c.what << (r.ok() ? "" : ": " + r.error());
    // Since mode_of does not follow links, the link and the plain file have no useful mode to
    // compare and carry 0.
    if (c.mode_after) {
      EXPECT_EQ(mode_of(dir), c.mode_after) << c.what;
    }
  }
  // A folder that another user made before us.
  if (auto nobody = other_user(); nobody && root_user) {
    auto root = temp_dir("single-fallback");
    auto dir = root / "weft-x";
    std::filesystem::create_directory(dir);
    // The mode is the accepted 700, so the owner is the only thing left to refuse, and the error
    // has to say so.
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir.c_str(), *nobody, *nobody), 0);
    auto r = prepare_runtime_dir(dir, true);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("another user"), std::string::npos) << r.error();
  }
  // A folder made here is 700 whatever the umask lets through.
  {
    auto root = temp_dir("single-fallback");
    // This umask removes the owner's write bit too: a folder asked for with 0700 would come out as
    // 0500. The test passes only if the mode is set again after creation. The umask belongs to the
    // whole process, so it is put back before the checks.
    mode_t old = ::umask(0277);
    auto r = prepare_runtime_dir(root / "weft-x", true);
    ::umask(old);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(mode_of(root / "weft-x"), 0700);
  }
}

TEST(SingleInstance, WithoutADesktopRuntimeFolderTheCheckedFallbackIsUsed) {
  auto root = temp_dir("single-nort");
  // Every variable but HOME is reported as unset, so no runtime folder comes from the desktop.
  auto no_runtime = [home = root / "home"](const std::string& k) -> std::optional<std::string> {
    if (k == "HOME") return home.string();
    return std::nullopt;
  };
  PathResolver paths(kId, no_runtime, root.path());
  auto fallback = paths.runtime_fallback_dir();
  EXPECT_EQ(paths.runtime_dir().value(), fallback);
  Received got;
  {
    // `paths` is copied into the build, so the folder compared here is the one the plugin works
    // out from the same values.
    auto first = build_with(paths, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{}));
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(mode_of(fallback), 0700);
    EXPECT_TRUE(std::filesystem::exists(fallback / (std::string(kId) + ".sock")));
  }
}

// Another local user may make /tmp/weft-<uid> before us; the start then goes
// to a private folder under the home, says so, and leaves theirs alone.
TEST(SingleInstance, AFallbackFolderTakenBySomeoneElseGivesWayToAPrivateOne) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    // Ties the note to the reason for the refusal, so a case cannot pass because the folder was
    // refused for something else.
    const char* said;  // in the log line
  };
  const std::vector<Case> cases = {
      {"opened up to everyone",
       [](const auto& d) { std::filesystem::create_directory(d); ::chmod(d.c_str(), 0777); }, "not 700"},
      {"a link to a folder elsewhere",
       [](const auto& d) {
         std::filesystem::create_directory(d.string() + "-real");
         ::chmod((d.string() + "-real").c_str(), 0700);
         std::filesystem::create_directory_symlink(d.string() + "-real", d);
       },
       "not a folder of ours"},
      {"a plain file", [](const auto& d) { std::ofstream(d) << "x"; }, "not a folder of ours"},
      {"another user's folder",
       [](const auto& d) {
         std::filesystem::create_directory(d);
         ::chmod(d.c_str(), 0700);
         // Without root the owner stays the same, and the loop below leaves this case out.
         if (auto nobody = other_user()) (void)::chown(d.c_str(), *nobody, *nobody);
       },
       "another user"},
  };
  for (const Case& c : cases) {
    if (std::string(c.what) == "another user's folder" && !other_user()) continue;  // needs root
    auto root = temp_dir("single-taken");
    auto no_runtime = [home = root / "home"](const std::string& k) -> std::optional<std::string> {
      if (k == "HOME") return home.string();
      return std::nullopt;
    };
    PathResolver paths(kId, no_runtime, root.path());
    auto taken = paths.runtime_fallback_dir();
    c.make(taken);
    // Read before the start, so the later comparison shows whether the plugin touched the folder
    // it refused.
    const mode_t taken_mode = mode_of(taken);
    auto own = paths.private_runtime_dir().value();
    ASSERT_EQ(own, root / "home" / ".cache" / kId / "run");

    std::vector<std::string> notes;
    Received got;
    SingleInstancePlugin::Options first_options;
    // The lambda refers to `notes`, which is declared before the app and so outlives it.
    first_options.note = [&notes](const std::string& line) { notes.push_back(line); };
    auto first = build_with(paths, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{}, first_options));
    ASSERT_TRUE(first.ok()) << c.what << ": " << first.error();
    EXPECT_EQ(mode_of(own), 0700) << c.what;
    EXPECT_TRUE(std::filesystem::exists(own / (std::string(kId) + ".sock"))) << c.what;
    // Exactly one line is expected, and it has to name the refused folder, the reason and the
    // folder used instead.
    ASSERT_EQ(notes.size(), 1u) << c.what;
    EXPECT_NE(notes[0].find(taken.string()), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find(c.said), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find(own.string()), std::string::npos) << notes[0];
    EXPECT_EQ(mode_of(taken), taken_mode) << c.what << ": theirs is left as it was";
    Loop loop(first.value());

    // A second start finds the first one through the same private folder.
    SecondStart second;
    // The second start gets only the same `paths`. It has to refuse the taken folder for itself
    // and arrive at the same private one; otherwise it would become a first instance and the build
    // would succeed.
    auto again = build_with(paths, std::make_unique<SingleInstancePlugin>(
                                       got.callback(), SecondInstance{{"moravine://j/abc"}, "/", ""}, second.options()));
    EXPECT_FALSE(again.ok()) << c.what;
    EXPECT_EQ(second.exits, std::vector<int>{0}) << c.what;
    ASSERT_TRUE(got.wait_for(1)) << c.what;
    EXPECT_EQ(got.starts[0].args, std::vector<std::string>{"moravine://j/abc"}) << c.what;
  }
}

TEST(SingleInstance, NoHandOverBetweenUsers) {
  // Each end judges the other by its credentials; here one end fakes them.
  const uid_t someone_else = ::geteuid() + 1;
  auto other = [someone_else](int) -> std::optional<uid_t> { return someone_else; };

  {  // The first instance refuses a peer of another user.
    auto root = temp_dir("single-peer");
    Received got;
    SingleInstancePlugin::Options strict;
    // Only the first instance gets the faked lookup, so the second start still sees a listener of
    // its own user and does send.
    strict.peer_uid = other;
    auto first = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{}, strict));
    ASSERT_TRUE(first.ok()) << first.error();
    Loop loop(first.value());
    SecondStart second;
    auto again = build(root, std::make_unique<SingleInstancePlugin>(
                                 SingleInstancePlugin::Callback{}, SecondInstance{{"moravine://j/abc"}, "/", ""},
                                 second.options()));
    ASSERT_FALSE(again.ok());
    // To the second start, a refusal looks like a connection closed without "ok". It must come
    // back as an error and not as exit code 0, or the arguments would be lost silently.
    EXPECT_NE(again.error().find("did not answer"), std::string::npos) << again.error();
    EXPECT_TRUE(second.exits.empty());  // a failed hand-over is no success
    loop.stop();
    // No delivery is expected, so there is nothing to wait for; the list is read after the loop
    // has stopped.
    EXPECT_TRUE(got.starts.empty());
  }
  {  // A second start sends nothing to a listener of another user.
    auto root = temp_dir("single-listener");
    std::filesystem::create_directories(root / "run");
    int lock = ::open((root / "run" / (std::string(kId) + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // An flock belongs to the open file description, not to the process. The lock held here
    // therefore keeps out the plugin's own open of the same file, and the build below takes the
    // path of a second start.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = address_of(root / "run" / (std::string(kId) + ".sock"));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The backlog lets a connect succeed before anyone accepts, so this one thread can run the
    // build first and accept the waiting connection afterwards.
    ASSERT_EQ(::listen(listener, 4), 0);

    SecondStart second;
    SingleInstancePlugin::Options options = second.options();
    options.peer_uid = other;
    auto again = build(root, std::make_unique<SingleInstancePlugin>(
                                 SingleInstancePlugin::Callback{}, SecondInstance{{"moravine://j/abc"}, "/", ""},
                                 options));
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().find("another user"), std::string::npos) << again.error();
    EXPECT_TRUE(second.exits.empty());
    int conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(conn, 0);
    char buf[64];
    // 0 means end of file with nothing before it: the second start did connect, but judged the
    // listener before sending its arguments.
    EXPECT_EQ(::recv(conn, buf, sizeof buf, 0), 0);  // closed without a byte
    for (int fd : {conn, listener, lock}) ::close(fd);
  }
}

TEST(SingleInstance, NoHandOverBetweenRealUsers) {
  auto nobody = other_user();
  if (!nobody) GTEST_SKIP() << "needs root and a user nobody";
  const std::string sock_name = std::string(kId) + ".sock", lock_name = std::string(kId) + ".lock";

  {  // A process of another user that holds the lock and listens in a shared folder gets nothing.
    auto root = temp_dir("single-real-listener");
    // The child runs as another user and needs search rights on the root, then write rights in
    // `run` to make its own files there.
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    std::filesystem::create_directories(root / "run");
    ASSERT_EQ(::chmod((root / "run").c_str(), 01777), 0);
    const std::string lock_path = (root / "run" / lock_name).string();
    // The address and the lock path are made before the fork, so the child needs only system
    // calls.
    sockaddr_un addr = address_of(root / "run" / sock_name);
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    // The child plays a foreign first instance: it takes the lock, listens, writes 'r', then
    // reports one character on what it received. Both waits end after five seconds, so a missing
    // connection cannot hang the test.
    pid_t child = as_user(*nobody, report[1], [&](int out) {
      ::umask(0);
      int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT, 0666);
      int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || listener < 0 ||
          ::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 4) != 0)
        ::_exit(98);
      (void)::write(out, "r", 1);  // ready
      pollfd p{listener, POLLIN, 0};
      char got = 'n';  // no connection
      if (::poll(&p, 1, 5000) == 1) {
        int conn = ::accept(listener, nullptr, nullptr);
        char buf[256];
        p = {conn, POLLIN, 0};
        // 'x' covers all but a clean end of file: bytes, a read error or no event in time.
        got = ::poll(&p, 1, 5000) == 1 && ::read(conn, buf, sizeof buf) == 0 ? '0' : 'x';  // '0': EOF, no bytes
      }
      (void)::write(out, &got, 1);
    });
    ::close(report[1]);
    char ready = 0;
    // Blocks until the child holds the lock and listens; otherwise the build could win the lock
    // and become the first instance. The parent has closed its copy of the write end, so a child
    // that dies early gives 0 here and not an endless wait.
    ASSERT_EQ(::read(report[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'r');

    SecondStart second;
    auto again = build(root, std::make_unique<SingleInstancePlugin>(
                                 SingleInstancePlugin::Callback{}, SecondInstance{{"moravine://j/abc"}, "/", ""},
                                 second.options()));
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.error().find("another user"), std::string::npos) << again.error();
    EXPECT_TRUE(second.exits.empty());
    char seen = 0;
    EXPECT_EQ(::read(report[0], &seen, 1), 1);
    EXPECT_EQ(seen, '0') << "the listener of another user received the start";
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Tells a failed setup in the child (98 or 99) or a signal apart from a real finding.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  {  // The first instance refuses a start handed over by a process of another user.
    auto root = temp_dir("single-real-peer");
    Received got;
    auto first = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{}));
    ASSERT_TRUE(first.ok()) << first.error();
    Loop loop(first.value());
    // Opened up so that the other user's process can reach the socket at all.
    for (const auto& p : {root.path(), root / "run"}) ASSERT_EQ(::chmod(p.c_str(), 0755), 0);
    // Connecting to a Unix socket needs write permission on its file. This comes after the build,
    // which creates the socket closed to others.
    ASSERT_EQ(::chmod((root / "run" / sock_name).c_str(), 0777), 0);
    sockaddr_un addr = address_of(root / "run" / sock_name);
    // A well-formed hand-over, so if it is dropped the cause is the sender and not the parsing.
    const std::string line = R"({"args":["moravine://j/stranger"],"cwd":"/","token":""})" "\n";
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    pid_t child = as_user(*nobody, report[1], [&](int out) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      char answer = 'c';  // could not connect
      if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
        (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        char buf[8];
        pollfd p{fd, POLLIN, 0};
        // Closed unread, the connection may also end in a reset: either way no "ok".
        answer = ::poll(&p, 1, 5000) == 1 && ::recv(fd, buf, sizeof buf, 0) <= 0 ? '0' : 'x';
      }
      (void)::write(out, &answer, 1);
    });
    ::close(report[1]);
    char answer = 0;
    EXPECT_EQ(::read(report[0], &answer, 1), 1);
    EXPECT_EQ(answer, '0') << "expected the connection closed without an answer";
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Our own user's start still gets through, and is the only one delivered.
    SecondStart second;
    auto again = build(root, std::make_unique<SingleInstancePlugin>(
                                 SingleInstancePlugin::Callback{}, SecondInstance{{"mine"}, "/", ""},
                                 second.options()));
    EXPECT_EQ(second.exits, (std::vector<int>{0}));
    ASSERT_TRUE(got.wait_for(1));
    // Exactly one start, and it is ours: the stranger's line was not queued for later either.
    ASSERT_EQ(got.starts.size(), 1u);
    EXPECT_EQ(got.starts[0].args, (std::vector<std::string>{"mine"}));
  }
}

// Checks hand_over_line by itself. Arguments that match the keep-first test get room before the
// others, the rest are taken in order while they fit, and one that does not fit is skipped without
// stopping those after it.
TEST(SingleInstance, AHandOverTooLongForOneLineKeepsTheLinksAndWhatFits) {
  // rfind with position 0 can match only at the start, so this is a prefix test.
  auto is_link = [](const std::string& a) { return a.rfind("moravine:", 0) == 0; };
  // Two of `big` make 200 KiB and fit; a third makes 300 KiB and does not. `huge` is over the
  // limit by itself.
  const std::string big(100 * 1024, 'a'), huge(300 * 1024, 'h');
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool with_keep_first;
    // Choosing links first does not move them: with big, big, "--y", link, big, the link is
    // secured first, yet it is still handed over after "--y".
    std::vector<std::string> handed;
  };
  const Case cases[] = {
      {"everything fits", {"--x", "moravine://j/1"}, true, {"--x", "moravine://j/1"}},
      {"the link after 300 KiB of arguments", {big, big, big, "moravine://j/1"}, true, {big, big, "moravine://j/1"}},
      {"one argument larger than the whole", {"--x", huge, "moravine://j/1", "--y"}, true,
       {"--x", "moravine://j/1", "--y"}},
      {"links first, then in order what fits", {big, big, "--y", "moravine://j/1", big}, true,
       {big, big, "--y", "moravine://j/1"}},
      {"nothing to keep first: in order what fits", {big, big, big, "moravine://j/1"}, false,
       {big, big, "moravine://j/1"}},
      {"nothing fits but the link", {huge, huge, "moravine://j/1"}, true, {"moravine://j/1"}},
  };
  for (const Case& c : cases) {
    SecondInstance start{c.args, "/home/an", "tok"};
    // An empty KeepFirst means no preference; the link then survives only because it is small
    // enough for the room left after two big ones.
    std::string line = hand_over_line(start, c.with_keep_first ? KeepFirst(is_link) : KeepFirst{});
    EXPECT_LE(line.size(), kHandOverMaxBytes) << c.what;
    ASSERT_EQ(line.back(), '\n') << c.what;
    // Parsing proves that the line was shortened by whole arguments; a cut inside a string would
    // not parse.
    Json j = Json::parse(line);
    EXPECT_EQ(j["args"].get<std::vector<std::string>>(), c.handed) << c.what;
    EXPECT_EQ(j["cwd"], "/home/an") << c.what;
    EXPECT_EQ(j["token"], "tok") << c.what;
  }
  // Characters that JSON escapes count at their escaped length.
  SecondInstance controls{{std::string(50 * 1024, '\x01'), "moravine://j/1"}, "/", ""};
  EXPECT_LE(hand_over_line(controls, is_link).size(), kHandOverMaxBytes);
}

// The same shortening through the whole plugin, which also shows that the receiving end takes a
// line of more than 240 KiB.
TEST(SingleInstance, ASecondStartWithMoreArgumentsThanFitHandsOverTheLink) {
  auto root = temp_dir("single-long");
  Received got;
  auto first = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{}));
  ASSERT_TRUE(first.ok()) << first.error();
  Loop loop(first.value());
  SecondStart second;
  SingleInstancePlugin::Options options = second.options();
  options.keep_first = [](const std::string& a) { return a.rfind("moravine:", 0) == 0; };
  // Two of these make 240 KiB and still fit beside the link; three make 360 KiB and do not, so the
  // third is dropped.
  const std::string big(120 * 1024, 'a');
  auto again = build(root, std::make_unique<SingleInstancePlugin>(
                               SingleInstancePlugin::Callback{},
                               SecondInstance{{big, big, big, "moravine://j/abc"}, "/", ""}, options));
  EXPECT_FALSE(again.ok());
  EXPECT_EQ(second.exits, (std::vector<int>{0}));
  ASSERT_TRUE(got.wait_for(1));
  EXPECT_EQ(got.starts[0].args, (std::vector<std::string>{big, big, "moravine://j/abc"}));
}

TEST(SingleInstance, AProcessWithoutAWindowHandsOverOnlyWhenAnInstanceRuns) {
  auto root = temp_dir("single-nowindow");
  PathResolver paths(kId, env_in(root));
  // Nobody runs: nothing is handed over and the lock is not kept.
  auto none = SingleInstancePlugin::hand_over_to_running(paths, kId, SecondInstance{{"moravine://j/1"}, "/", ""});
  ASSERT_TRUE(none.ok()) << none.error();
  // False inside an ok result means that nobody was there to take it, which is kept apart from an
  // error.
  EXPECT_FALSE(none.value());
  Received got;
  auto first = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{},
                                                                   [](int) { ADD_FAILURE() << "must not hand over"; }));
  // Succeeds only if the call above let go of the lock; its exit function fails the test if this
  // start tries to hand over.
  ASSERT_TRUE(first.ok()) << first.error();
  Loop loop(first.value());
  auto handed = SingleInstancePlugin::hand_over_to_running(paths, kId, SecondInstance{{"moravine://j/2"}, "/", ""});
  ASSERT_TRUE(handed.ok()) << handed.error();
  EXPECT_TRUE(handed.value());
  ASSERT_TRUE(got.wait_for(1));
  EXPECT_EQ(got.starts[0].args, (std::vector<std::string>{"moravine://j/2"}));
}

// Descriptors of this process, apart from the one that lists them.
std::map<int, std::string> open_descriptors() {
  std::map<int, std::string> out;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = std::atoi(e->d_name);
    // Reading the folder needs a descriptor of its own, which is gone once this function returns.
    if (fd == ::dirfd(d)) continue;
    char target[512] = {};
    // readlink does not terminate its result, so the returned length decides how much of the
    // buffer is used.
    ssize_t n = ::readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), target, sizeof target - 1);
    out[fd] = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?";
  }
  ::closedir(d);
  return out;
}

TEST(SingleInstance, ItsDescriptorsCloseOnExec) {
  auto root = temp_dir("single-cloexec");
  // Descriptors that were open earlier, such as the test runner's, are not the plugin's concern
  // and are left out below.
  auto before = open_descriptors();
  Received got;
  auto first = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{}));
  ASSERT_TRUE(first.ok()) << first.error();
  Loop loop(first.value());
  // The acceptor's and a second start's descriptors as well.
  auto again = build(root, std::make_unique<SingleInstancePlugin>(SingleInstancePlugin::Callback{},
                                                                   SecondInstance{{"x"}, "/", ""}, [](int) {}));
  // By now the first instance has accepted and served a connection, so what it opened for that is
  // included if still open.
  ASSERT_TRUE(got.wait_for(1));
  std::size_t checked = 0;
  for (const auto& [fd, target] : open_descriptors()) {
    if (before.count(fd)) continue;
    ++checked;
    int flags = ::fcntl(fd, F_GETFD);
    EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC)) << "descriptor " << fd << " (" << target << ") is inherited";
  }
  // Keeps the test from passing when the loop above found nothing to check, as when /proc cannot
  // be read.
  EXPECT_GE(checked, 3u);  // the lock, the socket and the wake pipe at least
}

}  // namespace
}  // namespace weft
