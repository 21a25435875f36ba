#pragma once
// Where the running client is installed, and so whether it may update
// itself. Only the per-user install (the release archive unpacked in the
// user's data folder) replaces its own folder; a system-wide install (the
// Debian package) gets its updates from the package manager, and any other
// place (a build folder) is never swapped out.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace moravine::capnhat {

// The folder the per-user install lives in: <data folder>/app.
inline constexpr const char* kPerUserFolder = "app";

struct InstallPlace {
  std::filesystem::path folder;               // the executable's folder
  std::optional<std::string> disabled_because;  // set when it must not update itself
};

// `can_write` answers null when the folder may be written, else why not.
using WriteCheck = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// `executable`: the running executable; `data_dir`: the application's data
// folder, when it can be resolved.
InstallPlace install_place(const std::filesystem::path& executable,
                           const std::optional<std::filesystem::path>& data_dir, const WriteCheck& can_write);

// access(2) with W_OK on the folder and its parent (the swap renames in both).
std::optional<std::string> folder_writable(const std::filesystem::path& folder);

}  // namespace moravine::capnhat
