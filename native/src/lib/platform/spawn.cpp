/*
 * Starts a program through posix_spawnp and leaves it running. prepare() fills the attributes and
 * file actions, whose wrappers free them on every return path, and a detached thread later
 * collects the exit status.
 */
#include "platform/spawn.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "weft/child_env.hpp"

namespace moravine {

namespace {

struct Attributes {
  posix_spawnattr_t value;
  // Declared after value, which it initialises; the destructor destroys only what was initialised.
  int rc = ::posix_spawnattr_init(&value);
  ~Attributes() {
    if (rc == 0) ::posix_spawnattr_destroy(&value);
  }
};

struct FileActions {
  posix_spawn_file_actions_t value;
  int rc = ::posix_spawn_file_actions_init(&value);
  ~FileActions() {
    if (rc == 0) ::posix_spawn_file_actions_destroy(&value);
  }
};

// 0 or the error number.
int prepare(Attributes& attr, FileActions& actions) {
  if (attr.rc != 0) return attr.rc;
  if (actions.rc != 0) return actions.rc;
  if (int rc = ::posix_spawn_file_actions_addclosefrom_np(&actions.value, 3)) return rc;
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so SIGPIPE is reset explicitly.
  sigaddset(&defaults, SIGPIPE);
  if (int rc = ::posix_spawnattr_setsigmask(&attr.value, &none)) return rc;
  if (int rc = ::posix_spawnattr_setsigdefault(&attr.value, &defaults)) return rc;
  // Without these flags the mask and default set above would have no effect.
  return ::posix_spawnattr_setflags(&attr.value, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
}

}  // namespace

weft::Result<void> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return weft::Err{"nothing to start"};
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the spawn call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Attributes attr;
  FileActions actions;
  if (int rc = prepare(attr, actions)) return weft::Err{std::strerror(rc)};
  pid_t pid = 0;
  std::vector<std::string> env;
  std::vector<char*> envp = weft::outside_envp(env);
  int rc = ::posix_spawnp(&pid, args[0], &actions.value, &attr.value, args.data(), envp.data());
  // posix_spawnp returns its error number, so errno isn't consulted.
  if (rc != 0) return weft::Err{std::strerror(rc)};
  // Waiting here prevents a zombie; pid is copied because the function returns first.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace moravine
