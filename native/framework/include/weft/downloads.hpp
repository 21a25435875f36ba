#pragma once
// Where a file the page hands over (a Blob URL with a download name) is
// saved: the user's Downloads folder, under the page's name made safe. The
// name comes from the page, so nothing in it may reach outside the folder.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "weft/paths.hpp"
#include "weft/result.hpp"

namespace weft {

// Used when the page's name has nothing left after cleaning.
inline constexpr std::string_view kDownloadFallbackName = "download";
// Longest file name most Linux file systems take, in bytes.
inline constexpr std::size_t kDownloadNameMax = 255;

// The last path component of `suggested`, without control characters,
// leading dots and surrounding spaces, cut to kDownloadNameMax bytes on a
// UTF-8 boundary (keeping the extension where it fits).
std::string safe_download_name(std::string_view suggested);

// $XDG_DOWNLOAD_DIR as user-dirs.dirs sets it ("$HOME/..." or absolute),
// else ~/Downloads. `read_file` returns the user-dirs file's text, or
// nothing when it is missing.
Result<std::filesystem::path> downloads_dir(
    const EnvLookup& env, const std::function<std::optional<std::string>(const std::filesystem::path&)>& read_file);

// `dir`/`name`, or "stem (n).ext" with the first free n when taken.
std::filesystem::path free_download_path(const std::filesystem::path& dir, const std::string& name,
                                         const std::function<bool(const std::filesystem::path&)>& exists);

// Whether the shell saves a download from this URL: only Blob URLs, which
// the page itself made.
bool is_page_download(std::string_view url);

}  // namespace weft
