#include <algorithm>
#include <functional>

#include "base/format.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/signatures.hpp"
#include "qxd/signing.hpp"
#include "signing/egg_walk.hpp"
#include "slots/digest.hpp"

namespace qxd {

namespace {

bool all_zero(base::ByteView b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; });
}

using Signer = std::function<EggList(base::ByteView message)>;

std::expected<base::Bytes, std::string> sign_in_place(base::Bytes doc, const Signer& sign) {
  // 1. The provenance hash, when it is still a placeholder.
  auto hp = locate_hash_slot(doc);
  if (!hp) return std::unexpected(hp.error());
  if (hp->is_empty) {
    auto hash = compute_provenance_hash(doc);
    if (!hash) return std::unexpected(hash.error());
    std::copy(hash->begin(), hash->end(), doc.begin() + static_cast<std::ptrdiff_t>(hp->offset));
  }
  // 2-4. The reserved, still empty, egg list.
  auto slot = locate_signature_slot(doc);
  if (!slot) return std::unexpected(slot.error());
  // The reserved eggs are read where they lie: their schemes and lengths.
  const base::ByteView payload(doc.data() + slot->offset, slot->len);
  std::vector<EggSlot> reserved;
  bool filled = false;
  auto walked = detail::walk_egg_list(payload, [&](std::uint8_t scheme, base::ByteView signature) {
    reserved.push_back(EggSlot{scheme, signature.size()});
    filled = filled || !all_zero(signature);
  });
  if (!walked) return std::unexpected("reserved slot is not an egg list: " + walked.error());
  if (filled) return std::unexpected(std::string("signature slot is already filled - file may already be signed"));
  // 5-6. Sign the digest of the document with the egg list read as zeros.
  const Digest32 digest = detail::digest_with_zeros(doc, {{slot->offset, slot->len}});
  EggList eggs = sign(digest);
  // 7-9. The eggs must fill exactly the reserved slots.
  if (eggs.size() != reserved.size()) {
    return std::unexpected(base::format("signer returned {} eggs for {} reserved slots", eggs.size(), reserved.size()));
  }
  for (std::size_t i = 0; i < eggs.size(); ++i) {
    const Egg& made = eggs[i];
    const EggSlot& want = reserved[i];
    if (made.scheme != want.scheme || made.signature.size() != want.length) {
      return std::unexpected(base::format("egg (scheme {}, {} bytes) does not fit reserved slot (scheme {}, {} bytes)",
                                          made.scheme, made.signature.size(), want.scheme, want.length));
    }
  }
  if (std::none_of(eggs.begin(), eggs.end(), [](const Egg& e) { return e.scheme == scheme_ed25519; })) {
    return std::unexpected(std::string("egg list must include the Ed25519 anchor"));
  }
  // 10. Same counts, schemes and lengths: the list has the reserved size.
  const base::Bytes list = encode_egg_list(eggs);
  if (list.size() != slot->len) return std::unexpected(std::string("encoded egg list does not fit the reserved slot"));
  std::copy(list.begin(), list.end(), doc.begin() + static_cast<std::ptrdiff_t>(slot->offset));
  return doc;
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
  return sign_in_place(std::move(doc), [&](base::ByteView message) {
    return keys.has_post_quantum_keys() ? keys.sign_with_device_keys(message, mask) : keys.sign_ed25519_egg(message);
  });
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
