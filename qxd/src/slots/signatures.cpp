/*
 * Finds the signer key and signature in a document header, verifies the signature, and writes a
 * new one into its reserved slot. The locators expect the key directly behind hp and the signature
 * directly behind the key. What is signed is the digest of the whole document with the signature
 * payload read as zeros, so everything else, hp included, must be final before signing.
 * Verification returns true for a match, false for a signature that does not match a usable key,
 * and an error for a bad layout or an unsigned document.
 */
#include "qxd/signatures.hpp"

#include <algorithm>
#include <optional>

#include "base/format.hpp"
#include "digest.hpp"
#include "header_walk.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "signing/egg_walk.hpp"
#include "qxd/header.hpp"

namespace qxd {

using detail::read_value;

namespace {

// The position just past the hp value, read whatever its kind.
std::expected<std::size_t, std::string> past_provenance_hash(base::ByteView doc) {
  auto pos = detail::walk_header_prefix(doc, detail::locator_words);
  if (!pos) return pos;
  std::size_t p = *pos;
  auto hp = read_value(doc, p);
  if (!hp) return std::unexpected(base::format("hp: {}", hp.error()));
  return p;
}

// Moves pos past the value and returns its slot. The kind is not judged here; a caller that cares
// passes value and checks it. The slot is taken before v is moved out, because slot_of still reads
// it.
std::expected<SlotLocation, std::string> read_slot(base::ByteView doc, std::size_t& pos, const char* words,
                                                   QxdType* value = nullptr) {
  const std::size_t marker = pos;
  auto v = read_value(doc, pos);
  if (!v) return std::unexpected(base::format(words, v.error()));
  auto slot = detail::slot_of(doc, marker, pos, *v);
  if (value) *value = std::move(*v);
  return slot;
}

// The BLAKE3 of the document with `slot`'s payload read as zeros: what signatures cover.
Digest32 signed_digest(base::ByteView doc, const SlotLocation& slot) {
  // For a gm value this masks the whole egg list, so no egg is covered by the digest.
  return detail::digest_with_zeros(doc, {{slot.offset, slot.len}});
}

std::expected<bool, std::string> verify_ed25519(base::ByteView key, const Digest32& digest, base::ByteView sig) {
  // A signature that holds needs a valid key; only a failed check asks whether
  // the key decodes at all (an error) or the signature is wrong (false). The
  // point check is as costly as the verification, so it stays off the good path.
  if (primitives::ed25519_verify(key, digest, sig)) return true;
  // The converted point is thrown away; only whether the conversion succeeds matters.
  if (auto point = primitives::ed25519_public_to_x25519(key); !point) {
    return std::unexpected(base::format("Invalid pubkey: {}", point.error()));
  }
  return false;
}

// Adds the length check that locate_signer_key leaves out. The verifiers take 32 bytes from the
// key's offset, so they depend on it.
std::expected<SlotLocation, std::string> located_key32(base::ByteView doc) {
  auto key = locate_signer_key(doc);
  if (!key) return key;
  if (key->len != 32) return std::unexpected(base::format("Expected 32-byte Ed25519 pubkey, got {}", key->len));
  return key;
}

// An unsigned document is reported as an error with this text, not as false, so callers can tell
// it from a signature that fails.
const char* const unsigned_text = "Signature is all zeros - file not signed";

// The checks after the key (32 bytes at `key`) and the signature slot are found.
std::expected<bool, std::string> verify_plain(base::ByteView doc, const SlotLocation& key, const SlotLocation& sig) {
  // The length comes first because an empty payload would pass the all-zero test and be reported
  // as unsigned.
  if (sig.len != 64) return std::unexpected(base::format("Expected 64-byte Ed25519 signature, got {}", sig.len));
  auto sig_bytes = doc.subspan(sig.offset, sig.len);
  if (detail::all_zero(sig_bytes)) return std::unexpected(std::string(unsigned_text));
  return verify_ed25519(doc.subspan(key.offset, 32), signed_digest(doc, sig), sig_bytes);
}

// Every egg all zero is an unsigned document, and the Ed25519 egg (scheme 0) is
// the anchor the signature check takes.
struct EggScan {
  // Starts true, so a list without a single egg also counts as unsigned.
  bool all_zero_eggs = true;
  std::optional<base::ByteView> anchor;
  void see(std::uint8_t scheme, base::ByteView signature) {
    all_zero_eggs = all_zero_eggs && detail::all_zero(signature);
    // Keeps a view into the document, not a copy, so the document must outlive the scan. A later
    // scheme 0 egg replaces an earlier one.
    if (scheme == 0) anchor = signature;
  }
};

// Shared end of both verify_eggs overloads. Eggs of other schemes count only toward the all-zero
// test; the result is that of the Ed25519 egg checked against the header key.
std::expected<bool, std::string> verify_scanned(base::ByteView doc, const SlotLocation& key, const SlotLocation& slot,
                                                const EggScan& scan) {
  if (scan.all_zero_eggs) return std::unexpected(std::string(unsigned_text));
  const auto& anchor = scan.anchor;
  const Digest32 digest = signed_digest(doc, slot);
  if (!anchor) return std::unexpected(std::string("header eggs: no Ed25519 anchor"));
  if (anchor->size() != 64) return std::unexpected(std::string("header eggs: Ed25519 egg is not 64 bytes"));
  return verify_ed25519(doc.subspan(key.offset, 32), digest, *anchor);
}

// The list read where it lies.
std::expected<bool, std::string> verify_eggs(base::ByteView doc, const SlotLocation& key, const SlotLocation& slot) {
  EggScan scan;
  auto walked = detail::walk_egg_list(doc.subspan(slot.offset, slot.len),
                                      [&](std::uint8_t scheme, base::ByteView signature) { scan.see(scheme, signature); });
  // An error in the list wins over anything the scan has gathered up to that point.
  if (!walked) return std::unexpected(base::format("header eggs: {}", walked.error()));
  return verify_scanned(doc, key, slot, scan);
}

// The eggs where the header found them.
std::expected<bool, std::string> verify_eggs(base::ByteView doc, const SlotLocation& key, const SlotLocation& slot,
                                             const EggLocations& eggs) {
  EggScan scan;
  // The egg offsets count from the start of the document, not from the start of the slot.
  for (const EggLocation& egg : eggs.list()) scan.see(egg.scheme, doc.subspan(egg.offset, egg.len));
  return verify_scanned(doc, key, slot, scan);
}

// Finds both slots from the bytes alone. The key is checked first, so its error is the one
// reported when both are bad.
std::expected<bool, std::string> verify_located(base::ByteView doc, bool eggs) {
  auto key = located_key32(doc);
  if (!key) return std::unexpected(key.error());
  auto sig = locate_signature_slot(doc);
  if (!sig) return std::unexpected(sig.error());
  return eggs ? verify_eggs(doc, *key, *sig) : verify_plain(doc, *key, *sig);
}

}  // namespace

std::expected<SlotLocation, std::string> locate_signer_key(base::ByteView doc) {
  auto pos = past_provenance_hash(doc);
  if (!pos) return std::unexpected(pos.error());
  std::size_t p = *pos;
  // The letter alone does not settle the type; the kind check below does.
  if (p >= doc.size() || doc[p] != 'k') return std::unexpected(std::string("No ke found in header"));
  // This value is only a placeholder that read_slot overwrites.
  QxdType v = QxdType::u0(false);
  auto slot = read_slot(doc, p, "ke: {}", &v);
  if (!slot) return slot;
  if (v.kind() != Kind::ke) return std::unexpected(base::format("Expected ke type, got {}", v.debug_string()));
  return slot;
}

// Steps over the key without checking its kind or length. Both ge and gm are accepted, with any
// payload length, so callers check the length themselves.
std::expected<SlotLocation, std::string> locate_signature_slot(base::ByteView doc) {
  auto pos = past_provenance_hash(doc);
  if (!pos) return std::unexpected(pos.error());
  std::size_t p = *pos;
  if (p >= doc.size() || doc[p] != 'k') return std::unexpected(std::string("No ke found before ge"));
  if (auto key = read_slot(doc, p, "ke: {}"); !key) return key;
  if (p >= doc.size() || doc[p] != 'g') return std::unexpected(std::string("No ge found in header"));
  QxdType v = QxdType::u0(false);
  auto slot = read_slot(doc, p, "ge: {}", &v);
  if (!slot) return slot;
  if (v.kind() != Kind::ge && v.kind() != Kind::gm) {
    return std::unexpected(base::format("Expected ge type, got {}", v.debug_string()));
  }
  return slot;
}

// Returns a copy of the key bytes, so the result does not depend on doc staying alive.
std::expected<std::array<std::uint8_t, 32>, std::string> read_signer_pubkey(base::ByteView doc) {
  auto key = located_key32(doc);
  if (!key) return std::unexpected(key.error());
  std::array<std::uint8_t, 32> out;
  std::copy_n(doc.begin() + static_cast<std::ptrdiff_t>(key->offset), 32, out.begin());
  return out;
}

// The header is parsed only to choose between a single signature and an egg list. A parse failure
// is not reported here: the plain check runs, and the locators give their own errors.
std::expected<bool, std::string> verify_qxd_signature(base::ByteView doc) {
  auto header = QxdHeader::parse(doc);
  const bool eggs = header && header->signature && header->signature->kind() == Kind::gm;
  return verify_located(doc, eggs);
}

// Uses the slots of a header parsed from this same doc instead of walking it again.
std::expected<bool, std::string> verify_qxd_signature(base::ByteView doc, const QxdHeader& header) {
  const QxdHeader::Slots& s = header.slots;
  const bool eggs = header.signature && header.signature->kind() == Kind::gm;
  // The locators take the key right behind hp and the signature right behind the
  // key; a header laid out otherwise is judged by them, with their words.
  const std::size_t hp_end = s.provenance.offset + s.provenance.len;
  // With the hp payload at 40 and 32 bytes long, the key's marker must be at 72, and the
  // signature's marker must be where the key's payload ends.
  if (!s.signer_key || s.signer_key->marker_pos != hp_end || !s.signature ||
      s.signature->marker_pos != s.signer_key->offset + s.signer_key->len) {
    return verify_located(doc, eggs);
  }
  // These checks follow the order and wording of the locators: key kind, key length, then
  // signature kind. Either route therefore gives the same error for the same fault.
  if (header.signer_pubkey->kind() != Kind::ke) {
    return std::unexpected(base::format("Expected ke type, got {}", header.signer_pubkey->to_value().debug_string()));
  }
  if (s.signer_key->len != 32) {
    return std::unexpected(base::format("Expected 32-byte Ed25519 pubkey, got {}", s.signer_key->len));
  }
  if (header.signature->kind() != Kind::ge && header.signature->kind() != Kind::gm) {
    return std::unexpected(base::format("Expected ge type, got {}", header.signature->to_value().debug_string()));
  }
  if (!eggs) return verify_plain(doc, *s.signer_key, *s.signature);
  // When the header kept no egg positions, the list is walked in the document.
  return s.eggs ? verify_eggs(doc, *s.signer_key, *s.signature, *s.eggs) : verify_eggs(doc, *s.signer_key, *s.signature);
}

// Every check comes before the single write at the end, so an error leaves doc unchanged. Because
// the signed digest reads this payload as zeros, writing it does not alter what was signed.
std::expected<void, std::string> fill_signature(base::Bytes& doc, std::span<const std::uint8_t, 64> signature) {
  auto slot = locate_signature_slot(doc);
  if (!slot) return std::unexpected(slot.error());
  // A gm value whose payload happens to be 64 bytes passes this test; the kind check further down
  // rejects it.
  if (slot->len != 64) {
    return std::unexpected(
        base::format("Signature must be {} bytes to fill the reserved slot, got {}", slot->len, 64));
  }
  // The document is walked a second time from the start, with nothing changed in between, to reach
  // the same signature value and look at its kind.
  auto pos = detail::walk_header_prefix(doc, detail::filler_words);
  if (!pos) return std::unexpected(pos.error());
  std::size_t p = *pos;
  if (p >= doc.size() || doc[p] != 'h') return std::unexpected(std::string("No hp field found"));
  if (auto hp = read_slot(doc, p, "hp: {}"); !hp) return std::unexpected(hp.error());
  if (p < doc.size() && doc[p] == 'k') {
    if (auto key = read_slot(doc, p, "ke: {}"); !key) return std::unexpected(key.error());
  }
  if (p >= doc.size() || doc[p] != 'g') return std::unexpected(std::string("No ge field found"));
  const std::size_t marker = p;
  QxdType v = QxdType::u0(false);
  auto ge = read_slot(doc, p, "ge: {}", &v);
  if (!ge) return std::unexpected(ge.error());
  if (v.kind() != Kind::ge || ge->len != 64) return std::unexpected(base::format("Expected ge at position {}", marker));
  std::copy(signature.begin(), signature.end(), doc.begin() + static_cast<std::ptrdiff_t>(ge->offset));
  return {};
}

}  // namespace qxd
