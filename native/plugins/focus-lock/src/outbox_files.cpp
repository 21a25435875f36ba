#include "outbox_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "weft/posix_file.hpp"

namespace moravine::focus_lock {

namespace posix = weft::posix;

weft::Result<std::optional<std::string>> PosixOutboxFiles::read(const fs::path& file) { return posix::read_all(file); }

PosixOutboxFiles::~PosixOutboxFiles() { release(); }

weft::Result<std::vector<fs::path>> PosixOutboxFiles::create_dirs(const fs::path& dir) {
  asked_ = dir;
  seen_.reset();
  struct stat st{};
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    seen_ = Identity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    return std::vector<fs::path>();
  }
  return posix::create_dirs(dir);
}

weft::Result<int> PosixOutboxFiles::open_truncate(const fs::path& file) { return posix::open_truncate(file); }

weft::Result<void> PosixOutboxFiles::write_all(int fd, std::span<const std::string_view> parts) {
  return posix::write_all(fd, parts);
}

weft::Result<void> PosixOutboxFiles::flush(int fd) { return posix::flush(fd); }

void PosixOutboxFiles::close(int fd) { posix::close(fd); }

weft::Result<void> PosixOutboxFiles::rename(const fs::path& from, const fs::path& to) { return posix::rename(from, to); }

weft::Result<bool> PosixOutboxFiles::rename_noreplace(const fs::path& from, const fs::path& to) {
  return posix::rename_noreplace(from, to);
}

weft::Result<void> PosixOutboxFiles::flush_dir(const fs::path& dir) {
  // Only the folder of the save under way is held; its parents and any other
  // folder are opened for the flush alone.
  if (!asked_ || *asked_ != dir) return posix::flush_dir(dir);
  asked_.reset();
  const std::optional<Identity> seen = std::exchange(seen_, std::nullopt);
  if (held_fd_ < 0 || held_path_ != dir || !seen || *seen != held_id_) {
    // Another folder, or the path may name another one now: open it afresh.
    release();
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return weft::Err{std::strerror(errno)};
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
      weft::Err e{std::strerror(errno)};
      ::close(fd);
      return e;
    }
    held_fd_ = fd;
    held_path_ = dir;
    held_id_ = Identity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  }
  auto r = posix::flush(held_fd_);
  if (!r) release();  // a descriptor the disk failed on is not trusted again
  return r;
}

void PosixOutboxFiles::release() {
  if (held_fd_ >= 0) ::close(held_fd_);
  held_fd_ = -1;
  held_path_.clear();
}

}  // namespace moravine::focus_lock
