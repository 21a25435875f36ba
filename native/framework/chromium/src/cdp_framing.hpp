#pragma once
// The DevTools protocol on a pipe: each message is JSON text ended by a NUL
// byte. This cuts what the pipe delivers, in pieces of any size, into whole
// messages, and frames what goes the other way.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace weft::cdp {

// A peer that never ends a message would otherwise grow the buffer without
// bound; Chromium's largest answers (a screenshot, a big evaluation) stay
// well below this.
inline constexpr std::size_t kMaxMessageBytes = 256u * 1024u * 1024u;

class NulFramer {
 public:
  explicit NulFramer(std::size_t limit = kMaxMessageBytes) : limit_(limit) {}
  // Takes bytes as they came off the pipe.
  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole message, if one has come; never holds its NUL.
  std::optional<std::string> next();
  // The unfinished message has passed the limit: the peer is broken.
  bool overflowed() const;

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t limit_;
};

// `message` with its terminating NUL; a NUL inside it would cut it short,
// and JSON text never holds one unescaped.
std::string frame(std::string_view message);

}  // namespace weft::cdp
