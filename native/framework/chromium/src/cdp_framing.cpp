#include "cdp_framing.hpp"

namespace weft::cdp {

std::optional<std::string> NulFramer::next() {
  auto end = buffer_.find('\0', start_);
  if (end == std::string::npos) {
    // Drop what has been handed out, so the buffer holds only what waits.
    buffer_.erase(0, start_);
    start_ = 0;
    return std::nullopt;
  }
  std::string out = buffer_.substr(start_, end - start_);
  start_ = end + 1;
  return out;
}

bool NulFramer::overflowed() const { return buffer_.size() - start_ > limit_; }

std::string frame(std::string_view message) {
  std::string out;
  out.reserve(message.size() + 1);
  out.append(message);
  out.push_back('\0');
  return out;
}

}  // namespace weft::cdp
