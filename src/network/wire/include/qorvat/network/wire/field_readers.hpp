#pragma once
// Reading a frame's fields. Most readers see a section through its gathered list:
// for every field with at least one value, in order, (name, first value); the
// finders look at the raw field list and stop at the first field of a key, with
// values or not. Required readers fail with the texts peers' logs know; optional
// readers and finders report absence.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qxd/section.hpp"

namespace qorvat::network::wire {

struct GatheredField {
  std::string_view name;
  const qxd::QxdType* value = nullptr;
};
using Gathered = std::vector<GatheredField>;

// Views into `fields`, which must outlive the list.
Gathered gather_fields(std::span<const qxd::QxdField> fields);
// The value of the first pair of the key, or null.
const qxd::QxdType* first_pair(const Gathered& g, std::string_view key);

// Required readers, first pair of the key decides. {} is the key.
// hg 32: "Missing or invalid spaghetti hash: {}" / "Spaghetti hash {} must be 32 bytes".
std::expected<Key32, WireError> read_token_field(const Gathered& g, std::string_view key);
// ke 32: "Missing or invalid pubkey: {}" / "Pubkey {} must be 32 bytes".
std::expected<Key32, WireError> read_pubkey_field(const Gathered& g, std::string_view key);
// hb or hP 32: "Missing or invalid hash: {}" / "Hash {} must be 32 bytes".
std::expected<Key32, WireError> read_hash_field(const Gathered& g, std::string_view key);
// "lane", hb 32: "Missing or invalid hash: lane" / "lane must be 32 bytes".
std::expected<Key32, WireError> read_lane_field(const Gathered& g);
// "prev", hp or hb 32: "Missing or invalid provenance hash: prev" / "Provenance hash prev must be 32 bytes".
std::expected<Key32, WireError> read_prev_field(const Gathered& g);
// "data", a byte string of any length: "Missing or invalid data: data".
std::expected<base::Bytes, WireError> read_data_field(const Gathered& g);
// "time", e6: "Missing or invalid orven time: time".
std::expected<std::int64_t, WireError> read_time_field(const Gathered& g);

// Optional readers.
std::optional<std::uint32_t> read_era_field(const Gathered& g);    // first pair: unsigned below 2^32
std::optional<SocketAddr> read_obs_field(const Gathered& g);       // first pair: hb of 6 or 18 bytes
std::optional<std::string> read_name_field(const Gathered& g);     // first passing pair: non-empty x
std::optional<Sig64> read_apin_field(const Gathered& g);           // first passing pair: hR of 64 bytes
std::optional<base::Bytes> read_enc_field(const Gathered& g);      // first passing pair: byte string

// Finders on the raw field list: the first value of the first field of the key.
const qxd::QxdType* first_value(std::span<const qxd::QxdField> fields, std::string_view key);
// That value through as_u64; absent when the field is missing, empty or does not convert.
std::optional<std::uint64_t> find_u64(std::span<const qxd::QxdField> fields, std::string_view key);

// The bytes of a byte value of one of `kinds` (hash, key, signature kinds), else null.
const base::Bytes* bytes_of_kinds(const qxd::QxdType* v, std::initializer_list<qxd::Kind> kinds);

}  // namespace qorvat::network::wire
