/*
 * Builds the progress payload and turns it into JSON with fixed texts for phases and codes. The
 * factories decide which fields a phase fills, and to_json() writes all five keys whatever the
 * phase, with null for an empty optional, so a reader can count on each key being there.
 */
#include "update_status.hpp"

namespace moravine::capnhat {

const char* code_name(UpdateErrorCode code) {
  switch (code) {
    case UpdateErrorCode::BlockedInRoom: return "UPDATE_BLOCKED_IN_ROOM";
    case UpdateErrorCode::CheckFailed: return "CHECK_FAILED";
    case UpdateErrorCode::DownloadFailed: return "DOWNLOAD_FAILED";
    case UpdateErrorCode::SignatureInvalid: return "SIGNATURE_INVALID";
    case UpdateErrorCode::InstallFailed: return "INSTALL_FAILED";
  }
  // Reached only by a value outside the enum. With no default in the switch, compilers can warn
  // when a new code lacks its case.
  return "INSTALL_FAILED";
}

const char* phase_name(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::Checking: return "checking";
    case UpdatePhase::Downloading: return "downloading";
    case UpdatePhase::Installing: return "installing";
    case UpdatePhase::Success: return "success";
    case UpdatePhase::Error: return "error";
    case UpdatePhase::Blocked: return "blocked";
  }
  return "error";
}

// The member defaults already describe this phase: Checking, 0 bytes and nothing else set.
UpdateProgress UpdateProgress::checking() { return {}; }

UpdateProgress UpdateProgress::downloading(std::string v, std::uint64_t d, std::optional<std::uint64_t> t) {
  // The values follow the declaration order of the fields, so reordering the struct means changing
  // each of these lists.
  return {UpdatePhase::Downloading, std::move(v), d, t, std::nullopt};
}

UpdateProgress UpdateProgress::installing(std::string v, std::uint64_t n) {
  // The download is complete by now, so one size fills both fields: 10 gives downloaded 10 and
  // total 10.
  return {UpdatePhase::Installing, std::move(v), n, n, std::nullopt};
}

UpdateProgress UpdateProgress::success(std::string v) {
  return {UpdatePhase::Success, std::move(v), 0, std::nullopt, std::nullopt};
}

UpdateProgress UpdateProgress::error(UpdateErrorCode c) {
  return {UpdatePhase::Error, std::nullopt, 0, std::nullopt, c};
}

UpdateProgress UpdateProgress::blocked() {
  // Blocked is a phase of its own, not Error, yet it still carries a code.
  return {UpdatePhase::Blocked, std::nullopt, 0, std::nullopt, UpdateErrorCode::BlockedInRoom};
}

weft::Json UpdateProgress::to_json() const {
  weft::Json j = weft::Json::object();
  j["phase"] = phase_name(phase);
  j["version"] = version ? weft::Json(*version) : weft::Json(nullptr);
  j["downloaded"] = downloaded;
  j["total"] = total ? weft::Json(*total) : weft::Json(nullptr);
  j["code"] = code ? weft::Json(code_name(*code)) : weft::Json(nullptr);
  return j;
}

}  // namespace moravine::capnhat
