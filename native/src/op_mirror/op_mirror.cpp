/*
 * Keeps each board's ops as small files in a folder of its own and answers the queue commands that
 * store, load and remove them. A command is checked on the caller's thread and then queued in its
 * board's lane, so jobs for one board run one after another while different boards can run side by
 * side. A put writes a temporary file, flushes it, renames it and flushes the folders, in that
 * order, so an op file appears under its final name only when complete.
 */
#include "op_mirror.hpp"

#include <charconv>
#include <deque>
#include <limits>

namespace moravine::op_mirror {

namespace {

// Lowest byte first, whatever the machine's own order: 258 is written as 2, 1, 0, 0.
void put_u32(weft::Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_u64(weft::Bytes& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Looks at the last dot only and wants a name before it: "a.op" passes, ".op" and "a.op.tmp" do
// not.
bool has_op_extension(const std::string& name) {
  auto dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 && name.compare(dot, std::string::npos, ".op") == 0;
}

bool has_tmp_extension(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, std::string::npos, ".tmp") == 0;
}

// Smallest and largest op file a put writes: the header and 1 to 65,536 op
// bytes. Anything else is not ours, whatever its name.
constexpr std::uint64_t kMinFile = 9;
// With 65,536 op bytes at most, this comes to 65,544.
constexpr std::uint64_t kMaxFile = 8 + kMaxOpBytes;

}  // namespace

// Keys become folder and file names. Without dots or slashes they cannot point outside their
// folder, and refusing the empty key matters because root joined with it would be the root itself,
// which a clear would then delete.
bool valid_key(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyBytes) return false;
  for (char c : key) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Tab and the bytes 0x20 to 0x7e are allowed. One other byte makes the whole value count as
// absent.
std::optional<std::string> visible_header(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  for (char c : *value) {
    auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 0x20 || b > 0x7e)) return std::nullopt;
  }
  return value;
}

// A missing, malformed or overflowing value gives 0. One leading plus is stripped first because
// from_chars does not take it: "+12" gives 12, while "++12" and "18446744073709551616" give 0.
std::uint64_t parse_at(const std::optional<std::string>& value) {
  if (!value) return 0;
  std::string_view s = *value;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return 0;
  for (char c : s)
    if (c < '0' || c > '9') return 0;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return 0;
  return v;
}

// Checks the op key and the size itself but relies on the caller for a valid board. A failure
// after the temporary file is opened can leave that file behind; remove_temporaries clears such
// leftovers in a later run.
weft::Result<void> put(OpFiles& files, const fs::path& root, const std::string& board, const std::string& op,
                       std::uint64_t at, const weft::Bytes& bytes) {
  if (!valid_key(op)) return weft::Err{kBadKey};
  if (bytes.empty() || bytes.size() > kMaxOpBytes) return weft::Err{kBadSize};
  const fs::path dir = root / board;
  auto made = files.create_dirs(dir);
  if (!made) return std::move(made).take_error();
  const fs::path tmp = dir / (op + ".tmp");
  auto fd = files.open_truncate(tmp);
  if (!fd) return std::move(fd).take_error();
  weft::Bytes head;
  put_u64(head, at);
  auto r = files.write_all(fd.value(), head);
  if (r) r = files.write_all(fd.value(), bytes);
  // The data must be on the device before the rename, or a power cut could leave the final name on
  // a file with missing content.
  if (r) r = files.flush(fd.value());
  // Closed on success and failure alike, before the result is looked at.
  files.close(fd.value());
  if (!r) return r;
  if (auto renamed = files.rename(tmp, dir / (op + ".op")); !renamed) return renamed;
  // The rename lives in the folder: flush it, and the parents of folders
  // just made, or a power cut can lose the file's name.
  if (auto flushed = files.flush_dir(dir); !flushed) return flushed;
  // A new folder's name is an entry in its parent. If root and the board folder were both just
  // made, this flushes root's parent and then root.
  for (const fs::path& m : made.value())
    if (auto flushed = files.flush_dir(m.parent_path()); !flushed) return flushed;
  return {};
}

// Joins the board's op files into one buffer, in whatever order the folder lists them. A missing
// folder gives an empty buffer, and a file that cannot be read or has the wrong size is skipped so
// it does not block the others.
weft::Result<weft::Bytes> load(OpFiles& files, const fs::path& root, const std::string& board) {
  const fs::path dir = root / board;
  auto names = files.list(dir);
  if (!names) return std::move(names).take_error();
  weft::Bytes out;
  if (!names.value()) return out;
  for (const std::string& name : *names.value()) {
    if (!has_op_extension(name)) continue;
    // Larger files are refused before they are read: a stray big file must
    // not fill the memory or hold the lane.
    auto bytes = files.read(dir / name, kMaxFile);
    if (!bytes || bytes.value().size() < kMinFile) continue;
    const weft::Bytes& b = bytes.value();
    // The length counts only the op bytes, though the 8 header bytes follow it too. A file of 11
    // bytes becomes the number 3, then all 11 bytes.
    put_u32(out, static_cast<std::uint32_t>(b.size() - 8));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// Failures are ignored, since leftovers do no harm to a load. It must not run beside a put of the
// same board, whose temporary file it would delete.
void remove_temporaries(OpFiles& files, const fs::path& root, const std::string& board) {
  auto names = files.list(root / board);
  if (!names || !names.value()) return;
  for (const std::string& name : *names.value())
    if (has_tmp_extension(name)) (void)files.remove_file(root / board / name);
}

weft::Result<void> remove(OpFiles& files, const fs::path& root, const std::string& board, const std::string& op) {
  if (!valid_key(op)) return weft::Err{kBadKey};
  return files.remove_file(root / board / (op + ".op"));
}

weft::Result<void> clear(OpFiles& files, const fs::path& root, const std::string& board) {
  return files.remove_tree(root / board);
}

// Names the boards that hold at least one op file. Folders that are empty or hold only temporaries
// are left out, as are entries that cannot be listed, such as a plain file in the root.
std::vector<std::string> boards(OpFiles& files, const fs::path& root) {
  std::vector<std::string> out;
  auto names = files.list(root);
  if (!names || !names.value()) return out;
  for (const std::string& name : *names.value()) {
    if (!valid_key(name)) continue;
    auto inside = files.list(root / name);
    if (!inside || !inside.value()) continue;
    for (const std::string& f : *inside.value())
      if (has_op_extension(f)) {
        out.push_back(name);
        break;
      }
  }
  return out;
}

// A key present in the waiting map means its lane has a worker, even when its queue is empty. A
// job for a busy lane is queued; otherwise the lane is marked busy and a worker is started for it.
void Lanes::run(const weft::App& app, const std::string& key, std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    auto it = waiting_.find(key);
    if (it != waiting_.end()) {
      it->second.push_back(std::move(job));
      return;
    }
    waiting_[key];  // the lane is busy from now on
  }
  bool spawned = app.spawn_blocking([this, key, job = std::move(job)]() mutable {
    job();
    // Frees what the job captured before the worker goes on to the jobs behind it.
    job = nullptr;
    drain(key);
  });
  if (!spawned) {
    std::lock_guard lock(mu_);
    // With no worker started, an entry left here would make the lane look busy for good, and later
    // jobs would wait for nobody.
    waiting_.erase(key);
  }
}

// True only for the first call with a key during this object's life, as the set refuses the second
// insertion.
bool Lanes::first_run(const std::string& key) {
  std::lock_guard lock(mu_);
  return ran_.insert(key).second;
}

// Runs the queued jobs in the order they came. The lock is held only while taking one, so new jobs
// can be queued while another runs.
void Lanes::drain(const std::string& key) {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(mu_);
      auto it = waiting_.find(key);
      if (it == waiting_.end()) return;
      if (it->second.empty()) {
        // Finding the queue empty and freeing the lane happen under one lock. A job arriving at
        // that moment is either seen here or finds no lane and starts a new worker.
        waiting_.erase(it);
        return;
      }
      next = std::move(it->second.front());
      it->second.pop_front();
    }
    next();
  }
}

namespace {

// The body of a put: raw bytes, or the framework's JSON form of a byte array.
weft::Result<weft::Bytes> body_of(const weft::Invoke& call) {
  if (const weft::Bytes* raw = call.bytes()) return *raw;
  const weft::Json& json = std::get<weft::Json>(call.body());
  if (!json.is_array()) return weft::Err{call.arg_error("body", "expected an array of bytes")};
  weft::Bytes out;
  out.reserve(json.size());
  for (const auto& v : json) {
    // Each element must be a whole number from 0 to 255; 256, -1 or 1.5 refuses the whole body, as
    // the cast would otherwise change the value silently.
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 255)
      return weft::Err{call.arg_error("body", "expected an array of bytes")};
    out.push_back(static_cast<std::uint8_t>(v.get<int>()));
  }
  return out;
}

}  // namespace

// Returns false for a command that is not one of the five, leaving the call unanswered. True means
// it was taken up here, whether the answer is given now or later by a job. Jobs hold the files and
// lanes by reference, so both must outlive them.
bool dispatch(weft::App& app, weft::Invoke& call, OpFiles& files, Lanes& lanes) {
  const std::string& cmd = call.command();
  if (cmd != "queue_put" && cmd != "queue_load" && cmd != "queue_remove" && cmd != "queue_clear" &&
      cmd != "queue_boards")
    return false;
  weft::Responder reply = call.responder();

  auto root_of = [&]() -> weft::Result<fs::path> {
    auto data = app.paths().app_data_dir();
    if (!data) return std::move(data).take_error();
    return data.value() / "board-queue";
  };

  // Looks across all boards, so it belongs to no lane and may run beside a put or a clear.
  if (cmd == "queue_boards") {
    auto root = root_of();
    if (!root) return reply.reject(root.error()), true;
    fs::path r = root.value();
    if (!app.spawn_blocking([&files, r, reply]() mutable { reply.resolve(weft::Json(boards(files, r))); }))
      reply.reject("the application is closing");
    return true;
  }

  std::string board;
  std::string op;
  std::uint64_t at = 0;
  weft::Bytes bytes;
  // The body of a put is the op itself, so the board, op and time come in headers. The other
  // commands take theirs as named arguments.
  if (cmd == "queue_put") {
    auto body = body_of(call);
    if (!body) return reply.reject(body.error()), true;
    bytes = std::move(body).value();
    auto b = visible_header(call.header("x-board"));
    if (!b) return reply.reject(kNoBoard), true;
    auto o = visible_header(call.header("x-op"));
    if (!o) return reply.reject(kNoOp), true;
    board = *b;
    op = *o;
    at = parse_at(visible_header(call.header("x-at")));
  } else {
    auto b = call.arg<std::string>("board");
    if (!b) return reply.reject(b.error()), true;
    board = b.value();
    if (cmd == "queue_remove") {
      auto o = call.arg<std::string>("op");
      if (!o) return reply.reject(o.error()), true;
      op = o.value();
    }
  }
  auto root = root_of();
  if (!root) return reply.reject(root.error()), true;
  // Checked before the board is used as a lane key or joined to a path; put and remove check only
  // the op.
  if (!valid_key(board)) return reply.reject(kBadKey), true;

  fs::path r = root.value();
  // Calling first_run before the test for a clear marks the board as seen either way. A clear
  // needs no sweep, since it removes the whole folder.
  lanes.run(app, board, [&files, &lanes, cmd, r, board, op, at, bytes = std::move(bytes), reply]() mutable {
    // Puts killed in an earlier run left their temporary files; no put of
    // this board runs beside the lane's job, so none of them is in progress.
    if (lanes.first_run(board) && cmd != "queue_clear") remove_temporaries(files, r, board);
    auto done = [&](weft::Result<void> result) {
      if (result) reply.resolve(nullptr);
      else reply.reject(result.error());
    };
    if (cmd == "queue_put") return done(put(files, r, board, op, at, bytes));
    if (cmd == "queue_remove") return done(remove(files, r, board, op));
    if (cmd == "queue_clear") return done(clear(files, r, board));
    auto records = load(files, r, board);
    if (records) reply.resolve_bytes(std::move(records).value());
    else reply.reject(records.error());
  });
  return true;
}

}  // namespace moravine::op_mirror
