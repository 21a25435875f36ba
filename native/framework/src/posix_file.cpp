#include "weft/posix_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace weft::posix {

namespace {
Err sys_error() { return Err{std::strerror(errno)}; }
}  // namespace

Result<std::optional<std::string>> read_all(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return sys_error();
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      auto e = sys_error();
      ::close(fd);
      return e;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(out));
}

Result<std::vector<std::uint8_t>> read_regular(const fs::path& file, std::uint64_t most) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return sys_error();
  auto refuse = [fd](Err e) {
    ::close(fd);
    return e;
  };
  struct stat st{};
  if (::fstat(fd, &st) != 0) return refuse(sys_error());
  if (!S_ISREG(st.st_mode)) return refuse(Err{"not a regular file"});
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > most) return refuse(Err{"larger than " + std::to_string(most) + " bytes"});
  // One byte more than allowed tells a file that grew since fstat.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      if (out.size() > most) return refuse(Err{"larger than " + std::to_string(most) + " bytes"});
      out.resize(std::min<std::uint64_t>(most + 1, out.size() * 2));
    }
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(sys_error());
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  return out;
}

Result<std::vector<fs::path>> create_dirs(const fs::path& dir) {
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    struct stat st{};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return Err{std::strerror(ENOTDIR)};
      break;
    }
    if (errno != ENOENT) return sys_error();
    missing.push_back(p);
  }
  std::vector<fs::path> made;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) != 0) {
      if (errno == EEXIST) continue;  // made by someone else meanwhile
      return sys_error();
    }
    made.push_back(*it);
  }
  return made;
}

Result<int> open_truncate(const fs::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return sys_error();
  return fd;
}

Result<void> write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return sys_error();
    if (n == 0) return Err{"the write stopped after " + std::to_string(done) + " of " + std::to_string(size) + " bytes"};
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<void> write_all(int fd, std::span<const std::string_view> parts) {
  std::vector<iovec> left;
  left.reserve(parts.size());
  std::size_t size = 0;
  for (std::string_view p : parts) {
    if (p.empty()) continue;  // writev answers 0 for nothing, which would read as a stop
    left.push_back(iovec{const_cast<char*>(p.data()), p.size()});
    size += p.size();
  }
  std::size_t done = 0, next = 0;  // the first part not wholly written
  while (next < left.size()) {
    const int count = static_cast<int>(std::min<std::size_t>(left.size() - next, IOV_MAX));
    ssize_t n = ::writev(fd, left.data() + next, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return sys_error();
    if (n == 0) return Err{"the write stopped after " + std::to_string(done) + " of " + std::to_string(size) + " bytes"};
    done += static_cast<std::size_t>(n);
    for (auto k = static_cast<std::size_t>(n); k > 0;) {
      iovec& v = left[next];
      const std::size_t step = std::min(k, v.iov_len);
      v.iov_base = static_cast<char*>(v.iov_base) + step;
      v.iov_len -= step;
      k -= step;
      if (v.iov_len == 0) ++next;
    }
  }
  return {};
}

Result<void> flush(int fd) {
#ifdef F_FULLFSYNC
  while (::fcntl(fd, F_FULLFSYNC) != 0) {
#else
  while (::fsync(fd) != 0) {
#endif
    if (errno != EINTR) return sys_error();
  }
  return {};
}

void close(int fd) { ::close(fd); }

Result<void> rename(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return sys_error();
  return {};
}

Result<bool> rename_noreplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) return sys_error();
  // A file system without the flag: look first. Not atomic, but the folders
  // this is used in are the application's own.
  struct stat st{};
  if (::lstat(to.c_str(), &st) == 0) return false;
  if (errno != ENOENT) return sys_error();
  if (::rename(from.c_str(), to.c_str()) != 0) return sys_error();
  return true;
}

Result<void> flush_dir(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return sys_error();
  auto r = flush(fd);
  ::close(fd);
  return r;
}

}  // namespace weft::posix
