#pragma once
// Putting an unpacked release in place of the install folder in one step.
// Both lie in the same parent folder, so on one file system. renameat2 with
// RENAME_EXCHANGE swaps them atomically; where the file system cannot, the
// old folder is renamed aside and the new one into its place, and the old one
// put back if the second rename fails.

#include <filesystem>
#include <functional>

#include "weft/result.hpp"

namespace weft::updater {

// The calls the swap makes, so tests can make them fail. Each answers 0 or
// an errno value.
struct SwapOps {
  std::function<int(const std::filesystem::path& a, const std::filesystem::path& b)> exchange;
  std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
};
SwapOps system_swap_ops();

// A new empty folder beside `install_dir`, named after it (see
// updater_staging.hpp). Folders of this kind that an interrupted install
// left behind are removed first.
Result<std::filesystem::path> make_staging_dir(const std::filesystem::path& install_dir);

// Puts `staged` where `install_dir` is. Answers the path that now holds the
// old contents (nothing when there was no install folder); the caller removes
// it. On error `install_dir` holds what it held before.
Result<std::filesystem::path> swap_in(const std::filesystem::path& staged, const std::filesystem::path& install_dir,
                                      const SwapOps& ops = system_swap_ops());

}  // namespace weft::updater
