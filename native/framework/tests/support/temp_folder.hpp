#pragma once
// A folder of one test's own under $TMPDIR (else /tmp): made with mkdtemp, so
// parallel runs never share one, and removed with everything in it when the
// test lets go of it, whatever the test left inside.
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace weft::testing_support {

class TempFolder {
 public:
  // The folder is `<tmp>/<prefix>-XXXXXX`, mode 0700.
  explicit TempFolder(const std::string& prefix = "weft-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    path_ = pattern;
  }
  TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  TempFolder& operator=(TempFolder&&) = delete;
  ~TempFolder() { remove(); }

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }  // NOLINT: stands where a path is asked for
  std::filesystem::path operator/(const std::filesystem::path& rest) const { return path_ / rest; }
  std::string string() const { return path_.string(); }

 private:
  void remove() {
    if (path_.empty()) return;
    std::error_code ec;
    if (std::filesystem::remove_all(path_, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
    // A test may have taken the rights off a folder inside: give them back, then try again.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    ::chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
  }

  std::filesystem::path path_;
};

}  // namespace weft::testing_support
