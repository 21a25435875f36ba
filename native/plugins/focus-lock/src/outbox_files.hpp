#pragma once
// The file calls of the outbox, behind an interface so tests can watch their
// order (write, flush, rename, flush the folder) and make any of them fail.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "weft/result.hpp"

namespace moravine::focus_lock {

namespace fs = std::filesystem;

class OutboxFiles {
 public:
  virtual ~OutboxFiles() = default;
  // The whole file; nullopt when it does not exist.
  virtual weft::Result<std::optional<std::string>> read(const fs::path& file) = 0;
  // Creates the folder and its missing parents (mode 0777 before the umask);
  // answers the folders it made, outermost first.
  virtual weft::Result<std::vector<fs::path>> create_dirs(const fs::path& dir) = 0;
  // Opens for writing, creating or truncating (mode 0666 before the umask).
  virtual weft::Result<int> open_truncate(const fs::path& file) = 0;
  // Writes all the parts, one after the other, retrying writes a signal
  // interrupted.
  virtual weft::Result<void> write_all(int fd, std::span<const std::string_view> parts) = 0;
  // Forces the file's data to the storage device.
  virtual weft::Result<void> flush(int fd) = 0;
  virtual void close(int fd) = 0;
  // Replaces `to` in one step.
  virtual weft::Result<void> rename(const fs::path& from, const fs::path& to) = 0;
  // Moves only to a name not taken yet: false, and nothing moved, when `to` exists.
  virtual weft::Result<bool> rename_noreplace(const fs::path& from, const fs::path& to) = 0;
  // Forces a folder's entries (a rename, a new name) to the storage device.
  virtual weft::Result<void> flush_dir(const fs::path& dir) = 0;
};

// Keeps the folder of the outbox open between saves, so a save does not
// open it again for its flush. The descriptor serves only while the path
// still names the same folder: create_dirs looks at the path on every save
// anyway, and what it finds there decides whether the flush_dir that follows
// may use it. Not for two threads at once (the outbox's mutex covers every
// call).
class PosixOutboxFiles final : public OutboxFiles {
 public:
  PosixOutboxFiles() = default;
  PosixOutboxFiles(const PosixOutboxFiles&) = delete;
  PosixOutboxFiles& operator=(const PosixOutboxFiles&) = delete;
  ~PosixOutboxFiles() override;

  weft::Result<std::optional<std::string>> read(const fs::path& file) override;
  weft::Result<std::vector<fs::path>> create_dirs(const fs::path& dir) override;
  weft::Result<int> open_truncate(const fs::path& file) override;
  weft::Result<void> write_all(int fd, std::span<const std::string_view> parts) override;
  weft::Result<void> flush(int fd) override;
  void close(int fd) override;
  weft::Result<void> rename(const fs::path& from, const fs::path& to) override;
  weft::Result<bool> rename_noreplace(const fs::path& from, const fs::path& to) override;
  weft::Result<void> flush_dir(const fs::path& dir) override;

 private:
  struct Identity {
    unsigned long long dev = 0, ino = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
  };
  void release();

  std::optional<fs::path> asked_;  // the folder of the save under way, until its flush_dir
  std::optional<Identity> seen_;   // what create_dirs found at that path
  int held_fd_ = -1;
  fs::path held_path_;
  Identity held_id_;
};

}  // namespace moravine::focus_lock
