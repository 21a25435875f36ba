#pragma once
// Test builds only: a Unix socket through which end-to-end tests drive the
// real window (evaluate script in the page, read the window's state, close,
// minimise, kill the web process, when each window was first mapped and its
// first page loaded, and the application's own operations).
// One JSON object per line each way.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "weft/app.hpp"

namespace weft {

class TestControl {
 public:
  // Main thread, once the loop runs.
  static Result<std::unique_ptr<TestControl>> start(App app, const std::string& socket_path);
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
