/*
 * Sets up an installed app in a temporary folder and a loopback server to update it from.
 * publish() signs an archive and registers it together with a manifest that points to it;
 * settings() directs an updater to that manifest with the matching public key. Server handler and
 * serve() share the replies map under one mutex, so replies can change while the server runs.
 */
#pragma once
// The updater tests' scene: an installed version 1.0.0 beside nothing else,
// and a loopback server that offers what the test publishes.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_folder.hpp"
#include "updater_fixtures.hpp"
#include "weft/updater.hpp"

namespace weft::testing_support {

// A file that cannot be opened reads as an empty string, not as an error.
inline std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An installed version 1.0.0 and a server that offers what the test puts in.
struct Release {
  TempFolder tmp{"weft-updater"};
  std::filesystem::path install = tmp / "app";
  TestKey key;
  std::mutex mu;
  std::map<std::string, RawHttpServer::Reply> replies;  // by path
  // Declared after mu and replies, so both exist before the handler can run and outlive the
  // server. The handler keeps this, so a Release must stay where it was built.
  RawHttpServer server{[this](const std::string& path, const std::string&) {
    std::lock_guard lock(mu);
    auto it = replies.find(path);
    return it == replies.end() ? RawHttpServer::status(404) : it->second;
  }};

  Release() {
    std::filesystem::create_directories(install / "lib");
    std::ofstream(install / "moravine-student") << "old executable";
    std::filesystem::permissions(install / "moravine-student", std::filesystem::perms(0755));
    std::ofstream(install / "version") << "1.0.0";
  }

  // Replaces an earlier reply for the same path, so a test can publish again.
  void serve(const std::string& path, RawHttpServer::Reply r) {
    std::lock_guard lock(mu);
    replies[path] = std::move(r);
  }

  static std::string archive(const std::string& version) {
    return make_tar({file("moravine-student", "new executable " + version, 0755), file("version", version),
                     file("lib/data", testing_support::noise(300'000))});
  }

  // Publishes `version` with a signed archive; returns the manifest.
  Json publish(const std::string& version, const std::string& archive_bytes, const SignOptions& sign) {
    serve("/release.tar.gz", RawHttpServer::ok(archive_bytes));
    Json manifest = {{"version", version},
                     {"notes", "Sửa lỗi"},
                     {"force_update", true},
                     {"platforms",
                      {{"linux-x86_64", {{"url", server.url("/release.tar.gz")}, {"signature", key.sign(archive_bytes, sign)}}}}}};
    serve("/desktop.json", RawHttpServer::ok(manifest.dump(), "application/json"));
    return manifest;
  }
  // Signs the manifest's version into the trusted comment; the overload with SignOptions lets the
  // two differ.
  Json publish(const std::string& version) {
    SignOptions o;
    o.trusted_comment = "timestamp:1700000000\tversion:" + version;
    return publish(version, archive(version), o);
  }

  UpdaterSettings settings() {
    UpdaterSettings s;
    s.endpoints = {server.url("/desktop.json")};
    s.pubkey = key.pubkey_setting();
    s.install_dir = install;
    s.executable = install / "moravine-student";
    // The server is on plain http, which release builds refuse even on loopback.
    s.release = false;
    return s;
  }

  // Throws instead of returning null, so callers can use the result without a check.
  std::unique_ptr<Updater> updater(UpdaterSettings s) {
    UpdaterBuild b = make_updater(std::move(s));
    if (!b.updater) throw std::runtime_error("build: " + b.message);
    return std::move(b.updater);
  }
  std::unique_ptr<Updater> updater() { return updater(settings()); }

  // Nothing but the install folder in the parent: no staging left behind.
  std::vector<std::string> parent_listing() {
    // The order of directory entries is unspecified; sort before comparing more than one name.
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) out.push_back(e.path().filename().string());
    return out;
  }
};

}  // namespace weft::testing_support
