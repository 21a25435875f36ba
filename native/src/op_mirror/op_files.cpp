#include "op_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace moravine::op_mirror {

namespace {
weft::Err sys_error() { return weft::Err{std::strerror(errno)}; }
}  // namespace

weft::Result<std::vector<fs::path>> PosixOpFiles::create_dirs(const fs::path& dir) {
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty() && p != p.root_path(); p = p.parent_path()) {
    struct stat st{};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return weft::Err{std::strerror(ENOTDIR)};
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

weft::Result<int> PosixOpFiles::open_truncate(const fs::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return sys_error();
  return fd;
}

weft::Result<void> PosixOpFiles::write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return sys_error();
    done += static_cast<std::size_t>(n);
  }
  return {};
}

weft::Result<void> PosixOpFiles::flush(int fd) {
#ifdef F_FULLFSYNC
  while (::fcntl(fd, F_FULLFSYNC) != 0) {
#else
  while (::fsync(fd) != 0) {
#endif
    if (errno != EINTR) return sys_error();
  }
  return {};
}

void PosixOpFiles::close(int fd) { ::close(fd); }

weft::Result<void> PosixOpFiles::rename(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return sys_error();
  return {};
}

weft::Result<void> PosixOpFiles::flush_dir(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return sys_error();
  auto r = flush(fd);
  ::close(fd);
  return r;
}

weft::Result<std::optional<std::vector<std::string>>> PosixOpFiles::list(const fs::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    if (errno == ENOENT) return std::optional<std::vector<std::string>>();
    return sys_error();
  }
  std::vector<std::string> names;
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(d);
  return std::optional<std::vector<std::string>>(std::move(names));
}

weft::Result<std::uint64_t> PosixOpFiles::size(const fs::path& file) {
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) return sys_error();
  if (!S_ISREG(st.st_mode)) return weft::Err{"not a regular file"};
  return static_cast<std::uint64_t>(st.st_size);
}

weft::Result<weft::Bytes> PosixOpFiles::read(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sys_error();
  weft::Bytes out;
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      auto e = sys_error();
      ::close(fd);
      return e;
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

weft::Result<void> PosixOpFiles::remove_file(const fs::path& file) {
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return sys_error();
  return {};
}

weft::Result<void> PosixOpFiles::remove_tree(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return weft::Err{ec.message()};
  return {};
}

}  // namespace moravine::op_mirror
