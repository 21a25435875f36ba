#pragma once
// What an install keeps beside the install folder `<parent>/<name>` while it
// runs, and what a killed install leaves there:
//   .<name>.update-XXXXXX       the unpacked release (make_staging_dir)
//   .<name>.update-XXXXXX-old   the old folder moved aside (swap_in)
//   .<name>.download-XXXXXX     the archive on its way in
// XXXXXX being the six letters or digits mkdtemp/mkstemp put there. Only
// names of exactly this form are ever removed.
//
// An install holds the InstallLock (an flock on the parent folder) from its
// download to its end, so a cleanup elsewhere, in this process or another,
// leaves a running install's files alone.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "weft/result.hpp"

namespace weft::updater {

// `install_dir` without a trailing separator.
std::filesystem::path install_folder(const std::filesystem::path& install_dir);

std::string staging_prefix(const std::filesystem::path& install_dir);   // ".<name>.update-"
std::string download_prefix(const std::filesystem::path& install_dir);  // ".<name>.download-"

// A staging folder's name (or its "-old" companion) of this install folder.
bool is_staging_name(std::string_view file_name, const std::filesystem::path& install_dir);
// A staging or download name of this install folder.
bool is_leftover_name(std::string_view file_name, const std::filesystem::path& install_dir);

class InstallLock {
 public:
  // Fails at once when another install beside `install_dir` holds it.
  static Result<InstallLock> take(const std::filesystem::path& install_dir);
  InstallLock(InstallLock&& other) noexcept;
  InstallLock& operator=(InstallLock&&) = delete;
  InstallLock(const InstallLock&) = delete;
  ~InstallLock();

 private:
  explicit InstallLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Removes the leftovers beside `install_dir`; the caller holds the lock.
// Answers what was removed.
std::vector<std::filesystem::path> remove_leftovers(const std::filesystem::path& install_dir, const InstallLock& held);

// The same at start-up: nothing is removed while an install holds the lock.
std::vector<std::filesystem::path> remove_leftovers_unless_installing(const std::filesystem::path& install_dir);

}  // namespace weft::updater
