#pragma once
// Test builds only: how a window test answers the page's confirm dialogs in
// place of a person. The folder given holds `answer` ("accept" for OK,
// anything else or nothing for Cancel, read at each dialog) and gets each
// dialog's message appended to `seen`, one JSON string a line.

#include <functional>
#include <optional>
#include <string>

namespace moravine {

std::function<std::optional<bool>(const std::string& message)> test_confirm_answers(std::string folder);

}  // namespace moravine
