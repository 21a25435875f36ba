#pragma once
// Unpacks a release archive into an empty folder, refusing anything that
// would put a file outside it: absolute paths, "..", links that lead out,
// entries under a link of the archive, names given twice, hard links to
// anything but a file the archive made, and special files. Every path is
// walked from the folder one component at a time without following a link,
// so nothing on the way can lead elsewhere. Permission bits are kept without
// setuid, setgid and sticky; owners are not.

#include <cstdint>
#include <filesystem>
#include <span>

#include "weft/result.hpp"

namespace weft::updater {

// Sizes are apparent sizes: a sparse file counts with its holes.
struct ExtractLimits {
  std::uint64_t max_bytes = 2ull * 1024 * 1024 * 1024;  // file contents together
  std::uint64_t max_entry_bytes = 1ull * 1024 * 1024 * 1024;  // one file's contents
  std::uint64_t max_entries = 200'000;
};

// `into` exists and is empty. On error it may hold part of the archive;
// nothing outside it has been written.
Result<void> extract_archive(std::span<const unsigned char> archive, const std::filesystem::path& into,
                             ExtractLimits limits = {});

// The same, read from an archive file on disk as it is unpacked.
Result<void> extract_archive_file(const std::filesystem::path& archive, const std::filesystem::path& into,
                                  ExtractLimits limits = {});

}  // namespace weft::updater
