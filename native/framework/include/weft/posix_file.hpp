#pragma once
// The POSIX steps of writing a file so that it survives a crash: every call
// retries on EINTR and answers the system's error text.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "weft/result.hpp"

namespace weft::posix {

namespace fs = std::filesystem;

/** The file's bytes; none when it does not exist. */
Result<std::optional<std::string>> read_all(const fs::path& file);
/** Creates the folder and its missing parents; answers the folders it made, outermost first. */
Result<std::vector<fs::path>> create_dirs(const fs::path& dir);
Result<int> open_truncate(const fs::path& file);
Result<void> write_all(int fd, const void* data, std::size_t size);
/** fsync, or F_FULLFSYNC where the platform has it. */
Result<void> flush(int fd);
void close(int fd);
Result<void> rename(const fs::path& from, const fs::path& to);
/** Makes a rename or a new entry in the folder durable. */
Result<void> flush_dir(const fs::path& dir);

}  // namespace weft::posix
