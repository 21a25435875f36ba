#pragma once
// Test builds only: a Unix socket through which end-to-end tests drive the
// real window (evaluate script in the page, read the window's state, close,
// minimise, kill the web process). One JSON object per line each way.

#include <memory>
#include <string>

#include "weft/app.hpp"

namespace weft {

class TestControl {
 public:
  // Main thread, once the loop runs.
  static Result<std::unique_ptr<TestControl>> start(App app, const std::string& socket_path);
  ~TestControl();

  struct State;

 private:
  explicit TestControl(std::unique_ptr<State> s);
  std::unique_ptr<State> s_;
};

}  // namespace weft
