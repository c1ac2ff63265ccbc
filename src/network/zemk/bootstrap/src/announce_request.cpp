// The announce: sealed values, their seal to the service's X25519 key, and the
// signed document around them.

#include <cstring>

#include "base/format.hpp"
#include "base/secret.hpp"
#include "primitives/aead.hpp"
#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "primitives/x25519.hpp"
#include "qorvat/network/zemk/bootstrap/bootstrap.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/payloads.hpp"
#include "qxd/signing.hpp"

namespace qorvat::network::zemk {

std::expected<base::Bytes, std::string> build_challenge_request(base::Clock& clock) {
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(qxd::OrvenTime::now(clock))));
  b.add_section(qxd::QxdSection("challenge"));
  auto doc = b.build();
  if (!doc) return std::unexpected("Build challenge request: " + doc.error());
  return std::move(*doc);
}

primitives::Ed25519KeyPair derive_handle_avatar_key(const ::zemk::DeviceSigner& keys, const Key32& party_seed) {
  base::Secret<32 + 32 + 13> material;
  const auto device_seed = keys.ed25519().seed();
  std::memcpy(material.data(), device_seed.data(), 32);
  std::memcpy(material.data() + 32, party_seed.data(), 32);
  std::memcpy(material.data() + 64, "handle-avatar", 13);
  auto digest = primitives::blake3(material.span());
  const base::Secret<32> seed{std::span<const std::uint8_t, 32>(digest)};
  base::wipe(digest);
  return primitives::Ed25519KeyPair::from_seed(seed.span());
}

base::Bytes announce_sealed_values(const AnnounceValues& values) {
  base::Bytes out;
  qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(values.challenge.begin(), values.challenge.end())).encode_into(out);
  qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(values.handle_proof.begin(), values.handle_proof.end()))
      .encode_into(out);
  qxd::QxdType::u(values.port).encode_into(out);
  if (values.local_ip) {
    const auto& ip = *values.local_ip;
    qxd::QxdType::tensor(qxd::Tensor(qxd::Shape64{4}, std::vector<std::uint8_t>(ip.begin(), ip.end())))
        .encode_into(out);
  }
  if (values.avatar_key) {
    qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(values.avatar_key->begin(), values.avatar_key->end()))
        .encode_into(out);
  }
  return out;
}

std::expected<base::Bytes, std::string> seal_announce_payload(base::ByteView values, const Key32& sealing_key) {
  const base::Secret<32> ephemeral = primitives::x25519_generate_secret();
  const primitives::X25519PublicKey ephemeral_public = primitives::x25519_public_key(ephemeral.span());
  auto shared = primitives::x25519(ephemeral.span(), sealing_key);
  if (!shared) return std::unexpected("Encryption error: " + shared.error());
  std::array<std::uint8_t, 12> nonce;
  primitives::random_bytes(nonce);
  auto sealed = primitives::aead_seal(primitives::Aead::aes_256_gcm, shared->span(), nonce, values);
  if (!sealed) return std::unexpected("Encryption error: " + sealed.error());
  base::Bytes payload;
  payload.reserve(32 + 12 + sealed->size());
  payload.insert(payload.end(), ephemeral_public.begin(), ephemeral_public.end());
  payload.insert(payload.end(), nonce.begin(), nonce.end());
  payload.insert(payload.end(), sealed->begin(), sealed->end());
  return payload;
}

std::expected<base::Bytes, std::string> build_announce_request(const ::zemk::DeviceSigner& keys,
                                                               const AnnounceValues& values,
                                                               const Key32& sealing_key, std::int64_t created_ticks,
                                                               const qxd::DeviceKeys* installed) {
  base::Bytes sealed_values = announce_sealed_values(values);
  auto payload = seal_announce_payload(sealed_values, sealing_key);
  base::wipe(sealed_values);
  if (!payload) return std::unexpected(payload.error());

  const auto device_public = keys.ed25519().public_key();
  const std::uint16_t mask =
      installed && installed->ed25519_public_key() == device_public ? qxd::egg_scheme_mask(*installed) : 1;
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(created_ticks)));
  const auto slots = qxd::egg_slots_for_mask(mask);
  b.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(device_public.begin(), device_public.end())), slots);
  b.add_section_fields("announce", {{"payload", qxd::QxdType::v('e', std::move(*payload))}});
  auto doc = b.build();
  if (!doc) return std::unexpected(doc.error());
  return qxd::sign_qxd_document(std::move(*doc), device_public, keys.ed25519().seed(), installed);
}

}  // namespace qorvat::network::zemk
