#include "updater_manifest.hpp"

#include "updater_semver.hpp"

namespace weft::updater {
namespace {

CheckResult error(std::string text) {
  CheckResult r;
  r.kind = CheckResult::Kind::Error;
  r.error = std::move(text);
  return r;
}

const Json* string_field(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? &*it : nullptr;
}

}  // namespace

CheckResult read_manifest(const Json& manifest, const std::string& current_version, const std::string& target) {
  if (!manifest.is_object()) return error("the manifest is not a JSON object");
  auto current = SemVer::parse(current_version);
  if (!current) return error("the running version is not a semantic version: " + current_version);
  const Json* version = string_field(manifest, "version");
  if (!version) return error("the manifest has no version");
  auto offered = SemVer::parse(version->get<std::string>());
  if (!offered) return error("the manifest's version is not a semantic version: " + version->get<std::string>());
  if (compare(*offered, *current) != std::strong_ordering::greater) return {};

  const Json* release = &manifest;
  if (auto platforms = manifest.find("platforms"); platforms != manifest.end()) {
    if (!platforms->is_object() || !platforms->contains(target))
      return error("the manifest has no release for " + target);
    release = &(*platforms)[target];
  }
  const Json* url = string_field(*release, "url");
  const Json* signature = string_field(*release, "signature");
  if (!url || !signature) return error("the manifest's release for " + target + " lacks its url or signature");

  Update u;
  u.current_version = current_version;
  u.version = version->get<std::string>();
  if (const Json* notes = string_field(manifest, "notes")) u.notes = notes->get<std::string>();
  u.download_url = url->get<std::string>();
  u.signature = signature->get<std::string>();
  u.manifest = manifest;
  CheckResult r;
  r.kind = CheckResult::Kind::Available;
  r.update = std::move(u);
  return r;
}

}  // namespace weft::updater
