#pragma once
// Downloads of the Chromium window: Chromium writes each into a scratch
// folder under its own id, and a finished one moves into the user's
// Downloads folder under the page's name made safe, as in every backend.
// Only Blob URLs our own pages made are taken.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "weft/paths.hpp"
#include "weft/result.hpp"

namespace weft::chromium {

class DownloadMover {
 public:
  using ReadFile = std::function<std::optional<std::string>(const std::filesystem::path&)>;
  static Result<std::unique_ptr<DownloadMover>> create(std::filesystem::path scratch, EnvLookup env = system_env(),
                                                       ReadFile read_file = {});

  const std::filesystem::path& scratch() const { return scratch_; }
  // Whether the download from `url` may go on; it is remembered when so.
  bool begin(const std::string& guid, const std::string& url, const std::string& suggested,
             const std::function<bool(const std::string&)>& own_page);
  // Chromium has written the whole file: where it went.
  Result<std::filesystem::path> complete(const std::string& guid);
  void cancel(const std::string& guid);

 private:
  DownloadMover(std::filesystem::path scratch, EnvLookup env, ReadFile read_file)
      : scratch_(std::move(scratch)), env_(std::move(env)), read_file_(std::move(read_file)) {}
  std::filesystem::path scratch_;
  EnvLookup env_;
  ReadFile read_file_;
  std::map<std::string, std::string> names_;  // guid -> the page's name
};

}  // namespace weft::chromium
