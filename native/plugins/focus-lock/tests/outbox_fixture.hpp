#pragma once
// What the outbox tests share: reading and writing whole files, a report of
// one event, and a store on a temporary folder with a clock the test sets.
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "outbox.hpp"
#include "recording_files.hpp"
#include "temp_folder.hpp"

namespace moravine::focus_lock {

inline std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_text(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

inline Report event_report(std::string session, std::string event, std::optional<std::string> at = std::nullopt) {
  Report r;
  r.session_id = std::move(session);
  r.event = std::move(event);
  r.occurred_at = std::move(at);
  return r;
}

struct StoreFixture {
  explicit StoreFixture(const std::string& name, Outbox start = {})
      : folder("focus-outbox-" + name),
        dir(folder.path()),
        files(std::make_shared<RecordingFiles>()),
        store(dir / kOutboxFileName, std::move(start), files, [this] { return now; }) {}
  std::vector<std::uint64_t> ids() const {
    std::vector<std::uint64_t> out;
    for (const Item& i : store.snapshot().items) out.push_back(i.id);
    return out;
  }
  fs::path file() const { return dir / kOutboxFileName; }

  weft::testing_support::TempFolder folder;
  fs::path dir;
  std::uint64_t now = 1'700'000'000'000;
  std::shared_ptr<RecordingFiles> files;
  OutboxStore store;
};

}  // namespace moravine::focus_lock
