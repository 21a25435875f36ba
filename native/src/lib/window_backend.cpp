/*
 * Chooses the window from the arguments, the environment and a check for the program. Mode and
 * program path are each looked up as option, then variable, then default; Chromium is picked only
 * if the mode allows it and the program is there, and every other path ends in WebKitGTK.
 */
#include "window_backend.hpp"

namespace moravine {

namespace {

// Returns the text after the prefix. A bare "--chromium=" gives an empty string, not nullopt.
std::optional<std::string> option(const std::vector<std::string>& args, const std::string& prefix) {
  std::optional<std::string> out;
  for (const auto& a : args)
    if (a.rfind(prefix, 0) == 0) out = a.substr(prefix.size());  // the last one wins
  return out;
}

// An option wins even when empty, while an empty variable counts as unset. So "--window-backend="
// yields an empty mode, which is then reported as unknown.
std::optional<std::string> setting(const std::vector<std::string>& args, const std::string& prefix,
                                   const weft::EnvLookup& env, const char* name) {
  if (auto o = option(args, prefix)) return o;
  auto v = env(name);
  if (v && !v->empty()) return v;
  return std::nullopt;
}

}  // namespace

WindowChoice choose_window(const std::vector<std::string>& args, const weft::EnvLookup& env,
                           const std::function<bool(const std::string&)>& executable,
                           const std::string& fallback_mode) {
  std::string mode = setting(args, kWindowBackendOption, env, kWindowBackendEnv).value_or(fallback_mode);
  std::string program = setting(args, kChromiumOption, env, kChromiumEnv).value_or("/usr/bin/chromium");
  WindowChoice out;
  if (mode == "webkitgtk") {
    out.why = "window: WebKitGTK (chosen)";
    return out;
  }
  if (mode != "chromium" && mode != "auto") {
    out.why = "window: WebKitGTK (unknown window backend '" + mode + "')";
    return out;
  }
  // Checked for both modes, so an explicit request for Chromium also falls back when the program
  // is missing.
  if (!executable(program)) {
    out.why = "window: WebKitGTK (no Chromium at " + program + ")";
    return out;
  }
  out.kind = WindowKind::Chromium;
  out.chromium = program;
  out.why = "window: Chromium " + program + (mode == "auto" ? " (found)" : " (chosen)");
  return out;
}

std::vector<std::string> without_window_options(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& a : args)
    if (a.rfind(kWindowBackendOption, 0) != 0 && a.rfind(kChromiumOption, 0) != 0) out.push_back(a);
  return out;
}

}  // namespace moravine
