#pragma once
// The framework's self-updater: fetches a release manifest, compares
// versions, downloads the signed archive of this platform with progress into
// a private file beside the install folder, verifies its minisign signature,
// unpacks it beside the install folder and swaps the two folders, then
// restarts the application. What an install killed part way leaves there is
// removed at the next start (UpdaterPlugin).
//
// Manifest (JSON, at most `max_manifest_bytes`, nested at most 32 deep; an
// answer 204 means no update):
//   {"version": "1.2.3", "notes": "...",            // notes optional
//    "force_update": true,                           // optional, only the boolean true forces
//    "platforms": {"linux-x86_64": {"url": "...", "signature": "..."}},
//    ...}                                            // other keys are not read
// `url` and `signature` may stand at the top level instead of `platforms`.
// `signature` is the base64 text of a minisign signature file. Its trusted
// comment must carry the field "version:<version>" (fields are separated by
// tabs or blanks) naming the manifest's version: the manifest is not signed,
// so this is what stops an older signed archive being offered as a newer one.
//
// The archive (tar, optionally gzip/xz/zstd/bzip2-compressed) holds the
// install folder's contents at its top level.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "weft/app.hpp"
#include "weft/json.hpp"

namespace weft {

inline constexpr const char* kUpdaterTargetLinuxX64 = "linux-x86_64";

struct UpdaterSettings {
  // Manifest URLs, tried in order until one answers.
  std::vector<std::string> endpoints;
  // Base64 of a minisign public key file (its comment line and key line).
  std::string pubkey;
  // The folder the release archive replaces as a whole.
  std::filesystem::path install_dir;
  // The running executable, inside `install_dir`; the restart starts the
  // file at the same place in the new folder.
  std::filesystem::path executable;
  std::string target = kUpdaterTargetLinuxX64;
  // Release builds: https only, for the manifest and the download (and their
  // redirects). Otherwise http is also accepted for loopback hosts.
  bool release = true;
  // A manifest is a few hundred bytes; a longer answer fails the check.
  std::uint64_t max_manifest_bytes = 64 * 1024;
  // A longer archive, announced or received, fails the download.
  std::uint64_t max_download_bytes = 512ull * 1024 * 1024;
  // The unpacked contents together; more fails the install.
  std::uint64_t max_unpacked_bytes = 2ull * 1024 * 1024 * 1024;
  std::chrono::seconds connect_timeout{30};
  // A transfer that moves no byte for this long fails.
  std::chrono::seconds stall_timeout{60};
  // However steadily bytes come: a check (all endpoints together) and a
  // download that take longer fail. A slow trickle never stalls, so only
  // these end it.
  std::chrono::milliseconds check_timeout{std::chrono::seconds(60)};
  std::chrono::milliseconds download_timeout{std::chrono::minutes(30)};
  // Asks the application to end with kRestartExitCode (App::restart); set by
  // UpdaterPlugin. Empty: restart() does nothing.
  std::function<void()> request_restart;
};

// The configuration section {"endpoints": [...], "pubkey": "..."} read into
// settings; the other fields keep their defaults. Unknown keys are ignored; a
// section that is not an object, or fields of the wrong type, are an error.
Result<UpdaterSettings> updater_settings_from_config(const Json& section);

// An update, as a check found it.
struct Update {
  std::string current_version;  // the running version the check was given
  std::string version;          // the offered version, as the manifest spells it
  std::optional<std::string> notes;
  std::string download_url;
  std::string signature;        // base64 of the minisign signature file
  bool force_update = false;    // the manifest's "force_update" is the boolean true
};

struct CheckResult {
  enum class Kind { NoUpdate, Available, Error };
  Kind kind = Kind::NoUpdate;
  std::optional<Update> update;  // Available only
  std::string error;             // Error only: what went wrong, for the log
};

struct InstallResult {
  enum class Kind {
    Installed,
    // The request failed, its status was outside 200-299 (error "Download
    // request failed with status: <status>"), the body broke off, or it
    // passed the size limit.
    DownloadFailed,
    // The signature or key could not be decoded, the key ids differ, the
    // signature does not verify, or the trusted comment names another version.
    SignatureInvalid,
    // Another install beside the install folder runs, or unpacking or
    // swapping failed; the install folder is as it was.
    InstallFailed,
    // The downloaded callback said stop; nothing was installed.
    Stopped,
  };
  Kind kind = Kind::Installed;
  std::string error;        // all but Installed and Stopped
  std::uint64_t bytes = 0;  // archive bytes received
};

// Called per received chunk of the archive, in order: its length and the
// response's Content-Length when it gave one (possibly 0).
using ChunkCallback = std::function<void(std::size_t chunk, std::optional<std::uint64_t> content_length)>;
// Called once the whole archive is in and its signature verified, with its
// size; return false to stop before anything is installed.
using DownloadedCallback = std::function<bool(std::uint64_t bytes)>;

// What the update service codes against; tests give it a fake. Every call
// blocks: run it off the main thread. One call at a time per object.
class Updater {
 public:
  virtual ~Updater() = default;
  // Fetches the manifest (endpoints in order, until one gives a usable
  // answer; else the error names what each one did) and offers its version
  // when it is higher than `current_version` in semantic-version order. A
  // manifest without this target, with an unparsable version or with a
  // download address this build refuses is an error.
  virtual CheckResult check(const std::string& current_version) = 0;
  // Downloads `update` (header "Accept: application/octet-stream") to a file
  // of mode 0600 beside the install folder, verifies it, asks
  // `on_downloaded`, then unpacks it beside the install folder and swaps it
  // in atomically. A signature that cannot be decoded fails before the
  // download. On any failure the install folder is untouched; the file is
  // removed whichever way this ends. Either callback may be empty.
  virtual InstallResult download_and_install(const Update& update, ChunkCallback on_chunk,
                                             DownloadedCallback on_downloaded) = 0;
  // Asks the application to end with kRestartExitCode, naming the executable
  // that the last install put in place as the one to start next (see
  // weft/updater_restart.hpp). The process ends soon after; the caller does
  // nothing further.
  virtual void restart() = 0;
};

struct UpdaterBuild {
  enum class Error {
    None,
    NoEndpoints,   // no endpoint configured: updates are off
    NotWritable,   // the install folder or its parent cannot be written
                   // (a system package; its updates come from the package manager)
    Invalid,       // a bad public key, endpoint or setting
  };
  std::unique_ptr<Updater> updater;  // set exactly when error is None
  Error error = Error::None;
  std::string message;               // why, for the log
};

// The real updater, on libcurl, libsodium and libarchive.
UpdaterBuild make_updater(UpdaterSettings settings);

// Managed by UpdaterPlugin: builds an updater for each check. A test may
// manage its own in place of the plugin.
struct UpdaterFactory {
  std::function<UpdaterBuild()> build;
};

// Registration name "updater". Reads its configuration section at build and
// manages an UpdaterFactory whose settings add `install_dir`, `executable`,
// `release` and the restart request through the application. At build it
// also removes what a killed install left beside the install folder, unless
// an install runs there.
class UpdaterPlugin final : public Plugin {
 public:
  struct Options {
    std::filesystem::path install_dir;  // empty: the running executable's folder
    std::filesystem::path executable;   // empty: the running executable
    bool release = true;
    std::string target = kUpdaterTargetLinuxX64;
  };
  explicit UpdaterPlugin(Options options);
  std::string name() const override { return "updater"; }
  // Never fails: a section that cannot be read makes every build answer
  // Invalid, so the service reports it as a failed check.
  Result<void> initialize(App& app, const Json& config) override;
  void on_run_event(App& app, RunEvent& event) override;

 private:
  Options options_;
  std::shared_ptr<void> link_;  // what the restart request reaches the application through
};

}  // namespace weft
