#pragma once
// The window icon inside the executable: the application's icon as PNG
// images, smallest first, so the window has it wherever the executable runs.
#include <string>
#include <vector>

namespace moravine {

const std::vector<std::string>& window_icon_images();

}  // namespace moravine
