/*
 * Pins the exact JSON text written for each of the six progress factories, and the text behind the
 * error codes. The rows compare dumped strings, so key order, explicit nulls and number form count
 * as much as the values.
 */
#include "update_status.hpp"

#include <gtest/gtest.h>

namespace moravine::capnhat {
namespace {

TEST(UpdateProgress, KeysInOrderWithNullsForWhatIsNotKnown) {
  const std::pair<UpdateProgress, const char*> cases[] = {
      {UpdateProgress::checking(), R"({"phase":"checking","version":null,"downloaded":0,"total":null,"code":null})"},
      {UpdateProgress::downloading("1.2.0", 5, 10),
       R"({"phase":"downloading","version":"1.2.0","downloaded":5,"total":10,"code":null})"},
      {UpdateProgress::installing("1.2.0", 10),
       R"({"phase":"installing","version":"1.2.0","downloaded":10,"total":10,"code":null})"},
      {UpdateProgress::success("1.2.0"),
       R"({"phase":"success","version":"1.2.0","downloaded":0,"total":null,"code":null})"},
      {UpdateProgress::error(UpdateErrorCode::SignatureInvalid),
       R"({"phase":"error","version":null,"downloaded":0,"total":null,"code":"SIGNATURE_INVALID"})"},
      {UpdateProgress::blocked(),
       R"({"phase":"blocked","version":null,"downloaded":0,"total":null,"code":"UPDATE_BLOCKED_IN_ROOM"})"},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
  for (const auto& [p, json] : cases) EXPECT_EQ(p.to_json().dump(), json);
  // Sizes beyond 32 bits stay whole.
  EXPECT_EQ(UpdateProgress::downloading("2.0.0", 5'000'000'000ULL, std::nullopt).to_json()["downloaded"].dump(),
            "5000000000");
}

// EXPECT_STREQ compares characters; EXPECT_EQ on two const char* would compare addresses.
// SignatureInvalid has no line here because the error row of the test above already checks its
// text.
TEST(UpdateProgress, ErrorCodesAreWrittenAsTheirNames) {
  EXPECT_STREQ(code_name(UpdateErrorCode::BlockedInRoom), "UPDATE_BLOCKED_IN_ROOM");
  EXPECT_STREQ(code_name(UpdateErrorCode::CheckFailed), "CHECK_FAILED");
  EXPECT_STREQ(code_name(UpdateErrorCode::DownloadFailed), "DOWNLOAD_FAILED");
  EXPECT_STREQ(code_name(UpdateErrorCode::InstallFailed), "INSTALL_FAILED");
}

}  // namespace
}  // namespace moravine::capnhat
