#pragma once
// The provenance hash (hp) and rolling hash (hb) of a document: finding their
// slots in the header, computing the digests and writing them in.

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"

namespace qxd {

using Digest = std::array<std::uint8_t, 32>;

// BLAKE3 of the document with the hp payload, an hb payload right behind it and
// every signature payload set to zero.
std::expected<Digest, std::string> compute_provenance_hash(base::ByteView document);
// BLAKE3 of the document with only the hb payload set to zero.
std::expected<Digest, std::string> compute_rolling_hash(base::ByteView document);

// Index of the first payload byte of the hp / hb value at `position`.
std::expected<std::size_t, std::string> find_provenance_hash(base::ByteView document, std::size_t position);
std::expected<std::size_t, std::string> find_rolling_hash(base::ByteView document, std::size_t position);

// Sets the payload of every ge, gm, gp, gd, gs, gf and gr value found anywhere to zero.
void zero_signature_values(base::Bytes& document);

// The read position past an optional creation-time value at `position`.
std::expected<std::size_t, std::string> skip_creation_time(base::ByteView document, std::size_t position);

// Write a digest into its slot; a slot whose payload is not 32 bytes is refused.
std::expected<void, std::string> fill_provenance_hash(base::Bytes& document, const Digest& digest);
std::expected<base::Bytes, std::string> fill_rolling_hash(base::Bytes document, const Digest& digest);

}  // namespace qxd
