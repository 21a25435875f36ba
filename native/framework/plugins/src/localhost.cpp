#include "weft/localhost.hpp"

#include <httplib.h>

#include <thread>

#include "weft/text.hpp"

namespace weft {

struct LocalServer::State {
  httplib::Server server;
  std::uint16_t port = 0;
  std::thread thread;
};

LocalServer::LocalServer(std::unique_ptr<State> s) : s_(std::move(s)) {}

LocalServer::~LocalServer() { stop(); }

Result<std::unique_ptr<LocalServer>> LocalServer::bind(const std::string& host, std::uint16_t port) {
  auto s = std::make_unique<State>();
  // Address reuse only: the library's default also sets SO_REUSEPORT, which
  // would let another process bind the same port and take our connections.
  s->server.set_socket_options([](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (!s->server.bind_to_port(host, port))
    return Err{"cannot bind " + host + ":" + std::to_string(port)};
  s->port = port;
  return std::unique_ptr<LocalServer>(new LocalServer(std::move(s)));
}

std::uint16_t LocalServer::port() const { return s_->port; }

void LocalServer::start(ProtocolHandler handler) {
  if (s_->thread.joinable()) return;
  s_->server.new_task_queue = [] { return new httplib::ThreadPool(1); };
  auto serve = [handler](const httplib::Request& req, httplib::Response& res) {
    ProtocolRequest in;
    in.method = req.method;
    in.path = req.path.empty() ? "/" : req.path;
    in.url = "http://localhost" + req.target;
    for (const auto& [k, v] : req.headers) in.headers[ascii_lower(k)] = v;
    ProtocolResponse out = handler(in);
    res.status = out.status;
    std::string type = "application/octet-stream";
    for (const auto& [k, v] : out.headers) {
      if (ascii_lower(k) == "content-type") type = v;
      else res.set_header(k, v);
    }
    res.set_content(std::string(out.body.begin(), out.body.end()), type);
  };
  s_->server.Get(".*", serve);
  s_->thread = std::thread([s = s_.get()] { s->server.listen_after_bind(); });
}

void LocalServer::stop() {
  if (!s_) return;
  s_->server.stop();
  if (s_->thread.joinable()) s_->thread.join();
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
