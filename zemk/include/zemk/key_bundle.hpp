#pragma once
// Signature schemes and key bundles. A key bundle is a device's public keys, one per
// signature scheme, in ascending scheme order; Ed25519 is always present. Its wire
// form: a count byte, then per entry a scheme byte, the key length as u16
// little-endian and the key. Every KeyBundle value is valid.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"

namespace zemk {

// Scheme numbers; a scheme set has bit (1 << scheme) for each scheme in it.
inline constexpr std::uint8_t kSchemeEd25519 = 0;
inline constexpr std::uint8_t kSchemeFalcon512 = 1;
inline constexpr std::uint8_t kSchemeSphincsPlus = 2;
using SchemeSet = std::uint32_t;
inline constexpr SchemeSet scheme_bit(std::uint8_t scheme) { return SchemeSet{1} << scheme; }
inline constexpr SchemeSet kAllSchemes = 0b111;

// Public key and signature lengths of schemes 0-2; nothing for any other scheme.
std::optional<std::size_t> scheme_public_key_size(std::uint8_t scheme);
std::optional<std::size_t> scheme_signature_size(std::uint8_t scheme);

// One entry of a scheme-tagged list: a scheme byte and its bytes (a key, here).
struct SchemeEntry {
  std::uint8_t scheme = 0;
  base::Bytes bytes;
  friend bool operator==(const SchemeEntry&, const SchemeEntry&) = default;
};

class KeyBundle {
 public:
  const std::vector<SchemeEntry>& entries() const { return entries_; }
  // The key of `scheme`, or nothing.
  std::optional<base::ByteView> key(std::uint8_t scheme) const;
  base::ByteView ed25519_key() const { return entries_.front().bytes; }
  SchemeSet schemes() const;
  // The wire form, entries in ascending scheme order.
  base::Bytes encode() const;

  friend bool operator==(const KeyBundle&, const KeyBundle&) = default;

 private:
  friend std::expected<KeyBundle, std::string> validate_key_bundle(std::vector<SchemeEntry>);
  explicit KeyBundle(std::vector<SchemeEntry> entries) : entries_(std::move(entries)) {}
  std::vector<SchemeEntry> entries_;
};

// The wire form of `entries` in the given order. The count is taken modulo 256 and
// each length modulo 65536: callers hand at most three entries of at most 897 bytes.
base::Bytes encode_sig_list_u16(std::span<const SchemeEntry> entries);

// Reads the wire form (entries in any order, nothing after the last) and validates it.
// Errors: "key bundle: empty", "key bundle: truncated entry", "key bundle: truncated
// key", "key bundle: trailing bytes", and those of validate_key_bundle.
std::expected<KeyBundle, std::string> parse_key_bundle(base::ByteView bytes);

// Sorts by scheme and checks, in this order: "key bundle: duplicate scheme", then per
// entry "key bundle: unknown scheme" (3 and above) or "key bundle: wrong key length
// for scheme" (first failing entry decides), then "key bundle: missing Ed25519 — every
// device holds one".
std::expected<KeyBundle, std::string> validate_key_bundle(std::vector<SchemeEntry> entries);

}  // namespace zemk
