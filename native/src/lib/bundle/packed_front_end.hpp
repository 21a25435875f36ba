#pragma once
#include "bundle/asset_table.hpp"

namespace moravine::bundle {

// The web build compiled into this executable (target moravine_packed_front_end).
const AssetTable& packed_front_end();

}  // namespace moravine::bundle
