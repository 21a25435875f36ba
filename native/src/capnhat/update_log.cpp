/*
 * Writes each log line twice under one mutex, first to the error stream and then to the end of the
 * file. append() looks up the folder, then opens, writes and closes the file anew for every line.
 * It returns its failures as text, which write() echoes, so callers get no result to check.
 */
#include "update_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace moravine::capnhat {

std::string log_line(std::uint64_t epoch_ms, std::string_view tag, std::string_view detail) {
  std::string out = std::to_string(epoch_ms);
  out += ' ';
  out += tag;
  out += ' ';
  out += detail;
  return out;
}

std::uint64_t epoch_ms_now() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

UpdateLog::UpdateLog(FolderLookup folder, std::ostream& err, Clock clock)
    : folder_(std::move(folder)), err_(err), clock_(std::move(clock)) {}

std::optional<std::string> UpdateLog::append(const std::string& line) {
  auto folder = folder_();
  if (!folder) return folder.error();
  std::error_code ec;
  // Missing folders are made with 0777 before the process's mask.
  std::filesystem::create_directories(folder.value(), ec);
  if (ec) return ec.message();
  const std::filesystem::path file = folder.value() / kLogFileName;
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::string(std::strerror(errno));
  const std::string data = line + "\n";
  std::optional<std::string> failure;
  std::size_t done = 0;
  // write() may take only part of the data: if 20 of 50 bytes went out, the next turn offers the
  // remaining 30. An interrupted call is retried, while a result of 0 ends the loop, which could
  // otherwise spin forever.
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // A close error is reported only when no write error came first, so the earlier cause is kept.
  if (::close(fd) != 0 && !failure && errno != EINTR) failure = std::strerror(errno);
  return failure;
}

void UpdateLog::write(std::string_view tag, std::string_view detail) {
  const std::string line = log_line(clock_(), tag, detail);
  // Held over both the echo and the file, so the two show the lines in the same order.
  std::lock_guard lock(mu_);
  err_ << kEchoPrefix << line << '\n' << std::flush;
  if (auto failure = append(line)) err_ << kEchoPrefix << "không ghi được file log: " << *failure << '\n' << std::flush;
}

}  // namespace moravine::capnhat
