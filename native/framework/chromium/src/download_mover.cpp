#include "download_mover.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "weft/downloads.hpp"

namespace weft::chromium {

namespace {

std::optional<std::string> read_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Ids are Chromium's own, but they name a file: nothing but a plain name.
bool plain_id(const std::string& guid) {
  return !guid.empty() && guid.find('/') == std::string::npos && guid != "." && guid != "..";
}

}  // namespace

Result<std::unique_ptr<DownloadMover>> DownloadMover::create(std::filesystem::path scratch, EnvLookup env,
                                                             ReadFile read_file) {
  std::error_code ec;
  // Left from a run that ended mid-download: nothing in it is wanted.
  std::filesystem::remove_all(scratch, ec);
  std::filesystem::create_directories(scratch, ec);
  if (ec) return Err{"cannot make " + scratch.string() + ": " + ec.message()};
  if (!read_file) read_file = read_text;
  return std::unique_ptr<DownloadMover>(new DownloadMover(std::move(scratch), std::move(env), std::move(read_file)));
}

bool DownloadMover::begin(const std::string& guid, const std::string& url, const std::string& suggested,
                          const std::function<bool(const std::string&)>& own_page) {
  // A Blob URL names the origin that made it: only our own pages' count.
  if (!plain_id(guid) || !is_page_download(url) || !own_page(url.substr(5))) return false;
  names_[guid] = suggested;
  return true;
}

Result<std::filesystem::path> DownloadMover::complete(const std::string& guid) {
  auto it = names_.find(guid);
  if (it == names_.end()) return Err{"no such download"};
  std::string name = safe_download_name(it->second);
  names_.erase(it);
  std::filesystem::path from = scratch_ / guid;
  std::error_code ec;
  auto dir = downloads_dir(env_, read_file_);
  if (!dir) {
    std::filesystem::remove(from, ec);
    return Err{dir.error()};
  }
  std::filesystem::create_directories(dir.value(), ec);
  auto exists = [](const std::filesystem::path& p) {
    std::error_code e;
    return std::filesystem::exists(p, e);
  };
  std::filesystem::path to = free_download_path(dir.value(), name, exists);
  // Never over another file, even one that appeared since the check: a
  // hard link fails when the name is taken.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::filesystem::create_hard_link(from, to, ec);
    if (!ec) {
      std::filesystem::remove(from, ec);
      return to;
    }
    if (ec != std::errc::file_exists) break;
    to = free_download_path(dir.value(), name, exists);
  }
  // Another file system: copy, again never over a file.
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
  std::error_code ignored;
  std::filesystem::remove(from, ignored);
  if (ec) {
    std::fprintf(stderr, "[weft] download failed: %s\n", ec.message().c_str());
    return Err{ec.message()};
  }
  return to;
}

void DownloadMover::cancel(const std::string& guid) {
  if (names_.erase(guid) == 0) return;
  std::error_code ec;
  std::filesystem::remove(scratch_ / guid, ec);
}

}  // namespace weft::chromium
