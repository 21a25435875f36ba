#include "shell.hpp"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include "bundle/packed_front_end.hpp"
#include "capture_bridge.hpp"
#include "commands.hpp"
#include "bundle/serve.hpp"
#include "context.hpp"
#include "focus_lock.hpp"
#include "focus_monitor.hpp"
#include "kho_cap_nhat.hpp"
#include "local_port.hpp"
#include "test_dialogs.hpp"
#include "install_place.hpp"
#include "update_log.hpp"
#include "window_backend.hpp"
#include "weft/deep_link.hpp"
#include "weft/fatal.hpp"
#include "weft/chromium_backend.hpp"
#include "weft/gtk_backend.hpp"
#include "weft/localhost.hpp"
#include "weft/text.hpp"
#include "weft/updater.hpp"
#include "weft/updater_restart.hpp"
#include "weft/url.hpp"
#ifdef MORAVINE_TEST_HOOKS
#include "weft/test_control.hpp"
#endif

namespace moravine {

std::atomic<bool> local_server_active{false};
SetOnce<MainThreadRunner> main_thread_runner;

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
constexpr const char* kStartFailure = "Không khởi động được ứng dụng: ";

struct ContextJob {
  weft::Context context;
};

void* build_context_thread(void* data) {
  static_cast<ContextJob*>(data)->context = build_context(build_kind());
  return nullptr;
}

// The context is built on a thread of its own with a large stack.
weft::Context build_context_on_big_stack() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kContextStack) != 0 ||
      pthread_create(&thread, &attr, build_context_thread, &job) != 0)
    weft::fatal("unable to create thread with 8MiB stack");
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return std::move(job.context);
}

// The packed front end, answered the same way by both ways of serving it.
weft::ProtocolHandler front_end(bundle::ServeMode mode) {
  const bundle::AssetTable& assets = bundle::packed_front_end();
  bundle::Csp policy = bundle::Csp::parse(content_security_policy(build_kind()));
  return [&assets, policy = std::move(policy), mode](const weft::ProtocolRequest& req) {
    return bundle::serve_asset(assets, policy, req.path, mode);
  };
}

std::vector<std::string> args_of(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

weft::SingleInstancePlugin::Options single_instance_options() {
  weft::SingleInstancePlugin::Options options;
  options.keep_first = is_our_link;
  return options;
}

#ifdef MORAVINE_TEST_HOOKS
// {type, cause?, count?, at?} as in the event's payload; `at` defaults to now.
std::optional<focus_lock::FocusChange> focus_change_of(const weft::Json& v) {
  if (!v.is_object()) return std::nullopt;
  std::uint64_t at = v.contains("at") && v["at"].is_number_unsigned() ? v["at"].get<std::uint64_t>()
                                                                      : focus_lock::system_now_ms();
  std::string type = v.value("type", "");
  if (type == "lost") {
    std::string cause = v.value("cause", "");
    if (cause != "LEFT_APP" && cause != "SWITCHED_WINDOW") return std::nullopt;
    return focus_lock::Lost{cause == "LEFT_APP" ? focus_lock::LostCause::LeftApp : focus_lock::LostCause::SwitchedWindow,
                            at};
  }
  if (type == "returned") return focus_lock::Returned{at};
  if (type == "screens" && v.contains("count") && v["count"].is_number_unsigned())
    return focus_lock::Screens{v["count"].get<std::uint32_t>(), at};
  return std::nullopt;
}
#endif

std::filesystem::path own_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

}  // namespace

bool run_on_main_thread(std::function<void()> task) {
  const MainThreadRunner* run = main_thread_runner.get();
  return run && (*run)(std::move(task));
}

bool is_our_link(const std::string& arg) {
  auto colon = arg.find(':');
  return colon != std::string::npos && weft::ascii_lower(arg.substr(0, colon)) == kUrlScheme;
}

weft::Result<void> setup_shell(weft::App& app, std::optional<std::uint16_t> port) {
  const weft::WindowConfig* record = nullptr;
  for (const auto& w : app.context().windows)
    if (w.label == kWindowLabel) {
      record = &w;
      break;
    }
  if (record) {
    weft::WindowConfig copy = *record;
    if (port) {
      std::string url = "http://localhost:" + std::to_string(*port) + "/";
      if (weft::Url::parse(url)) copy.url = url;
    }
    auto window = app.create_window(copy);
    if (!window) return std::move(window).take_error();
  }
  weft::App handle = app;
  main_thread_runner.store([handle](std::function<void()> task) { return handle.post(std::move(task)); });
  // The capture permission handler is installed by the caller, which holds the bridge.
  return {};
}

void on_second_instance(weft::App& app, const weft::SecondInstance&) {
  auto w = app.window(kWindowLabel);
  if (!w) return;
  (void)w->unminimize();
  (void)w->focus();
}

int serve_for_browser(int argc, char** argv) {
  // The flag means something only here; the rest (a link) goes to a running window.
  weft::SecondInstance self = weft::SingleInstancePlugin::from_process(argc, argv);
  if (!self.args.empty() && self.args.front() == kServeForBrowserFlag) self.args.erase(self.args.begin());
  auto handed = weft::SingleInstancePlugin::hand_over_to_running(weft::PathResolver(kIdentifier), kIdentifier, self,
                                                                 single_instance_options());
  if (handed && handed.value()) {
    std::cout << kProductName << " đang chạy: đã chuyển sang cửa sổ đang mở." << std::endl;
    return 0;
  }
  if (!handed) std::cerr << handed.error() << "\n";
  const std::uint16_t port = local_server_port_of(kLocalServerPortText);
  auto server = weft::LocalServer::bind("127.0.0.1", port);
  if (!server) {
    std::cerr << "Không mở được cổng " << port << ": " << server.error() << "\n";
    return 1;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // before the server thread starts
  server.value()->start(front_end(bundle::ServeMode::LocalServer));
  std::cout << "Không có màn hình: mở http://localhost:" << port
            << "/ trong trình duyệt (Ctrl+C để dừng)." << std::endl;
  int sig = 0;
  sigwait(&stop, &sig);
  server.value()->stop();
  return 0;
}

int run_shell(int argc, char** argv) {
  // Started by an update's restart: the old process must be gone (its lock
  // and its port free) before this one looks for a running instance or
  // probes the port, so the window comes back on the same origin.
  (void)weft::wait_for_restarted_predecessor();
  weft::Context context = build_context_on_big_stack();
  const bool updates_enabled = context.plugins.is_object() && context.plugins.contains("updater");
  const std::uint16_t port = local_server_port_of(kLocalServerPortText);
  // Bound once and kept: the page at this port gets every command, so the
  // socket that passed the check is the one that serves.
  auto bound = weft::LocalServer::bind("127.0.0.1", port);
  std::optional<std::uint16_t> served_port;
  if (bound) served_port = port;

  const std::vector<std::string> args = args_of(argc, argv);

  // Outside links, from open_link and from the page's new-window requests
  // alike, take the same checks and the same way out.
  XdgOpen link_opener;
  auto open_outside = [&link_opener](const std::string& url) {
    if (valid_outside_link(url)) (void)link_opener.open(url);
  };
  const bool test_build = build_kind() != BuildKind::Release;
  // Test builds under Xvfb have no devices: the web view's stand-ins, when asked for.
  const bool mock_capture = test_build && std::getenv("MORAVINE_MOCK_CAPTURE") != nullptr;
  // Window tests answer the page's confirm dialogs through a folder of their own.
  const char* dialogs = test_build ? std::getenv("MORAVINE_TEST_DIALOGS") : nullptr;
  auto answer_confirm = dialogs ? test_confirm_answers(dialogs) : nullptr;
  const WindowChoice window_choice =
      choose_window(args, weft::system_env(), [](const std::string& p) { return access(p.c_str(), X_OK) == 0; });
  std::cerr << "moravine-student: " << window_choice.why << std::endl;
  std::unique_ptr<weft::Backend> backend;
  weft::GtkBackend* gtk_backend = nullptr;
  weft::ChromiumBackend* chromium_backend = nullptr;
  if (window_choice.kind == WindowKind::Chromium) {
    weft::ChromiumOptions chromium;
    chromium.program = window_choice.chromium;
    chromium.app_id = kIdentifier;  // the desktop entry's name and StartupWMClass
    if (auto d = weft::PathResolver(kIdentifier).app_data_dir()) chromium.profile_dir = (d.value() / "chromium-profile").string();
    chromium.fake_media = mock_capture;
    chromium.show_output = test_build && std::getenv("MORAVINE_CHROMIUM_OUTPUT") != nullptr;
    chromium.open_external = open_outside;
    chromium.answer_confirm = answer_confirm;
    auto c = weft::ChromiumBackend::create(chromium);
    chromium_backend = c.get();
    backend = std::move(c);
  } else {
    weft::GtkOptions gtk;
    gtk.test_build = test_build;
    gtk.app_id = kIdentifier;  // the desktop entry's name and StartupWMClass
    gtk.mock_capture_devices = mock_capture;
    gtk.open_external = open_outside;
    gtk.answer_confirm = answer_confirm;
    auto g = weft::GtkBackend::create(gtk);
    gtk_backend = g.get();
    backend = std::move(g);
  }
  weft::Builder builder(std::move(backend));

  // What the commands and the capture bridge work with; they live as long as the loop.
  std::unique_ptr<Keychain> keychain = make_secret_service_keychain();
  // A secret call waiting on an unlock prompt nobody answers must not hold
  // the process once the loop has ended: the pools wait for their work.
  builder.on_run_event([kc = keychain.get()](weft::App&, weft::RunEvent& ev) {
    if (ev.kind == weft::RunEvent::Kind::Exit) kc->cancel_waits();
  });
  LinuxComputerName names;
  CaptureBridge capture(
      [] { return std::chrono::steady_clock::now(); },
      [](std::chrono::milliseconds delay, std::function<void()> task) {
        if (!main_thread_runner.get()) return false;
        std::thread([delay, task = std::move(task)]() mutable {
          std::this_thread::sleep_for(delay);
          (void)run_on_main_thread(std::move(task));
        }).detach();
        return true;
      });
  op_mirror::PosixOpFiles op_files;
  op_mirror::Lanes op_lanes;
  const weft::PathResolver app_paths(kIdentifier);
  capnhat::UpdateLog update_log([&app_paths] { return app_paths.app_log_dir(); }, std::cerr);
  auto data_dir = app_paths.app_data_dir();
  const capnhat::InstallPlace install =
      capnhat::install_place(own_executable(), data_dir ? std::optional(data_dir.value()) : std::nullopt,
                             capnhat::folder_writable);
  const capnhat::UpdateSetup update_setup{&update_log, install.disabled_because};
  ShellServices services{*keychain, link_opener, names, capture, kIdentifier, run_on_main_thread, op_files, op_lanes,
                         &update_setup};

  auto deep_link = std::make_unique<weft::DeepLinkPlugin>(without_window_options(args));
  weft::DeepLinkPlugin* links = deep_link.get();
  builder.plugin(std::make_unique<weft::SingleInstancePlugin>(
      [links](weft::App& app, const weft::SecondInstance& second) {
        on_second_instance(app, second);
        // On Linux a link arrives as an argument of a second start.
        links->handle_args(app, second.args);
      },
      weft::SingleInstancePlugin::from_process(argc, argv), single_instance_options()));
  builder.plugin(std::move(deep_link));
  auto focus = std::make_unique<focus_lock::FocusLockPlugin>(focus_lock::FocusLockOptions{});
  focus_lock::FocusLockPlugin* focus_plugin = focus.get();
  builder.plugin(std::move(focus));

#ifdef MORAVINE_TEST_HOOKS
  std::shared_ptr<std::unique_ptr<weft::TestControl>> control = std::make_shared<std::unique_ptr<weft::TestControl>>();
#endif
  builder.setup([served_port, links, gtk_backend, chromium_backend, &capture
#ifdef MORAVINE_TEST_HOOKS
                 , control, focus_plugin
#endif
  ](weft::App& app) -> weft::Result<void> {
    auto r = setup_shell(app, served_port);
    if (!r) return r;
    // Display capture goes through the WebKitGTK window's hook; Chromium's
    // window asks with its own picker.
    if (app.window(kWindowLabel) && gtk_backend)
      install_capture_hook(
          [gtk_backend](DisplayCaptureHook hook) { gtk_backend->set_display_capture_hook(std::move(hook)); }, capture,
          local_server_active, served_port, [&app](bool pending) {
            auto* requests = app.try_state<focus_lock::CaptureRequests>();
            if (!requests) return;
            if (pending) requests->begin();
            else requests->end();
          });
    // Links of our scheme open this executable.
    (void)weft::register_url_schemes(app.paths(), kProductName, own_executable(), links->schemes());
#ifdef MORAVINE_TEST_HOOKS
    if (const char* socket = std::getenv("MORAVINE_CONTROL_SOCKET")) {
      std::optional<weft::WindowDriver> driver;
      if (chromium_backend) {
        weft::ChromiumBackend* b = chromium_backend;
        driver = weft::WindowDriver{
            [b](const std::string& script, weft::WindowDriver::Done done) { b->evaluate(script, std::move(done)); },
            [b](weft::WindowDriver::Done done) { b->window_state(std::move(done)); },
            [b](weft::WindowDriver::Done done) { b->request_close(std::move(done)); },
            [b](weft::WindowDriver::Done done) { b->minimize(std::move(done)); },
            [b](weft::WindowDriver::Done done) { b->crash_page(std::move(done)); },
            [b](const std::string& url, weft::WindowDriver::Done done) { b->navigate(url, std::move(done)); },
            [b](weft::WindowDriver::Done done) { b->page_url(std::move(done)); },
        };
      }
      auto c = weft::TestControl::start(app, socket, std::move(driver));
      if (!c) return weft::Err{"control socket: " + c.error()};
      *control = std::move(c).value();
      // Focus changes as focus monitoring would hand them over.
      (*control)->add_op("focus-change", [focus_plugin](weft::App& a, const weft::Json& req) -> weft::Result<weft::Json> {
        auto change = focus_change_of(req.value("change", weft::Json()));
        if (!change) return weft::Err{"not a focus change"};
        focus_plugin->dispatch(a, *change);
        return weft::Json(nullptr);
      });
      std::cout << "moravine-student: ready" << std::endl;
    }
#endif
    return {};
  });
  builder.emplace_state<KhoCapNhat>(updates_enabled);
  if (updates_enabled) {
    // Only the per-user install swaps its folder (install_place says which
    // install this is); only release builds insist on https.
    weft::UpdaterPlugin::Options updater;
    updater.install_dir = install.folder;
    updater.release = build_kind() == BuildKind::Release;
    builder.plugin(std::make_unique<weft::UpdaterPlugin>(updater));
  }
  if (bound) {
    local_server_active = true;
    grant_local_server(context, port);
    builder.plugin(std::make_unique<weft::LocalhostPlugin>(
        std::move(bound).value(), front_end(bundle::ServeMode::LocalServer)));
  }
  builder.app_protocol(front_end(bundle::ServeMode::AppProtocol));
  builder.invoke_handler([&services](weft::App& app, weft::Invoke& call) { return dispatch_command(app, call, services); });

  auto built = builder.build(std::move(context));
  if (!built) weft::fatal(std::string(kStartFailure) + built.error());
  std::optional<weft::App> app(std::move(built).value());
  keychain->watch_prompts([handle = *app](bool waiting) { (void)handle.emit(kKeychainPromptEvent, {{"waiting", waiting}}); });
  int code = app->run();
  // The watch holds a handle of the app: drop it, or the app outlives its reset.
  keychain->watch_prompts({});
#ifdef MORAVINE_TEST_HOOKS
  control->reset();
#endif
  app.reset();
  if (code == weft::kRestartExitCode) {
    // An installed update: start the new executable, which waits for this
    // process to end before it takes the lock and the port.
    std::fflush(nullptr);
    auto started = weft::spawn_restarted(args);
    if (!started) {
      std::cerr << "Không khởi động lại được ứng dụng: " << started.error() << "\n";
      return 1;
    }
    return 0;
  }
  return code;
}

}  // namespace moravine
