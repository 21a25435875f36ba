#pragma once
// The POSIX steps of writing a file so that it survives a crash: every call
// retries on EINTR and answers the system's error text.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "weft/result.hpp"

namespace weft::posix {

namespace fs = std::filesystem;

/** The file's bytes; none when it does not exist. */
Result<std::optional<std::string>> read_all(const fs::path& file);
/**
 * A regular file of at most `most` bytes. It is opened without blocking (a
 * FIFO cannot hold the caller) and sized with fstat on that descriptor, so a
 * larger file, or anything but a regular file, is refused before a byte of it
 * is read; one that grows past `most` meanwhile is refused too.
 */
Result<std::vector<std::uint8_t>> read_regular(const fs::path& file, std::uint64_t most);
/** Creates the folder and its missing parents; answers the folders it made, outermost first. */
Result<std::vector<fs::path>> create_dirs(const fs::path& dir);
Result<int> open_truncate(const fs::path& file);
/** Every byte or an error: short writes go on from where they stopped. */
Result<void> write_all(int fd, const void* data, std::size_t size);
/** The parts one after the other, in as few writev calls as the system allows; as above. */
Result<void> write_all(int fd, std::span<const std::string_view> parts);
/** fsync, or F_FULLFSYNC where the platform has it. */
Result<void> flush(int fd);
void close(int fd);
Result<void> rename(const fs::path& from, const fs::path& to);
/** Renames only when `to` does not exist yet: false, and nothing moved, when it does. */
Result<bool> rename_noreplace(const fs::path& from, const fs::path& to);
/** Makes a rename or a new entry in the folder durable. */
Result<void> flush_dir(const fs::path& dir);

}  // namespace weft::posix
