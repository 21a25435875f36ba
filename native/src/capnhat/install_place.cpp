/*
 * Decides whether the running executable sits in the one folder an update may replace, and gives
 * the reason when it does not. The checks run in a fixed order and the first to fail supplies the
 * reason: a known absolute path, a writable folder, then a match with the per-user folder.
 */
#include "install_place.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace moravine::capnhat {

InstallPlace install_place(const std::filesystem::path& executable,
                           const std::optional<std::filesystem::path>& data_dir, const WriteCheck& can_write) {
  InstallPlace place;
  place.folder = executable.parent_path();
  if (executable.empty() || !executable.is_absolute()) {
    place.disabled_because = "the running executable is unknown";
    return place;
  }
  if (auto why = can_write(place.folder)) {
    place.disabled_because = "cannot write the install folder " + place.folder.string() + ": " + *why +
                             "; a system-wide install gets its updates from the package manager";
    return place;
  }
  const std::filesystem::path own = data_dir ? (*data_dir / kPerUserFolder).lexically_normal() : std::filesystem::path();
  // The comparison is on normalized text, so data/./app equals data/app, but symbolic links are
  // not resolved. Without a data folder own stays empty and the update is disabled.
  if (own.empty() || place.folder.lexically_normal() != own) {
    place.disabled_because = place.folder.string() + " is not the per-user install folder" +
                             (own.empty() ? std::string() : " " + own.string());
  }
  return place;
}

std::optional<std::string> folder_writable(const std::filesystem::path& folder) {
  for (const auto& p : {folder, folder.parent_path()})
    if (::access(p.c_str(), W_OK) != 0) return p.string() + ": " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace moravine::capnhat
