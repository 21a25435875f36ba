#pragma once
// Test builds only: a Unix socket through which end-to-end tests drive the
// real window (evaluate script in the page, read the window's state, close,
// minimise, kill the web process, when each window was first mapped and its
// first page loaded, and the application's own operations).
// One JSON object per line each way.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "weft/app.hpp"

namespace weft {

// How the control reaches a window its backend draws elsewhere (a browser):
// each operation answers through `done`, once, on the main thread.
struct WindowDriver {
  using Done = std::function<void(Result<Json>)>;
  std::function<void(const std::string& script, Done done)> eval;  // a function body, awaited
  std::function<void(Done done)> window;  // {exists, title, width, height, mapped, minimized, focused, x, y}
  std::function<void(Done done)> close;
  std::function<void(Done done)> minimize;
  std::function<void(Done done)> kill_page;
  std::function<void(const std::string& url, Done done)> navigate;
  std::function<void(Done done)> url;
  // {mapped, loaded} as the window itself saw them; empty: none.
  std::function<void(Done done)> start_times = {};
};

class TestControl {
 public:
  // Main thread, once the loop runs. With a driver, the window ops go to it.
  static Result<std::unique_ptr<TestControl>> start(App app, const std::string& socket_path,
                                                    std::optional<WindowDriver> driver = std::nullopt);
  ~TestControl();

  // An operation of the application's own, under a name none of the
  // built-in ones has. It runs on the main thread with the whole request; its
  // answer or error goes back on the socket.
  using Op = std::function<Result<Json>(App& app, const Json& request)>;
  void add_op(std::string name, Op op);

  struct State;

 private:
  explicit TestControl(std::unique_ptr<State> s);
  std::unique_ptr<State> s_;
};

}  // namespace weft
