#pragma once
// The application context compiled into the executable: identity, the one
// window, the page security policy, the plugin sections and the permission list.

#include <cstdint>
#include <string>
#include <string_view>

#include "weft/app.hpp"

namespace moravine {

inline constexpr const char* kProductName = "Moravine Student";
inline constexpr const char* kVersion = "1.0.0";
inline constexpr const char* kIdentifier = "vn.moravine.edu.student";  // 23 characters
inline constexpr const char* kDevUrl = "http://localhost:5276/";
inline constexpr const char* kWindowLabel = "main";
inline constexpr const char* kUrlScheme = "moravine";

enum class BuildKind {
  Release,  // what ships: only the deployment's hosts
  Test,     // also the local test school server on 127.0.0.1:58081 and a local media server
  Dev,      // also the front end's development server
};

BuildKind build_kind();

// The page security policy of a build kind, directives and sources in order.
std::string content_security_policy(BuildKind kind);

// The 15 commands of the application.
const std::vector<std::string>& app_commands();
// The focus-lock plugin's seven commands.
const std::vector<std::string>& focus_lock_commands();

// The whole context. Only embedded pages have rights (in Dev builds also
// every localhost page, the front end's development server among them).
weft::Context build_context(BuildKind kind);

// Gives the pages of our own local asset server on `port` the same rights.
void grant_local_server(weft::Context& context, std::uint16_t port);

// The updater's public key (a minisign public key file, base64). A setting of
// the build, not a secret.
std::string updater_public_key();

// The release manifest's URL: a setting of the build; by default the
// deployment's for release builds and the local test school server's for the
// others.
std::string updater_endpoint(BuildKind kind);

// The running version: kVersion, unless the build set another (the test
// client that plays the next release).
const char* app_version();

}  // namespace moravine
