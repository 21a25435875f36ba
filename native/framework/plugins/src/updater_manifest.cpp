/*
 * Turns manifest text into the answer whether an update is available. parse_manifest drives
 * nlohmann's event parser with a FieldReader, which tracks where it is through a stack of
 * container roles and stores the values that land on known keys. Once parsing has ended, the
 * reader's result() decides between the release under "platforms" and the top-level one.
 * read_manifest then compares versions, and only for a higher one does it demand a complete
 * release.
 */
#include "updater_manifest.hpp"

#include <vector>

#include "updater_semver.hpp"

namespace weft::updater {
namespace {

CheckResult error(std::string text) {
  CheckResult r;
  r.kind = CheckResult::Kind::Error;
  r.error = std::move(text);
  return r;
}

// Takes the manifest's events in order and keeps the few values it needs.
// Nothing but a frame per open container is held, and those stop at
// kMaxManifestDepth, so a hostile nesting costs neither stack nor heap.
class FieldReader final : public nlohmann::json_sax<Json> {
 public:
  explicit FieldReader(const std::string& target) : target_(target) {}

  bool null() override { return scalar(Value::Other); }
  // False is filed as Other, so it leaves force_update false just as a number or a string would.
  bool boolean(bool b) override { return scalar(b ? Value::True : Value::Other); }
  bool number_integer(number_integer_t) override { return scalar(Value::Other); }
  bool number_unsigned(number_unsigned_t) override { return scalar(Value::Other); }
  bool number_float(number_float_t, const string_t&) override { return scalar(Value::Other); }
  bool binary(binary_t&) override { return scalar(Value::Other); }
  bool string(string_t& s) override { return scalar(Value::String, &s); }

  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  // The parser reports keys only inside an object, so a frame is open here. Under role Other no
  // key is stored, since land() never looks at it.
  bool key(string_t& k) override {
    if (frames_.back().role != Role::Other) frames_.back().key = k;
    return true;
  }

  // Returning false stops the parser, and sax_parse then returns false as well; no exception is
  // thrown.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    malformed_ = true;
    return false;
  }

  // Moves the collected values out, so it can be called once. The depth is tested first because a
  // refused container also makes `parsed` false and would otherwise be reported as invalid JSON.
  Result<ManifestFields> result(bool parsed) {
    if (too_deep_)
      return Err{"the manifest is nested deeper than " + std::to_string(kMaxManifestDepth) + " levels"};
    if (!parsed || malformed_) return Err{"the manifest is not valid JSON"};
    if (!root_object_) return Err{"the manifest is not a JSON object"};
    ManifestFields f = std::move(fields_);
    // The mere presence of "platforms" rules out the top-level release, whatever its type: with
    // "platforms": null beside a top-level url, has_release is false.
    if (platforms_) {
      f.has_release = platforms_object_ && target_seen_;
      f.url = std::move(target_url_);
      f.signature = std::move(target_signature_);
    } else {
      // Set even when url or signature is absent; read_manifest reports those separately.
      f.has_release = true;
      f.url = std::move(flat_url_);
      f.signature = std::move(flat_signature_);
    }
    return f;
  }

 private:
  // Every role but Other belongs to an object. Arrays and unknown containers get Other, and so
  // does everything inside them, so a "url" deep in an unrelated object is never taken for the
  // release's.
  enum class Role { Root, Platforms, Target, Other };
  enum class Value { String, True, Other, Object, Array };
  struct Frame {
    Role role;
    std::string key;  // the current key, kept only where a field may lie
  };

  // A value of another type yields nullopt, which also clears a string stored earlier under the
  // same key.
  static std::optional<std::string> text(Value v, const std::string* s) {
    return v == Value::String ? std::optional<std::string>(*s) : std::nullopt;
  }

  // Files the value by the role of its container and its key there (a later
  // value under the same key replaces an earlier one); answers the role of
  // the container the value opens, if it is one.
  Role land(Value v, const std::string* s = nullptr) {
    // The root is a bare scalar. Nothing is kept, and result() reports that it is not an object.
    if (frames_.empty()) return Role::Other;
    const std::string& key = frames_.back().key;
    switch (frames_.back().role) {
      case Role::Root:
        if (key == "version") fields_.version = text(v, s);
        else if (key == "notes") fields_.notes = text(v, s);
        else if (key == "force_update") fields_.force_update = v == Value::True;
        else if (key == "url") flat_url_ = text(v, s);
        else if (key == "signature") flat_signature_ = text(v, s);
        else if (key == "platforms") {
          // A repeated "platforms" starts over, so that no release from the earlier one survives
          // into the later.
          platforms_ = true;
          platforms_object_ = v == Value::Object;
          target_seen_ = false;
          target_url_.reset();
          target_signature_.reset();
          if (platforms_object_) return Role::Platforms;
        }
        return Role::Other;
      case Role::Platforms:
        if (key != target_) return Role::Other;
        // The same for a repeated target. If the later value is a number, the target counts as
        // seen but has no url, and read_manifest reports an incomplete release.
        target_seen_ = true;
        target_url_.reset();
        target_signature_.reset();
        return v == Value::Object ? Role::Target : Role::Other;
      case Role::Target:
        if (key == "url") target_url_ = text(v, s);
        else if (key == "signature") target_signature_ = text(v, s);
        return Role::Other;
      case Role::Other: return Role::Other;
    }
    return Role::Other;
  }

  bool scalar(Value v, const std::string* s = nullptr) {
    land(v, s);
    return true;
  }

  bool open(bool object) {
    // Tested before the push: with 32 containers open, the 33rd is refused and the parse ends.
    if (frames_.size() >= kMaxManifestDepth) {
      too_deep_ = true;
      return false;
    }
    Role role;
    if (frames_.empty()) {
      root_object_ = object;
      role = object ? Role::Root : Role::Other;
    } else {
      // Must come before the push, because land() reads the role and key of the parent, which is
      // still the top frame.
      role = land(object ? Value::Object : Value::Array);
    }
    frames_.push_back(Frame{role, {}});
    return true;
  }

  // The parser reports an end only for a container whose start was accepted, so the stack is not
  // empty here.
  bool close() {
    frames_.pop_back();
    return true;
  }

  // Borrowed: the string given to the constructor must outlive the reader.
  const std::string& target_;
  std::vector<Frame> frames_;
  ManifestFields fields_;
  bool too_deep_ = false, malformed_ = false, root_object_ = false;
  bool platforms_ = false, platforms_object_ = false, target_seen_ = false;
  std::optional<std::string> flat_url_, flat_signature_, target_url_, target_signature_;
};

}  // namespace

Result<ManifestFields> parse_manifest(std::string_view text, const std::string& target) {
  FieldReader reader(target);
  // False for a syntax error, for text left over after the root value, and when the reader itself
  // stopped the parse.
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &reader);
  return reader.result(parsed);
}

CheckResult read_manifest(std::string_view text, const std::string& current_version, const std::string& target) {
  auto fields = parse_manifest(text, target);
  if (!fields) return error(fields.error());
  auto current = SemVer::parse(current_version);
  if (!current) return error("the running version is not a semantic version: " + current_version);
  if (!fields->version) return error("the manifest has no version");
  auto offered = SemVer::parse(*fields->version);
  if (!offered) return error("the manifest's version is not a semantic version: " + *fields->version);
  // Returns before the release is looked at, so a manifest that lacks this target is no error
  // while there is nothing newer. Running 1.4.0 and offered 1.4.0 ends here.
  if (compare(*offered, *current) != std::strong_ordering::greater) return {};

  if (!fields->has_release) return error("the manifest has no release for " + target);
  // A release was found but is incomplete; a missing one has its own message above.
  if (!fields->url || !fields->signature)
    return error("the manifest's release for " + target + " lacks its url or signature");

  Update u;
  u.current_version = current_version;
  u.version = std::move(*fields->version);
  u.notes = std::move(fields->notes);
  u.download_url = std::move(*fields->url);
  u.signature = std::move(*fields->signature);
  u.force_update = fields->force_update;
  CheckResult r;
  r.kind = CheckResult::Kind::Available;
  r.update = std::move(u);
  return r;
}

}  // namespace weft::updater
