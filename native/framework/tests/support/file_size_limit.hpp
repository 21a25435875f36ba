#pragma once
// Caps the size of every file this process writes (RLIMIT_FSIZE) while it
// lives. The kernel then cuts a write at the cap short and fails the next one
// with EFBIG: a real short write, as a full disk gives, without filling one.
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <system_error>

namespace weft::testing_support {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) throw std::system_error(errno, std::generic_category(), "getrlimit");
    // Past the cap the kernel also sends SIGXFSZ, which would end the process.
    saved_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = saved_;
    capped.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &capped) != 0) throw std::system_error(errno, std::generic_category(), "setrlimit");
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_signal_);
  }

 private:
  rlimit saved_{};
  sighandler_t saved_signal_ = SIG_DFL;
};

}  // namespace weft::testing_support
