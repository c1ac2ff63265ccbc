#include <algorithm>
#include <functional>

#include "base/format.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/header.hpp"
#include "qxd/signatures.hpp"
#include "qxd/signing.hpp"
#include "signing/egg_walk.hpp"
#include "slots/digest.hpp"

namespace qxd {

namespace {

base::ByteView doc_view(const base::Bytes& doc, const SlotLocation& slot) {
  return base::ByteView(doc).subspan(slot.offset, slot.len);
}

using Signer = std::function<EggList(base::ByteView message)>;

// The reserved egg list: where it lies and its eggs' schemes and lengths.
struct Reserved {
  SlotLocation slot;
  std::vector<EggSlot> eggs;
};

// Signs the digest of the document with the egg list read as zeros and
// writes the eggs into the list, which must fit them exactly.
std::expected<void, std::string> fill_eggs(base::Bytes& doc, const Reserved& reserved, const Signer& sign) {
  const SlotLocation& slot = reserved.slot;
  const Digest32 digest = detail::digest_with_zeros(doc, {{slot.offset, slot.len}});
  EggList eggs = sign(digest);
  if (eggs.size() != reserved.eggs.size()) {
    return std::unexpected(
        base::format("signer returned {} eggs for {} reserved slots", eggs.size(), reserved.eggs.size()));
  }
  for (std::size_t i = 0; i < eggs.size(); ++i) {
    const Egg& made = eggs[i];
    const EggSlot& want = reserved.eggs[i];
    if (made.scheme != want.scheme || made.signature.size() != want.length) {
      return std::unexpected(base::format("egg (scheme {}, {} bytes) does not fit reserved slot (scheme {}, {} bytes)",
                                          made.scheme, made.signature.size(), want.scheme, want.length));
    }
  }
  if (std::none_of(eggs.begin(), eggs.end(), [](const Egg& e) { return e.scheme == scheme_ed25519; })) {
    return std::unexpected(std::string("egg list must include the Ed25519 anchor"));
  }
  // Same counts, schemes and lengths: the list has the reserved size.
  const base::Bytes list = encode_egg_list(eggs);
  if (list.size() != slot.len) return std::unexpected(std::string("encoded egg list does not fit the reserved slot"));
  std::copy(list.begin(), list.end(), doc.begin() + static_cast<std::ptrdiff_t>(slot.offset));
  return {};
}

const char* const already_signed = "signature slot is already filled - file may already be signed";

// Every slot found by walking the header: for documents whose header does not
// read, or is laid out otherwise than the builder lays it out (the locators then
// judge it, with their words).
std::expected<void, std::string> sign_walking(base::Bytes& doc, const Signer& sign) {
  // 1. The provenance hash, when it is still a placeholder.
  auto hp = locate_hash_slot(doc);
  if (!hp) return std::unexpected(hp.error());
  if (hp->is_empty) {
    auto hash = compute_provenance_hash(doc);
    if (!hash) return std::unexpected(hash.error());
    std::copy(hash->begin(), hash->end(), doc.begin() + static_cast<std::ptrdiff_t>(hp->offset));
  }
  // 2-4. The reserved, still empty, egg list, read where it lies.
  auto slot = locate_signature_slot(doc);
  if (!slot) return std::unexpected(slot.error());
  Reserved reserved{*slot, {}};
  bool filled = false;
  auto walked = detail::walk_egg_list(doc_view(doc, *slot), [&](std::uint8_t scheme, base::ByteView signature) {
    reserved.eggs.push_back(EggSlot{scheme, signature.size()});
    filled = filled || !detail::all_zero(signature);
  });
  if (!walked) return std::unexpected("reserved slot is not an egg list: " + walked.error());
  if (filled) return std::unexpected(std::string(already_signed));
  return fill_eggs(doc, reserved, sign);
}

// The slots as the header found them: the key right behind hp, an egg list right
// behind the key, its eggs where the header recorded them.
bool laid_out_for_signing(const QxdHeader& h) {
  const QxdHeader::Slots& s = h.slots;
  return s.signer_key && s.signer_key->marker_pos == s.provenance.offset + s.provenance.len &&
         h.signer_pubkey->kind() == Kind::ke && s.signature &&
         s.signature->marker_pos == s.signer_key->offset + s.signer_key->len && h.signature->kind() == Kind::gm &&
         s.eggs;
}

std::expected<void, std::string> sign_with_header(base::Bytes& doc, const QxdHeader& header, const Signer& sign) {
  if (!laid_out_for_signing(header)) return sign_walking(doc, sign);
  const QxdHeader::Slots& s = header.slots;
  // 1. The provenance hash, when it is still a placeholder.
  if (s.provenance.is_empty) {
    auto hash = compute_provenance_hash(doc, header);
    if (!hash) return std::unexpected(hash.error());
    std::copy(hash->begin(), hash->end(), doc.begin() + static_cast<std::ptrdiff_t>(s.provenance.offset));
  }
  // 2-4. The reserved eggs, where the header found them.
  Reserved reserved{*s.signature, {}};
  reserved.eggs.reserve(s.eggs->count);
  for (const EggLocation& egg : s.eggs->list()) {
    if (!detail::all_zero(base::ByteView(doc).subspan(egg.offset, egg.len))) return std::unexpected(std::string(already_signed));
    reserved.eggs.push_back(EggSlot{egg.scheme, egg.len});
  }
  return fill_eggs(doc, reserved, sign);
}

std::expected<base::Bytes, std::string> sign_in_place(base::Bytes doc, const Signer& sign) {
  // The header is read once; the slots come from it.
  auto header = QxdHeader::parse(doc);
  auto done = header ? sign_with_header(doc, *header, sign) : sign_walking(doc, sign);
  if (!done) return std::unexpected(std::move(done.error()));
  return doc;
}

Signer device_signer(const DeviceKeys& keys, std::uint16_t mask) {
  return [&keys, mask](base::ByteView message) {
    return keys.has_post_quantum_keys() ? keys.sign_with_device_keys(message, mask) : keys.sign_ed25519_egg(message);
  };
}

}  // namespace

std::uint16_t egg_scheme_mask(const DeviceKeys& keys) {
  if (!keys.has_post_quantum_keys()) return 1;
  std::uint16_t mask = 0;
  for (const auto& entry : keys.device_key_bundle()) mask |= static_cast<std::uint16_t>(1u << (entry.scheme & 15));
  return mask & 3;
}

std::vector<EggSlot> egg_slots_for_mask(std::uint16_t mask) {
  std::vector<EggSlot> slots;
  for (std::uint8_t scheme = 0; scheme < 3; ++scheme) {
    if (mask & (1u << scheme)) slots.push_back(EggSlot{scheme, egg_length_for_scheme[scheme]});
  }
  return slots;
}

std::expected<base::Bytes, std::string> sign_document_with_eggs(base::Bytes doc, const DeviceKeys& keys,
                                                                std::uint16_t mask) {
  return sign_in_place(std::move(doc), device_signer(keys, mask));
}

std::expected<void, std::string> sign_built_document(BuiltDocument& doc, const DeviceKeys& keys, std::uint16_t mask) {
  return sign_with_header(doc.bytes, doc.header, device_signer(keys, mask));
}

std::expected<base::Bytes, std::string> sign_document_with_keys(base::Bytes doc,
                                                                const primitives::Ed25519KeyPair& key) {
  return sign_in_place(std::move(doc), [&](base::ByteView message) {
    const auto sig = key.sign(message);
    return EggList{Egg{scheme_ed25519, base::Bytes(sig.begin(), sig.end())}};
  });
}

std::expected<base::Bytes, std::string> sign_qxd_document(base::Bytes doc,
                                                          std::span<const std::uint8_t, 32> signer_public_key,
                                                          std::span<const std::uint8_t, 32> signer_seed,
                                                          const DeviceKeys* installed) {
  if (installed) {
    const auto key = installed->ed25519_public_key();
    if (std::equal(key.begin(), key.end(), signer_public_key.begin())) {
      return sign_document_with_eggs(std::move(doc), *installed, egg_scheme_mask(*installed));
    }
  }
  // The key pair keeps its secret half in wiped storage.
  const auto key = primitives::Ed25519KeyPair::from_seed(signer_seed);
  return sign_document_with_keys(std::move(doc), key);
}

}  // namespace qxd
