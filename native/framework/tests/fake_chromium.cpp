// A stand-in for Chromium on the DevTools pipe (fd 3 in, fd 4 out): one page
// target, sessions, and answers to every command. What it got is written,
// one message a line, to $WEFT_FAKE_LOG. $WEFT_FAKE_MODE picks a script:
//   calls       after the first navigation, posts $WEFT_FAKE_CALL through
//               the binding from the top frame (context 1), a frame below
//               it (context 2) and a context it never announced (9); ends
//               once it has been answered twice
//   exit        ends right after the window's session is attached
//   hangup      stops reading commands once the session is attached, and
//               waits to be killed: the shell's next write finds no reader
//   hold        answers forever (ends only when killed or told to close)
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

namespace {

std::ofstream log_file;

void send(const Json& msg) {
  std::string text = msg.dump();
  text.push_back('\0');
  for (std::size_t off = 0; off < text.size();) {
    ssize_t n = write(4, text.data() + off, text.size() - off);
    if (n <= 0) std::exit(3);
    off += static_cast<std::size_t>(n);
  }
}

void event(const char* method, Json params, const char* session = nullptr) {
  Json msg{{"method", method}, {"params", std::move(params)}};
  if (session) msg["sessionId"] = session;
  send(msg);
}

}  // namespace

int main() {
  const char* log_path = std::getenv("WEFT_FAKE_LOG");
  if (log_path) log_file.open(log_path);
  std::string mode = std::getenv("WEFT_FAKE_MODE") ? std::getenv("WEFT_FAKE_MODE") : "hold";
  std::string call = std::getenv("WEFT_FAKE_CALL") ? std::getenv("WEFT_FAKE_CALL") : "{}";
  std::string buffer;
  int answers = 0;
  char chunk[4096];
  for (;;) {
    ssize_t n = read(3, chunk, sizeof chunk);
    if (n <= 0) return 0;
    buffer.append(chunk, static_cast<std::size_t>(n));
    for (auto end = buffer.find('\0'); end != std::string::npos; end = buffer.find('\0')) {
      Json msg = Json::parse(buffer.substr(0, end), nullptr, false);
      buffer.erase(0, end + 1);
      if (log_file) log_file << msg.dump() << std::endl;
      if (!msg.is_object() || !msg.contains("id")) continue;
      std::string method = msg.value("method", "");
      Json result = Json::object();
      if (method == "Target.attachToTarget") result = {{"sessionId", "S1"}};
      if (method == "Browser.getWindowForTarget") result = {{"windowId", 1}};
      Json reply{{"id", msg["id"]}, {"result", result}};
      if (msg.contains("sessionId")) reply["sessionId"] = msg["sessionId"];
      // Reading stops before the answer goes out, so every write the answer
      // sets off finds no reader; closed after it, the shell's set-up could
      // all fit in the pipe first and then wait for ever.
      const bool hang_up = method == "Target.attachToTarget" && mode == "hangup";
      if (hang_up) close(3);
      send(reply);
      if (method == "Target.setDiscoverTargets")
        event("Target.targetCreated", {{"targetInfo", {{"targetId", "T1"}, {"type", "page"}, {"url", "about:blank"}}}});
      if (method == "Target.attachToTarget" && mode == "exit") return 0;
      if (hang_up)
        for (;;) pause();
      if (method == "Browser.close") return 0;
      if (method == "Page.navigate" && mode == "calls") {
        event("Page.frameNavigated", {{"frame", {{"id", "T1"}, {"url", msg["params"]["url"]}}}}, "S1");
        event("Runtime.executionContextCreated",
              {{"context", {{"id", 1}, {"name", "weft-ipc"}, {"auxData", {{"frameId", "T1"}}}}}}, "S1");
        event("Runtime.executionContextCreated",
              {{"context", {{"id", 2}, {"name", "weft-ipc"}, {"auxData", {{"frameId", "F2"}}}}}}, "S1");
        for (int ctx : {1, 2, 9})
          event("Runtime.bindingCalled", {{"name", "__weftPost"}, {"payload", call}, {"executionContextId", ctx}}, "S1");
      }
      if (method == "Runtime.evaluate" && msg["params"].contains("contextId") && ++answers == 3) return 0;
    }
  }
}
