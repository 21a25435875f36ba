#pragma once
// One JSON type everywhere: ordered, so answers keep the key order they are built in.
#include <nlohmann/json.hpp>

namespace weft {
using Json = nlohmann::ordered_json;
}
