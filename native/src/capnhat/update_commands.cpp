#include "update_commands.hpp"

#include <thread>

#include "kho_cap_nhat.hpp"
#include "update_service.hpp"

namespace moravine::capnhat {

bool dispatch_update_command(weft::App& app, weft::Invoke& call, const UpdateSetup* setup) {
  const std::string& cmd = call.command();
  const bool check = cmd == "update_check";
  if (!check && cmd != "update_install") return false;
  weft::Responder reply = call.responder();
  auto work = [app, reply, setup, check]() mutable {
    UpdateEnv env;
    env.current_version = app.context().version;
    // The updater plugin manages the factory; without it there is nothing to
    // ask, as with no endpoints.
    if (auto* factory = app.try_state<weft::UpdaterFactory>(); factory && factory->build) env.build = factory->build;
    if (setup && setup->disabled_because && env.build)
      env.build = [why = *setup->disabled_because] {
        weft::UpdaterBuild off;
        off.error = weft::UpdaterBuild::Error::NotWritable;
        off.message = why;
        return off;
      };
    env.log = setup ? setup->log : nullptr;
    env.emit = [app](const weft::Json& payload) { return app.emit(kProgressEvent, payload); };
    env.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
    env.alive = [app] { return app.post([] {}); };
    KhoCapNhat* kho = app.try_state<KhoCapNhat>();
    reply.resolve(check ? check_for_update(kho, env) : install_update(kho, env));
  };
  // Even a closing application answers with a status, never a failure.
  if (!app.spawn(work))
    reply.resolve(weft::Json{{"status", "ERROR"}, {"code", check ? "CHECK_FAILED" : "INSTALL_FAILED"}});
  return true;
}

}  // namespace moravine::capnhat
