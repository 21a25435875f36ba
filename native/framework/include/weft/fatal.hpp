#pragma once
#include <string_view>

namespace weft {

// Exit code of a process that ends on a fatal framework error.
inline constexpr int kFatalExitCode = 101;

// Prints the message on standard error and ends the process at once.
// Used where continuing would leave the application in an undefined state.
[[noreturn]] void fatal(std::string_view message);

}  // namespace weft
