/*
 * Holds a device's public keys, one per signature scheme, and converts them to and from a compact
 * byte form. Parsed bytes and entries built in code both pass through validate_key_bundle, which
 * sorts them and enforces the rules. Lookups and encoding can therefore count on ordered, unique
 * entries of the right size.
 */
#include "zemk/key_bundle.hpp"

#include <algorithm>

#include "primitives/ed25519.hpp"
#include "primitives/fn_dsa.hpp"
#include "primitives/slh_dsa.hpp"

namespace zemk {

std::optional<std::size_t> scheme_public_key_size(std::uint8_t scheme) {
  switch (scheme) {
    case kSchemeEd25519: return primitives::ed25519_public_key_size;
    case kSchemeFalcon512: return primitives::kFnDsaVerifyingKeySize;
    case kSchemeSphincsPlus: return primitives::kSlhDsaPublicKeySize;
    default: return std::nullopt;
  }
}

std::optional<std::size_t> scheme_signature_size(std::uint8_t scheme) {
  switch (scheme) {
    case kSchemeEd25519: return primitives::ed25519_signature_size;
    case kSchemeFalcon512: return primitives::kFnDsaSignatureSize;
    case kSchemeSphincsPlus: return primitives::kSlhDsaSignatureSize;
    default: return std::nullopt;
  }
}

std::optional<base::ByteView> KeyBundle::key(std::uint8_t scheme) const {
  for (const SchemeEntry& e : entries_) {
    if (e.scheme == scheme) return base::ByteView(e.bytes);
  }
  return std::nullopt;
}

SchemeSet KeyBundle::schemes() const {
  SchemeSet set = 0;
  for (const SchemeEntry& e : entries_) set |= scheme_bit(e.scheme);
  return set;
}

base::Bytes KeyBundle::encode() const { return encode_sig_list_u16(entries_); }

base::Bytes encode_sig_list_u16(std::span<const SchemeEntry> entries) {
  base::ByteWriter w;
  // The count is narrowed to one byte and each length to two, so callers must stay within 255
  // entries and 65535 bytes per entry. A bundle with one 32-byte Ed25519 key takes 1 + 1 + 2 + 32
  // = 36 bytes.
  w.u8(static_cast<std::uint8_t>(entries.size()));
  for (const SchemeEntry& e : entries) {
    w.u8(e.scheme).u16_le(static_cast<std::uint16_t>(e.bytes.size())).bytes(e.bytes);
  }
  return w.take();
}

std::expected<KeyBundle, std::string> parse_key_bundle(base::ByteView bytes) {
  if (bytes.empty()) return std::unexpected("key bundle: empty");
  base::ByteReader r(bytes);
  const std::uint8_t count = *r.u8();
  std::vector<SchemeEntry> entries;
  entries.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    // Scheme and length take three bytes, so this test is what allows the two reads below to be
    // dereferenced unchecked.
    if (r.remaining() < 3) return std::unexpected("key bundle: truncated entry");
    const std::uint8_t scheme = *r.u8();
    const std::uint16_t length = *r.u16_le();
    const auto key = r.take(length);
    if (!key) return std::unexpected("key bundle: truncated key");
    entries.push_back({scheme, base::Bytes(key->begin(), key->end())});
  }
  if (!r.at_end()) return std::unexpected("key bundle: trailing bytes");
  // Entries may arrive in any order, so encoding the result can give bytes that differ from the
  // input. A count of 0 gets this far and is refused for lacking Ed25519.
  return validate_key_bundle(std::move(entries));
}

std::expected<KeyBundle, std::string> validate_key_bundle(std::vector<SchemeEntry> entries) {
  // Sorting puts equal schemes side by side, which the neighbour comparison below needs to find
  // duplicates.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const SchemeEntry& a, const SchemeEntry& b) { return a.scheme < b.scheme; });
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].scheme == entries[i - 1].scheme) {
      return std::unexpected("key bundle: duplicate scheme");
    }
  }
  for (const SchemeEntry& e : entries) {
    const auto size = scheme_public_key_size(e.scheme);
    if (!size) return std::unexpected("key bundle: unknown scheme");
    if (e.bytes.size() != *size) return std::unexpected("key bundle: wrong key length for scheme");
  }
  // Looking only at the front works because Ed25519 sorts before the other schemes.
  if (entries.empty() || entries.front().scheme != kSchemeEd25519) {
    return std::unexpected("key bundle: missing Ed25519 — every device holds one");
  }
  return KeyBundle(std::move(entries));
}

}  // namespace zemk
