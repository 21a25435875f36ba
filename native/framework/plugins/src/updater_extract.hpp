#pragma once
// Unpacks a release archive into an empty folder, refusing anything that
// would put a file outside it: absolute paths, "..", links that lead out,
// entries under a link of the archive, and special files. Permission bits
// are kept without setuid, setgid and sticky; owners are not.

#include <cstdint>
#include <filesystem>
#include <span>

#include "weft/result.hpp"

namespace weft::updater {

struct ExtractLimits {
  std::uint64_t max_bytes = 2ull * 1024 * 1024 * 1024;  // file contents together
  std::uint64_t max_entries = 200'000;
};

// `into` exists and is empty. On error it may hold part of the archive;
// nothing outside it has been written.
Result<void> extract_archive(std::span<const unsigned char> archive, const std::filesystem::path& into,
                             ExtractLimits limits = {});

// The same, read from an archive file on disk.
Result<void> extract_archive_file(const std::filesystem::path& archive, const std::filesystem::path& into,
                                  ExtractLimits limits = {});

}  // namespace weft::updater
