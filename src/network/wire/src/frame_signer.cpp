#include "qorvat/network/wire/frame_signer.hpp"

#include <utility>

#include "qxd/signing.hpp"

namespace qorvat::network::wire {

FrameSigner frame_signer_of(const primitives::Ed25519KeyPair& key, std::shared_ptr<const qxd::DeviceKeys> keys) {
  FrameSigner s;
  s.public_key = key.public_key();
  s.seed = base::Secret<32>(key.seed());
  s.keys = std::move(keys);
  return s;
}

std::expected<base::Bytes, std::string> build_signed_frame(qxd::QxdBuilder& builder, const FrameSigner& signer) {
  const qxd::DeviceKeys* keys =
      signer.keys && signer.keys->ed25519_public_key() == signer.public_key ? signer.keys.get() : nullptr;
  const std::uint16_t mask = keys ? qxd::egg_scheme_mask(*keys) : 1;
  builder.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(signer.public_key.begin(), signer.public_key.end())),
                    qxd::egg_slots_for_mask(mask));
  auto doc = builder.build();
  if (!doc) return std::unexpected(std::move(doc.error()));
  return qxd::sign_qxd_document(std::move(*doc), signer.public_key, signer.seed.span(), keys);
}

}  // namespace qorvat::network::wire
