#include "weft/localhost.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "http_wire.hpp"
#include "worker_choice.hpp"

// How it works. Each worker waits on an epoll set of its own, where its
// connections are armed one-shot: a connection that has something to do is
// owned by its worker alone, which reads, runs the handler, writes and arms
// it again, with no other thread on the way (a set shared by all workers
// measured half as fast, the wake-ups landing on cold threads). The
// listening socket is in every set, exclusive, so the kernel wakes one idle
// worker for a newcomer; that worker accepts it and reads at once, as the
// first request is usually there already, and answers it itself: a new
// connection costs one wake-up, as in any server. Only when the worker has
// heads of its own about to come does it pass a ready newcomer on, and a
// connection that has to wait goes to the set of the least loaded worker
// (see worker_choice.hpp), so that a handler that blocks holds up few.
// Connections enter the lists in the order the kernel queued them.
//
// A housekeeping thread keeps the deadlines, and accepting paused while no
// descriptor is left. Nobody but the owner ever closes a connection: the
// housekeeper, or a worker making room for a newcomer, shuts the socket
// down and marks it doomed, and the owner, woken by the shutdown or at its
// next step, closes it. So only an owner ever frees one.
//
// Each connection's clock says when it last did something worth keeping it
// for: it was made, or began its next head; it finished an answer; or its
// answer kept up with the minimum rate. Trickled bytes of a head and a
// reader that takes a little now and then do not move it. The deadlines run
// on that clock, and when a place is needed the one whose clock stands
// longest goes, heads still incomplete before all others.

namespace weft {
namespace {

using Clock = std::chrono::steady_clock;

// How long a connection we close after an answer may still send before we
// let go, so that the answer is not lost to a reset.
constexpr std::chrono::milliseconds kLinger{2'000};
// When no descriptor is left, accepting waits this long.
constexpr std::chrono::milliseconds kAcceptPause{20};
constexpr std::size_t kLeastDescriptorCap = 16;
constexpr std::size_t kReadChunk = 16 * 1024;
// An input buffer emptied keeps its room up to this much.
constexpr std::size_t kKeptInput = 4 * 1024;
// Before an incomplete head goes to make room, a look at what waits unread
// on its socket: the first bytes, enough for a browser's head, on a few
// connections at most for each place made.
constexpr std::size_t kPeekBytes = 4 * 1024;
constexpr int kPeeksPerEviction = 4;

// Each phase keeps its connections in a list ordered by `since`, so the
// first of a list is always the next to time out. A new connection starts
// in Reading: it has a head to send.
enum class Phase { Idle, Reading, Busy, Writing, Closing, Doomed, Count };

// What becomes of a connection once its answer is out.
enum class After {
  KeepAlive,
  // The client asked for the end and sent nothing more: nothing of its can
  // come to reset the answer, so the socket is closed at once.
  Close,
  // It may still be sending (a body, a head we refused): we stop writing
  // and read until it is done or kLinger passes.
  Linger,
};

struct Outgoing {
  std::string head;
  Bytes owned;                          // a body made for this answer alone
  std::shared_ptr<const Bytes> shared;  // or one that others hold too
  std::size_t sent = 0;  // of head and body together
  After after = After::KeepAlive;
  std::span<const std::uint8_t> body() const {
    return shared ? std::span<const std::uint8_t>(*shared) : std::span<const std::uint8_t>(owned);
  }
  std::size_t size() const { return head.size() + body().size(); }
};

struct Conn;
using ConnList = std::list<Conn>;

constexpr std::size_t kNoWorker = SIZE_MAX;

struct Conn {
  int fd = -1;
  // Under the state's mutex.
  Phase phase = Phase::Idle;
  Clock::time_point since;
  ConnList::iterator self;
  std::size_t home = kNoWorker;    // whose epoll set holds it; none before it first waits
  std::size_t runner = kNoWorker;  // while Busy: the worker running its handler
  bool kicked = false;             // passed on with its head read already
  // The owner's alone.
  bool registered = false;  // in its home's epoll set
  std::string in;           // received, not yet taken as a request
  Outgoing out;
  std::size_t sent_since = 0;  // while Writing: bytes sent since `since`
  std::size_t accounted = 0;   // what this one adds to the buffered total
  // Held while arming and by the next owner first: the kernel orders the
  // two, but the language only knows about this.
  std::mutex handoff;
};

enum class Sent { Done, Blocked, Failed };

// Writes what the socket takes now, head and body in one call, without the
// SIGPIPE of a client that went away.
Sent send_some(int fd, Outgoing& o) {
  const std::span<const std::uint8_t> body = o.body();
  const std::size_t size = o.head.size() + body.size();
  // The kernel only reads through these.
  auto* body_data = const_cast<std::uint8_t*>(body.data());
  while (o.sent < size) {
    iovec iov[2];
    int n = 0;
    if (o.sent < o.head.size()) {
      iov[n++] = {o.head.data() + o.sent, o.head.size() - o.sent};
      if (!body.empty()) iov[n++] = {body_data, body.size()};
    } else {
      std::size_t off = o.sent - o.head.size();
      iov[n++] = {body_data + off, body.size() - off};
    }
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = static_cast<std::size_t>(n);
    ssize_t w = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w < 0) {
      if (errno == EINTR) continue;
      return (errno == EAGAIN || errno == EWOULDBLOCK) ? Sent::Blocked : Sent::Failed;
    }
    o.sent += static_cast<std::size_t>(w);
  }
  return Sent::Done;
}

Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Has nothing arrived on `fd` that we have not read? (Its end, or an error,
// leaves nothing to read either.)
bool nothing_unread(int fd) {
  char c;
  return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

std::size_t default_workers() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
}

void wake(int event_fd) {
  std::uint64_t one = 1;
  (void)!::write(event_fd, &one, sizeof one);
}

bool holds_whole_head(std::string_view seen) {
  return seen.find("\r\n\r\n") != std::string_view::npos || seen.find("\n\n") != std::string_view::npos;
}

// Has a whole request head arrived on `fd` and not been read yet? Then the
// connection is about to be answered, whatever its clock says.
bool whole_head_waiting(int fd) {
  char buf[kPeekBytes];
  ssize_t n = ::recv(fd, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
  return n > 0 && holds_whole_head(std::string_view(buf, static_cast<std::size_t>(n)));
}

// Did `sent` bytes in `elapsed` keep up with `rate` bytes a second?
bool kept_pace(std::size_t sent, Clock::duration elapsed, std::size_t rate) {
  const double needed = static_cast<double>(rate) * std::chrono::duration<double>(elapsed).count();
  return static_cast<double>(sent) >= needed;
}

// Tags of the descriptors that are not connections.
char kListenTag;
char kWakeTag;
char kStopTag;

// The index of the worker running on this thread.
thread_local std::size_t this_worker = kNoWorker;

}  // namespace

struct LocalServer::State {
  int listen_fd = -1;
  std::uint16_t port = 0;
  LocalServerLimits limits;

  ProtocolHandler handler;
  std::vector<int> worker_eps;  // one epoll set per worker: its connections and the listening socket
  int house_ep = -1;            // the wake-up, for the housekeeper
  int house_wake = -1;
  int stop_fd = -1;  // readable for good once stopping: ends every worker
  std::thread housekeeper;
  std::vector<std::thread> workers;
  std::atomic<bool> stopping{false};
  std::mutex stop_mu;  // one start() or stop() at a time
  bool stopped = false;

  // Held from accepting a connection until it is in the list, so the list
  // keeps the kernel's order. Before mu when both are taken.
  std::mutex accept_mu;

  std::mutex mu;  // the lists, every phase and since, next_check, the loads
  ConnList lists[static_cast<int>(Phase::Count)];
  std::vector<WorkerLoad> loads;  // one for each worker
  Clock::time_point next_check = Clock::time_point::max();  // when the housekeeper looks next
  std::optional<Clock::time_point> accept_paused_until;    // while no descriptor is left
  std::size_t descriptor_cap = SIZE_MAX;                   // lowered once descriptors ran out
  std::size_t accepted = 0;

  std::atomic<std::size_t> buffered{0};  // the sum of every connection's `accounted`

  ~State() {
    for (int fd : {listen_fd, house_ep, house_wake, stop_fd})
      if (fd >= 0) ::close(fd);
    for (int fd : worker_eps) ::close(fd);
  }

  // ---- under mu ----

  ConnList& list(Phase p) { return lists[static_cast<int>(p)]; }

  std::chrono::milliseconds limit_of(Phase p) const {
    switch (p) {
      case Phase::Idle: return limits.idle_timeout;
      case Phase::Reading: return limits.header_deadline;
      case Phase::Writing: return limits.write_stall;
      case Phase::Closing: return kLinger;
      default: return {};
    }
  }
  static constexpr Phase kTimed[] = {Phase::Idle, Phase::Reading, Phase::Writing, Phase::Closing};

  // Connections that count against the cap: all but those already doomed.
  // Those being answered count too, though they cannot be the ones to go.
  std::size_t held() {
    std::size_t n = list(Phase::Busy).size();
    for (Phase p : kTimed) n += list(p).size();
    return n;
  }

  // The loads follow every connection that comes to or leaves a phase.
  void count_in_locked(Conn& c) {
    if (c.phase == Phase::Busy) {
      c.runner = this_worker;
      loads[c.runner].busy = true;
    }
    if (c.home != kNoWorker && c.phase == Phase::Reading) ++loads[c.home].heads;
  }
  void count_out_locked(Conn& c) {
    if (c.phase == Phase::Busy) loads[c.runner].busy = false;
    if (c.home != kNoWorker && c.phase == Phase::Reading) --loads[c.home].heads;
  }

  void move_locked(Conn& c, Phase p, Clock::time_point now) {
    count_out_locked(c);
    list(p).splice(list(p).end(), list(c.phase), c.self);
    c.phase = p;
    c.since = now;
    count_in_locked(c);
  }

  void settle_locked(Conn& c, std::size_t home) {
    count_out_locked(c);
    c.home = home;
    ++loads[home].held;
    count_in_locked(c);
  }

  // The owner, woken by the shutdown or at its next step, closes it.
  void doom_locked(Conn& c) {
    ::shutdown(c.fd, SHUT_RDWR);
    move_locked(c, Phase::Doomed, c.since);
  }

  Conn* first_except(Phase p, const Conn* spare) {
    for (Conn& c : list(p))
      if (&c != spare) return &c;
    return nullptr;
  }

  // One held connection goes, the one that has done least: one closing
  // anyway; else the oldest head still incomplete, passing over the first
  // few whose whole head already waits to be read; else of the one idle
  // longest and the one longest behind the rate, whichever has been so for
  // longer; else any head. `spare`, the newcomer, stays.
  bool evict_locked(const Conn* spare) {
    Conn* victim = first_except(Phase::Closing, spare);
    int peeks = 0;
    for (auto it = list(Phase::Reading).begin(); !victim && it != list(Phase::Reading).end(); ++it) {
      if (&*it == spare) continue;
      if (peeks < kPeeksPerEviction) {
        ++peeks;
        // One passed on has its head read already; nobody touches it
        // until its new worker takes it up.
        if (it->kicked ? holds_whole_head(it->in) : whole_head_waiting(it->fd)) continue;
      }
      victim = &*it;
    }
    if (!victim) {
      Conn* idle = first_except(Phase::Idle, spare);
      Conn* writing = first_except(Phase::Writing, spare);
      victim = !idle ? writing : !writing ? idle : writing->since < idle->since ? writing : idle;
    }
    if (!victim) victim = first_except(Phase::Reading, spare);
    if (!victim) return false;
    doom_locked(*victim);
    return true;
  }

  // Listening or not, in every worker's set.
  void listen_locked(bool on) {
    for (int ep : worker_eps) {
      if (on) {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLEXCLUSIVE;
        ev.data.ptr = &kListenTag;
        // A kernel without exclusive wake-ups wakes every idle worker: one
        // takes the newcomer and the others find nothing.
        if (::epoll_ctl(ep, EPOLL_CTL_ADD, listen_fd, &ev) != 0 && errno == EINVAL) {
          ev.events = EPOLLIN;
          ::epoll_ctl(ep, EPOLL_CTL_ADD, listen_fd, &ev);
        }
      } else {
        ::epoll_ctl(ep, EPOLL_CTL_DEL, listen_fd, nullptr);
      }
    }
  }

  // Asks the housekeeper to look again by `due`; true when it must be woken.
  bool check_by_locked(Clock::time_point due) {
    if (due >= next_check) return false;
    next_check = due;
    return true;
  }

  // ---- owner of a connection ----

  enum class Restart { Always, Never, IfKeptPace };

  // Moves `c` to `p`, the clock of `p` starting now unless it is in `p`
  // already and `restart` says to keep it; with `events`, then hands it back
  // to the epoll set of its home (chosen now if it has none), after which
  // this thread must not touch it. False when it was doomed in the meantime:
  // it is closed then.
  bool enter(Conn& c, Phase p, Clock::time_point now, Restart restart = Restart::Always, std::uint32_t events = 0) {
    bool doomed = false, tell_housekeeper = false;
    account(c);
    {
      std::lock_guard lock(mu);
      doomed = c.phase == Phase::Doomed;
      if (!doomed) {
        bool again = restart == Restart::Always ||
                     (restart == Restart::IfKeptPace && kept_pace(c.sent_since, now - c.since, limits.min_send_rate));
        if (c.phase != p || again) {
          move_locked(c, p, now);
          c.sent_since = 0;
        }
        if (p != Phase::Busy) tell_housekeeper = check_by_locked(c.since + limit_of(p));
        if (events && c.home == kNoWorker) settle_locked(c, choose_worker(loads, this_worker));
      }
    }
    if (tell_housekeeper) wake(house_wake);
    if (doomed) {
      finish(c);
      return false;
    }
    if (events && !hand_over(c, events)) finish(c);  // unarmed, so still ours
    return true;
  }

  bool hand_over(Conn& c, std::uint32_t events) {
    epoll_event ev{};
    ev.events = events | EPOLLONESHOT;
    ev.data.ptr = &c;
    std::lock_guard lock(c.handoff);
    const int op = c.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    c.registered = true;
    return ::epoll_ctl(worker_eps[c.home], op, c.fd, &ev) == 0;
  }

  // Waits in `p` for `events`.
  void wait_for(Conn& c, Phase p, std::uint32_t events, Clock::time_point now, Restart restart = Restart::Always) {
    (void)enter(c, p, now, restart, events);
  }

  void finish(Conn& c) {
    int fd = c.fd;
    buffered.fetch_sub(c.accounted, std::memory_order_relaxed);
    {
      std::lock_guard lock(mu);
      count_out_locked(c);
      if (c.home != kNoWorker) --loads[c.home].held;
      list(c.phase).erase(c.self);
    }
    ::close(fd);
  }

  // Brings the buffered total up to date with what `c` holds now.
  void account(Conn& c) {
    std::size_t now_held = c.in.capacity() + c.out.head.capacity() + c.out.owned.capacity();
    if (now_held >= c.accounted) buffered.fetch_add(now_held - c.accounted, std::memory_order_relaxed);
    else buffered.fetch_sub(c.accounted - now_held, std::memory_order_relaxed);
    c.accounted = now_held;
  }

  static void release_input(Conn& c) {
    if (c.in.empty() && c.in.capacity() > kKeptInput) std::string().swap(c.in);
  }

  // After a write: true when the connection may take its next request.
  bool after_send(Conn& c, Sent result, Clock::time_point now) {
    switch (result) {
      case Sent::Failed:
        finish(c);
        return false;
      case Sent::Blocked:
        wait_for(c, Phase::Writing, EPOLLOUT, now);
        return false;
      case Sent::Done:
        break;
    }
    const After after = c.out.after;
    c.out = Outgoing{};
    if (after == After::KeepAlive) return true;
    if (after == After::Close && c.in.empty() && nothing_unread(c.fd)) {
      finish(c);
      return false;
    }
    ::shutdown(c.fd, SHUT_WR);
    c.in.clear();
    release_input(c);
    wait_for(c, Phase::Closing, EPOLLIN, now);
    return false;
  }

  // Refusals, small and made here.
  bool refuse(Conn& c, int status, Headers fields, After after, Clock::time_point now) {
    Bytes body = text_bytes(http::reason_phrase(status));
    fields["Content-Type"] = "text/plain; charset=utf-8";
    c.out = Outgoing{http::response_head(status, fields, body.size(), after == After::KeepAlive), std::move(body),
                     nullptr, 0, after};
    return after_send(c, send_some(c.fd, c.out), now);
  }

  void answer(Conn& c, http::Request req, After after) {
    const bool head_only = req.method == "HEAD";
    ProtocolRequest in;
    in.method = std::move(req.method);
    in.url = "http://localhost" + req.target;
    in.path = std::move(req.path);
    in.headers = std::move(req.headers);
    ProtocolResponse out;
    try {
      out = handler(in);
    } catch (...) {
      out = ProtocolResponse{500, {{"Content-Type", "text/plain; charset=utf-8"}}, text_bytes("Internal Server Error")};
    }
    c.out.head = http::response_head(out.status, out.headers, out.body_bytes().size(), after == After::KeepAlive);
    if (!head_only && out.shared_body) c.out.shared = std::move(out.shared_body);
    else if (!head_only) c.out.owned = std::move(out.body);
    c.out.sent = 0;
    c.out.after = after;
  }

  // Answers the requests received on `c` one after the other, until the
  // head is incomplete or the connection waits for the socket or ends.
  void serve(Conn& c, Clock::time_point now) {
    for (;;) {
      if (c.in.empty()) {
        release_input(c);
        wait_for(c, Phase::Idle, EPOLLIN, now);
        return;
      }
      http::Parsed parsed = http::parse_request(c.in, limits.max_head_bytes);
      if (parsed.status == http::Parse::Incomplete) {
        // The head's deadline runs from its first byte, or from the
        // connection's start for the first head.
        wait_for(c, Phase::Reading, EPOLLIN, now, Restart::Never);
        return;
      }
      if (parsed.status != http::Parse::Complete) {
        c.in.clear();
        release_input(c);
        refuse(c, parsed.status == http::Parse::TooLarge ? 431 : 400, {}, After::Linger, now);
        return;
      }
      http::Request req = std::move(parsed.request);
      c.in.erase(0, req.head_size);
      // A body is not read, so nothing after it can be told apart.
      if (req.has_body) c.in.clear();
      release_input(c);
      const After after = req.has_body ? After::Linger : req.keep_alive ? After::KeepAlive : After::Close;
      if (req.method != "GET" && req.method != "HEAD") {
        if (!refuse(c, 405, {{"Allow", "GET, HEAD"}}, after, now)) return;
        continue;
      }
      if (!enter(c, Phase::Busy, now)) return;
      answer(c, std::move(req), after);
      now = Clock::now();
      if (!after_send(c, send_some(c.fd, c.out), now)) return;
    }
  }

  // Takes what has arrived on `c`, waiting in Reading or Idle; the first
  // read of a newcomer, by the worker that accepted it, comes here too.
  void take_input(Conn& c, Phase phase, Clock::time_point now, bool newcomer) {
    char buf[kReadChunk];
    ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n > 0) {
      c.in.append(buf, static_cast<std::size_t>(n));
      if (newcomer && !answer_here(c)) return;
      serve(c, now);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      wait_for(c, phase, EPOLLIN, now, Restart::Never);
    } else {
      finish(c);  // the client is done, or gone
    }
  }

  // A newcomer with bytes read is answered by this worker unless heads of
  // its own are about to come: they would wait behind this answer, so the
  // newcomer goes to a worker with none when there is one. False when it
  // went.
  bool answer_here(Conn& c) {
    {
      std::lock_guard lock(mu);
      if (c.phase == Phase::Doomed || loads[this_worker].heads == 0) return true;
      std::size_t other = choose_worker(loads, this_worker);
      if (other == this_worker) return true;
      settle_locked(c, other);
      c.kicked = true;
    }
    // Writable at once, so its new worker takes it up straight away.
    if (!hand_over(c, EPOLLIN | EPOLLOUT)) finish(c);
    return false;
  }

  void on_ready(Conn& c) {
    { std::lock_guard taken(c.handoff); }
    Phase phase;
    bool kicked;
    {
      std::lock_guard lock(mu);
      phase = c.phase;
      kicked = std::exchange(c.kicked, false);
    }
    if (phase == Phase::Doomed) {
      finish(c);
      return;
    }
    Clock::time_point now = Clock::now();
    if (kicked) {
      serve(c, now);
      return;
    }
    switch (phase) {
      case Phase::Idle:
      case Phase::Reading:
        take_input(c, phase, now, false);
        return;
      case Phase::Writing: {
        std::size_t before = c.out.sent;
        Sent result = send_some(c.fd, c.out);
        c.sent_since += c.out.sent - before;
        if (result == Sent::Blocked) {
          // Keeping up with the minimum rate restarts the stall clock;
          // a little now and then does not.
          wait_for(c, Phase::Writing, EPOLLOUT, now, Restart::IfKeptPace);
        } else if (after_send(c, result, now)) {
          serve(c, now);
        }
        return;
      }
      case Phase::Closing: {
        char sink[4096];
        ssize_t n = ::recv(c.fd, sink, sizeof sink, 0);
        if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR)))
          wait_for(c, Phase::Closing, EPOLLIN, now, Restart::Never);
        else finish(c);
        return;
      }
      default:
        return;  // never armed while busy
    }
  }

  // Accepts one waiting connection, makes room for it and answers what it
  // has sent, or hands it to a worker to wait for its head. (Not
  // TCP_DEFER_ACCEPT: a connection that sends nothing would then be kept by
  // the kernel, out of reach of the cap and the deadlines.)
  void accept_one() {
    Conn* c = nullptr;
    Clock::time_point now;
    bool tell_housekeeper = false;
    {
      std::lock_guard order(accept_mu);
      int fd;
      do fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) out_of_descriptors();
        return;  // EAGAIN: another worker took it
      }
      now = Clock::now();
      std::lock_guard lock(mu);
      ConnList& heads = list(Phase::Reading);
      c = &heads.emplace_back();
      c->fd = fd;
      c->phase = Phase::Reading;
      c->self = std::prev(heads.end());
      c->since = now;
      ++accepted;
      while (held() > std::min(limits.max_connections, descriptor_cap) && evict_locked(c)) {
      }
      tell_housekeeper = check_by_locked(now + limits.header_deadline);
    }
    if (tell_housekeeper) wake(house_wake);
    int one = 1;
    ::setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    take_input(*c, Phase::Reading, now, true);
  }

  // The process's own limit is the cap from now on: a quarter goes now, so
  // newcomers find room, and each later one takes the place of the oldest.
  // Accepting pauses for a moment, while the owners close what was doomed.
  void out_of_descriptors() {
    bool tell_housekeeper = false;
    {
      std::lock_guard lock(mu);
      // Doomed ones still hold their descriptors until closed.
      std::size_t open = held() + list(Phase::Doomed).size();
      descriptor_cap = std::min(descriptor_cap, std::max(kLeastDescriptorCap, open * 3 / 4));
      while (held() > descriptor_cap && evict_locked(nullptr)) {
      }
      if (accept_paused_until) return;
      listen_locked(false);
      accept_paused_until = Clock::now() + kAcceptPause;
      tell_housekeeper = check_by_locked(*accept_paused_until);
    }
    if (tell_housekeeper) wake(house_wake);
  }

  void work(std::size_t index) {
    pthread_setname_np(pthread_self(), "weft-localhost");
    this_worker = index;
    const int ep = worker_eps[index];
    while (!stopping.load(std::memory_order_acquire)) {
      epoll_event ev;
      int n = ::epoll_wait(ep, &ev, 1, -1);
      if (n < 0 && errno != EINTR) return;
      if (n <= 0) continue;
      if (ev.data.ptr == &kStopTag) return;
      // One at a time, so this worker's own connections are not kept
      // waiting by a crowd; more wake it again at once.
      if (ev.data.ptr == &kListenTag) accept_one();
      else on_ready(*static_cast<Conn*>(ev.data.ptr));
    }
  }

  // ---- housekeeper ----

  // Dooms what is past its deadline and listens again after a pause;
  // answers how long to sleep.
  int expire(Clock::time_point now) {
    std::lock_guard lock(mu);
    if (accept_paused_until && *accept_paused_until <= now) {
      accept_paused_until.reset();
      listen_locked(true);
    }
    std::optional<Clock::time_point> next = accept_paused_until;
    for (Phase p : kTimed) {
      ConnList& l = list(p);
      while (!l.empty() && l.front().since + limit_of(p) <= now) doom_locked(l.front());
      if (l.empty()) continue;
      Clock::time_point due = l.front().since + limit_of(p);
      if (!next || due < *next) next = due;
    }
    next_check = next.value_or(Clock::time_point::max());
    if (!next) return -1;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*next - now).count());
  }

  void keep_house() {
    pthread_setname_np(pthread_self(), "weft-localhost");
    int timeout = -1;
    while (!stopping.load(std::memory_order_acquire)) {
      epoll_event ev;
      int n = ::epoll_wait(house_ep, &ev, 1, timeout);
      if (n < 0 && errno != EINTR) return;
      if (n > 0) {
        std::uint64_t count;
        (void)!::read(house_wake, &count, sizeof count);
      }
      timeout = expire(Clock::now());
    }
  }
};

LocalServer::LocalServer(std::unique_ptr<State> s) : s_(std::move(s)) {}

LocalServer::~LocalServer() { stop(); }

Result<std::unique_ptr<LocalServer>> LocalServer::bind(const std::string& host, std::uint16_t port,
                                                       LocalServerLimits limits) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
    return Err{"cannot resolve " + host + ": " + gai_strerror(rc)};
  auto s = std::make_unique<State>();
  s->limits = limits;
  std::string why = "no address";
  for (addrinfo* a = found; a && s->listen_fd < 0; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    // Address reuse only, never port reuse: with SO_REUSEPORT another
    // process could bind the same port and take our connections.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
      s->listen_fd = fd;
    } else {
      why = std::strerror(errno);
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (s->listen_fd < 0) return Err{"cannot bind " + host + ":" + service + ": " + why};
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  ::getsockname(s->listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
  s->port = ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  return std::unique_ptr<LocalServer>(new LocalServer(std::move(s)));
}

std::uint16_t LocalServer::port() const { return s_->port; }

void LocalServer::start(ProtocolHandler handler) {
  State& s = *s_;
  std::lock_guard lock(s.stop_mu);
  if (s.housekeeper.joinable() || s.stopped) return;
  s.handler = std::move(handler);
  s.house_ep = ::epoll_create1(EPOLL_CLOEXEC);
  s.house_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  s.stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.ptr = &kWakeTag;
  ::epoll_ctl(s.house_ep, EPOLL_CTL_ADD, s.house_wake, &ev);
  ev.data.ptr = &kStopTag;  // level-triggered: once written, every worker sees it
  std::size_t n = s.limits.workers ? s.limits.workers : default_workers();
  for (std::size_t i = 0; i < n; ++i) {
    int ep = ::epoll_create1(EPOLL_CLOEXEC);
    ::epoll_ctl(ep, EPOLL_CTL_ADD, s.stop_fd, &ev);
    s.worker_eps.push_back(ep);
  }
  s.loads.assign(n, WorkerLoad{});
  {
    std::lock_guard listening(s.mu);
    s.listen_locked(true);
  }
  for (std::size_t i = 0; i < n; ++i) s.workers.emplace_back([&s, i] { s.work(i); });
  s.housekeeper = std::thread([&s] { s.keep_house(); });
}

void LocalServer::stop() {
  if (!s_) return;
  State& s = *s_;
  std::lock_guard lock(s.stop_mu);
  if (s.stopped) return;
  s.stopped = true;
  if (s.housekeeper.joinable()) {
    s.stopping.store(true, std::memory_order_release);
    wake(s.house_wake);
    s.housekeeper.join();
    // Workers finish the answer in hand, then see the stop.
    wake(s.stop_fd);
    for (auto& t : s.workers) t.join();
    s.workers.clear();
  }
  ::close(s.listen_fd);
  s.listen_fd = -1;
  for (ConnList& l : s.lists) {
    for (Conn& c : l) ::close(c.fd);
    l.clear();
  }
}

LocalServerStats LocalServer::stats() const {
  State& s = *s_;
  LocalServerStats out;
  std::lock_guard lock(s.mu);
  out.accepted = s.accepted;
  for (const ConnList& l : s.lists) out.connections += l.size();
  out.buffered_bytes = s.buffered.load(std::memory_order_relaxed);
  return out;
}

LocalhostPlugin::LocalhostPlugin(std::unique_ptr<LocalServer> server, ProtocolHandler handler)
    : server_(std::move(server)), handler_(std::move(handler)) {}

Result<void> LocalhostPlugin::initialize(App&, const Json&) {
  if (!server_) return Err{"no bound socket"};
  server_->start(handler_);
  return {};
}

void LocalhostPlugin::on_run_event(App&, RunEvent& event) {
  if (event.kind == RunEvent::Kind::Exit && server_) server_->stop();
}

}  // namespace weft
