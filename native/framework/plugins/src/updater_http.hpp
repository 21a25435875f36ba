#pragma once
// GET over libcurl for the updater: the body in chunks, a size limit, and
// the schemes a build allows (release: https only; otherwise also http to a
// loopback host).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "weft/result.hpp"

namespace weft::updater {

// Whether `url` may be fetched by this build; the error says why not.
Result<void> url_allowed(const std::string& url, bool release);

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  bool release = true;
  std::uint64_t max_bytes = 0;       // more, announced or received, is an error
  std::chrono::seconds connect_timeout{30};
  std::chrono::seconds stall_timeout{60};
  // The whole transfer ends by then, however steadily bytes come; a
  // trickle that never stalls is caught only by this.
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// The error of a transfer that passed its deadline.
inline constexpr const char* kPassedDeadline = "the transfer passed its deadline";

struct HttpAnswer {
  long status = 0;
  std::optional<std::uint64_t> content_length;
  std::uint64_t received = 0;  // body bytes handed to the callback
};

// Body chunks of a 2xx answer, in order, with the Content-Length when the
// answer gave one; an error from the callback ends the transfer with it. Any
// other status ends the transfer at once with nothing handed over; the
// answer then carries it. Errors: the transport failed, the body broke off,
// it passed `max_bytes` or the deadline, or the callback refused a chunk.
using BodyChunk =
    std::function<Result<void>(std::span<const unsigned char> data, std::optional<std::uint64_t> content_length)>;
Result<HttpAnswer> http_get(const HttpRequest& request, const BodyChunk& on_chunk);

}  // namespace weft::updater
