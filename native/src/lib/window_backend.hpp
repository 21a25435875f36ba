#pragma once
// Which window the shell opens: Debian's Chromium, which carries WebRTC, or
// the WebKitGTK web view. Pure: the environment and the file check come in.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "weft/paths.hpp"

namespace moravine {

enum class WindowKind { Chromium, WebKitGtk };

// --window-backend=chromium|webkitgtk|auto, else $MORAVINE_WINDOW_BACKEND.
inline constexpr const char* kWindowBackendOption = "--window-backend=";
inline constexpr const char* kWindowBackendEnv = "MORAVINE_WINDOW_BACKEND";
// --chromium=PATH, else $MORAVINE_CHROMIUM, else Debian's /usr/bin/chromium.
inline constexpr const char* kChromiumOption = "--chromium=";
inline constexpr const char* kChromiumEnv = "MORAVINE_CHROMIUM";

// What is chosen when neither the option nor the variable says: Chromium
// where it is installed (it carries the class's media and is kept current
// with security fixes), else WebKitGTK.
inline constexpr const char* kDefaultWindowBackend = "auto";

struct WindowChoice {
  WindowKind kind = WindowKind::WebKitGtk;
  std::string chromium;  // the program, when Chromium
  std::string why;       // the line for the log
};

// `executable`: whether a program is at that path.
WindowChoice choose_window(const std::vector<std::string>& args, const weft::EnvLookup& env,
                           const std::function<bool(const std::string&)>& executable,
                           const std::string& fallback_mode = kDefaultWindowBackend);

// The arguments without the two options above, for what reads the rest (links).
std::vector<std::string> without_window_options(const std::vector<std::string>& args);

}  // namespace moravine
