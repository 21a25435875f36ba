#include "platform/computer_name.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace moravine {

namespace {

// UTF-8 to code points, invalid bytes as U+FFFD.
std::u32string decode(const std::string& s) {
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c >> 6) != 2) ok = false;
      else cp = (cp << 6) | (c & 0x3f);
    }
    if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
               (cp >= 0xd800 && cp <= 0xdfff)))
      ok = false;
    if (!ok) {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

std::string encode(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else if (c < 0x800) {
      out.push_back(static_cast<char>(0xc0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xe0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xf0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
  }
  return out;
}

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
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    // Values may be quoted, with backslash escapes inside double quotes.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
      char q = v.front();
      std::string out;
      for (std::size_t i = 1; i + 1 < v.size(); ++i) {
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
  std::ifstream in(path_);
  if (in) {
    std::stringstream s;
    s << in.rdbuf();
    std::string pretty = pretty_hostname_of(s.str());
    if (!encode(trim(decode(pretty))).empty()) return pretty;
  }
  long limit = ::sysconf(_SC_HOST_NAME_MAX);
  std::size_t size = static_cast<std::size_t>(std::max<long>(limit, 255)) + 1;
  std::vector<char> buf(size, '\0');
  if (::gethostname(buf.data(), size - 1) != 0) return {};
  return std::string(buf.data());
}

std::string clean_device_name(const std::string& raw) {
  std::u32string name = trim(decode(raw));
  const std::u32string local = U".local";
  while (name.size() >= local.size() && name.compare(name.size() - local.size(), local.size(), local) == 0)
    name.resize(name.size() - local.size());
  std::u32string kept;
  for (char32_t c : name) {
    if (c <= 0x1f || (c >= 0x7f && c <= 0x9f)) continue;
    if (kept.size() == 60) break;
    kept.push_back(c);
  }
  std::string out = encode(trim(kept));
  return out.empty() ? "Máy tính" : out;
}

}  // namespace moravine
