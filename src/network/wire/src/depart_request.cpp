#include "qorvat/network/wire/depart_request.hpp"

#include <algorithm>

#include "qxd/egg_list.hpp"

namespace qorvat::network::wire {
namespace {

constexpr std::uint8_t kEd25519Scheme = 0;

}  // namespace

std::array<std::uint8_t, kDepartMessageSize> depart_request_message(const Key32& handle_proof,
                                                                    const Key32& device_key, std::uint64_t time) {
  static_assert(kDepartRequestTag.size() + 32 + 32 + 8 == kDepartMessageSize);
  std::array<std::uint8_t, kDepartMessageSize> m{};
  auto out = std::copy(kDepartRequestTag.begin(), kDepartRequestTag.end(), m.begin());
  out = std::copy(handle_proof.begin(), handle_proof.end(), out);
  out = std::copy(device_key.begin(), device_key.end(), out);
  for (std::size_t i = 0; i < 8; ++i) *out++ = static_cast<std::uint8_t>(time >> (8 * i));
  return m;
}

base::Bytes sign_depart_request(const primitives::Ed25519KeyPair& device, const Key32& handle_proof,
                                std::uint64_t time) {
  Key32 key{};
  std::copy(device.public_key().begin(), device.public_key().end(), key.begin());
  const auto message = depart_request_message(handle_proof, key, time);
  const primitives::Ed25519Signature signature = device.sign(message);
  const qxd::Egg egg{kEd25519Scheme, base::Bytes(signature.begin(), signature.end())};
  return qxd::encode_egg_list(std::span<const qxd::Egg>(&egg, 1));
}

bool depart_request_verifies(base::ByteView eggs, const Key32& handle_proof, const Key32& device_key,
                             std::uint64_t time) {
  const auto list = qxd::parse_egg_list(eggs);
  if (!list) return false;
  const auto egg = std::ranges::find(*list, kEd25519Scheme, &qxd::Egg::scheme);
  if (egg == list->end()) return false;
  const auto message = depart_request_message(handle_proof, device_key, time);
  return primitives::ed25519_verify(device_key, message, egg->signature);
}

}  // namespace qorvat::network::wire
