/*
 * Runs the deep-link plugin on a headless backend and the scheme registration on temporary
 * folders. The first tests hand the plugin a list of arguments, let it pick out the links of the
 * configured scheme and follow them to the page, by the get_current command or by an event. The
 * later tests take registration in two layers: the plan, worked out from plain values, and the
 * desktop entry and mimeapps.list that register_url_schemes leaves on disk. The disk tests share
 * sealed_env, which keeps every lookup inside the test's own root.
 */
#include "weft/deep_link.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "plugin_test_support.hpp"

namespace weft {
namespace {

using namespace testing_support;

const Json kConfig = {{"desktop", {{"schemes", {"moravine"}}}}};

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DeepLink, FindsTheLinksOfItsSchemesAmongArguments) {
  Builder b(std::make_unique<HeadlessBackend>());
  auto plugin = std::make_unique<DeepLinkPlugin>(std::vector<std::string>{});
  // The raw pointer is taken before the move: the builder owns the plugin from the next line on,
  // and the test still calls links_in on it.
  DeepLinkPlugin* p = plugin.get();
  b.plugin(std::move(plugin));
  Context ctx = plugin_context();
  ctx.plugins = {{"deep-link", kConfig}};
  auto app = b.build(ctx);
  ASSERT_TRUE(app.ok());
  // A link needs the scheme and its colon, so the bare word moravine and the longer moravinex are
  // passed over. MORAVINE matches because schemes compare without regard to case, and the result
  // keeps the argument's own spelling and order.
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

  // The start link was given to the constructor, before a page could listen for events, so the
  // page has to ask for it.
  auto current = view.wait_answer(fake->call("main", "plugin:deep-link|get_current"));
  EXPECT_EQ(*current->json(), Json({"moravine://j/start"}));

  // Listening must be answered before the links are handled below, or the event would go out with
  // no listener to record it.
  auto id = view.wait_answer(fake->call("main", "plugin:event|listen", Json{{"event", kDeepLinkEvent}}));
  ASSERT_TRUE(id->json());
  fake->sync([&] {
    // Arguments without a link send nothing: of these two calls only the second leaves an event,
    // hence the count of one.
    p->handle_args(loop.app(), {"--ignored"});
    p->handle_args(loop.app(), {"moravine://truong-a/edu/l/toan"});
  });
  fake->sync([] {});
  auto events = view.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, Json({"moravine://truong-a/edu/l/toan"}));
  // New links replace the start link instead of joining it, so the answer now holds the later link
  // alone.
  current = view.wait_answer(fake->call("main", "plugin:deep-link|get_current"));
  EXPECT_EQ(*current->json(), Json({"moravine://truong-a/edu/l/toan"}));
}

TEST(DeepLink, NoStartLinkAnswersNull) {
  auto backend = std::make_unique<HeadlessBackend>();
  HeadlessBackend* fake = backend.get();
  Builder b(std::move(backend));
  // An argument is present but is no link, which must answer null and not an empty list.
  b.plugin(std::make_unique<DeepLinkPlugin>(std::vector<std::string>{"--plain"}));
  Context ctx = plugin_context({"plugin:deep-link|get_current"});
  ctx.plugins = {{"deep-link", kConfig}};
  Loop loop(b.build(ctx).value());
  fake->sync([] {});
  auto current = fake->window("main")->view.wait_answer(fake->call("main", "plugin:deep-link|get_current"));
  EXPECT_TRUE(current->json()->is_null());
}

// The user's folders of env_in, and system folders of the test's own, so
// that nothing installed on the machine counts.
EnvLookup sealed_env(const std::filesystem::path& root, std::string desktop = "") {
  auto user = env_in(root);
  // Everything is captured by value, because the returned lookup outlives this function's
  // parameters and locals. The three names below are tested first, so they win over whatever
  // env_in would give.
  return [root, user, desktop](const std::string& k) -> std::optional<std::string> {
    if (k == "XDG_DATA_DIRS") return (root / "sys").string();
    if (k == "XDG_CONFIG_DIRS") return (root / "etc").string();
    // An empty desktop counts as an unset variable, not as one set to an empty string.
    if (k == "XDG_CURRENT_DESKTOP") return desktop.empty() ? std::nullopt : std::optional(desktop);
    return user(k);
  };
}

// Replaces a file that exists. The temporary stream closes at the end of its statement, so the
// text is on disk before the next call reads it.
void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// The caller supplies the closing semicolon of the mime list, and extra must consist of whole
// lines, since it is appended after the last newline.
std::string entry_with(const std::string& mime, const std::string& extra = "") {
  return "[Desktop Entry]\nType=Application\nName=X\nExec=x %u\nMimeType=" + mime + "\n" + extra;
}

TEST(DeepLink, PlansTheSchemeRegistration) {
  const std::string ours = "vn.edu.test.plugins.desktop";
  // The values in found are, in order, the scheme, whether an installed entry covers it, the id of
  // the current default, and whether that default's entry exists. The last four fields are the
  // expected plan.
  struct Case {
    const char* name;
    SchemeHandlers found;
    UserEntry entry;
    std::vector<std::string> entry_schemes, make_default;
    bool remove, noted;
  };
  const std::vector<Case> cases = {
      {"nothing handles it", {"moravine", false, "", false}, UserEntry::None, {"moravine"}, {"moravine"}, false, false},
      {"our entry is the default", {"moravine", false, ours, true}, UserEntry::Ours, {"moravine"}, {}, false, false},
      {"another application is the default", {"moravine", false, "other.desktop", true}, UserEntry::None,
       {"moravine"}, {}, false, true},
      {"the default's entry is gone", {"moravine", false, "gone.desktop", false}, UserEntry::Ours, {"moravine"},
       {"moravine"}, false, true},
      {"installed, nothing of ours", {"moravine", true, "", false}, UserEntry::None, {}, {}, false, false},
      {"installed, our old entry shadows it", {"moravine", true, ours, true}, UserEntry::Ours, {}, {}, true, false},
      {"installed, another default", {"moravine", true, "other.desktop", true}, UserEntry::Ours, {}, {}, true, false},
      {"the user's own entry under our id", {"moravine", false, "", false}, UserEntry::Foreign, {}, {}, false, false},
  };
  for (const auto& c : cases) {
    // Each case plans a single scheme. A default whose entry exists is left alone, while
    // gone.desktop with no entry is replaced and noted. A Foreign entry leads to no change at all.
    auto plan = plan_scheme_registration({c.found}, c.entry, ours);
    EXPECT_EQ(plan.entry_schemes, c.entry_schemes) << c.name;
    EXPECT_EQ(plan.make_default, c.make_default) << c.name;
    EXPECT_EQ(plan.remove_entry, c.remove) << c.name;
    EXPECT_EQ(!plan.notes.empty(), c.noted) << c.name;
  }
  // One scheme installed, one not: the entry lists only the other and stays.
  auto mixed = plan_scheme_registration({{"moravine", true, "", false}, {"moravine-dev", false, "", false}},
                                        UserEntry::Ours, ours);
  EXPECT_EQ(mixed.entry_schemes, std::vector<std::string>{"moravine-dev"});
  // With moravine alone installed, the table above expects our entry to be removed; here
  // moravine-dev still depends on it.
  EXPECT_FALSE(mixed.remove_entry);
}

TEST(DeepLink, RegistersTheSchemeHandlerKeepingOtherDefaults) {
  auto root = temp_dir("deeplink");
  auto env = sealed_env(root);
  PathResolver paths("vn.edu.test.plugins", env);
  // Opening a stream for writing does not create folders, so the config folder must exist first.
  std::filesystem::create_directories(root / "config");
  {
    std::ofstream(root / "config" / "mimeapps.list")
        << "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\ntext/html=b.desktop\n"
           "x-scheme-handler/moravine=old.desktop\n";
  }
  // The program path holds a space and double quotes on purpose, to exercise the quoting of the
  // Exec line.
  auto first = register_url_schemes(paths, "Moravine Student", "/opt/Mora vine/bin \"x\"", {"moravine"}, env);
  ASSERT_TRUE(first.ok());
  // old.desktop does not exist, so it is replaced, and the user is told.
  EXPECT_EQ(first.value().notes.size(), 1u);
  std::string entry = slurp(root / "data" / "applications" / "vn.edu.test.plugins.desktop");
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/moravine;\n"), std::string::npos);
  // In the file each inner quote reads \\": one backslash quotes it for the Exec argument, and
  // that backslash is doubled because the value is also an escaped string. The %u stays outside
  // the quotes, so that it is still replaced by the link.
  EXPECT_NE(entry.find("Exec=\"/opt/Mora vine/bin \\\\\"x\\\\\"\" %u\n"), std::string::npos) << entry;
  std::string list = slurp(root / "config" / "mimeapps.list");
  // The whole text is compared, so the other section, the text/html line and the order of lines
  // must survive; only the scheme's own line changes.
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
  // The list was read after the first registration, so three further runs, one with another
  // program path, must not have added or moved a line.
  EXPECT_EQ(slurp(root / "config" / "mimeapps.list"), list);
}

TEST(DeepLink, AnInstalledEntryKeepsTheUsersFoldersClean) {
  auto root = temp_dir("deeplink-installed");
  auto env = sealed_env(root);
  PathResolver paths("vn.edu.test.plugins", env);
  // XDG_DATA_DIRS points at sys, which makes this entry count as installed on the system.
  write(root / "sys" / "applications" / "vn.edu.test.plugins.desktop", entry_with("x-scheme-handler/moravine;"));
  const std::string list = "[Default Applications]\nx-scheme-handler/moravine=vn.edu.test.plugins.desktop\n";
  write(root / "config" / "mimeapps.list", list);
  // What an earlier start from a build folder wrote.
  auto own = root / "data" / "applications" / "vn.edu.test.plugins.desktop";
  // The two extra lines are all that sets this entry apart from the user's own one further down,
  // which is kept.
  write(own, entry_with("x-scheme-handler/moravine;", "NoDisplay=true\nX-Weft-Self-Registered=true\n"));

  ASSERT_TRUE(register_url_schemes(paths, "Moravine Student", "/build/bin", {"moravine"}, env).ok());
  // An entry in the user's folder would shadow the installed one of the same id, so it goes. The
  // default in mimeapps.list names that id and now leads to the installed entry, so the list needs
  // no change.
  EXPECT_FALSE(std::filesystem::exists(own));
  EXPECT_EQ(slurp(root / "config" / "mimeapps.list"), list);

  // An entry the user made under our id is theirs: left as it is.
  write(own, entry_with("x-scheme-handler/moravine;"));
  ASSERT_TRUE(register_url_schemes(paths, "Moravine Student", "/build/bin", {"moravine"}, env).ok());
  EXPECT_EQ(slurp(own), entry_with("x-scheme-handler/moravine;"));
}

TEST(DeepLink, AnotherApplicationsDefaultIsKept) {
  // The default sits in the user's list, or in the desktop's own list, which
  // counts first.
  for (const char* where : {"config/mimeapps.list", "config/gnome-mimeapps.list", "etc/mimeapps.list"}) {
    auto root = temp_dir("deeplink-other");
    // The desktop variable is a colon-separated list; its GNOME part, in lower case, leads to
    // gnome-mimeapps.list.
    auto env = sealed_env(root, "ubuntu:GNOME");
    PathResolver paths("vn.edu.test.plugins", env);
    // Another application installed for this user only (not in the system's
    // folders), the default for our scheme.
    write(root / "data" / "applications" / "other.desktop", entry_with("x-scheme-handler/moravine;"));
    // The first id has no entry on disk, so the lookup has to go on to other.desktop, which was
    // written above.
    write(root / where, "[Default Applications]\nx-scheme-handler/moravine=gone.desktop;other.desktop;\n");
    // In these two cases the user's list exists but names no default, so the answer must come from
    // the other file.
    if (std::string(where) != "config/mimeapps.list") write(root / "config" / "mimeapps.list", "[Default Applications]\n");
    std::string before = slurp(root / "config" / "mimeapps.list");

    auto plan = register_url_schemes(paths, "Moravine Student", "/build/bin", {"moravine"}, env);
    ASSERT_TRUE(plan.ok()) << where;
    ASSERT_EQ(plan.value().notes.size(), 1u) << where;
    EXPECT_NE(plan.value().notes[0].find("other.desktop"), std::string::npos) << where;
    EXPECT_EQ(slurp(root / "config" / "mimeapps.list"), before) << where;
    // Our entry is there beside it, for the user to choose.
    EXPECT_NE(slurp(root / "data" / "applications" / "vn.edu.test.plugins.desktop").find("x-scheme-handler/moravine;"),
              std::string::npos)
        << where;
  }
}

}  // namespace
}  // namespace weft
