/*
 * Runs one blocking GET through libcurl and hands the body to the caller's callback as it arrives.
 * http_get checks the address, sets up the handle and a Transfer on its own stack, and libcurl
 * then calls on_write and on_progress with a pointer to that Transfer. When one of them ends the
 * transfer it leaves the reason there. http_get reads that record before libcurl's result code,
 * which would only tell that a callback stopped it.
 */
#include "updater_http.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "weft/url.hpp"

namespace weft::updater {
namespace {

// Compares text only, without a name lookup. The IPv6 address is matched with and without
// brackets, so the answer does not depend on which form the parsed host has.
bool loopback_host(const std::string& host) {
  return host == "localhost" || host == "[::1]" || host == "::1" || host.rfind("127.", 0) == 0;
}

void global_init() {
  static std::once_flag once;
  // libcurl's global setup must not run twice at once in every build of the library; call_once
  // makes concurrent first transfers wait for a single run.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Borrows the handle, the request and the callback from http_get, which keeps them alive until
// curl_easy_perform has returned.
struct Transfer {
  CURL* curl = nullptr;
  const HttpRequest* request = nullptr;
  const BodyChunk* on_chunk = nullptr;
  HttpAnswer answer;
  bool started = false;
  bool status_refused = false;  // not 2xx: nothing is handed over
  std::string error;            // ours, when we ended the transfer
};

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Headers are complete by the first body chunk, and libcurl does not pass on the bodies of
  // redirects it follows, so the status read here is the last answer's.
  if (!t->started) {
    t->started = true;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->answer.status);
    if (t->answer.status < 200 || t->answer.status > 299) {
      // Kept apart from `error` so that http_get can return a 404, say, as an answer with its
      // status instead of a failed transfer.
      t->status_refused = true;
      return CURL_WRITEFUNC_ERROR;
    }
    // A redirect may have taken us elsewhere; the final address obeys the same rule.
    char* where = nullptr;
    if (curl_easy_getinfo(t->curl, CURLINFO_EFFECTIVE_URL, &where) == CURLE_OK && where) {
      // The protocol options limit schemes, not hosts: without release, a redirect to http on a
      // remote host gets past them and is refused here.
      auto allowed = url_allowed(where, t->request->release);
      if (!allowed) {
        t->error = "redirected to a refused address: " + allowed.error();
        return CURL_WRITEFUNC_ERROR;
      }
    }
    // libcurl gives -1 when the length is unknown; content_length then stays empty and only the
    // running total below enforces the limit.
    curl_off_t length = -1;
    if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
      t->answer.content_length = static_cast<std::uint64_t>(length);
    if (t->answer.content_length && *t->answer.content_length > t->request->max_bytes) {
      t->error = "the answer is " + std::to_string(*t->answer.content_length) + " bytes, more than the limit of " +
                 std::to_string(t->request->max_bytes);
      return CURL_WRITEFUNC_ERROR;
    }
  }
  // Tested before the chunk is counted or handed over, so the callback never sees a byte past the
  // limit. With a limit of 100 and 90 received, a chunk of 16 is refused whole.
  if (t->answer.received + n > t->request->max_bytes) {
    t->error = "the answer passed the limit of " + std::to_string(t->request->max_bytes) + " bytes";
    return CURL_WRITEFUNC_ERROR;
  }
  t->answer.received += n;
  // With an empty callback the body is still counted against the limit, then dropped.
  if (*t->on_chunk) {
    auto taken = (*t->on_chunk)(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(data), n),
                                t->answer.content_length);
    if (!taken) {
      t->error = taken.error();
      return CURL_WRITEFUNC_ERROR;
    }
  }
  return n;
}

// Installed only when the request has a deadline, which is why it is dereferenced unchecked. A
// nonzero return makes libcurl abort.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (std::chrono::steady_clock::now() < *t->request->deadline) return 0;
  t->error = kPassedDeadline;
  return 1;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

Result<void> url_allowed(const std::string& url, bool release) {
  auto u = Url::parse(url);
  if (!u || u->host.empty()) return Err{"not an absolute URL: " + url};
  if (u->scheme == "https") return {};
  if (u->scheme == "http" && !release && loopback_host(u->host)) return {};
  return Err{release ? "only https is allowed: " + url : "only https, or http to this computer, is allowed: " + url};
}

Result<HttpAnswer> http_get(const HttpRequest& request, const BodyChunk& on_chunk) {
  if (auto allowed = url_allowed(request.url, request.release); !allowed) return std::move(allowed).take_error();
  global_init();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return Err{"cannot start a transfer"};
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const auto& h : request.headers) {
    // On failure the append returns null and leaves the old list with `headers`. On success it
    // returns the list's head, so ownership is released before the reset; otherwise the list would
    // be freed while still in use.
    curl_slist* next = curl_slist_append(headers.get(), h.c_str());
    if (!next) return Err{"out of memory"};
    (void)headers.release();
    headers.reset(next);
  }
  Transfer t;
  t.curl = curl.get();
  t.request = &request;
  t.on_chunk = &on_chunk;
  const char* protocols = request.release ? "https" : "http,https";
  char curl_error[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a process with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "weft-updater/1");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout.count()));
  // Together with the next option: a transfer that averages under one byte a second for the stall
  // timeout is ended.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_timeout.count()));
  if (request.deadline) {
    // Rounded up so that a remainder of 0.4 ms counts as 1 and the transfer still starts; only a
    // deadline already reached gives zero or less.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*request.deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Err{kPassedDeadline};
    // The progress callback ends the transfer at the deadline (libcurl calls
    // it as data comes and at least once a second); libcurl's own limit,
    // a second later, is the backstop.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count() + 1000));
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curl_error);
  CURLcode rc = curl_easy_perform(c);
  // Our own reasons come first: after a refusal by a callback, rc is only a write or abort error.
  if (t.status_refused) return t.answer;
  if (!t.error.empty()) return Err{t.error};
  // Reached when the backstop fired instead of the progress callback. A connect or stall timeout
  // before the deadline keeps libcurl's own message.
  if (rc == CURLE_OPERATION_TIMEDOUT && request.deadline && std::chrono::steady_clock::now() >= *request.deadline)
    return Err{kPassedDeadline};
  if (rc != CURLE_OK) return Err{std::string(curl_error[0] ? curl_error : curl_easy_strerror(rc))};
  // An answer without a body, such as a 204, may never reach on_write, so its status and length
  // are picked up here.
  if (!t.started) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.answer.status);
  if (!t.started) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
      t.answer.content_length = static_cast<std::uint64_t>(length);
  }
  return t.answer;
}

}  // namespace weft::updater
