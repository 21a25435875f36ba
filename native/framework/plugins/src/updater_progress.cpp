/*
 * Turns the chunks of a download into steps: add() keeps a running byte count and decides from it
 * whether a step deserves an event and whether it deserves a log line.
 */
#include "weft/updater_progress.hpp"

#include <algorithm>

namespace weft {

__extension__ typedef unsigned __int128 Wide;

DownloadProgress::Step DownloadProgress::add(std::size_t chunk, std::optional<std::uint64_t> content_length) {
  downloaded_ += chunk;
  Step step;
  step.downloaded = downloaded_;
  step.total = content_length;
  // A length of 0 gives no percentage: there is nothing to divide by.
  std::optional<std::uint32_t> percent;
  std::uint64_t unclamped = 0;
  if (content_length && *content_length > 0) {
    // The product is taken in 128 bits, since downloaded_ * 100 can exceed 64.
    unclamped = static_cast<std::uint64_t>(static_cast<Wide>(downloaded_) * 100 / *content_length);
    percent = static_cast<std::uint32_t>(std::min<std::uint64_t>(unclamped, 100));
  }
  const std::uint64_t key = percent ? *percent : downloaded_ / kProgressStepBytes;
  if (!last_key_ || *last_key_ != key) {
    step.emit = true;
    last_key_ = key;
  }
  if (percent && (*percent >= last_logged_ + 25 || (unclamped > 99 && last_logged_ < 100))) {
    step.log_percent = *percent;
    // Rounded down to a quarter: a jump to 60 stores 50, so the next line is due at 75, not 85.
    last_logged_ = 25 * (*percent / 25);
  }
  return step;
}

std::string DownloadProgress::log_detail(std::uint32_t percent, std::uint64_t downloaded, std::uint64_t total) {
  return std::to_string(percent) + "% (" + std::to_string(downloaded) + "/" + std::to_string(total) + ")";
}

}  // namespace weft
