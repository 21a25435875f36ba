#pragma once
// Fixtures of the updater tests, all made at test time: a minisign key and
// signatures (libsodium), tar archives (libarchive) and a loopback HTTP
// server whose answers are written byte for byte.
#include <archive.h>
#include <archive_entry.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace weft::testing_support {

inline std::string to_base64(const void* data, std::size_t n) {
  std::string out(sodium_base64_encoded_len(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), static_cast<const unsigned char*>(data), n, sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}
inline std::string to_base64(const std::string& s) { return to_base64(s.data(), s.size()); }

// Bytes that do not compress, the same on every run.
inline std::string noise(std::size_t n, std::uint64_t seed = 88172645463325252ull) {
  std::string out(n, '\0');
  for (auto& c : out) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    c = static_cast<char>(seed);
  }
  return out;
}

struct SignOptions {
  std::string trusted_comment = "timestamp:1700000000\tfile:release.tar.gz\tversion:1.1.0";
  bool prehashed = true;         // "ED"; false: the legacy "Ed"
  bool flip_global = false;      // spoil the global signature
  const unsigned char* key_id = nullptr;  // another key id than the key's
  std::string algorithm;         // overrides "ED"/"Ed" when set
};

class TestKey {
 public:
  TestKey() {
    if (sodium_init() < 0) throw std::runtime_error("sodium_init");
    crypto_sign_keypair(pk_, sk_);
    randombytes_buf(id_, sizeof id_);
  }

  // As the setting holds it: the base64 of the whole public key file.
  std::string pubkey_setting() const {
    return to_base64(pubkey_file());
  }
  std::string pubkey_file() const {
    std::string bin = "Ed";
    bin.append(reinterpret_cast<const char*>(id_), 8);
    bin.append(reinterpret_cast<const char*>(pk_), 32);
    return "untrusted comment: minisign public key " + hex_id() + "\n" + to_base64(bin) + "\n";
  }

  // The base64 of a minisign signature file, as a manifest carries it.
  std::string sign(const std::string& data, const SignOptions& o = {}) const {
    unsigned char sig[64];
    if (o.prehashed) {
      unsigned char hash[64];
      crypto_generichash(hash, 64, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
      crypto_sign_detached(sig, nullptr, hash, 64, sk_);
    } else {
      crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(), sk_);
    }
    std::string line = o.algorithm.empty() ? (o.prehashed ? "ED" : "Ed") : o.algorithm;
    line.append(reinterpret_cast<const char*>(o.key_id ? o.key_id : id_), 8);
    line.append(reinterpret_cast<const char*>(sig), 64);
    std::string global_msg(reinterpret_cast<const char*>(sig), 64);
    global_msg += o.trusted_comment;
    unsigned char global[64];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_msg.data()), global_msg.size(),
                         sk_);
    if (o.flip_global) global[10] ^= 0x01;
    std::string file = "untrusted comment: signature from minisign secret key\n" + to_base64(line) +
                       "\ntrusted comment: " + o.trusted_comment + "\n" + to_base64(global, 64) + "\n";
    return to_base64(file);
  }

  const unsigned char* id() const { return id_; }

 private:
  std::string hex_id() const {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (int i = 7; i >= 0; --i) {
      out += digits[id_[i] >> 4];
      out += digits[id_[i] & 15];
    }
    return out;
  }
  unsigned char pk_[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk_[crypto_sign_SECRETKEYBYTES];
  unsigned char id_[8];
};

struct TarEntry {
  enum class Type { File, Dir, Symlink, Hardlink, Fifo, CharDevice, BlockDevice };
  std::string path;
  Type type = Type::File;
  std::string content;  // File: the bytes; Symlink/Hardlink: the target
  int mode = 0644;
  std::uint64_t apparent_size = 0;  // File: when past the content, a sparse file whose rest is a hole
};

inline TarEntry file(std::string path, std::string content, int mode = 0644) {
  return {std::move(path), TarEntry::Type::File, std::move(content), mode};
}

// A sparse file: `content` at the start, then a hole up to `apparent_size`.
inline TarEntry sparse_file(std::string path, std::string content, std::uint64_t apparent_size) {
  return {std::move(path), TarEntry::Type::File, std::move(content), 0644, apparent_size};
}

// A gzip-compressed pax tar of `entries`, in order.
inline std::string make_tar(const std::vector<TarEntry>& entries, bool gzip = true) {
  struct archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  if (gzip) archive_write_add_filter_gzip(a);
  archive_write_set_bytes_in_last_block(a, 1);  // no padding after the end
  std::string out;
  archive_write_open(
      a, &out, nullptr,
      [](struct archive*, void* user, const void* data, std::size_t n) -> la_ssize_t {
        static_cast<std::string*>(user)->append(static_cast<const char*>(data), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (const auto& e : entries) {
    struct archive_entry* en = archive_entry_new();
    archive_entry_set_pathname(en, e.path.c_str());
    archive_entry_set_perm(en, e.mode);
    archive_entry_set_mtime(en, 1700000000, 0);
    switch (e.type) {
      case TarEntry::Type::File:
        archive_entry_set_filetype(en, AE_IFREG);
        archive_entry_set_size(en, static_cast<la_int64_t>(std::max<std::uint64_t>(e.content.size(), e.apparent_size)));
        if (e.apparent_size > e.content.size())
          archive_entry_sparse_add_entry(en, 0, static_cast<la_int64_t>(e.content.size()));
        break;
      case TarEntry::Type::Dir:
        archive_entry_set_filetype(en, AE_IFDIR);
        break;
      case TarEntry::Type::Symlink:
        archive_entry_set_filetype(en, AE_IFLNK);
        archive_entry_set_symlink(en, e.content.c_str());
        break;
      case TarEntry::Type::Hardlink:
        archive_entry_set_filetype(en, AE_IFREG);
        archive_entry_set_hardlink(en, e.content.c_str());
        archive_entry_set_size(en, 0);
        break;
      case TarEntry::Type::Fifo:
        archive_entry_set_filetype(en, AE_IFIFO);
        break;
      case TarEntry::Type::CharDevice:
      case TarEntry::Type::BlockDevice:
        archive_entry_set_filetype(en, e.type == TarEntry::Type::CharDevice ? AE_IFCHR : AE_IFBLK);
        archive_entry_set_rdevmajor(en, 1);
        archive_entry_set_rdevminor(en, 3);
        break;
    }
    archive_write_header(a, en);
    if (e.type == TarEntry::Type::File && !e.content.empty()) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(en);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// A loopback HTTP server: each request is answered with the raw bytes the
// handler gives for its path (status line, fields and body as written), then
// the connection is closed. `pause_after` bytes, then a pause, for slow
// answers; or then the rest a byte per `trickle`, for answers that never
// stall and hardly move (until the client goes away).
class RawHttpServer {
 public:
  struct Reply {
    std::string raw;
    std::size_t pause_after = std::string::npos;
    std::chrono::milliseconds pause{0};
    std::chrono::milliseconds trickle{0};
  };
  using Handler = std::function<Reply(const std::string& path, const std::string& head)>;

  explicit RawHttpServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0)
      throw std::runtime_error("bind");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawHttpServer() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<std::string> heads() {
    std::lock_guard lock(mu_);
    return heads_;
  }

  static Reply ok(const std::string& body, const std::string& type = "application/octet-stream") {
    return {"HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body};
  }
  // No Content-Length: the body ends when the connection does.
  static Reply ok_unsized(const std::string& body) {
    return {"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + body};
  }
  // `reply`'s status line and fields at once, then its body a byte per `gap`.
  static Reply trickled(Reply reply, std::chrono::milliseconds gap) {
    reply.pause_after = reply.raw.find("\r\n\r\n") + 4;
    reply.trickle = gap;
    return reply;
  }
  static Reply status(int code, const std::string& body = "") {
    return {"HTTP/1.1 " + std::to_string(code) + " X\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body};
  }

 private:
  void serve() {
    while (!stop_) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (stop_) return;
        continue;
      }
      std::string head;
      char buf[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
      }
      std::string path;
      if (auto sp = head.find(' '); sp != std::string::npos) path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
      {
        std::lock_guard lock(mu_);
        heads_.push_back(head);
      }
      Reply r = handler_(path, head);
      std::size_t first = std::min(r.pause_after, r.raw.size());
      send_all(c, r.raw.data(), first);
      if (first < r.raw.size() && r.trickle.count() > 0) {
        for (std::size_t i = first; i < r.raw.size() && !stop_; ++i) {
          std::this_thread::sleep_for(r.trickle);  // the pace of the answer, not a wait on the client
          if (!send_all(c, r.raw.data() + i, 1)) break;
        }
      } else if (first < r.raw.size()) {
        std::this_thread::sleep_for(r.pause);
        send_all(c, r.raw.data() + first, r.raw.size() - first);
      }
      ::shutdown(c, SHUT_WR);
      ::close(c);
    }
  }
  static bool send_all(int c, const char* p, std::size_t n) {
    while (n > 0) {
      ssize_t k = ::send(c, p, n, MSG_NOSIGNAL);
      if (k <= 0) return false;
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  }

  Handler handler_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> heads_;
};

}  // namespace weft::testing_support
