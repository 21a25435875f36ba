/*
 * Makes the staging folder for a new release and then puts it in place of the install folder.
 * make_staging_dir() comes first; once the release is unpacked there, swap_in() exchanges the two
 * folders, or renames them one after the other where exchange is unsupported. The renames go
 * through SwapOps, whose functions report an errno value instead of setting errno.
 */
#include "updater_swap.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cerrno>

#include "updater_staging.hpp"

namespace weft::updater {
namespace {

std::string failure(const char* what, const std::filesystem::path& a, const std::filesystem::path& b, int err) {
  return std::string(what) + " " + a.string() + " -> " + b.string() + ": " + ::strerror(err);
}

}  // namespace

SwapOps system_swap_ops() {
  return SwapOps{
      [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
      },
      [](const std::filesystem::path& from, const std::filesystem::path& to) {
        // RENAME_NOREPLACE: never clobber something that appeared meanwhile.
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
      },
  };
}

// Takes no lock: the caller must hold the InstallLock, or the cleanup could delete another
// install's staging folder.
Result<std::filesystem::path> make_staging_dir(const std::filesystem::path& install_dir) {
  const std::filesystem::path dir = install_folder(install_dir);
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir.parent_path(), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (is_staging_name(it->path().filename().string(), dir)) std::filesystem::remove_all(it->path(), ec);
  std::string pattern = (dir.parent_path() / (staging_prefix(dir) + "XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in `pattern`, which is then the path returned.
  if (!::mkdtemp(pattern.data()))
    return Err{"cannot make a folder beside " + dir.string() + ": " + ::strerror(errno)};
  return std::filesystem::path(pattern);
}

Result<std::filesystem::path> swap_in(const std::filesystem::path& staged, const std::filesystem::path& install_dir,
                                      const SwapOps& ops) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link at install_dir counts as present.
  if (!std::filesystem::exists(std::filesystem::symlink_status(install_dir, ec))) {
    if (int err = ops.rename(staged, install_dir)) return Err{failure("cannot move", staged, install_dir, err)};
    return std::filesystem::path();
  }
  int err = ops.exchange(staged, install_dir);
  // After the exchange the old contents lie under the staged path.
  if (err == 0) return staged;
  // These three say that the exchange itself is not supported; other errors would hit plain
  // renames too or need reporting.
  if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
    return Err{failure("cannot swap", staged, install_dir, err)};

  // No atomic exchange here: move the old folder aside, the new one in.
  std::filesystem::path aside = staged;
  aside += "-old";
  if (int e = ops.rename(install_dir, aside)) return Err{failure("cannot move", install_dir, aside, e)};
  if (int e = ops.rename(staged, install_dir)) {
    // Between the two renames install_dir does not exist, so a failure of the second must restore
    // it.
    if (int back = ops.rename(aside, install_dir))
      return Err{failure("cannot move", staged, install_dir, e) + "; and the old folder could not be put back, it is " +
                 aside.string() + " (" + ::strerror(back) + ")"};
    return Err{failure("cannot move", staged, install_dir, e)};
  }
  return aside;
}

}  // namespace weft::updater
