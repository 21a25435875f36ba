#pragma once
// The crash-safe copy on disk of the board operations the server has not
// confirmed yet: one file `board-queue/<board>/<op>.op` per op, holding the
// time it was queued (u64, little-endian) and the op's bytes. A put answers
// only once the file and its name are on the storage device.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "op_files.hpp"
#include "weft/app.hpp"

namespace moravine::op_mirror {

inline constexpr std::size_t kMaxOpBytes = 65536;
inline constexpr std::size_t kMaxKeyBytes = 64;
inline constexpr const char* kBadKey = "mã không hợp lệ";
inline constexpr const char* kNoBoard = "thiếu mã bảng";
inline constexpr const char* kNoOp = "thiếu mã op";
inline constexpr const char* kBadSize = "op rỗng hoặc quá cỡ";

// 1 to 64 bytes of ASCII letters, digits, '_' and '-'.
bool valid_key(std::string_view key);
// A header counts only when every byte is a TAB or visible ASCII.
std::optional<std::string> visible_header(const std::optional<std::string>& value);
// Optional '+', then decimal digits, no overflow; anything else is 0.
std::uint64_t parse_at(const std::optional<std::string>& value);

// The file work, run on the blocking pool. `root` is the queue folder.
weft::Result<void> put(OpFiles& files, const fs::path& root, const std::string& board, const std::string& op,
                       std::uint64_t at, const weft::Bytes& bytes);
// The records [u32 length][u64 at][op bytes] of a board, in listing order.
weft::Result<weft::Bytes> load(OpFiles& files, const fs::path& root, const std::string& board);
// Deletes the board's `.tmp` files: only safe while no put of the board runs.
void remove_temporaries(OpFiles& files, const fs::path& root, const std::string& board);
weft::Result<void> remove(OpFiles& files, const fs::path& root, const std::string& board, const std::string& op);
weft::Result<void> clear(OpFiles& files, const fs::path& root, const std::string& board);
std::vector<std::string> boards(OpFiles& files, const fs::path& root);

// Runs jobs on the blocking pool, those of one key one after the other in the
// order they came. Every command of a board goes through its board's lane,
// so a remove never overtakes the put of its op and a clear runs after the
// puts before it.
class Lanes {
 public:
  void run(const weft::App& app, const std::string& key, std::function<void()> job);
  // True once per key, to the first of its jobs that asks: that job can tidy
  // what an earlier process left, since no other job of the key runs beside it.
  bool first_run(const std::string& key);

 private:
  void drain(const std::string& key);
  std::mutex mu_;
  std::map<std::string, std::deque<std::function<void()>>> waiting_;  // a key present: its lane is busy
  std::set<std::string> ran_;                                         // keys whose first job has asked
};

// The five commands; false for any other name.
bool dispatch(weft::App& app, weft::Invoke& call, OpFiles& files, Lanes& lanes);

}  // namespace moravine::op_mirror
