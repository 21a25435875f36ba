#pragma once
// Reading a release manifest (see weft/updater.hpp for its form).

#include <string>

#include "weft/updater.hpp"

namespace weft::updater {

// The manifest's answer for `current_version` on `target`: no update when
// its version is not higher, else the update (its URL not yet checked).
CheckResult read_manifest(const Json& manifest, const std::string& current_version, const std::string& target);

}  // namespace weft::updater
