// Started by the spawn tests in place of xdg-open: writes what it inherited
// into the file named by its one argument (written whole, then renamed).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string above;
  long max = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
  for (int fd = 3; fd < max; ++fd)
    if (::fcntl(fd, F_GETFD) != -1) above += " " + std::to_string(fd);
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  struct sigaction pipe_action {};
  sigaction(SIGPIPE, nullptr, &pipe_action);
  std::string tmp = std::string(argv[1]) + ".tmp";
  {
    std::ofstream out(tmp);
    out << "descriptors above 2:" << (above.empty() ? " none" : above) << "\n"
        << "own session: " << (::getsid(0) == ::getpid() ? "yes" : "no") << "\n"
        << "SIGTERM blocked: " << (sigismember(&blocked, SIGTERM) ? "yes" : "no") << "\n"
        << "SIGPIPE: " << (pipe_action.sa_handler == SIG_IGN ? "ignored" : "default") << "\n";
  }
  return std::rename(tmp.c_str(), argv[1]) == 0 ? 0 : 1;
}
