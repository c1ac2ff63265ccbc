#pragma once
// The provenance hash (hp) and rolling hash (hb) slots of a document header:
// finding them, computing the digests they hold and writing them in.
//
// The provenance hash is BLAKE3 of the document with its own payload, an hb
// directly behind it and every signature payload (ge gm gp gd gs gf gr, anywhere)
// set to zero; the rolling hash is BLAKE3 with only its own payload zeroed.
// Computations never change the document they are given.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "base/bytes.hpp"

namespace qxd {

using Digest32 = std::array<std::uint8_t, 32>;
using DigestView = std::span<const std::uint8_t, 32>;

// Where a slot's payload lies in a document.
struct SlotLocation {
  std::size_t marker_pos = 0;  // the value's first byte
  std::size_t offset = 0;      // first payload byte
  std::size_t len = 0;         // payload bytes
  bool is_empty = true;        // every payload byte zero (or no payload)
  friend bool operator==(const SlotLocation&, const SlotLocation&) = default;
};

std::expected<Digest32, std::string> compute_provenance_hash(base::ByteView doc);
// The same over `doc` and its header parsed once: the slots come from the header.
struct QxdHeader;
std::expected<Digest32, std::string> compute_provenance_hash(base::ByteView doc, const QxdHeader& header);
std::expected<Digest32, std::string> compute_rolling_hash(base::ByteView doc);

// Index of the first payload byte of the hp / hb value at `pos`.
std::expected<std::size_t, std::string> find_provenance_hash(base::ByteView doc, std::size_t pos);
std::expected<std::size_t, std::string> find_rolling_hash(base::ByteView doc, std::size_t pos);

// Zeroes the payload of every byte run that reads as a ge, gm, gp, gd, gs, gf or gr
// value, wherever it lies. Cannot fail.
void zero_signature_values(std::span<std::uint8_t> doc);

// The position past an optional creation-time value at `pos`.
std::expected<std::size_t, std::string> skip_creation_time(base::ByteView doc, std::size_t pos);

std::expected<SlotLocation, std::string> locate_hash_slot(base::ByteView doc);

// Write a digest into the hp / hb slot. Both refuse a slot whose payload is not
// 32 bytes, and leave the document unchanged on failure.
std::expected<void, std::string> fill_provenance_hash(base::Bytes& doc, DigestView digest);
std::expected<base::Bytes, std::string> fill_rolling_hash(base::Bytes doc, DigestView digest);

}  // namespace qxd
