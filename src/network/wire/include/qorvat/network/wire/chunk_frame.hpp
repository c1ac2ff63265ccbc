#pragma once
// The shared reader of the chunked frames ("attach_manifest", "attach_chunk",
// "pigeon_chunk"): the verified envelope, then tok, hash, idx and data by one table.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "base/bytes.hpp"
#include "qorvat/network/wire/envelope.hpp"

namespace qorvat::network::wire {

struct ChunkFrame {
  Key32 tok{};
  Key32 hash{};
  std::optional<std::uint32_t> idx;  // none when absent or past 32 bits
  base::Bytes data;
  Key32 sender{};
  friend bool operator==(const ChunkFrame&, const ChunkFrame&) = default;
};

// Texts besides the envelope's: "{} missing tok", "{} missing hash", "{} missing data".
std::expected<ChunkFrame, WireError> parse_chunk_frame(std::string_view name, base::ByteView doc);
// The fields of the body at `body_at` (its "["), read without verifying anything,
// with the same texts (but no sender).
std::expected<ChunkFrame, WireError> read_chunk_body(std::string_view name, base::ByteView doc, std::size_t body_at);

}  // namespace qorvat::network::wire
