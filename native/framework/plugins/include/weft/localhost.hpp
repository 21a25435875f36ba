#pragma once
// The local asset server: plain HTTP/1.1 on a loopback address, answering
// with the same handler as the application protocol. The socket is bound
// once, when the server is made, and kept: nobody can take the port between
// the check that it is free and the start of serving.
//
// A few workers share the connections out; each waits on all of its own at
// once and never blocks on one: it reads a request, runs the handler and
// writes the answer. A worker takes a new connection in itself and answers
// its first request straight away. So a slow, idle or half-sent connection
// holds up no other; a handler that blocks holds up its worker's other
// connections.
//
// Other local processes may misuse the port. What the server holds is
// bounded: a request head of max_head_bytes, the head of an answer, and its
// body only when the handler made it for this answer alone (a shared body
// is sent as it is, never copied); at most max_connections such. When the
// cap or the process's descriptors are reached, a newcomer still gets in and
// a connection that has done least goes instead (see LocalServerLimits).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "weft/app.hpp"

namespace weft {

struct LocalServerLimits {
  // A request head must have arrived whole this long after the connection
  // was made, or after its first byte on a kept-alive connection. The web
  // view opens connections ahead of its requests and, on a busy machine,
  // may first use one many seconds later: closing it sooner fails the
  // request on it, the page's own document included. Under a flood the
  // cap makes room by closing incomplete heads first, whatever this says.
  std::chrono::milliseconds header_deadline{30'000};
  // A kept-alive connection that sends no request for this long is closed.
  std::chrono::milliseconds idle_timeout{30'000};
  // An answer must leave at min_send_rate bytes a second at least: one that
  // falls behind it for this long, or takes nothing at all, ends the
  // connection.
  std::chrono::milliseconds write_stall{30'000};
  std::size_t min_send_rate = 64 * 1024;
  // Connections held open, those whose answer is being made included. Past
  // it, the one that has done least goes: one closing anyway, else a head
  // still incomplete (the oldest), else of the idle and the answers behind
  // the rate the one still for longest.
  std::size_t max_connections = 256;
  // Request line and fields together; more is answered 431.
  std::size_t max_head_bytes = 16 * 1024;
  // Threads that run the handler; 0 means one per core, from 2 to 8.
  std::size_t workers = 0;
};

// What the server holds at one moment, for tests and diagnostics.
struct LocalServerStats {
  std::size_t accepted = 0;     // connections taken since the start
  std::size_t connections = 0;  // open, being answered or not
  // Bytes kept for them: requests received and not yet answered, answer
  // heads, and bodies made for one answer alone. Shared bodies are not
  // counted: they are the handler's, held once however many are sending.
  std::size_t buffered_bytes = 0;
};

class LocalServer {
 public:
  // Binds `host`:`port` now (port 0: any free port); fails when it is taken.
  static Result<std::unique_ptr<LocalServer>> bind(const std::string& host, std::uint16_t port,
                                                   LocalServerLimits limits = {});
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  std::uint16_t port() const;
  // Serves GET and HEAD with `handler` until stop(); other methods get 405.
  // The handler runs on several threads at once.
  void start(ProtocolHandler handler);
  // Closes the socket and every connection; an answer being made finishes
  // first. Safe to call more than once.
  void stop();
  LocalServerStats stats() const;

  struct State;

 private:
  explicit LocalServer(std::unique_ptr<State> s);
  std::unique_ptr<State> s_;
};

class LocalhostPlugin final : public Plugin {
 public:
  LocalhostPlugin(std::unique_ptr<LocalServer> server, ProtocolHandler handler);
  std::string name() const override { return "localhost"; }
  Result<void> initialize(App& app, const Json& config) override;
  void on_run_event(App& app, RunEvent& event) override;

 private:
  std::unique_ptr<LocalServer> server_;
  ProtocolHandler handler_;
};

}  // namespace weft
