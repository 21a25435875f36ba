#pragma once
// A small front end made in the test: files compressed here, or raw streams
// for the broken cases. Keeps the bytes the table points into.

#include <brotli/encode.h>

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bundle/asset_table.hpp"

namespace moravine::bundle::testing {

inline weft::Bytes brotli(std::string_view plain) {
  weft::Bytes out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                        plain.size(), reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                        out.data());
  out.resize(size);
  return out;
}

inline std::string text(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

class FakeFrontEnd {
 public:
  FakeFrontEnd() = default;
  // A copy would point into the original's storage.
  FakeFrontEnd(const FakeFrontEnd&) = delete;
  FakeFrontEnd(FakeFrontEnd&&) = default;

  FakeFrontEnd& add(std::string key, std::string_view content) {
    return add_stream(std::move(key), brotli(content), content.size());
  }
  FakeFrontEnd& add_stream(std::string key, weft::Bytes packed, std::size_t plain_size) {
    const std::string& k = keys_.emplace_back(std::move(key));
    const weft::Bytes& p = streams_.emplace_back(std::move(packed));
    entries_.push_back({k, p, plain_size});
    return *this;
  }
  FakeFrontEnd& hash(std::string source) {
    hashes_.emplace_back(std::move(source));
    return *this;
  }
  AssetTable table() const {
    std::vector<std::string_view> hashes(hashes_.begin(), hashes_.end());
    return AssetTable(entries_, hashes);
  }

 private:
  std::deque<std::string> keys_;
  std::deque<weft::Bytes> streams_;
  std::deque<std::string> hashes_;
  std::vector<PackedAsset> entries_;
};

}  // namespace moravine::bundle::testing
