/*
 * Matches the name of an IPC call against one command after another. Arguments are read and
 * checked first, and a failed check rejects the call and still reports it as handled. Keychain and
 * computer-name work then moves to the blocking pool, where the job answers through its own copy
 * of the responder; the other branches here answer before they return. Names that match nothing go
 * to op_mirror and last to the update commands, whose result becomes the dispatcher's own.
 */
#include "commands.hpp"

#include "kho_cap_nhat.hpp"
#include "update_commands.hpp"
#include "platform/computer_name.hpp"
#include "platform/utf8.hpp"
#include "weft/text.hpp"

namespace moravine {

namespace {

// Invalid UTF-8 counts as a control character.
bool has_space_or_control(const std::string& s) {
  bool valid = true;
  std::u32string points = utf8_decode(s, &valid);
  if (!valid) return true;
  // The first range takes in tab, newline and space, the second DEL, the C1 controls and the
  // no-break space; the rest are Unicode spaces and line separators. A URL with U+3000 in its path
  // is refused just like one with a plain space.
  for (char32_t cp : points)
    if (cp <= 0x20 || (cp >= 0x7f && cp <= 0xa0) || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200a) ||
        cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f || cp == 0x3000)
      return true;
  return false;
}

}  // namespace

bool valid_outside_link(const std::string& url) {
  // Counted in bytes: 2,048 pass and 2,049 fail, before any copy or decoding is made.
  if (url.size() > kLinkMaxBytes) return false;
  std::string lower = weft::ascii_lower(url);
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return false;
  return !has_space_or_control(url);
}

// Exact, case-sensitive names: the page can reach no other account under the application's
// keychain service.
bool valid_secret_name(const std::string& name) {
  return name == "session-token" || name == "device-key" || name == "link-scope";
}

bool dispatch_command(weft::App& app, weft::Invoke& call, ShellServices& s) {
  const std::string& cmd = call.command();
  weft::Responder reply = call.responder();

  if (cmd == "open_link") {
    auto url = call.arg<std::string>("url");
    // The comma expression rejects and then returns true: a call with bad arguments is still ours,
    // and false would pass for an unknown command.
    if (!url) return reply.reject(url.error()), true;
    if (!valid_outside_link(url.value())) return reply.reject(kBadLink), true;
    auto opened = s.links.open(url.value());
    if (opened) reply.resolve(nullptr);
    else reply.reject(opened.error());
    return true;
  }
  if (cmd == "open_privacy_settings") {
    auto which = call.arg<std::string>("which");
    if (!which) return reply.reject(which.error()), true;
    // The desktops here have no pane that grants a single application the
    // microphone or the camera.
    reply.reject(kNoPrivacyPane);
    return true;
  }
  if (cmd == "device_info") {
    ComputerName& names = s.names;
    // The job can outlive this function, so it holds its own responder, while the object behind
    // `names` must live until the job is done. When the pool takes no job, the responder kept here
    // gives the answer.
    if (!app.spawn_blocking([&names, reply]() mutable {
          reply.resolve(weft::Json{{"platform", "linux"}, {"name", clean_device_name(names.raw())}});
        }))
      reply.reject("the application is closing");
    return true;
  }
  if (cmd == "secret_get" || cmd == "secret_delete") {
    auto name = call.arg<std::string>("name");
    if (!name) return reply.reject(name.error()), true;
    if (!valid_secret_name(name.value())) return reply.reject(kBadSecretName), true;
    bool get = cmd == "secret_get";
    Keychain& keychain = s.keychain;
    // Copied into the job, since references to the call's argument or to the services could dangle
    // by the time it runs.
    std::string service = s.identifier, account = name.value();
    if (!app.spawn_blocking([&keychain, get, service, account, reply]() mutable {
          if (get) {
            // Three outcomes: a failure rejects, a stored value resolves as text, and a missing
            // item resolves as null, so the page can tell "not there" from "could not be read".
            auto value = keychain.get(service, account);
            if (!value) reply.reject(value.error());
            else if (value.value()) reply.resolve(*value.value());
            else reply.resolve(nullptr);
          } else {
            auto r = keychain.remove(service, account);
            if (r) reply.resolve(nullptr);
            else reply.reject(r.error());
          }
        }))
      reply.reject("the application is closing");
    return true;
  }
  if (cmd == "secret_set") {
    auto name = call.arg<std::string>("name");
    if (!name) return reply.reject(name.error()), true;
    auto value = call.arg<std::string>("value");
    if (!value) return reply.reject(value.error()), true;
    // The value is checked before the name.
    if (value.value().empty() || value.value().size() > kSecretMaxBytes) return reply.reject(kBadSecretValue), true;
    if (!valid_secret_name(name.value())) return reply.reject(kBadSecretName), true;
    Keychain& keychain = s.keychain;
    std::string service = s.identifier, account = name.value(), secret = std::move(value).value();
    if (!app.spawn_blocking([&keychain, service, account, secret, reply]() mutable {
          auto r = keychain.set(service, account, secret);
          if (r) reply.resolve(nullptr);
          else reply.reject(r.error());
        }))
      reply.reject("the application is closing");
    return true;
  }
  if (cmd == "share_surface") {
    auto surface = call.arg<std::string>("surface");
    if (!surface) return reply.reject(surface.error()), true;
    // 0 marks an unknown surface, which works only while kWholeScreen and kOneWindow are both
    // nonzero.
    int kind = surface.value() == "screen" ? kWholeScreen : surface.value() == "window" ? kOneWindow : 0;
    if (kind == 0) return reply.reject(kBadSurface), true;
    // Stored before the task is posted, so a main thread that runs it at once already finds the
    // new choice. The reply does not wait for that task.
    s.capture.store_choice(kind);
    CaptureBridge& capture = s.capture;
    if (s.post_main) (void)s.post_main([&capture] { capture.apply_surface_choice(); });
    reply.resolve(nullptr);
    return true;
  }
  if (cmd == "update_set_in_room") {
    auto in_room = call.arg<bool>("inRoom");
    if (!in_room) return reply.reject(in_room.error()), true;
    // Without a registered KhoCapNhat there is nothing to record, and the call still succeeds.
    if (auto* updates = app.try_state<KhoCapNhat>()) updates->in_room.store(in_room.value());
    reply.resolve(nullptr);
    return true;
  }
  if (op_mirror::dispatch(app, call, s.op_files, s.op_lanes)) return true;
  return capnhat::dispatch_update_command(app, call, s.updates);
}

}  // namespace moravine
