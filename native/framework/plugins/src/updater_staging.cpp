/*
 * Names, locks and clears the temporary entries that an install puts beside its folder. The prefix
 * functions build the names and the is_ functions recognize them, all through install_folder(), so
 * a trailing slash makes no difference. Removal works on names alone and therefore needs the
 * InstallLock: remove_leftovers() asks the caller for it, and remove_leftovers_unless_installing()
 * takes it itself.
 */
#include "updater_staging.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace weft::updater {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTemplateChars = 6;

// `rest` is exactly the six characters mkdtemp/mkstemp fill in.
bool template_chars(std::string_view rest) {
  if (rest.size() != kTemplateChars) return false;
  for (char c : rest)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

bool named(std::string_view name, const std::string& prefix, bool old_allowed) {
  if (!name.starts_with(prefix)) return false;
  std::string_view rest = name.substr(prefix.size());
  if (old_allowed && rest.ends_with("-old")) rest.remove_suffix(4);
  return template_chars(rest);
}

// Takes no lock itself; both callers see to that. An unreadable parent folder gives an empty list.
std::vector<fs::path> remove_matching(const fs::path& install_dir) {
  std::vector<fs::path> removed;
  const fs::path dir = install_folder(install_dir);
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir.parent_path(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (!is_leftover_name(it->path().filename().string(), dir)) continue;
    // Kept apart from `ec`, so one entry that cannot be removed does not end the loop.
    std::error_code gone;
    fs::remove_all(it->path(), gone);  // a link is removed, never followed
    if (!gone) removed.push_back(it->path());
  }
  return removed;
}

}  // namespace

fs::path install_folder(const fs::path& install_dir) {
  fs::path dir = install_dir.lexically_normal();
  // "/opt/app/" has an empty last part; its parent path is "/opt/app", the folder meant.
  if (!dir.has_filename()) dir = dir.parent_path();
  return dir;
}

std::string staging_prefix(const fs::path& install_dir) {
  return "." + install_folder(install_dir).filename().string() + ".update-";
}

std::string download_prefix(const fs::path& install_dir) {
  return "." + install_folder(install_dir).filename().string() + ".download-";
}

bool is_staging_name(std::string_view file_name, const fs::path& install_dir) {
  return named(file_name, staging_prefix(install_dir), true);
}

bool is_leftover_name(std::string_view file_name, const fs::path& install_dir) {
  return is_staging_name(file_name, install_dir) || named(file_name, download_prefix(install_dir), false);
}

Result<InstallLock> InstallLock::take(const fs::path& install_dir) {
  const fs::path parent = install_folder(install_dir).parent_path();
  int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Err{"cannot open " + parent.string() + ": " + std::strerror(errno)};
  // An flock belongs to the open file, so a second take() in the same process is refused too. The
  // kernel drops it when the process dies, leaving no stale lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved because close() may change errno.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Err{"another update is being installed beside " + install_dir.string()};
    return Err{"cannot lock " + parent.string() + ": " + std::strerror(err)};
  }
  return InstallLock(fd);
}

// The source is left with -1, so only one of the two closes the descriptor.
InstallLock::InstallLock(InstallLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstallLock::~InstallLock() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with its descriptor
}

std::vector<fs::path> remove_leftovers(const fs::path& install_dir, const InstallLock&) {
  return remove_matching(install_dir);
}

std::vector<fs::path> remove_leftovers_unless_installing(const fs::path& install_dir) {
  // Held until the return, so no install can start during the removal.
  auto lock = InstallLock::take(install_dir);
  if (!lock) return {};
  return remove_matching(install_dir);
}

}  // namespace weft::updater
