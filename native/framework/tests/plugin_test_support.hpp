/*
 * Supplies plugin tests with an environment rooted in a test folder, a context with one window,
 * and a running App. Loop takes over an App, runs it on a second thread and gives access to it
 * through app() until stop() or the destructor ends the run.
 */
#pragma once
// A headless application on a loop thread of its own, for plugin tests.
#include <filesystem>
#include <optional>
#include <thread>

#include "temp_folder.hpp"
#include "weft/app.hpp"
#include "weft/headless.hpp"

namespace weft::testing_support {

// A fresh folder for one test, removed when the test ends.
inline TempFolder temp_dir(const std::string& name) { return TempFolder("weft-" + name); }

inline EnvLookup env_in(const std::filesystem::path& root) {
  return [root](const std::string& k) -> std::optional<std::string> {
    if (k == "HOME") return (root / "home").string();
    if (k == "XDG_RUNTIME_DIR") return (root / "run").string();
    if (k == "XDG_DATA_HOME") return (root / "data").string();
    if (k == "XDG_CONFIG_HOME") return (root / "config").string();
    return std::nullopt;
  };
}

inline Context plugin_context(std::vector<std::string> commands = {}) {
  Context ctx;
  ctx.product_name = "Test";
  ctx.identifier = "vn.edu.test.plugins";
  WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  ctx.windows = {w};
  Capability cap;
  cap.windows = {"main"};
  cap.commands = {commands.begin(), commands.end()};
  cap.commands.insert("plugin:event|listen");
  ctx.acl = Acl({cap});
  return ctx;
}

class Loop {
 public:
  // The thread starts in the body because code_ is initialised after thread_. Started from the
  // initialiser list, it could have its result overwritten by -1.
  explicit Loop(App app) : app_(app) { thread_ = std::thread([this] { code_ = app_.run(); }); }
  ~Loop() { stop(); }
  int stop() {
    // Lets stop() be called twice: when the destructor follows an explicit stop(), the thread is
    // already joined and the stored code is returned.
    if (thread_.joinable()) {
      app_.restart();
      thread_.join();
    }
    return code_;
  }
  App& app() { return app_; }

 private:
  App app_;
  std::thread thread_;
  int code_ = -1;
};

}  // namespace weft::testing_support
