#pragma once
// The chain of generations in an image container: each appended generation ends
// with a 16-byte trailer (3E C3 85 52 00 "QXD", then its header's offset,
// big-endian) and names the previous header by offset and BLAKE3 hash. The newest
// is found through the trailer, or by scanning on from the first document when
// the tail is stale or damaged.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "qxd/container/byte_source.hpp"
#include "qxd/container/errors.hpp"
#include "qxd/container/generation_header.hpp"
#include "qxd/header.hpp"

namespace qxd {

inline constexpr std::array<std::uint8_t, 8> kTrailerMagic = {0x3E, 0xC3, 0x85, 0x52, 0x00, 'Q', 'X', 'D'};
inline constexpr std::uint64_t kTrailerBytes = 16;
// The resynchronisation scan reads this many bytes at a time: a mebibyte of
// candidate positions and the three bytes a magic at the last one needs.
inline constexpr std::uint64_t kScanWindow = 1'048'579;

// The first value of the first entry of the name, when it is u0, u or u3 .. u6.
std::optional<std::uint64_t> label_u64(const TocList& toc, std::string_view name);

// The end of a generation 0: its `l` value or its furthest section end, whichever
// is larger; an entry at offset 0 lies at `zero_offset`.
std::uint64_t first_generation_end(const GenerationHeader& g, std::uint64_t zero_offset);

// The newest readable generation; only the header at offset 0 must read. A
// candidate of the scan is checked by its first 64 bytes and its trailer before
// its whole header is read.
std::expected<GenerationHeader, ContainerError> locate_newest_generation(const ByteSource& source);

// Checks every link from `newest` back to generation 0 (at most 1,000,000) and
// returns the end of generation 0.
std::expected<std::uint64_t, ContainerError> walk_generations(const ByteSource& source, const GenerationHeader& newest);

}  // namespace qxd
