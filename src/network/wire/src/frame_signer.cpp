#include "qorvat/network/wire/frame_signer.hpp"

#include <algorithm>
#include <utility>

#include "base/format.hpp"
#include "qxd/signing.hpp"

namespace qorvat::network::wire {

FrameSigner frame_signer_of(const primitives::Ed25519KeyPair& key, std::shared_ptr<const qxd::DeviceKeys> keys) {
  FrameSigner s;
  s.public_key = key.public_key();
  s.seed = base::Secret<32>(key.seed());
  s.keys = std::move(keys);
  return s;
}

std::expected<base::Bytes, std::string> build_signed_frame(qxd::QxdBuilder& builder, const FrameSigner& signer,
                                                           std::string_view label) {
  const qxd::DeviceKeys* keys =
      signer.keys && signer.keys->ed25519_public_key() == signer.public_key ? signer.keys.get() : nullptr;
  const std::uint16_t mask = keys ? static_cast<std::uint16_t>(qxd::egg_scheme_mask(*keys) & 3) : 1;
  builder.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(signer.public_key.begin(), signer.public_key.end())),
                    qxd::egg_slots_for_mask(mask));
  auto doc = builder.build();
  if (!doc) {
    if (label.empty()) return std::unexpected(std::move(doc.error()));
    return std::unexpected(base::format("Failed to build {} QXD: {}", label, doc.error()));
  }
  return qxd::sign_qxd_document(std::move(*doc), signer.public_key, signer.seed.span(), keys);
}

std::uint16_t ceremony_egg_mask(const qxd::DeviceKeys* installed, const Key32& signer) {
  if (!installed || !installed->has_post_quantum_keys()) return 1;
  const auto bundle = installed->device_key_bundle();
  const auto ed = std::find_if(bundle.begin(), bundle.end(), [](const qxd::KeyBundleEntry& e) { return e.scheme == 0; });
  if (ed == bundle.end() || !std::equal(ed->public_key.begin(), ed->public_key.end(), signer.begin(), signer.end())) {
    return 1;
  }
  return static_cast<std::uint16_t>(qxd::egg_scheme_mask(*installed) & 3);
}

std::expected<base::Bytes, std::string> build_ceremony_frame(qxd::QxdBuilder& builder, std::string_view label,
                                                             const Key32& signer,
                                                             std::span<const std::uint8_t, 32> seed,
                                                             const qxd::DeviceKeys* installed) {
  builder.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(signer.begin(), signer.end())),
                    qxd::egg_slots_for_mask(ceremony_egg_mask(installed, signer)));
  auto doc = builder.build();
  if (!doc) return std::unexpected(base::format("Failed to build {} QXD: {}", label, doc.error()));
  // Signed with the seed, the frame must name the seed's own key: another key's
  // signature would go out on every path and be refused by every peer.
  const bool by_installed = installed && installed->ed25519_public_key() == signer;
  if (!by_installed && primitives::Ed25519KeyPair::from_seed(seed).public_key() != signer) {
    return std::unexpected(std::string(kSeedNotSigner));
  }
  return qxd::sign_qxd_document(std::move(*doc), signer, seed, installed);
}

}  // namespace qorvat::network::wire
