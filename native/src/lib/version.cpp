// The running version, alone in its file: the test client that plays the
// next release links its own copy of this file, built with another version.
#include "context.hpp"

namespace moravine {

#ifdef MORAVINE_APP_VERSION
const char* app_version() { return MORAVINE_APP_VERSION; }
#else
const char* app_version() { return kVersion; }
#endif

}  // namespace moravine
