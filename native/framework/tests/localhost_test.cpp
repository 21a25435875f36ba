#include "weft/localhost.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

namespace weft {
namespace {

TEST(LocalServer, ServesWithTheHandlerAndHoldsItsPort) {
  // Find a free port by binding 0 through a throwaway server.
  httplib::Server probe;
  int port = probe.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  probe.stop();
  // The probe's socket is closed once it goes; bind the real one.
  std::unique_ptr<LocalServer> server;
  for (int i = 0; i < 20 && !server; ++i) {
    auto r = LocalServer::bind("127.0.0.1", static_cast<std::uint16_t>(port + i));
    if (r) server = std::move(r).value();
  }
  ASSERT_TRUE(server);
  // While we hold it nobody else can bind it.
  EXPECT_FALSE(LocalServer::bind("127.0.0.1", server->port()).ok());

  server->start([](const ProtocolRequest& req) {
    if (req.path == "/lop/1") return ProtocolResponse{200, {{"Content-Type", "text/html"}, {"Cache-Control", "no-cache"}}, Bytes{'h', 'i'}};
    return ProtocolResponse{404, {{"Content-Type", "text/plain"}}, Bytes{}};
  });
  httplib::Client client("127.0.0.1", server->port());
  auto res = client.Get("/lop/1?x=1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "hi");
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/html");
  EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache");
  EXPECT_EQ(client.Get("/nope")->status, 404);
  server->stop();
  EXPECT_FALSE(client.Get("/lop/1"));
}

}  // namespace
}  // namespace weft
