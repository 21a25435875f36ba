#pragma once
// The archive on its way in: a file of its own beside the install folder
// (`.<name>.download-XXXXXX`, mode 0600; see updater_staging.hpp), written as
// the body comes, so the download never sits in memory, and removed when
// this lets go of it, whichever way the install ends.

#include <cstdint>
#include <filesystem>
#include <span>

#include "weft/result.hpp"

namespace weft::updater {

class DownloadFile {
 public:
  static Result<DownloadFile> create(const std::filesystem::path& install_dir);
  DownloadFile(DownloadFile&& other) noexcept;
  DownloadFile& operator=(DownloadFile&&) = delete;
  DownloadFile(const DownloadFile&) = delete;
  ~DownloadFile();

  Result<void> append(std::span<const unsigned char> data);
  const std::filesystem::path& path() const { return path_; }
  std::uint64_t size() const { return size_; }

 private:
  DownloadFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
  std::uint64_t size_ = 0;
};

}  // namespace weft::updater
