/*
 * Carries out the mirror's file operations on a POSIX system. Most calls go straight to the shared
 * posix helpers; listing and removal are done here because a missing file or folder has a meaning
 * of its own there. Failures come back as results holding the system's message.
 */
#include "op_files.hpp"

#include "weft/posix_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace moravine::op_mirror {

namespace posix = weft::posix;

namespace {
// Reads errno, so it must be called before another system call can overwrite it.
weft::Err sys_error() { return weft::Err{std::strerror(errno)}; }
}  // namespace

weft::Result<std::vector<fs::path>> PosixOpFiles::create_dirs(const fs::path& dir) { return posix::create_dirs(dir); }

weft::Result<int> PosixOpFiles::open_truncate(const fs::path& file) { return posix::open_truncate(file); }

weft::Result<void> PosixOpFiles::write_all(int fd, std::span<const std::uint8_t> bytes) {
  return posix::write_all(fd, bytes.data(), bytes.size());
}

weft::Result<void> PosixOpFiles::flush(int fd) { return posix::flush(fd); }

void PosixOpFiles::close(int fd) { posix::close(fd); }

weft::Result<void> PosixOpFiles::rename(const fs::path& from, const fs::path& to) { return posix::rename(from, to); }

weft::Result<void> PosixOpFiles::flush_dir(const fs::path& dir) { return posix::flush_dir(dir); }

weft::Result<std::optional<std::vector<std::string>>> PosixOpFiles::list(const fs::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    // A folder that does not exist is an answer, kept apart from both an empty folder and a
    // failure.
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

weft::Result<weft::Bytes> PosixOpFiles::read(const fs::path& file, std::uint64_t most) {
  return posix::read_regular(file, most);
}

weft::Result<void> PosixOpFiles::remove_file(const fs::path& file) {
  // A file that is already gone counts as removed, so repeating a removal succeeds.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return sys_error();
  return {};
}

weft::Result<void> PosixOpFiles::remove_tree(const fs::path& dir) {
  std::error_code ec;
  // The overload with an error code reports failures there, which lets them be returned as a
  // result.
  fs::remove_all(dir, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return weft::Err{ec.message()};
  return {};
}

}  // namespace moravine::op_mirror
