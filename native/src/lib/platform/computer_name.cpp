/*
 * Finds the computer's name and makes it fit to show. raw() prefers the pretty name from the
 * machine-info file and falls back to the host name; clean_device_name() then works on code
 * points, so its length limit can't split a character.
 */
#include "platform/computer_name.hpp"

#include "platform/utf8.hpp"
#include "weft/posix_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace moravine {

namespace {

constexpr std::uint64_t kMachineInfoMaxBytes = 64 * 1024;

// White space as Unicode counts it.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

std::u32string trim(std::u32string s) {
  while (!s.empty() && is_space(s.back())) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && is_space(s[b])) ++b;
  return s.substr(b);
}

}  // namespace

std::string pretty_hostname_of(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::string key = "PRETTY_HOSTNAME=";
    // The key must start the line, so commented or indented entries are skipped; the first match
    // wins.
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    // Values may be quoted, with backslash escapes inside double quotes.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
      char q = v.front();
      std::string out;
      for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        // Inside double quotes a backslash yields the next character: "a\"b" gives a"b. One right
        // before the closing quote stays literal.
        if (q == '"' && v[i] == '\\' && i + 2 < v.size()) ++i;
        out.push_back(v[i]);
      }
      return out;
    }
    return v;
  }
  return {};
}

std::string LinuxComputerName::raw() {
  // Opened close-on-exec, and only a small regular file is read.
  if (auto bytes = weft::posix::read_regular(path_, kMachineInfoMaxBytes)) {
    std::string pretty = pretty_hostname_of(std::string(bytes.value().begin(), bytes.value().end()));
    // A blank pretty name falls through to the host name; the trimmed copy serves only this test.
    if (!utf8_encode(trim(utf8_decode(pretty))).empty()) return pretty;
  }
  long limit = ::sysconf(_SC_HOST_NAME_MAX);
  // sysconf may return -1, so at least 255 bytes are allowed for, plus a terminator.
  std::size_t size = static_cast<std::size_t>(std::max<long>(limit, 255)) + 1;
  std::vector<char> buf(size, '\0');
  // Passing size - 1 keeps the last zero byte in place, so the string always ends.
  if (::gethostname(buf.data(), size - 1) != 0) return {};
  return std::string(buf.data());
}

std::string clean_device_name(const std::string& raw) {
  std::u32string name = trim(utf8_decode(raw));
  const std::u32string local = U".local";
  // Repeats, so "pc.local.local" becomes "pc"; the match is case-sensitive.
  while (name.size() >= local.size() && name.compare(name.size() - local.size(), local.size(), local) == 0)
    name.resize(name.size() - local.size());
  std::u32string kept;
  for (char32_t c : name) {
    if (c <= 0x1f || (c >= 0x7f && c <= 0x9f)) continue;
    if (kept.size() == 60) break;
    kept.push_back(c);
  }
  // The cut at 60 may leave a space at the end, hence the second trim.
  std::string out = utf8_encode(trim(kept));
  return out.empty() ? "Máy tính" : out;
}

}  // namespace moravine
