/*
 * Starts real child programs to check what a launched browser would inherit from the shell. The
 * parent first opens descriptors and changes its signal settings, then launches a helper that
 * writes its own view of them to a file, which is compared as text.
 */
#include "platform/spawn.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/link_opener.hpp"
#include "temp_folder.hpp"

namespace moravine {
namespace {

// Tries 500 times with 10 ms between tries. Reading as soon as the file opens is enough because
// the helper renames a finished file into place, so a half-written report is not seen.
std::optional<std::string> wait_for_file(const std::filesystem::path& p) {
  for (int i = 0; i < 500; ++i) {  // at most 5 s
    std::ifstream in(p);
    if (in) {
      std::stringstream s;
      s << in.rdbuf();
      return s.str();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

TEST(Spawn, TheBrowserInheritsNoDescriptorOfOursAndLivesApart) {
  // Held without close-on-exec, as the libraries' own may be: a connected
  // socket pair, a pipe, a listening loopback socket and the random device.
  int pair[2], pipe_fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_EQ(::pipe(pipe_fds), 0);
  int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(tcp, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(tcp, 1), 0);
  int urandom = ::open("/dev/urandom", O_RDONLY);
  ASSERT_GE(urandom, 0);
  // And signal settings a child would otherwise keep.
  sigset_t term, old_mask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &old_mask), 0);
  auto old_pipe = ::signal(SIGPIPE, SIG_IGN);

  weft::testing_support::TempFolder dir("moravine-spawn");
  auto report = dir / "report";
  // The report path goes where a link would, and becomes the helper's one argument. The
  // descriptors and signal settings must still be in place at this call.
  auto opened = XdgOpen(MORAVINE_FD_REPORT).open(report.string());

  ::signal(SIGPIPE, old_pipe);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  // The cleanup comes before the checks on the result, so a failed launch does not leave this
  // process with altered signals or open descriptors.
  for (int fd : {pair[0], pair[1], pipe_fds[0], pipe_fds[1], tcp, urandom}) ::close(fd);

  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(wait_for_file(report).value_or("(no report)"),
            "descriptors above 2: none\n"
            "own session: yes\n"
            "SIGTERM blocked: no\n"
            "SIGPIPE: default\n");
}

// A failed start must reach the caller as the system's error text, not as a child that quietly
// exits. An empty command line is refused too.
TEST(Spawn, AProgramThatCannotStartIsAnError) {
  auto r = XdgOpen("/nonexistent/xdg-open").open("https://a.vn/");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No such file or directory");
  EXPECT_FALSE(spawn_detached({}).ok());
}

}  // namespace
}  // namespace moravine
