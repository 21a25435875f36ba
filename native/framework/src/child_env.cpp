/*
 * Overrides environment variables of this process and remembers what they held before, so that a
 * child process can still be given the earlier environment. The first override of a name saves its
 * old value in a map. The rebuild copies the live environment without the names in that map, then
 * adds the saved values back. One mutex guards the map and the overrides made here.
 */
#include "weft/child_env.hpp"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

extern char** environ;

namespace weft {

namespace {

std::mutex& lock() {
  static std::mutex mu;
  return mu;
}

// name -> the value before the first override (nullopt: it was not set).
std::map<std::string, std::optional<std::string>>& originals() {
  static std::map<std::string, std::optional<std::string>> kept;
  return kept;
}

}  // namespace

void set_for_engine_processes(const std::string& name, const std::string& value) {
  std::lock_guard guard(lock());
  // A second override of the same name must not save again, or our own first value would pass for
  // the original.
  if (!originals().contains(name)) {
    const char* before = std::getenv(name.c_str());
    originals()[name] = before ? std::optional<std::string>(before) : std::nullopt;
  }
  ::setenv(name.c_str(), value.c_str(), 1);
}

std::vector<std::string> outside_environment() {
  std::lock_guard guard(lock());
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    if (!originals().contains(name)) out.push_back(std::move(entry));
  }
  for (const auto& [name, before] : originals())
    if (before) out.push_back(name + "=" + *before);
  return out;
}

std::vector<char*> outside_envp(std::vector<std::string>& keep) {
  keep = outside_environment();
  std::vector<char*> envp;
  // The pointers lead into the strings of `keep`, so the caller must leave that vector alive and
  // unchanged while the result is in use.
  for (std::string& e : keep) envp.push_back(e.data());
  envp.push_back(nullptr);
  return envp;
}

}  // namespace weft
