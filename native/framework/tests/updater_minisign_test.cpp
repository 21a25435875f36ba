/*
 * Checks that an archive is accepted only with a minisign signature that fits the key, the bytes
 * and the version named in the trusted comment. check() chains the parsing of key and signature to
 * verify_minisign and returns the first error, so one table covers refusals from parsing as well
 * as from verification. TestKey signs on the spot, and SignOptions changes what a case wants to be
 * different. Further tests cover the accepted forms of the public key and how the version is read
 * from the comment.
 */
#include <gtest/gtest.h>

#include <functional>

#include "updater_fixtures.hpp"
#include "updater_minisign.hpp"

namespace weft::updater {
namespace {

using testing_support::SignOptions;
using testing_support::TestKey;

// A view without a copy: the string must outlive the span.
std::span<const unsigned char> bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Parses and verifies; the error text of whichever step refused.
Result<void> check(const std::string& data, const std::string& sig_b64, const std::string& pubkey,
                   const std::string& version) {
  // The key comes first, so with both inputs bad the error is the one about the key.
  auto key = MinisignKey::parse(pubkey);
  if (!key) return Err{key.error()};
  auto sig = MinisignSignature::parse(sig_b64);
  if (!sig) return Err{sig.error()};
  return verify_minisign(bytes(data), sig.value(), key.value(), version);
}

// Applies the change to default options and returns them, which lets a table row name only what
// differs.
SignOptions with(const std::function<void(SignOptions&)>& change) {
  SignOptions o;
  change(o);
  return o;
}

TEST(MinisignTest, Vectors) {
  const TestKey key;
  // Signs under the id of key in one row. The ids then agree, so the refusal has to come from the
  // signature check and not from comparing ids.
  const TestKey other;
  const std::string archive = "release archive bytes \x01\x02\x03";
  std::string flipped = archive;
  // Turns the s of "release" into S: one bit differs and the length stays the same.
  flipped[5] ^= 0x20;
  unsigned char wrong_id[8] = {1, 2, 3, 4, 5, 6, 7, 8};

  struct Case {
    const char* name;
    std::string data;
    // A function, so the signing happens in the loop below. The lambdas capture by reference,
    // which is why the keys, the archive and wrong_id are declared before the table.
    std::function<std::string()> signature;
    std::string version;
    bool ok;
    const char* error_part;
  } cases[] = {
      {"good, prehashed", archive, [&] { return key.sign(archive); }, "1.1.0", true, ""},
      {"good, legacy algorithm", archive, [&] { return key.sign(archive, with([](SignOptions& o) { o.prehashed = false; })); }, "1.1.0", true, ""},
      {"good, manifest version with a v", archive, [&] { return key.sign(archive); }, "v1.1.0", true, ""},
      {"one flipped byte", flipped, [&] { return key.sign(archive); }, "1.1.0", false, "does not match the archive"},
      {"one flipped byte, legacy", flipped, [&] { return key.sign(archive, with([](SignOptions& o) { o.prehashed = false; })); }, "1.1.0", false,
       "does not match the archive"},
      // A legacy signature relabelled as prehashed verifies neither way.
      {"algorithm relabelled", archive, [&] { return key.sign(archive, with([](SignOptions& o) {
                               o.prehashed = false;
                               // Overrides only the label written into the signature; prehashed,
                               // set to false above, decides what was really signed.
                               o.algorithm = "ED";
                             })); },
       "1.1.0", false, "does not match"},
      {"unknown algorithm", archive, [&] { return key.sign(archive, with([](SignOptions& o) { o.algorithm = "XX"; })); }, "1.1.0", false,
       "unknown signature algorithm"},
      {"wrong key id", archive, [&] { return key.sign(archive, with([&](SignOptions& o) { o.key_id = wrong_id; })); }, "1.1.0", false, "another key"},
      {"signed by another key under our id", archive, [&] { return other.sign(archive, with([&](SignOptions& o) { o.key_id = key.id(); })); },
       "1.1.0", false, "does not match"},
      {"bad global signature", archive, [&] { return key.sign(archive, with([](SignOptions& o) { o.flip_global = true; })); }, "1.1.0", false,
       "global signature"},
      {"wrong version in the trusted comment", archive, [&] { return key.sign(archive); }, "1.2.0", false,
       "signed for version 1.1.0, not 1.2.0"},
      {"no version in the trusted comment", archive,
       [&] { return key.sign(archive, with([](SignOptions& o) { o.trusted_comment = "timestamp:1700000000\tfile:release.tar.gz"; })); }, "1.1.0",
       false, "names no version"},
      {"not base64", archive, [] { return std::string("@@@"); }, "1.1.0", false, "not base64"},
      {"not a signature file", archive, [] { return testing_support::to_base64("hello\n"); }, "1.1.0", false,
       "not a minisign signature"},
  };
  for (const auto& c : cases) {
    // Verification uses the public key of key in every row, also where other made the signature.
    auto r = check(c.data, c.signature(), key.pubkey_setting(), c.version);
    EXPECT_EQ(r.ok(), c.ok) << c.name << (r.ok() ? "" : ": " + r.error());
    // EXPECT_EQ does not stop the test, so r may hold a value here even though the row wanted an
    // error; error() is read only after a failure.
    if (!c.ok && !r.ok()) {
      EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
    }
  }
}

TEST(MinisignTest, TheTrustedCommentCannotBeEditedAfterSigning) {
  const TestKey key;
  const std::string archive = "v1.0.0 archive";
  // Re-sign only the global part with the comment of the old release, then
  // splice the new comment in: the global signature no longer covers it.
  auto sig = MinisignSignature::parse(key.sign(archive, with([](SignOptions& o) { o.trusted_comment = "version:1.0.0"; })));
  ASSERT_TRUE(sig);
  // The archive is unchanged and its own signature still holds, and the edited comment names the
  // very version asked for below. Only the global signature, which covers the comment, can give
  // the edit away.
  sig.value().trusted_comment = "version:2.0.0";
  auto pub = MinisignKey::parse(key.pubkey_setting());
  ASSERT_TRUE(pub);
  auto r = verify_minisign(bytes(archive), sig.value(), pub.value(), "2.0.0");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("global signature"), std::string::npos) << r.error();
}

TEST(MinisignTest, PublicKeyForms) {
  const TestKey key;
  // The setting is 152 characters: the base64 of the key file.
  EXPECT_EQ(key.pubkey_setting().size(), 152u);
  EXPECT_TRUE(MinisignKey::parse(key.pubkey_setting()));
  // The key line on its own.
  std::string file = key.pubkey_file();
  // Skips the first line, the untrusted comment. What remains still ends in a newline, which
  // pop_back removes.
  std::string line = file.substr(file.find('\n') + 1);
  line.pop_back();
  EXPECT_TRUE(MinisignKey::parse(line));
  // Covers empty text, text that is not base64, a key file with its comment but no key line, and
  // valid base64 of something too short.
  for (const std::string& bad : {std::string(""), std::string("not base64!"), testing_support::to_base64("untrusted comment: x\n"),
                                testing_support::to_base64("short")})
    EXPECT_FALSE(MinisignKey::parse(bad)) << bad;
}

TEST(MinisignTest, TrustedVersionField) {
  struct Case {
    const char* comment;
    // nullopt means that the comment has no version field. The rows separate fields by tabs and by
    // a space, and both must work.
    std::optional<std::string> version;
  } cases[] = {
      {"timestamp:1\tfile:a.tar.gz\tversion:1.2.3", "1.2.3"},
      {"version:1.2.3 timestamp:1", "1.2.3"},
      {"timestamp:1 file:version:9.9.9", std::nullopt},  // only a field of its own counts
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(trusted_version(c.comment), c.version) << c.comment;
}

}  // namespace
}  // namespace weft::updater
