/*
 * Looks for a newer release at a list of endpoints, then downloads it, checks its signature and
 * puts its unpacked tree in place of the install folder. At start the plugin clears leftovers and
 * registers a factory; running that factory turns the configuration into settings, and
 * make_updater() either refuses them or builds a RealUpdater. The Update found by check() is what
 * download_and_install() takes, and restart() then starts the executable from the replaced folder.
 * Plugin and updater share a mutex-guarded link to the application, which is emptied on exit.
 */
#include "weft/updater.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "updater_download_file.hpp"
#include "updater_extract.hpp"
#include "updater_http.hpp"
#include "updater_manifest.hpp"
#include "updater_minisign.hpp"
#include "updater_staging.hpp"
#include "updater_swap.hpp"
#include "weft/updater_restart.hpp"

namespace weft {
namespace {

namespace fs = std::filesystem;
using updater::HttpRequest;

// `bytes` tells how much had reached the download file; the default 0 suits failures that come
// before the request.
InstallResult failed(InstallResult::Kind kind, std::string error, std::uint64_t bytes = 0) {
  InstallResult r;
  r.kind = kind;
  r.error = std::move(error);
  r.bytes = bytes;
  return r;
}

// Whole seconds are given in seconds and anything else in milliseconds: 30000 ms reads "30 s",
// 1500 ms reads "1500 ms".
std::string passed_limit(const char* what, std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  return std::string("the ") + what + " took longer than its time limit of " +
         (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
}

// `exe` as a path inside `dir`, or empty when it is not inside.
fs::path relative_inside(const fs::path& exe, const fs::path& dir) {
  // Works on the text of the paths alone, so no link is resolved. With `dir` /opt/app,
  // /opt/app/bin/x gives bin/x, while /opt/other/x gives ../other/x and is refused below.
  fs::path rel = exe.lexically_normal().lexically_relative(dir.lexically_normal());
  if (rel.empty() || rel == ".") return {};
  for (const auto& part : rel)
    if (part == "..") return {};
  return rel;
}

class RealUpdater final : public Updater {
 public:
  RealUpdater(UpdaterSettings settings, updater::MinisignKey key, fs::path exe_in_dir)
      : s_(std::move(settings)), key_(key), exe_in_dir_(std::move(exe_in_dir)) {}

  CheckResult check(const std::string& current_version) override {
    // One deadline covers the whole list, not each endpoint: with a limit of 10 s, a first
    // endpoint that fails after 7 s leaves 3 s for the rest.
    const auto deadline = std::chrono::steady_clock::now() + s_.check_timeout;
    std::string errors;
    for (const auto& endpoint : s_.endpoints) {
      if (std::chrono::steady_clock::now() >= deadline) {
        if (!errors.empty()) errors += "; ";
        errors += endpoint + ": not tried, " + passed_limit("check", s_.check_timeout);
        break;
      }
      auto r = check_one(endpoint, current_version, deadline);
      // Later endpoints are a fallback for errors only. An answer that nothing is newer ends the
      // search just as an available update does.
      if (r.kind != CheckResult::Kind::Error) return r;
      if (!errors.empty()) errors += "; ";
      errors += endpoint + ": " + r.error;
    }
    CheckResult r;
    r.kind = CheckResult::Kind::Error;
    r.error = errors;
    return r;
  }

  InstallResult download_and_install(const Update& update, ChunkCallback on_chunk,
                                     DownloadedCallback on_downloaded) override {
    // Parsed before the lock and the request, so a malformed signature costs no download.
    auto sig = updater::MinisignSignature::parse(update.signature);
    if (!sig) return failed(InstallResult::Kind::SignatureInvalid, sig.error());

    // One install at a time beside the install folder; what a killed one
    // left there goes first.
    auto lock = updater::InstallLock::take(s_.install_dir);
    if (!lock) return failed(InstallResult::Kind::InstallFailed, lock.error());
    // Has to run under the lock and before the new download file exists, so that file cannot be
    // among what is cleared.
    updater::remove_leftovers(s_.install_dir, lock.value());
    // Removed again on every way out of here.
    auto file = updater::DownloadFile::create(s_.install_dir);
    if (!file) return failed(InstallResult::Kind::DownloadFailed, file.error());

    // The time limit starts here, so the lock and the clearing above do not count against it.
    HttpRequest req = request(update.download_url, s_.max_download_bytes,
                              std::chrono::steady_clock::now() + s_.download_timeout);
    req.headers = {"Accept: application/octet-stream"};
    auto got = updater::http_get(
        req, [&](std::span<const unsigned char> data, std::optional<std::uint64_t> length) -> Result<void> {
          // Written first and reported after, so the progress a caller adds up never runs ahead of
          // the file. A failed write is handed back to http_get as the callback's error.
          if (auto written = file->append(data); !written) return written;
          if (on_chunk) on_chunk(data.size(), length);
          return {};
        });
    // Read before the outcome is judged, so a download that broke off still reports how far it
    // came.
    const std::uint64_t bytes = file->size();
    if (!got)
      return failed(InstallResult::Kind::DownloadFailed,
                    got.error() == updater::kPassedDeadline ? passed_limit("download", s_.download_timeout) : got.error(),
                    bytes);
    if (got->status < 200 || got->status > 299)
      return failed(InstallResult::Kind::DownloadFailed,
                    "Download request failed with status: " + std::to_string(got->status), bytes);

    // The complete file is checked before install() unpacks anything from it. The version the
    // manifest announced goes into the check too, not just the key and signature.
    auto verified = updater::verify_minisign_file(file->path(), sig.value(), key_, update.version);
    if (!verified) return failed(InstallResult::Kind::SignatureInvalid, verified.error(), bytes);
    // The caller's last chance to stop: the install folder is still untouched, and the downloaded
    // file goes when `file` leaves scope. Without a callback the install goes on.
    if (on_downloaded && !on_downloaded(bytes)) {
      InstallResult r;
      r.kind = InstallResult::Kind::Stopped;
      r.bytes = bytes;
      return r;
    }

    auto installed = install(file->path());
    if (!installed) return failed(InstallResult::Kind::InstallFailed, installed.error(), bytes);
    InstallResult r;
    r.bytes = bytes;
    return r;
  }

  void restart() override {
    // Built from the install folder rather than read from /proc/self/exe, which after the swap
    // would still follow the old file. It must be set before the restart is requested.
    set_restart_executable(s_.install_dir / exe_in_dir_);
    if (s_.request_restart) s_.request_restart();
  }

 private:
  // Holds what manifest and archive requests have in common; the callers add their own headers.
  // The connect and stall timeouts apply beside the overall deadline.
  HttpRequest request(const std::string& url, std::uint64_t max_bytes,
                      std::chrono::steady_clock::time_point deadline) const {
    HttpRequest req;
    req.deadline = deadline;
    req.url = url;
    req.release = s_.release;
    req.max_bytes = max_bytes;
    req.connect_timeout = s_.connect_timeout;
    req.stall_timeout = s_.stall_timeout;
    return req;
  }

  CheckResult check_one(const std::string& endpoint, const std::string& current_version,
                        std::chrono::steady_clock::time_point deadline) {
    CheckResult err;
    err.kind = CheckResult::Kind::Error;
    // The body is gathered in memory, so this request gets the manifest's own size limit instead
    // of the archive's.
    HttpRequest req = request(endpoint, s_.max_manifest_bytes, deadline);
    req.headers = {"Accept: application/json"};
    std::string body;
    auto got = updater::http_get(req, [&](std::span<const unsigned char> data, std::optional<std::uint64_t>) {
      body.append(reinterpret_cast<const char*>(data.data()), data.size());
      return Result<void>();
    });
    if (!got) {
      err.error = got.error() == updater::kPassedDeadline ? passed_limit("check", s_.check_timeout) : got.error();
      return err;
    }
    // Must come before the range check: 204 lies within 200 to 299, and its empty body would
    // otherwise be read as a manifest.
    if (got->status == 204) return {};  // the server's way of saying: nothing newer
    if (got->status < 200 || got->status > 299) {
      err.error = "Manifest request failed with status: " + std::to_string(got->status);
      return err;
    }
    CheckResult r = updater::read_manifest(body, current_version, s_.target);
    if (r.kind == CheckResult::Kind::Available) {
      // The address comes from the server, so it has to pass the same rule make_updater() applies
      // to the endpoints. A refusal counts as an error, and check() moves on to the next endpoint.
      if (auto allowed = updater::url_allowed(r.update->download_url, s_.release); !allowed) {
        err.error = "the manifest's download address is refused: " + allowed.error();
        return err;
      }
    }
    return r;
  }

  // Unpacks into a staging folder, checks the result and only then swaps, so a failure before the
  // swap leaves the install folder as it was. The caller must hold the install lock and have
  // verified the archive.
  Result<void> install(const fs::path& archive) {
    auto staged = updater::make_staging_dir(s_.install_dir);
    if (!staged) return std::move(staged).take_error();
    std::error_code ec;
    // Errors of the removal are ignored on purpose of the result: a folder that cannot be deleted
    // does not change what install() returns.
    auto discard = [&](const fs::path& p) { fs::remove_all(p, ec); };
    updater::ExtractLimits limits;
    limits.max_bytes = s_.max_unpacked_bytes;
    if (auto r = updater::extract_archive_file(archive, staged.value(), limits); !r) {
      discard(staged.value());
      return r;
    }
    // The restart starts this file; an archive without it would leave nothing to start.
    struct stat st{};
    fs::path exe = staged.value() / exe_in_dir_;
    // lstat does not follow a link, so a symbolic link in the executable's place is refused even
    // if it leads to a program. The owner's execute bit must be set as well.
    if (::lstat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0) {
      discard(staged.value());
      return Err{"the archive holds no executable " + exe_in_dir_.string()};
    }
    auto old = updater::swap_in(staged.value(), s_.install_dir);
    if (!old) {
      discard(staged.value());
      return std::move(old).take_error();
    }
    // The running process keeps what it has open of the old files.
    if (!old.value().empty()) discard(old.value());
    return {};
  }

  UpdaterSettings s_;
  updater::MinisignKey key_;
  // Kept relative because it is looked up under two roots: the staging folder before the swap and
  // the install folder at restart.
  fs::path exe_in_dir_;
};

UpdaterBuild build_error(UpdaterBuild::Error e, std::string message) {
  UpdaterBuild b;
  b.error = e;
  b.message = std::move(message);
  return b;
}

// Writing the folder's entries and renaming it in its parent.
std::optional<std::string> not_writable(const fs::path& dir) {
  // access() also fails on a read-only mount, so that is found here and not halfway through an
  // install.
  for (const fs::path& p : {dir, dir.parent_path()})
    if (::access(p.c_str(), W_OK | X_OK) != 0)
      return p.string() + " cannot be written (" + std::strerror(errno) + ")";
  return std::nullopt;
}

// Folders the swap must never take away whole, whatever the rights: the
// system's own (a package's files, or everything else besides) and the
// shallow shared ones (the home folder, /tmp, /home).
std::optional<std::string> shared_folder(const fs::path& dir) {
  // Counts the components below the root: / has 0 and /opt has 1, both refused, while /opt/app has
  // 2 and goes on to the checks below.
  std::size_t depth = 0;
  for (const auto& part : dir.relative_path()) {
    (void)part;
    ++depth;
  }
  if (depth < 2) return dir.string() + " is a shared folder";
  const std::string top = dir.relative_path().begin()->string();
  // Only the first component counts, so /usr/local/app is refused and /opt/lib is not.
  for (const char* system : {"usr", "bin", "sbin", "lib", "lib32", "lib64", "libx32", "etc", "boot"})
    if (top == system) return dir.string() + " is a system folder";
  if (const char* home = std::getenv("HOME"); home && *home && fs::path(home).lexically_normal() == dir)
    return dir.string() + " is the home folder";
  return std::nullopt;
}

// Empty when the link cannot be read. make_updater() then refuses the settings, since an empty
// path is neither an absolute folder nor inside one.
fs::path running_executable() {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

}  // namespace

// Takes only the endpoints and the public key; other keys are ignored. A missing key keeps its
// default and is left for make_updater() to judge, while a wrong type is an error here.
Result<UpdaterSettings> updater_settings_from_config(const Json& section) {
  if (!section.is_object()) return Err{"the updater configuration is not an object"};
  UpdaterSettings s;
  if (auto it = section.find("endpoints"); it != section.end()) {
    if (!it->is_array()) return Err{"the updater's endpoints are not a list"};
    for (const auto& e : *it) {
      if (!e.is_string()) return Err{"an updater endpoint is not a text"};
      s.endpoints.push_back(e.get<std::string>());
    }
  }
  if (auto it = section.find("pubkey"); it != section.end()) {
    if (!it->is_string()) return Err{"the updater's public key is not a text"};
    s.pubkey = it->get<std::string>();
  }
  return s;
}

// Missing endpoints get an error kind of their own, so a caller can tell an unconfigured updater
// from a wrongly configured one. A single refused endpoint refuses the whole configuration.
UpdaterBuild make_updater(UpdaterSettings settings) {
  if (settings.endpoints.empty()) return build_error(UpdaterBuild::Error::NoEndpoints, "no endpoints");
  for (const auto& e : settings.endpoints)
    if (auto allowed = updater::url_allowed(e, settings.release); !allowed)
      return build_error(UpdaterBuild::Error::Invalid, "endpoint refused: " + allowed.error());
  auto key = updater::MinisignKey::parse(settings.pubkey);
  if (!key) return build_error(UpdaterBuild::Error::Invalid, key.error());
  if (settings.install_dir.empty() || !settings.install_dir.is_absolute())
    return build_error(UpdaterBuild::Error::Invalid, "the install folder is not an absolute path");
  settings.install_dir = settings.install_dir.lexically_normal();
  // A trailing slash survives normalising: /opt/app/ has no file name, and its parent_path() is
  // /opt/app. Without this step the parent checked in not_writable() would be the folder itself.
  if (!settings.install_dir.has_filename()) settings.install_dir = settings.install_dir.parent_path();
  std::error_code ec;
  if (!fs::is_directory(settings.install_dir, ec))
    return build_error(UpdaterBuild::Error::Invalid, "the install folder " + settings.install_dir.string() + " is missing");
  fs::path rel = relative_inside(settings.executable, settings.install_dir);
  if (rel.empty())
    return build_error(UpdaterBuild::Error::Invalid, "the executable " + settings.executable.string() +
                                                         " is not inside the install folder " +
                                                         settings.install_dir.string());
  // Asked before the write check, because root may write nearly everywhere and would pass that
  // one.
  if (auto why = shared_folder(settings.install_dir))
    return build_error(UpdaterBuild::Error::NotWritable, why.value() + " and is never replaced by an update");
  if (auto why = not_writable(settings.install_dir))
    return build_error(UpdaterBuild::Error::NotWritable,
                       "the install folder " + *why + "; this install is updated by the package manager");
  UpdaterBuild b;
  b.updater = std::make_unique<RealUpdater>(std::move(settings), key.value(), std::move(rel));
  return b;
}

namespace {

// The application the restart asks to end; let go when the loop ends, so the
// factory, itself held by the application, does not keep it alive.
struct RestartLink {
  // Guards `app`, which a restart reads and the exit event empties, possibly from different
  // threads.
  std::mutex mu;
  std::optional<App> app;
};

}  // namespace

UpdaterPlugin::UpdaterPlugin(Options options) : options_(std::move(options)) {}

Result<void> UpdaterPlugin::initialize(App& app, const Json& config) {
  // An install killed part way left its download or its unpacked release
  // (tens of megabytes) beside the install folder: away with it at start,
  // unless an install is running there now.
  {
    const fs::path exe = options_.executable.empty() ? running_executable() : options_.executable;
    const fs::path dir = updater::install_folder(options_.install_dir.empty() ? exe.parent_path() : options_.install_dir);
    std::error_code ec;
    // Folders that make_updater() would refuse as shared are skipped here too, so nothing is
    // cleared beside them.
    if (dir.is_absolute() && fs::is_directory(dir, ec) && !shared_folder(dir))
      updater::remove_leftovers_unless_installing(dir);
  }
  auto link = std::make_shared<RestartLink>();
  link->app = app;
  link_ = link;
  // The factory outlives this call, so it captures copies; `config` is only a reference.
  Options options = options_;
  Json section = config;
  // The configuration is read when the factory runs. A faulty one therefore does not fail
  // initialize() but comes back as a build error.
  app.manage(UpdaterFactory{[link, options, section]() -> UpdaterBuild {
    auto s = updater_settings_from_config(section);
    if (!s) return build_error(UpdaterBuild::Error::Invalid, s.error());
    UpdaterSettings settings = std::move(s).value();
    settings.executable = options.executable.empty() ? running_executable() : options.executable;
    settings.install_dir = options.install_dir.empty() ? settings.executable.parent_path() : options.install_dir;
    settings.release = options.release;
    settings.target = options.target;
    settings.request_restart = [link] {
      // Once the exit event has emptied the link, a restart request does nothing.
      std::lock_guard lock(link->mu);
      if (link->app) link->app->restart();
    };
    return make_updater(std::move(settings));
  }});
  return {};
}

void UpdaterPlugin::on_run_event(App&, RunEvent& event) {
  if (event.kind == RunEvent::Kind::Exit)
    if (auto link = std::static_pointer_cast<RestartLink>(link_)) {
      std::lock_guard lock(link->mu);
      link->app.reset();
    }
}

}  // namespace weft
