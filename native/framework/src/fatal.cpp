/*
 * Writes the message to stderr and ends the process with _Exit, which runs no destructors or exit
 * handlers and need not flush streams, hence the explicit flushes.
 */
#include "weft/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace weft {

void fatal(std::string_view message) {
  std::string line(message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::fflush(stdout);
  std::_Exit(kFatalExitCode);
}

}  // namespace weft
