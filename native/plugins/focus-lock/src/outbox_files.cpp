#include "outbox_files.hpp"

#include "weft/posix_file.hpp"

namespace moravine::focus_lock {

namespace posix = weft::posix;

weft::Result<std::optional<std::string>> PosixOutboxFiles::read(const fs::path& file) { return posix::read_all(file); }

weft::Result<std::vector<fs::path>> PosixOutboxFiles::create_dirs(const fs::path& dir) { return posix::create_dirs(dir); }

weft::Result<int> PosixOutboxFiles::open_truncate(const fs::path& file) { return posix::open_truncate(file); }

weft::Result<void> PosixOutboxFiles::write_all(int fd, std::string_view bytes) {
  return posix::write_all(fd, bytes.data(), bytes.size());
}

weft::Result<void> PosixOutboxFiles::flush(int fd) { return posix::flush(fd); }

void PosixOutboxFiles::close(int fd) { posix::close(fd); }

weft::Result<void> PosixOutboxFiles::rename(const fs::path& from, const fs::path& to) { return posix::rename(from, to); }

weft::Result<bool> PosixOutboxFiles::rename_noreplace(const fs::path& from, const fs::path& to) {
  return posix::rename_noreplace(from, to);
}

weft::Result<void> PosixOutboxFiles::flush_dir(const fs::path& dir) { return posix::flush_dir(dir); }

}  // namespace moravine::focus_lock
