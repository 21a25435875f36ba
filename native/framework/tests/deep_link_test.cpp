#include "weft/deep_link.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "plugin_test_support.hpp"

namespace weft {
namespace {

using namespace testing_support;

const Json kConfig = {{"desktop", {{"schemes", {"moravine"}}}}};

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DeepLink, FindsTheLinksOfItsSchemesAmongArguments) {
  Builder b(std::make_unique<HeadlessBackend>());
  auto plugin = std::make_unique<DeepLinkPlugin>(std::vector<std::string>{});
  DeepLinkPlugin* p = plugin.get();
  b.plugin(std::move(plugin));
  Context ctx = plugin_context();
  ctx.plugins = {{"deep-link", kConfig}};
  auto app = b.build(ctx);
  ASSERT_TRUE(app.ok());
  const std::vector<std::string> args = {"--x",          "moravine://j/abc", "MORAVINE://truong-a/edu/l/toan",
                                         "https://a.b/", "moravine",         "moravinex://j/a", "/tmp/file"};
  EXPECT_EQ(p->links_in(args), (std::vector<std::string>{"moravine://j/abc", "MORAVINE://truong-a/edu/l/toan"}));
}

TEST(DeepLink, AnswersTheStartLinksAndEmitsLaterOnes) {
  auto backend = std::make_unique<HeadlessBackend>();
  HeadlessBackend* fake = backend.get();
  Builder b(std::move(backend));
  auto plugin = std::make_unique<DeepLinkPlugin>(std::vector<std::string>{"moravine://j/start"});
  DeepLinkPlugin* p = plugin.get();
  b.plugin(std::move(plugin));
  Context ctx = plugin_context({"plugin:deep-link|get_current"});
  ctx.plugins = {{"deep-link", kConfig}};
  Loop loop(b.build(ctx).value());
  fake->sync([] {});
  auto& view = fake->window("main")->view;

  auto current = view.wait_answer(fake->call("main", "plugin:deep-link|get_current"));
  EXPECT_EQ(*current->json(), Json({"moravine://j/start"}));

  auto id = view.wait_answer(fake->call("main", "plugin:event|listen", Json{{"event", kDeepLinkEvent}}));
  ASSERT_TRUE(id->json());
  fake->sync([&] {
    p->handle_args(loop.app(), {"--ignored"});
    p->handle_args(loop.app(), {"moravine://truong-a/edu/l/toan"});
  });
  fake->sync([] {});
  auto events = view.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, Json({"moravine://truong-a/edu/l/toan"}));
  current = view.wait_answer(fake->call("main", "plugin:deep-link|get_current"));
  EXPECT_EQ(*current->json(), Json({"moravine://truong-a/edu/l/toan"}));
}

TEST(DeepLink, NoStartLinkAnswersNull) {
  auto backend = std::make_unique<HeadlessBackend>();
  HeadlessBackend* fake = backend.get();
  Builder b(std::move(backend));
  b.plugin(std::make_unique<DeepLinkPlugin>(std::vector<std::string>{"--plain"}));
  Context ctx = plugin_context({"plugin:deep-link|get_current"});
  ctx.plugins = {{"deep-link", kConfig}};
  Loop loop(b.build(ctx).value());
  fake->sync([] {});
  auto current = fake->window("main")->view.wait_answer(fake->call("main", "plugin:deep-link|get_current"));
  EXPECT_TRUE(current->json()->is_null());
}

TEST(DeepLink, RegistersTheSchemeHandlerKeepingOtherDefaults) {
  auto root = temp_dir("deeplink");
  auto env = env_in(root);
  PathResolver paths("vn.edu.test.plugins", env);
  std::filesystem::create_directories(root / "config");
  {
    std::ofstream(root / "config" / "mimeapps.list")
        << "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\ntext/html=b.desktop\n"
           "x-scheme-handler/moravine=old.desktop\n";
  }
  ASSERT_TRUE(register_url_schemes(paths, "Moravine Student", "/opt/Mora vine/bin \"x\"", {"moravine"}, env).ok());
  std::string entry = slurp(root / "data" / "applications" / "vn.edu.test.plugins.desktop");
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/moravine;\n"), std::string::npos);
  EXPECT_NE(entry.find("Exec=\"/opt/Mora vine/bin \\\\\"x\\\\\"\" %u\n"), std::string::npos) << entry;
  std::string list = slurp(root / "config" / "mimeapps.list");
  EXPECT_EQ(list,
            "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\ntext/html=b.desktop\n"
            "x-scheme-handler/moravine=vn.edu.test.plugins.desktop\n");
  // A plain path stands unquoted.
  ASSERT_TRUE(register_url_schemes(paths, "Moravine Student", "/opt/moravine/bin", {"moravine"}, env).ok());
  EXPECT_NE(slurp(root / "data" / "applications" / "vn.edu.test.plugins.desktop").find("Exec=/opt/moravine/bin %u\n"),
            std::string::npos);
  ASSERT_TRUE(register_url_schemes(paths, "Moravine Student", "/opt/Mora vine/bin \"x\"", {"moravine"}, env).ok());
  // Twice gives the same files.
  ASSERT_TRUE(register_url_schemes(paths, "Moravine Student", "/opt/Mora vine/bin \"x\"", {"moravine"}, env).ok());
  EXPECT_EQ(slurp(root / "config" / "mimeapps.list"), list);
}

}  // namespace
}  // namespace weft
