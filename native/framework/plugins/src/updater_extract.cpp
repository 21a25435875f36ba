#include "updater_extract.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace weft::updater {
namespace {

constexpr std::size_t kMaxDepth = 128;         // path components of one entry
constexpr std::size_t kReadBlock = 64 * 1024;  // what is read of an archive file at a time

struct ReadDeleter {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// "<what><name>: <the system's reason>", errno read before anything else can change it.
Err failed_call(std::string_view what, std::string_view name) {
  const int err = errno;
  return Err{std::string(what) + std::string(name) + ": " + std::generic_category().message(err)};
}

std::string archive_text(struct archive* a) {
  const char* s = archive_error_string(a);
  return s ? s : "unknown error";
}

using Parts = std::vector<std::string>;

// "a/./b", "./a/b", "a//b" and "a/b/" are all "a/b".
Parts components(std::string_view path) {
  Parts out;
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

std::string join(const Parts& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

// An entry's path inside the folder, or why it is refused. Empty: the folder itself.
Result<Parts> entry_path(const char* raw) {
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
Result<void> link_target_inside(const Parts& link, const char* raw) {
  if (!raw || !*raw) return Err{"a link has no target"};
  std::string_view t(raw);
  const std::string name = join(link, link.size());
  if (t.starts_with('/')) return Err{"a link points outside the folder: " + name + " -> " + std::string(t)};
  std::size_t climbs = 0;
  bool descended = false;
  for (const auto& c : components(t)) {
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

// Access and modification times as the entry gives them; what it lacks is left alone.
struct Times {
  struct timespec ts[2];
  explicit Times(struct archive_entry* e) {
    ts[0] = {archive_entry_atime(e), archive_entry_atime_nsec(e)};
    ts[1] = {archive_entry_mtime(e), archive_entry_mtime_nsec(e)};
    if (!archive_entry_atime_is_set(e)) ts[0] = {0, UTIME_OMIT};
    if (!archive_entry_mtime_is_set(e)) ts[1] = {0, UTIME_OMIT};
  }
};

Result<void> write_at(int fd, const void* data, std::size_t n, off_t at, const std::string& rel) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t k = ::pwrite(fd, p, n, at);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return failed_call("cannot write ", rel);
    if (k == 0) return Err{"cannot write " + rel + ": nothing written"};
    p += k;
    n -= static_cast<std::size_t>(k);
    at += k;
  }
  return {};
}

// Makes the entries on disk itself rather than through libarchive's disk
// writer: each file is created under a folder reached from the root without
// following a link, and never replaces anything already there.
class Extractor {
 public:
  Extractor(Fd root, ExtractLimits limits) : root_(std::move(root)), limits_(limits) {}

  Result<void> run(struct archive* in) {
    std::uint64_t entries = 0;
    for (;;) {
      struct archive_entry* e = nullptr;
      int r = archive_read_next_header(in, &e);
      if (r == ARCHIVE_EOF) break;
      if (r < ARCHIVE_WARN) return Err{"the archive is damaged: " + archive_text(in)};
      if (++entries > limits_.max_entries) return Err{"the archive has too many entries"};
      if (auto done = one(in, e); !done) return done;
    }
    if (entries == 0) return Err{"the archive is empty"};
    // Last, as making what lies in a folder changes its time.
    for (const auto& [parts, times] : folder_times_) {
      auto dir = enter(parts, parts.size(), false);
      if (!dir) return std::move(dir).take_error();
      ::futimens(dir->get(), times.ts);
    }
    return {};
  }

 private:
  Result<void> one(struct archive* in, struct archive_entry* e) {
    auto path = entry_path(archive_entry_pathname(e));
    if (!path) return std::move(path).take_error();
    const Parts& parts = path.value();
    const char* hardlink = archive_entry_hardlink(e);
    const mode_t type = archive_entry_filetype(e);
    if (parts.empty()) {
      if (hardlink || type != AE_IFDIR) return Err{"the folder itself is given as something else than a folder"};
      return {};  // "./": the folder itself, which is the caller's
    }
    const std::string rel = join(parts, parts.size());
    if (parts.size() > kMaxDepth) return Err{"an entry lies too deep: " + rel};
    if (seen_.count(rel)) return Err{"an entry replaces an earlier entry of the same name: " + rel};
    for (std::size_t i = 1; i < parts.size(); ++i) {
      const std::string above = join(parts, i);
      if (links_.count(above)) return Err{"an entry lies beneath a link of the archive: " + rel};
      if (files_.count(above)) return Err{"an entry lies beneath a file of the archive: " + rel};
    }
    if ((hardlink || type != AE_IFDIR) && dirs_.count(rel))
      return Err{"an entry replaces a folder made for an earlier entry: " + rel};
    seen_.insert(rel);

    if (hardlink) return make_hard_link(parts, rel, hardlink);
    switch (type) {
      case AE_IFREG: return make_file(in, e, parts, rel);
      case AE_IFDIR: return make_folder(e, parts, rel);
      case AE_IFLNK: return make_symlink(e, parts, rel);
      default: return Err{"the archive holds a special file: " + rel};
    }
  }

  // The folder `depth` components down `parts`, every step opened without
  // following a link; missing folders are made when `make`.
  Result<Fd> enter(const Parts& parts, std::size_t depth, bool make) {
    Fd dir(::openat(root_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok()) return failed_call("cannot open the folder", "");
    for (std::size_t i = 0; i < depth; ++i) {
      const char* name = parts[i].c_str();
      const std::string here = join(parts, i + 1);
      if (make) {
        if (::mkdirat(dir.get(), name, 0755) == 0)
          dirs_.insert(here);
        else if (errno != EEXIST)
          return failed_call("cannot make folder ", here);
      }
      Fd next(::openat(dir.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.ok()) return failed_call("cannot enter folder ", here);
      dir = std::move(next);
    }
    return dir;
  }

  // Sizes count as the file's apparent size or the data written, whichever
  // is larger, so holes count as much as contents.
  Result<void> within_limits(const std::string& rel, std::uint64_t size) const {
    const std::uint64_t one_limit = std::min(limits_.max_entry_bytes, limits_.max_bytes);
    if (size > one_limit)
      return Err{rel + " passes the limit of " + std::to_string(one_limit) + " bytes for one file"};
    if (size > limits_.max_bytes - charged_)
      return Err{"the unpacked archive passes the limit of " + std::to_string(limits_.max_bytes) + " bytes"};
    return {};
  }

  Result<void> make_file(struct archive* in, struct archive_entry* e, const Parts& parts, const std::string& rel) {
    const la_int64_t declared = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
    if (declared < 0) return Err{"the archive is damaged: " + rel + " has a negative size"};
    const auto size = static_cast<std::uint64_t>(declared);
    if (auto ok = within_limits(rel, size); !ok) return ok;
    auto parent = enter(parts, parts.size() - 1, true);
    if (!parent) return std::move(parent).take_error();
    Fd f(::openat(parent->get(), parts.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!f.ok()) return failed_call("cannot create ", rel);
    std::uint64_t written = 0;
    for (;;) {
      const void* block = nullptr;
      std::size_t n = 0;
      la_int64_t offset = 0;
      int r = archive_read_data_block(in, &block, &n, &offset);
      if (r == ARCHIVE_EOF) break;
      if (r < ARCHIVE_WARN) return Err{"the archive is damaged: " + archive_text(in)};
      if (offset < 0 || static_cast<std::uint64_t>(offset) > size || n > size - static_cast<std::uint64_t>(offset))
        return Err{"the archive is damaged: the contents of " + rel + " run past its size"};
      written += n;
      if (auto ok = within_limits(rel, std::max(size, written)); !ok) return ok;
      if (auto ok = write_at(f.get(), block, n, static_cast<off_t>(offset), rel); !ok) return ok;
    }
    if (::ftruncate(f.get(), static_cast<off_t>(size)) != 0)  // a hole at the end
      return failed_call("cannot write ", rel);
    if (::fchmod(f.get(), archive_entry_perm(e) & 0777) != 0)
      return failed_call("cannot set the permissions of ", rel);
    ::futimens(f.get(), Times(e).ts);
    charged_ += std::max(size, written);
    files_.insert(rel);
    return {};
  }

  Result<void> make_folder(struct archive_entry* e, const Parts& parts, const std::string& rel) {
    auto parent = enter(parts, parts.size() - 1, true);
    if (!parent) return std::move(parent).take_error();
    const char* name = parts.back().c_str();
    if (::mkdirat(parent->get(), name, 0700) == 0)
      dirs_.insert(rel);
    else if (errno != EEXIST || !dirs_.count(rel))  // made for an earlier entry in it: fine
      return failed_call("cannot make folder ", rel);
    Fd dir(::openat(parent->get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.ok()) return failed_call("cannot enter folder ", rel);
    // We must be able to fill it, and later remove it.
    if (::fchmod(dir.get(), (archive_entry_perm(e) & 0777) | 0700) != 0)
      return failed_call("cannot set the permissions of ", rel);
    folder_times_.emplace_back(parts, Times(e));
    return {};
  }

  Result<void> make_symlink(struct archive_entry* e, const Parts& parts, const std::string& rel) {
    const char* target = archive_entry_symlink(e);
    if (auto inside = link_target_inside(parts, target); !inside) return inside;
    auto parent = enter(parts, parts.size() - 1, true);
    if (!parent) return std::move(parent).take_error();
    if (::symlinkat(target, parent->get(), parts.back().c_str()) != 0)
      return failed_call("cannot make link ", rel);
    ::utimensat(parent->get(), parts.back().c_str(), Times(e).ts, AT_SYMLINK_NOFOLLOW);
    links_.insert(rel);
    return {};
  }

  // Only to a regular file this archive made: never to a link, whose target
  // would be read anew from where the hard link lies, nor to a folder.
  Result<void> make_hard_link(const Parts& parts, const std::string& rel, const char* raw) {
    auto target = entry_path(raw);
    if (!target) return std::move(target).take_error();
    const Parts& t = target.value();
    const std::string refused = "a hard link names no earlier file of the archive: " + rel + " -> " + raw;
    if (t.empty() || !files_.count(join(t, t.size()))) return Err{refused};
    auto from = enter(t, t.size() - 1, false);
    if (!from) return std::move(from).take_error();
    struct stat st{};
    if (::fstatat(from->get(), t.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      return Err{refused};
    auto parent = enter(parts, parts.size() - 1, true);
    if (!parent) return std::move(parent).take_error();
    if (::linkat(from->get(), t.back().c_str(), parent->get(), parts.back().c_str(), 0) != 0)
      return failed_call("cannot make hard link ", rel);
    files_.insert(rel);
    return {};  // contents a hard link entry may carry are skipped with it
  }

  Fd root_;
  ExtractLimits limits_;
  std::set<std::string> seen_;   // names the entries gave
  std::set<std::string> dirs_;   // folders made, named by an entry or not
  std::set<std::string> files_;  // regular files and hard links to them
  std::set<std::string> links_;  // symbolic links
  std::vector<std::pair<Parts, Times>> folder_times_;
  std::uint64_t charged_ = 0;  // sizes of the files so far, as counted against the limit
};

Result<void> unpack(const std::filesystem::path& into, ExtractLimits limits,
                    const std::function<int(struct archive*)>& open) {
  Fd root(::open(into.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root.ok()) return failed_call("cannot open ", into.native());
  std::unique_ptr<struct archive, ReadDeleter> in(archive_read_new());
  if (!in) return Err{"out of memory"};
  archive_read_support_format_tar(in.get());
  archive_read_support_filter_none(in.get());
  archive_read_support_filter_gzip(in.get());
  archive_read_support_filter_xz(in.get());
  archive_read_support_filter_zstd(in.get());
  archive_read_support_filter_bzip2(in.get());
  if (open(in.get()) != ARCHIVE_OK) return Err{"the archive cannot be read: " + archive_text(in.get())};
  return Extractor(std::move(root), limits).run(in.get());
}

}  // namespace

Result<void> extract_archive(std::span<const unsigned char> archive, const std::filesystem::path& into,
                             ExtractLimits limits) {
  return unpack(into, limits,
                [&](struct archive* a) { return archive_read_open_memory(a, archive.data(), archive.size()); });
}

Result<void> extract_archive_file(const std::filesystem::path& archive, const std::filesystem::path& into,
                                  ExtractLimits limits) {
  Fd fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return failed_call("cannot open ", archive.native());
  return unpack(into, limits, [&](struct archive* a) { return archive_read_open_fd(a, fd.get(), kReadBlock); });
}

}  // namespace weft::updater
