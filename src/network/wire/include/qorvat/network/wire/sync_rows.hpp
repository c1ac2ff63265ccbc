#pragma once
// The structured parts of a pong: its "sync" rows (with their lane heads and
// eras) and its sealed "pongsec" section.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qxd/section.hpp"

namespace qorvat::network::wire {

struct SyncRow {
  Key32 token{};
  std::int64_t time = 0;
  Key32 second_hash{};  // zeros when there is none
  std::uint32_t number = 0;
  std::uint64_t era = 0;
  std::uint32_t era_tag = 0;
  std::vector<std::pair<Key32, std::int64_t>> lane_heads;  // (head, time), in document order
  friend bool operator==(const SyncRow&, const SyncRow&) = default;
};

// Rows from "sync", lane heads from "lhead", eras from "era"; a "sync" field
// without a token or a time ends the read with "sync row missing token or timestamp".
std::expected<std::vector<SyncRow>, WireError> read_sync_rows(std::span<const qxd::QxdField> fields);

struct PongSec {
  std::vector<SyncRow> sync_rows;
  std::vector<Key32> locks;
  std::optional<std::string> abt;
  std::optional<std::string> name;
  std::optional<Sig64> apin;
  std::optional<std::int64_t> ftip;
  std::optional<std::uint8_t> brd;
  friend bool operator==(const PongSec&, const PongSec&) = default;
};

// Opens the sealed bytes with the key (the vault's opener; its text passes
// through), then reads the bare section "pongsec" ("pongsec parse: {}",
// "pongsec name mismatch: {}").
std::expected<PongSec, WireError> open_pongsec(base::ByteView sealed, std::span<const std::uint8_t, 32> key);

// The section "pongsec" as open_pongsec reads it: per row a "sync" field (token,
// time, number, second hash), its "lhead" fields and, with an era tag, an "era"
// field; then "name", "apin", one "lockd" per key, "abt", "ftip" and "brd", each
// only when present.
qxd::QxdSection pongsec_section(const PongSec& sec);
// The section on its own, sealed under `key` with a fresh nonce (40 bytes longer).
std::expected<base::Bytes, std::string> seal_pongsec(const PongSec& sec, std::span<const std::uint8_t, 32> key);

}  // namespace qorvat::network::wire
