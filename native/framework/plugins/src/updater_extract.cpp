#include "updater_extract.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace weft::updater {
namespace {

struct ReadDeleter {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
  void operator()(struct archive* a) const { archive_write_free(a); }
};

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(i, slash - i);
    if (!part.empty() && part != ".") out.emplace_back(part);
    i = slash + 1;
  }
  return out;
}

std::string join(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

// An entry's path inside the folder, or why it is refused. Empty: the folder itself.
Result<std::vector<std::string>> entry_path(const char* raw) {
  if (!raw) return Err{"an entry has no name"};
  std::string_view p(raw);
  if (p.starts_with('/')) return Err{"an entry has an absolute path: " + std::string(p)};
  auto parts = components(p);
  for (const auto& c : parts)
    if (c == "..") return Err{"an entry leads out of the folder: " + std::string(p)};
  return parts;
}

// A symbolic link may climb only at the start of its target, and no higher
// than the folder; below that it only descends. Every link of the archive
// obeys this and no entry lies beneath a link, so following links never
// leaves the folder.
Result<void> link_target_inside(const std::vector<std::string>& link, const char* raw) {
  if (!raw || !*raw) return Err{"a link has no target"};
  std::string_view t(raw);
  const std::string name = join(link, link.size());
  if (t.starts_with('/')) return Err{"a link points outside the folder: " + name + " -> " + std::string(t)};
  auto parts = components(t);
  std::size_t climbs = 0;
  bool descended = false;
  for (const auto& c : parts) {
    if (c == "..") {
      if (descended) return Err{"a link climbs after descending: " + name + " -> " + std::string(t)};
      ++climbs;
    } else {
      descended = true;
    }
  }
  if (climbs > link.size() - 1) return Err{"a link points outside the folder: " + name + " -> " + std::string(t)};
  return {};
}

class Extractor {
 public:
  Extractor(const std::filesystem::path& into, ExtractLimits limits) : into_(into), limits_(limits) {}

  Result<void> run(std::span<const unsigned char> bytes) {
    std::unique_ptr<struct archive, ReadDeleter> in(archive_read_new());
    std::unique_ptr<struct archive, WriteDeleter> out(archive_write_disk_new());
    if (!in || !out) return Err{"out of memory"};
    archive_read_support_format_tar(in.get());
    archive_read_support_filter_none(in.get());
    archive_read_support_filter_gzip(in.get());
    archive_read_support_filter_xz(in.get());
    archive_read_support_filter_zstd(in.get());
    archive_read_support_filter_bzip2(in.get());
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_memory(in.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
      return Err{std::string("the archive cannot be read: ") + archive_error_string(in.get())};
    std::uint64_t entries = 0;
    for (;;) {
      struct archive_entry* e = nullptr;
      int r = archive_read_next_header(in.get(), &e);
      if (r == ARCHIVE_EOF) break;
      if (r < ARCHIVE_WARN) return Err{std::string("the archive is damaged: ") + archive_error_string(in.get())};
      if (++entries > limits_.max_entries) return Err{"the archive has too many entries"};
      auto done = one(in.get(), out.get(), e);
      if (!done) return done;
    }
    if (entries == 0) return Err{"the archive is empty"};
    if (archive_write_close(out.get()) != ARCHIVE_OK)
      return Err{std::string("cannot finish unpacking: ") + archive_error_string(out.get())};
    return {};
  }

 private:
  Result<void> one(struct archive* in, struct archive* out, struct archive_entry* e) {
    auto path = entry_path(archive_entry_pathname(e));
    if (!path) return std::move(path).take_error();
    const std::vector<std::string>& parts = path.value();
    if (parts.empty()) return {};  // "./": the folder itself
    const std::string rel = join(parts, parts.size());
    for (std::size_t i = 1; i <= parts.size(); ++i)
      if (links_.count(join(parts, i)))
        return Err{"an entry lies beneath or replaces a link of the archive: " + rel};

    const char* hardlink = archive_entry_hardlink(e);
    const mode_t type = archive_entry_filetype(e);
    if (hardlink) {
      auto target = entry_path(hardlink);
      if (!target) return std::move(target).take_error();
      std::string t = join(target.value(), target.value().size());
      if (!files_.count(t)) return Err{"a hard link names no earlier file of the archive: " + rel + " -> " + hardlink};
      archive_entry_set_hardlink(e, (into_ / t).c_str());
    } else if (type == AE_IFLNK) {
      auto inside = link_target_inside(parts, archive_entry_symlink(e));
      if (!inside) return inside;
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      return Err{"the archive holds a special file: " + rel};
    }

    mode_t perm = archive_entry_perm(e) & 0777;
    if (type == AE_IFDIR) perm |= 0700;  // we must be able to fill it, and later remove it
    archive_entry_set_perm(e, perm);
    archive_entry_set_pathname(e, (into_ / rel).c_str());
    archive_entry_set_uid(e, 0);
    archive_entry_set_gid(e, 0);

    if (archive_write_header(out, e) < ARCHIVE_WARN)
      return Err{"cannot unpack " + rel + ": " + archive_error_string(out)};
    if (!hardlink && type == AE_IFREG) {
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      for (;;) {
        int r = archive_read_data_block(in, &block, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) return Err{std::string("the archive is damaged: ") + archive_error_string(in)};
        written_ += size;
        if (written_ > limits_.max_bytes)
          return Err{"the unpacked archive passes the limit of " + std::to_string(limits_.max_bytes) + " bytes"};
        if (archive_write_data_block(out, block, size, offset) < ARCHIVE_WARN)
          return Err{"cannot write " + rel + ": " + archive_error_string(out)};
      }
      files_.insert(rel);
    }
    if (archive_write_finish_entry(out) < ARCHIVE_WARN)
      return Err{"cannot finish " + rel + ": " + archive_error_string(out)};
    if (type == AE_IFLNK && !hardlink) links_.insert(rel);
    if (hardlink) files_.insert(rel);
    return {};
  }

  std::filesystem::path into_;
  ExtractLimits limits_;
  std::set<std::string> links_;  // symbolic links made so far
  std::set<std::string> files_;  // regular files made so far
  std::uint64_t written_ = 0;
};

}  // namespace

Result<void> extract_archive(std::span<const unsigned char> archive, const std::filesystem::path& into,
                             ExtractLimits limits) {
  std::error_code ec;
  auto base = std::filesystem::absolute(into, ec).lexically_normal();
  if (ec) return Err{"cannot resolve " + into.string() + ": " + ec.message()};
  return Extractor(base, limits).run(archive);
}

Result<void> extract_archive_file(const std::filesystem::path& archive, const std::filesystem::path& into,
                                  ExtractLimits limits) {
  std::ifstream in(archive, std::ios::binary);
  if (!in) return Err{"cannot open " + archive.string()};
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Err{"cannot read " + archive.string()};
  return extract_archive(bytes, into, limits);
}

}  // namespace weft::updater
