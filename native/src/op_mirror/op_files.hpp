#pragma once
// The file-system calls of the op mirror, behind an interface so tests can
// watch their order (write, flush, rename, flush the folder) and make any of
// them fail.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "weft/invoke.hpp"
#include "weft/result.hpp"

namespace moravine::op_mirror {

namespace fs = std::filesystem;

class OpFiles {
 public:
  virtual ~OpFiles() = default;
  // Creates the folder and its missing parents; answers the folders it made,
  // outermost first.
  virtual weft::Result<std::vector<fs::path>> create_dirs(const fs::path& dir) = 0;
  // Opens for writing, creating or truncating (mode 0666 before the umask).
  virtual weft::Result<int> open_truncate(const fs::path& file) = 0;
  virtual weft::Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) = 0;
  // Forces the file's data to the storage device (F_FULLFSYNC where the
  // platform has it, fsync here).
  virtual weft::Result<void> flush(int fd) = 0;
  virtual void close(int fd) = 0;
  // Replaces `to` in one step.
  virtual weft::Result<void> rename(const fs::path& from, const fs::path& to) = 0;
  // Forces a folder's entries (a rename, a new name) to the storage device.
  virtual weft::Result<void> flush_dir(const fs::path& dir) = 0;
  // Entry names; nullopt when the folder does not exist.
  virtual weft::Result<std::optional<std::vector<std::string>>> list(const fs::path& dir) = 0;
  // A regular file of at most `most` bytes. It is sized on the opened
  // descriptor, so anything else or larger is refused before a byte is read.
  virtual weft::Result<weft::Bytes> read(const fs::path& file, std::uint64_t most) = 0;
  // A missing file or folder counts as removed.
  virtual weft::Result<void> remove_file(const fs::path& file) = 0;
  virtual weft::Result<void> remove_tree(const fs::path& dir) = 0;
};

class PosixOpFiles final : public OpFiles {
 public:
  weft::Result<std::vector<fs::path>> create_dirs(const fs::path& dir) override;
  weft::Result<int> open_truncate(const fs::path& file) override;
  weft::Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) override;
  weft::Result<void> flush(int fd) override;
  void close(int fd) override;
  weft::Result<void> rename(const fs::path& from, const fs::path& to) override;
  weft::Result<void> flush_dir(const fs::path& dir) override;
  weft::Result<std::optional<std::vector<std::string>>> list(const fs::path& dir) override;
  weft::Result<weft::Bytes> read(const fs::path& file, std::uint64_t most) override;
  weft::Result<void> remove_file(const fs::path& file) override;
  weft::Result<void> remove_tree(const fs::path& dir) override;
};

}  // namespace moravine::op_mirror
