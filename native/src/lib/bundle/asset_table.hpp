#pragma once
// The packed front end: files of the web build, each a brotli stream, found by
// URL path. The table only holds views; whoever builds it keeps the bytes and
// the key texts alive for as long as the table is used.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "weft/invoke.hpp"
#include "weft/result.hpp"

namespace moravine::bundle {

struct PackedAsset {
  std::string_view key;                // absolute URL path, e.g. "/assets/index-abc.js"
  std::span<const std::uint8_t> packed;  // brotli stream
  std::size_t plain_size = 0;          // size of the decoded file
};

class AssetTable {
 public:
  // `entries` in any order; each key once. `script_hashes` are CSP hash
  // sources ("'sha256-…'") of the scripts, added to every page's policy.
  AssetTable(std::span<const PackedAsset> entries, std::span<const std::string_view> script_hashes);

  // The entry with exactly this key, or nullptr.
  const PackedAsset* find(std::string_view key) const;

  // The entry that answers a request path: the path, then path + ".html",
  // then path + "/index.html", then "/index.html", so every route of the app
  // (and any unknown file) gets the entry page. A query or fragment is
  // dropped. nullptr only when even "/index.html" is missing.
  const PackedAsset* resolve(std::string_view request_path) const;

  std::span<const PackedAsset> entries() const { return entries_; }
  std::span<const std::string_view> script_hashes() const { return script_hashes_; }

  // The decoded file of an entry of this table, shared by all who hold it at
  // the same time: however many answers of a file are out at once, it is in
  // memory once, and it goes with the last of them. Nothing stays cached.
  weft::Result<std::shared_ptr<const weft::Bytes>> read_shared(const PackedAsset& asset) const;

  struct Decoded;

 private:
  std::vector<PackedAsset> entries_;  // sorted by key
  std::vector<std::string_view> script_hashes_;
  std::shared_ptr<Decoded> decoded_;  // copies of the table share it
};

// Decodes the whole stream. A stream that does not decode, or decodes to
// another size than recorded, is an error. Nothing is cached.
weft::Result<weft::Bytes> read_asset(const PackedAsset& asset);

}  // namespace moravine::bundle
