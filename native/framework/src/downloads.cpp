/*
 * Decides where a download is stored and under what name. A suggested name is first reduced to a
 * plain file name, the folder comes from the user's XDG settings or falls back to Downloads in the
 * home folder, and a number is added if the name is taken. The environment, file reading and
 * existence checks come in as functions, so nothing here touches the disk directly.
 */
#include "weft/downloads.hpp"

#include <sstream>

namespace weft {
namespace {

// Cuts to at most `max` bytes without splitting a UTF-8 sequence.
std::string cut_utf8(std::string s, std::size_t max) {
  if (s.size() <= max) return s;
  // s[n] is the first byte to be dropped. While it is a continuation byte, the cut moves left to
  // the start of its character. For "aé" (3 bytes) and max 2, s[2] is a continuation byte, so n
  // becomes 1 and "a" remains.
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
  return s;
}

std::string trim_spaces(std::string s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  std::string_view last = suggested;
  if (auto slash = last.find_last_of("/\\"); slash != std::string_view::npos) last = last.substr(slash + 1);
  std::string clean;
  for (char ch : last) {
    // Where char is signed, UTF-8 bytes are negative and would count as control characters without
    // this cast.
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) continue;
    clean.push_back(ch);
  }
  clean = trim_spaces(clean);
  // Leading dots would hide the file, and "." or ".." name folders.
  std::size_t dots = clean.find_first_not_of('.');
  clean = dots == std::string::npos ? std::string() : trim_spaces(clean.substr(dots));
  if (clean.empty()) return std::string(kDownloadFallbackName);
  if (clean.size() > kDownloadNameMax) {
    std::size_t dot = clean.rfind('.');
    // An extension of up to 16 bytes, dot included, survives the cut. A longer one counts as part
    // of the name and is shortened with it.
    std::string ext = dot != std::string::npos && clean.size() - dot <= 16 ? clean.substr(dot) : std::string();
    clean = cut_utf8(clean.substr(0, clean.size() - ext.size()), kDownloadNameMax - ext.size()) + ext;
  }
  return clean;
}

Result<std::filesystem::path> downloads_dir(
    const EnvLookup& env, const std::function<std::optional<std::string>(const std::filesystem::path&)>& read_file) {
  auto home_v = env("HOME");
  if (!home_v || home_v->empty() || (*home_v)[0] != '/') return Err{"the home folder is not known"};
  std::filesystem::path home(*home_v);
  std::filesystem::path config = home / ".config";
  // A relative value is ignored, which leaves .config in the home folder.
  if (auto c = env("XDG_CONFIG_HOME"); c && !c->empty() && (*c)[0] == '/') config = *c;
  if (auto text = read_file(config / "user-dirs.dirs")) {
    std::istringstream lines(*text);
    std::string line;
    std::optional<std::filesystem::path> found;
    while (std::getline(lines, line)) {
      const std::string key = "XDG_DOWNLOAD_DIR=\"";
      // The size check makes sure that the closing quote is not the opening one. A line that is
      // just the key would otherwise pass and make the length below wrap around.
      if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
      std::string value = line.substr(key.size(), line.size() - key.size() - 1);
      // The file's own rules: "$HOME/..." or an absolute path; "$HOME/" alone
      // means the feature is off, which leaves the home folder.
      if (value.rfind("$HOME", 0) == 0) {
        std::string rest = value.substr(5);
        // Another variable that merely starts the same way, such as "$HOMEWORK/x", is skipped. A
        // later valid line replaces an earlier one.
        if (!rest.empty() && rest[0] != '/') continue;
        // The slash is dropped because joining an absolute path would replace the home folder:
        // "$HOME/Files" leaves "/Files", and "Files" is what gets joined.
        found = rest.size() <= 1 ? home : home / rest.substr(1);
      } else if (!value.empty() && value[0] == '/') {
        found = std::filesystem::path(value);
      }
    }
    if (found) {
      // A value that climbs out with ".." is not trusted.
      for (const auto& part : *found)
        if (part == "..") return home / "Downloads";
      return *found;
    }
  }
  return home / "Downloads";
}

std::filesystem::path free_download_path(const std::filesystem::path& dir, const std::string& name,
                                         const std::function<bool(const std::filesystem::path&)>& exists) {
  std::filesystem::path first = dir / name;
  if (!exists(first)) return first;
  std::size_t dot = name.rfind('.');
  // A leading dot does not start an extension, so ".notes" is numbered as ".notes (1)".
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  for (int n = 1;; ++n) {
    std::string suffix = " (" + std::to_string(n) + ")";
    // The stem gives up the bytes needed for the number and the extension. "report.pdf" becomes
    // "report (1).pdf", then "report (2).pdf".
    std::string candidate = cut_utf8(stem, kDownloadNameMax - ext.size() - suffix.size()) + suffix + ext;
    std::filesystem::path p = dir / candidate;
    if (!exists(p)) return p;
  }
}

bool is_page_download(std::string_view url) { return url.rfind("blob:", 0) == 0; }

}  // namespace weft
