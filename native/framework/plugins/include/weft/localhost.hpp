#pragma once
// The local asset server: plain HTTP on a loopback address, answering with
// the same handler as the application protocol, from a thread of its own.
// The socket is bound once, when the server is made, and kept: nobody can take
// the port between the check that it is free and the start of serving.

#include <cstdint>
#include <memory>
#include <string>

#include "weft/app.hpp"

namespace weft {

class LocalServer {
 public:
  // Binds `host`:`port` now; fails when the port is taken.
  static Result<std::unique_ptr<LocalServer>> bind(const std::string& host, std::uint16_t port);
  ~LocalServer();

  std::uint16_t port() const;
  // Serves every GET with `handler` until stop(); one worker thread.
  void start(ProtocolHandler handler);
  void stop();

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
