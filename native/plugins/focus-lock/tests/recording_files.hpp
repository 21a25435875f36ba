/*
 * Stands in for the file layer in tests while still doing the real work on disk. An override
 * passes its name and detail to note(), which records them and may return an error; otherwise the
 * call goes on to PosixOutboxFiles. Tests read or clear calls and set fail between steps.
 */
#pragma once
// The real file calls, written down in order, with some of them made to fail.
#include <set>
#include <string>
#include <vector>

#include "outbox_files.hpp"

namespace moravine::focus_lock {

class RecordingFiles final : public OutboxFiles {
 public:
  std::vector<std::string> calls;
  // Names must match whole, so "rename" does not also fail "rename_noreplace".
  std::set<std::string> fail;  // call names ("rename", "flush") that fail with "injected"
  PosixOutboxFiles real;

  weft::Result<std::optional<std::string>> read(const fs::path& f) override {
    if (auto e = note("read", f.filename().string())) return *e;
    return real.read(f);
  }
  weft::Result<std::vector<fs::path>> create_dirs(const fs::path& d) override {
    if (auto e = note("create_dirs", d.filename().string())) return *e;
    return real.create_dirs(d);
  }
  weft::Result<int> open_truncate(const fs::path& f) override {
    if (auto e = note("open", f.filename().string())) return *e;
    return real.open_truncate(f);
  }
  // A text may come in several parts. The entry holds their total, so a test can compare it with
  // the length of the whole text.
  weft::Result<void> write_all(int fd, std::span<const std::string_view> parts) override {
    std::size_t size = 0;
    for (std::string_view p : parts) size += p.size();
    if (auto e = note("write", std::to_string(size))) return *e;
    return real.write_all(fd, parts);
  }
  weft::Result<void> flush(int fd) override {
    if (auto e = note("flush", "")) return *e;
    return real.flush(fd);
  }
  // Returns nothing and so cannot report a failure. It skips note(), and putting "close" in fail
  // has no effect.
  void close(int fd) override {
    calls.push_back("close");
    real.close(fd);
  }
  weft::Result<void> rename(const fs::path& a, const fs::path& b) override {
    if (auto e = note("rename", a.filename().string() + " " + b.filename().string())) return *e;
    return real.rename(a, b);
  }
  weft::Result<bool> rename_noreplace(const fs::path& a, const fs::path& b) override {
    if (auto e = note("rename_noreplace", a.filename().string() + " " + b.filename().string())) return *e;
    return real.rename_noreplace(a, b);
  }
  weft::Result<void> flush_dir(const fs::path& d) override {
    if (auto e = note("flush_dir", d.filename().string())) return *e;
    return real.flush_dir(d);
  }

  // The calls that wrote something: every save opens the temporary file.
  std::size_t saves() const {
    std::size_t n = 0;
    // rfind from position 0 tests for a prefix. An open that was made to fail counts as well,
    // because its entry is written first.
    for (const auto& c : calls) n += c.rfind("open ", 0) == 0;
    return n;
  }

 private:
  std::optional<weft::Err> note(const std::string& name, const std::string& detail) {
    // The entry is written before the failure is decided, so a failed call still shows in the
    // list.
    calls.push_back(detail.empty() ? name : name + " " + detail);
    if (fail.count(name)) return weft::Err{"injected"};
    return std::nullopt;
  }
};

}  // namespace moravine::focus_lock
