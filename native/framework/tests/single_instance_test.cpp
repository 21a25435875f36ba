#include "weft/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <condition_variable>
#include <mutex>

#include "plugin_test_support.hpp"

namespace weft {
namespace {

using namespace testing_support;

struct Received {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<SecondInstance> starts;
  bool on_main = false;

  SingleInstancePlugin::Callback callback() {
    return [this](App& app, const SecondInstance& s) {
      std::lock_guard lock(mu);
      on_main = app.on_main_thread();
      starts.push_back(s);
      cv.notify_all();
    };
  }
  bool wait_for(std::size_t n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(5), [&] { return starts.size() >= n; });
  }
};

Result<App> build(const std::filesystem::path& root, std::unique_ptr<SingleInstancePlugin> plugin) {
  Builder b(std::make_unique<HeadlessBackend>());
  b.paths(PathResolver("vn.edu.test.plugins", env_in(root))).plugin(std::move(plugin));
  return b.build(plugin_context());
}

TEST(SingleInstance, ASecondStartHandsOverAndEnds) {
  auto root = temp_dir("single");
  Received got;
  auto first = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{{"first"}, "/", ""}));
  ASSERT_TRUE(first.ok()) << first.error();
  Loop loop(first.value());

  std::vector<int> exits;
  SecondInstance second{{"moravine://j/abc", "--flag"}, "/home/an/Tải về", "token-123"};
  auto again = build(root, std::make_unique<SingleInstancePlugin>(
                               SingleInstancePlugin::Callback{}, second, [&](int code) { exits.push_back(code); }));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(exits, (std::vector<int>{0}));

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
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = (root / "run" / "vn.edu.test.plugins.sock").string();
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);

  Received got;
  {
    auto first = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{}));
    ASSERT_TRUE(first.ok()) << first.error();
    Loop loop(first.value());
    loop.stop();
  }
  // The first one has ended: the next start is a first instance again.
  auto next = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{},
                                                                  [](int) { FAIL() << "must not hand over"; }));
  EXPECT_TRUE(next.ok());
}

TEST(SingleInstance, JunkOnTheSocketIsIgnored) {
  auto root = temp_dir("single-junk");
  Received got;
  auto first = build(root, std::make_unique<SingleInstancePlugin>(got.callback(), SecondInstance{}));
  ASSERT_TRUE(first.ok());
  Loop loop(first.value());
  std::string path = (root / "run" / "vn.edu.test.plugins.sock").string();
  for (const char* junk : {"not json\n", "{\"args\": [1, 2]}\n", "[]\n"}) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_GT(::send(fd, junk, std::strlen(junk), MSG_NOSIGNAL), 0);
    char buf[8];
    EXPECT_LE(::recv(fd, buf, sizeof buf, 0), 0) << junk;  // closed without "ok"
    ::close(fd);
  }
  // A real hand-over still works after the junk.
  auto again = build(root, std::make_unique<SingleInstancePlugin>(SingleInstancePlugin::Callback{},
                                                                   SecondInstance{{"x"}, "/", ""}, [](int) {}));
  EXPECT_FALSE(again.ok());
  ASSERT_TRUE(got.wait_for(1));
  EXPECT_EQ(got.starts.size(), 1u);
}

}  // namespace
}  // namespace weft
