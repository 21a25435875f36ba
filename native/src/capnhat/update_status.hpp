#pragma once
// The codes, phases and progress payload the page sees.

#include <cstdint>
#include <optional>
#include <string>

#include "weft/json.hpp"

namespace moravine::capnhat {

enum class UpdateErrorCode { BlockedInRoom, CheckFailed, DownloadFailed, SignatureInvalid, InstallFailed };
enum class UpdatePhase { Checking, Downloading, Installing, Success, Error, Blocked };

const char* code_name(UpdateErrorCode code);
const char* phase_name(UpdatePhase phase);

// The payload of the progress event.
struct UpdateProgress {
  UpdatePhase phase = UpdatePhase::Checking;
  std::optional<std::string> version;
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;
  std::optional<UpdateErrorCode> code;

  static UpdateProgress checking();
  static UpdateProgress downloading(std::string v, std::uint64_t d, std::optional<std::uint64_t> t);
  static UpdateProgress installing(std::string v, std::uint64_t n);
  static UpdateProgress success(std::string v);
  static UpdateProgress error(UpdateErrorCode c);
  static UpdateProgress blocked();

  // Keys phase, version, downloaded, total, code, in that order.
  weft::Json to_json() const;
};

inline constexpr const char* kProgressEvent = "moravine://cap-nhat";

}  // namespace moravine::capnhat
