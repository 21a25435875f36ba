#pragma once
// capnhat.log: one line per step, appended, never rotated, each line also
// echoed to standard error. Writing it never stops an update step.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "weft/result.hpp"

namespace moravine::capnhat {

// "<ms> <tag> <detail>".
std::string log_line(std::uint64_t epoch_ms, std::string_view tag, std::string_view detail);

// Milliseconds since the Unix epoch; 0 when the clock is before it.
std::uint64_t epoch_ms_now();

inline constexpr const char* kLogFileName = "capnhat.log";
inline constexpr const char* kEchoPrefix = "[capnhat] ";

class UpdateLog {
 public:
  using FolderLookup = std::function<weft::Result<std::filesystem::path>()>;
  using Clock = std::function<std::uint64_t()>;

  // `folder` names the log folder (made when missing); `err` is where every
  // line is echoed.
  UpdateLog(FolderLookup folder, std::ostream& err, Clock clock = epoch_ms_now);

  void write(std::string_view tag, std::string_view detail);

 private:
  // The error text when the file could not be written.
  std::optional<std::string> append(const std::string& line);

  FolderLookup folder_;
  std::ostream& err_;
  Clock clock_;
  std::mutex mu_;  // whole lines, in the order written
};

}  // namespace moravine::capnhat
