/*
 * Passes file work on to the real calls while keeping a list of texts, one per call, that a test
 * can compare with the expected order. Each call that can fail is noted first and then either
 * refused or carried out on disk, so the list also holds the refused call. Paths are cut to their
 * last part, which keeps the texts the same whatever temporary folder is used.
 */
#pragma once
// The real file calls, written down in order, with one of them made to fail.
#include <string>
#include <vector>

#include "op_files.hpp"

namespace moravine::op_mirror {

class RecordingFiles final : public OpFiles {
 public:
  std::vector<std::string> calls;
  // Compared with the start of each text, so `write 8` picks one write and `open` fits any file.
  // While it is empty, no call is made to fail.
  std::string fail_at;  // the name of a call that fails with "injected"
  PosixOpFiles real;

  weft::Result<std::vector<fs::path>> create_dirs(const fs::path& d) override {
    if (auto e = note("create_dirs " + d.filename().string())) return *e;
    return real.create_dirs(d);
  }
  weft::Result<int> open_truncate(const fs::path& f) override {
    if (auto e = note("open " + f.filename().string())) return *e;
    return real.open_truncate(f);
  }
  weft::Result<void> write_all(int fd, std::span<const std::uint8_t> b) override {
    if (auto e = note("write " + std::to_string(b.size()))) return *e;
    return real.write_all(fd, b);
  }
  weft::Result<void> flush(int fd) override {
    if (auto e = note("flush")) return *e;
    return real.flush(fd);
  }
  // Gives no result, so it cannot be made to fail; it is noted and always carried out, which keeps
  // descriptors from leaking after an injected failure.
  void close(int fd) override {
    calls.push_back("close");
    real.close(fd);
  }
  weft::Result<void> rename(const fs::path& a, const fs::path& b) override {
    if (auto e = note("rename " + a.filename().string() + " " + b.filename().string())) return *e;
    return real.rename(a, b);
  }
  weft::Result<void> flush_dir(const fs::path& d) override {
    if (auto e = note("flush_dir " + d.filename().string())) return *e;
    return real.flush_dir(d);
  }
  weft::Result<std::optional<std::vector<std::string>>> list(const fs::path& d) override {
    if (auto e = note("list " + d.filename().string())) return *e;
    return real.list(d);
  }
  weft::Result<weft::Bytes> read(const fs::path& f, std::uint64_t most) override {
    if (auto e = note("read " + f.filename().string())) return *e;
    return real.read(f, most);
  }
  weft::Result<void> remove_file(const fs::path& f) override {
    if (auto e = note("remove " + f.filename().string())) return *e;
    return real.remove_file(f);
  }
  weft::Result<void> remove_tree(const fs::path& d) override {
    if (auto e = note("remove_tree " + d.filename().string())) return *e;
    return real.remove_tree(d);
  }

 private:
  std::optional<weft::Err> note(std::string call) {
    // Decided before the text is moved into the list. `rfind` from position 0 tests for a prefix:
    // `flush` also fits `flush_dir b1`.
    bool fail = !fail_at.empty() && call.rfind(fail_at, 0) == 0;
    calls.push_back(std::move(call));
    if (fail) return weft::Err{"injected"};
    return std::nullopt;
  }
};

}  // namespace moravine::op_mirror
