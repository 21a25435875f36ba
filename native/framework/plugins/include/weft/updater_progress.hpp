#pragma once
// When a download's progress is worth an event and a log line. With a
// Content-Length the steps are whole percents and the log gets the 25, 50, 75
// and 100 % marks; without one (or with a length of 0) there is one step per
// 262,144 bytes and no log line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace weft {

inline constexpr std::uint64_t kProgressStepBytes = 262'144;

class DownloadProgress {
 public:
  struct Step {
    std::uint64_t downloaded = 0;         // bytes so far, this chunk included
    std::optional<std::uint64_t> total;   // the Content-Length, when given
    bool emit = false;                    // a progress event is due
    std::optional<std::uint32_t> log_percent;  // a log line is due, with this percent (0-100)
  };

  // One received chunk.
  Step add(std::size_t chunk, std::optional<std::uint64_t> content_length);

  // The log line's detail: "50% (100/200)".
  static std::string log_detail(std::uint32_t percent, std::uint64_t downloaded, std::uint64_t total);

 private:
  std::uint64_t downloaded_ = 0;
  std::optional<std::uint64_t> last_key_;
  std::uint32_t last_logged_ = 0;
};

}  // namespace weft
