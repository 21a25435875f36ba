/*
 * Opens a link by passing program and URL to spawn_detached.
 */
#include "platform/link_opener.hpp"

#include "platform/spawn.hpp"

namespace moravine {

weft::Result<void> XdgOpen::open(const std::string& url) { return spawn_detached({program_, url}); }

}  // namespace moravine
