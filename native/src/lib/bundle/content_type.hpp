#pragma once
#include <string_view>

namespace moravine::bundle {

// The Content-Type for a file, by the extension of its path (any case);
// application/octet-stream when the extension is unknown or missing.
std::string_view content_type_for(std::string_view path);

}  // namespace moravine::bundle
