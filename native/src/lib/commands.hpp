#pragma once
// The application's own commands: one dispatcher that sees every permitted
// IPC call first and answers the simple ones. Calls that block (the keychain,
// the computer's name) run on the blocking pool and answer from there.

#include <functional>
#include <optional>
#include <string>

#include "capture_bridge.hpp"
#include "update_commands.hpp"
#include "keychain/keychain.hpp"
#include "op_mirror.hpp"
#include "platform/computer_name.hpp"
#include "platform/link_opener.hpp"
#include "weft/app.hpp"

namespace moravine {

struct ShellServices {
  Keychain& keychain;
  LinkOpener& links;
  ComputerName& names;
  CaptureBridge& capture;
  std::string identifier;  // the keychain service
  // Runs a task on the main thread; false when it cannot.
  std::function<bool(std::function<void()>)> post_main;
  op_mirror::OpFiles& op_files;
  op_mirror::Lanes& op_lanes;
  // The update commands' log and whether this install may update itself.
  const capnhat::UpdateSetup* updates = nullptr;
};

// Whether the call was one of ours (then it is answered, now or later).
bool dispatch_command(weft::App& app, weft::Invoke& call, ShellServices& services);

// The checks of open_link: http(s) only, at most 2,048 bytes, no white space
// or control character anywhere.
bool valid_outside_link(const std::string& url);
bool valid_secret_name(const std::string& name);

inline constexpr const char* kBadLink = "đường dẫn không hợp lệ";
inline constexpr const char* kNoPrivacyPane = "không mở được Cài đặt trên máy này";
inline constexpr const char* kBadSecretName = "tên bí mật không hợp lệ";
inline constexpr const char* kBadSecretValue = "giá trị không hợp lệ";
inline constexpr const char* kBadSurface = "kiểu chia sẻ không hợp lệ";
inline constexpr std::size_t kSecretMaxBytes = 512;
// {"waiting": bool}: the secret store's unlock prompt is up (a secret call is
// waiting on the student) or gone again.
inline constexpr const char* kKeychainPromptEvent = "moravine://chuoi-khoa";
inline constexpr std::size_t kLinkMaxBytes = 2048;

}  // namespace moravine
