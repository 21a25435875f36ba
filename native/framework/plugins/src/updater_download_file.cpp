/*
 * Creates, fills and finally deletes the temporary file that holds a downloaded archive.
 */
#include "updater_download_file.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "updater_staging.hpp"

namespace weft::updater {

Result<DownloadFile> DownloadFile::create(const std::filesystem::path& install_dir) {
  const std::filesystem::path dir = install_folder(install_dir);
  std::string pattern = (dir.parent_path() / (download_prefix(dir) + "XXXXXX")).string();
  // mkostemp replaces the X's in place, so `pattern` holds the real name afterwards.
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return Err{"cannot make a file beside " + dir.string() + ": " + std::strerror(errno)};
  return DownloadFile(fd, std::filesystem::path(pattern));
}

// The source is left with -1 and an empty path, so its destructor neither closes nor deletes the
// file.
DownloadFile::DownloadFile(DownloadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::exchange(other.path_, {})), size_(other.size_) {}

DownloadFile::~DownloadFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

Result<void> DownloadFile::append(std::span<const unsigned char> data) {
  // write() may take only part: of 100 bytes, 60 and then 40.
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so EIO is reported.
    if (n <= 0) return Err{"cannot write " + path_.string() + ": " + std::strerror(n < 0 ? errno : EIO)};
    data = data.subspan(static_cast<std::size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
  return {};
}

}  // namespace weft::updater
