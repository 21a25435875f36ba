#pragma once
// Opening outside links in the user's browser.
#include <mutex>
#include <string>
#include <vector>

#include "weft/result.hpp"

namespace moravine {

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  // Starts the opener without waiting for it; an error when it cannot start.
  virtual weft::Result<void> open(const std::string& url) = 0;
};

// `xdg-open` with the URL as its only argument, started by spawn_detached.
class XdgOpen final : public LinkOpener {
 public:
  // Tests start another program the same way.
  explicit XdgOpen(std::string program = "xdg-open") : program_(std::move(program)) {}
  weft::Result<void> open(const std::string& url) override;

 private:
  std::string program_;
};

class FakeLinkOpener final : public LinkOpener {
 public:
  weft::Result<void> open(const std::string& url) override {
    std::lock_guard lock(mu);
    if (!fail_with.empty()) return weft::Err{fail_with};
    opened.push_back(url);
    return {};
  }
  std::mutex mu;
  std::vector<std::string> opened;
  std::string fail_with;
};

}  // namespace moravine
