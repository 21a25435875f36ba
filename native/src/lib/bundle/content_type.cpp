/*
 * Picks a Content-Type by cutting out the text after the last dot of a path's last segment,
 * lowering it and scanning a fixed table. serve_asset tells pages from other files by the
 * "text/html" prefix of the result.
 */
#include "bundle/content_type.hpp"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace moravine::bundle {

namespace {

constexpr std::string_view kDefault = "application/octet-stream";

// Keys are in lower case because the lookup lowers the extension first. The size must equal the
// number of rows: a spare empty pair would match the empty extension of "/trailing." and return an
// empty type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"wasm", "application/wasm"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"bcmap", "application/octet-stream"},
    {"pfb", "application/x-font-type1"},
    {"txt", "text/plain; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"avif", "image/avif"},
}};

}  // namespace

std::string_view content_type_for(std::string_view path) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name. Cutting the folders off
  // first keeps the dot of "/v1.2/LICENSE" from counting.
  std::string_view name = path.substr(path.find_last_of('/') + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return kDefault;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [known, type] : kTypes)
    if (known == ext) return type;
  return kDefault;
}

}  // namespace moravine::bundle
