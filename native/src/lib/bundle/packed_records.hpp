#pragma once
// What the generated packed_assets.cpp defines: the table the packer wrote and
// the blob the assembler pulled in. Only packed_front_end.cpp reads it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace moravine::bundle::packed {

struct PackedRecord {
  std::string_view key;
  std::uint64_t offset;  // into blob()
  std::uint64_t packed_size;
  std::uint64_t plain_size;
};

std::size_t blob_size();  // as the packer wrote it
std::span<const std::uint8_t> blob();
std::span<const PackedRecord> records();  // sorted by key
std::span<const std::string_view> script_hashes();

}  // namespace moravine::bundle::packed
