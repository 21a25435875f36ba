/*
 * Looks up packed files by path and decodes them with brotli on demand. The constructor sorts the
 * entries once; lookups then use binary search, and resolve() tries several spellings of a request
 * path through find(). read_shared() hands out one decoded copy per entry for as long as someone
 * holds it, while read_asset() decodes afresh on each call.
 */
#include "bundle/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

namespace moravine::bundle {

namespace {

bool key_less(const PackedAsset& a, const PackedAsset& b) { return a.key < b.key; }

}  // namespace

// Per entry, the decoded file while someone holds it.
struct AssetTable::Decoded {
  std::mutex mu;
  // Slot i belongs to entries_[i]. The pointers are weak, so the table itself keeps no decoded
  // file in memory; mu guards them.
  std::vector<std::weak_ptr<const weft::Bytes>> held;
};

AssetTable::AssetTable(std::span<const PackedAsset> entries,
                       std::span<const std::string_view> script_hashes)
    : entries_(entries.begin(), entries.end()),
      script_hashes_(script_hashes.begin(), script_hashes.end()),
      decoded_(std::make_shared<Decoded>()) {
  // find() needs this order, and the slots go by position, so entries must not move afterwards.
  // Being stable, the sort leaves the first given of two equal keys in front, and that is the one
  // find() returns.
  std::stable_sort(entries_.begin(), entries_.end(), key_less);
  decoded_->held.resize(entries_.size());
}

weft::Result<std::shared_ptr<const weft::Bytes>> AssetTable::read_shared(const PackedAsset& asset) const {
  // Only an entry inside this table has a slot, and its address gives the index. An asset from
  // elsewhere, such as a copy, is decoded on each call and not remembered.
  const bool ours = !entries_.empty() && &asset >= entries_.data() && &asset < entries_.data() + entries_.size();
  const std::size_t at = ours ? static_cast<std::size_t>(&asset - entries_.data()) : 0;
  if (ours) {
    std::lock_guard lock(decoded_->mu);
    if (auto held = decoded_->held[at].lock()) return held;
  }
  // Decoded outside the lock: other files are not held up meanwhile.
  weft::Result<weft::Bytes> plain = read_asset(asset);
  if (!plain) return std::move(plain).take_error();
  auto fresh = std::make_shared<const weft::Bytes>(std::move(plain).value());
  if (!ours) return fresh;
  std::lock_guard lock(decoded_->mu);
  // Another request decoded it meanwhile: one copy is enough.
  if (auto held = decoded_->held[at].lock()) return held;
  decoded_->held[at] = fresh;
  return fresh;
}

const PackedAsset* AssetTable::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const PackedAsset& e, std::string_view k) { return e.key < k; });
  // lower_bound gives the first key not less than the wanted one, which may be a different key or
  // the end.
  return it != entries_.end() && it->key == key ? &*it : nullptr;
}

// For "/docs?x=1" the tries are "/docs", "/docs.html", "/docs/index.html" and last "/index.html".
// An unknown path thus gets the start page, and null comes back only if that is absent too.
const PackedAsset* AssetTable::resolve(std::string_view request_path) const {
  std::string path(request_path.substr(0, request_path.find_first_of("?#")));
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');

  if (const PackedAsset* hit = find(path)) return hit;
  if (const PackedAsset* hit = find(path + ".html")) return hit;
  // "/docs/" names the folder as much as "/docs" does.
  if (const PackedAsset* hit = find(path + (path.back() == '/' ? "index.html" : "/index.html")))
    return hit;
  return find("/index.html");
}

weft::Result<weft::Bytes> read_asset(const PackedAsset& asset) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return weft::Err{"out of memory for the brotli decoder"};

  // Exactly the recorded size: a stream that decodes longer runs out of room
  // and never reports success.
  weft::Bytes out(asset.plain_size);
  std::size_t avail_in = asset.packed.size();
  const std::uint8_t* next_in = asset.packed.data();
  std::size_t avail_out = out.size();
  std::uint8_t* next_out = out.data();
  BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &avail_in, &next_in,
                                                             &avail_out, &next_out, nullptr);
  // A stream cut short also fails here, as the decoder asks for more input. Bytes left over after
  // a complete stream are refused as well.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) {
    return weft::Err{std::string(asset.key) + ": the packed stream does not decode to " +
                     std::to_string(asset.plain_size) + " bytes"};
  }
  // The stream ended early: with 100 bytes recorded and 10 still free, the message says 90
  // decoded, 100 expected.
  if (avail_out != 0) {
    return weft::Err{std::string(asset.key) + ": decodes to " +
                     std::to_string(out.size() - avail_out) + " bytes, " +
                     std::to_string(asset.plain_size) + " expected"};
  }
  return out;
}

}  // namespace moravine::bundle
