/*
 * Builds a callback that logs each confirm message, then answers from a file it reopens for every
 * dialog, so a test can change the answer between dialogs.
 */
#include "test_dialogs.hpp"

#include <fstream>
#include <sstream>

#include "weft/json.hpp"

namespace moravine {

std::function<std::optional<bool>(const std::string& message)> test_confirm_answers(std::string folder) {
  return [folder = std::move(folder)](const std::string& message) -> std::optional<bool> {
    std::ofstream seen(folder + "/seen", std::ios::app);
    // Replacing invalid UTF-8 keeps dump from throwing on a malformed message.
    seen << weft::Json(message).dump(-1, ' ', false, weft::Json::error_handler_t::replace) << '\n';
    seen.flush();
    std::ifstream in(folder + "/answer");
    std::string word;
    in >> word;
    return word == "accept";
  };
}

}  // namespace moravine
