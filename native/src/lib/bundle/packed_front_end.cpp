#include "bundle/packed_front_end.hpp"

#include <vector>

#include "bundle/packed_records.hpp"
#include "weft/fatal.hpp"

namespace moravine::bundle {

namespace {

AssetTable build_table() {
  std::span<const std::uint8_t> blob = packed::blob();
  // The table and the blob come from one packer run; if they disagree the
  // build mixed two runs, and every read would be garbage.
  if (blob.size() != packed::blob_size()) weft::fatal("the packed front end does not match its table");
  std::vector<PackedAsset> entries;
  entries.reserve(packed::records().size());
  for (const packed::PackedRecord& r : packed::records()) {
    if (r.offset > blob.size() || r.packed_size > blob.size() - r.offset)
      weft::fatal("the packed front end does not match its table");
    entries.push_back({r.key, blob.subspan(r.offset, r.packed_size), r.plain_size});
  }
  return AssetTable(entries, packed::script_hashes());
}

}  // namespace

const AssetTable& packed_front_end() {
  static const AssetTable table = build_table();
  return table;
}

}  // namespace moravine::bundle
