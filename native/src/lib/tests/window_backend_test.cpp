/*
 * Runs the choice of window against made-up arguments, variables and installed programs, so the
 * outcome does not depend on the machine. It also checks that the options behind that choice are
 * removed before the arguments are read as links.
 */
#include <gtest/gtest.h>

#include <map>

#include "window_backend.hpp"

namespace moravine {
namespace {

// Each row gives the inputs and the expected kind and program. When Chromium is wanted but its
// path is not in the present list, the result falls back to WebKitGTK with an empty program.
TEST(WindowBackend, ChromiumWhenAskedForAndPresentElseWebKitGtk) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::vector<std::string> present;
    WindowKind kind;
    std::string program;
  };
  const std::string debian = "/usr/bin/chromium";
  const std::vector<Case> cases = {
      // Nothing said: Chromium where it is, else WebKitGTK.
      {{}, {}, {debian}, WindowKind::Chromium, debian},
      {{}, {}, {}, WindowKind::WebKitGtk, ""},
      {{"--window-backend=auto"}, {}, {debian}, WindowKind::Chromium, debian},
      {{"--window-backend=auto"}, {}, {}, WindowKind::WebKitGtk, ""},
      {{}, {{kWindowBackendEnv, "chromium"}}, {debian}, WindowKind::Chromium, debian},
      {{}, {{kWindowBackendEnv, "chromium"}}, {}, WindowKind::WebKitGtk, ""},
      // The option wins over the variable.
      {{"--window-backend=webkitgtk"}, {{kWindowBackendEnv, "chromium"}}, {debian}, WindowKind::WebKitGtk, ""},
      {{"--window-backend=chromium", "--chromium=/opt/c/chrome"}, {}, {"/opt/c/chrome"}, WindowKind::Chromium,
       "/opt/c/chrome"},
      {{"--window-backend=chromium"}, {{kChromiumEnv, "/opt/c/chrome"}}, {"/opt/c/chrome"}, WindowKind::Chromium,
       "/opt/c/chrome"},
      {{"--window-backend=chromium", "--chromium=/opt/c/chrome"}, {}, {debian}, WindowKind::WebKitGtk, ""},
      {{"--window-backend=firefox"}, {}, {debian}, WindowKind::WebKitGtk, ""},
  };
  for (const auto& c : cases) {
    // A name missing from the row's map answers nullopt, as an unset variable would.
    auto env = [&](const std::string& name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      return it == c.env.end() ? std::nullopt : std::optional(it->second);
    };
    // Only the paths listed in the row count as installed, so a named program that is absent is
    // not replaced by Debian's.
    auto present = [&](const std::string& p) { return std::find(c.present.begin(), c.present.end(), p) != c.present.end(); };
    WindowChoice got = choose_window(c.args, env, present);
    EXPECT_EQ(got.kind, c.kind) << got.why;
    EXPECT_EQ(got.chromium, c.program) << got.why;
    // Every outcome must explain itself for the log, fallbacks included.
    EXPECT_FALSE(got.why.empty());
  }
  // Another default is honoured.
  auto none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  // Every path counts as installed here, so only the fallback mode can lead to WebKitGTK.
  EXPECT_EQ(choose_window({}, none, [](const std::string&) { return true; }, "webkitgtk").kind, WindowKind::WebKitGtk);
}

// Both options go together with their values, and the link between them is kept.
TEST(WindowBackend, TheOptionsAreNoLinks) {
  EXPECT_EQ(without_window_options({"--window-backend=chromium", "moravine://join/1", "--chromium=/x"}),
            std::vector<std::string>{"moravine://join/1"});
}

}  // namespace
}  // namespace moravine
