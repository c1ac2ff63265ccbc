#pragma once
// Fixed-width header values of small signed messages, each checked for its exact
// kind and size (no hash or signature is verified here), and the "obs" field lookup.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "qxd/header.hpp"

namespace qxd {

// e with the 8-byte tick backing, else "invalid header timestamp".
std::expected<std::int64_t, std::string> header_timestamp(const QxdHeader& h);
// A 32-byte ke, else "invalid or missing header signer pubkey".
std::expected<std::array<std::uint8_t, 32>, std::string> header_signer_pubkey(const QxdHeader& h);
// A 32-byte hp, else "invalid or missing header provenance hash".
std::expected<std::array<std::uint8_t, 32>, std::string> header_provenance_hash(const QxdHeader& h);
// A 64-byte ge (not an egg list), else "invalid or missing header signature".
std::expected<std::array<std::uint8_t, 64>, std::string> header_signature(const QxdHeader& h);

// The first field named exactly "obs" at or after `cursor`; the cursor then stands
// just past it (or at the end when there is none).
const QxdField* find_obs_field(std::span<const QxdField> fields, std::size_t& cursor);

}  // namespace qxd
