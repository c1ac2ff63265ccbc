#pragma once
// The ceremony's three frames as the UI side hands them to the network thread:
// the offer already built, the KEM response and the completion as the values
// the loop builds and signs their documents from. Each goes out by the transfer
// layer toward `addr` (with `alt_addr` as a second path), as a datagram to both
// addresses, and by relay to every listed device in turn.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/send_requests.hpp"

namespace qorvat::network::status {

struct ClutchOfferRequest {
  base::Bytes offer;  // the whole signed "clutch_offer" document
  // Where it goes: every device in `relay_keys` by relay, in list order; the
  // device `device_key` at `addr` (unspecified: relay only) and `alt_addr`.
  std::vector<Key32> relay_keys;
  SocketAddr addr;
  std::optional<SocketAddr> alt_addr;
  Key32 device_key{};
};

struct ClutchKemResponseRequest {
  // The KEM ciphertexts for the peer's public keys.
  base::Bytes frodo976_ct, frodo1344_ct, ntru701_ct, sntrup761_ct, mlkem1024_ct, mceliece_ct, hqc256_ct;
  // Our ephemeral public keys.
  Key32 x25519_eph{};
  base::Bytes p384_eph, secp256k1_eph, p256_eph, p521_eph;
  std::array<std::uint8_t, 8> target_hqc{};  // carried into the frame unchanged
  Key32 tok{};
  Key32 provenance{};  // written as the document's provenance hash
  Key32 signer_key{};  // our device key
  base::Secret<32> signing_seed;  // its Ed25519 seed, for this frame's signature only
  std::vector<Key32> relay_keys;
  SocketAddr addr;
  std::optional<SocketAddr> alt_addr;
  Key32 device_key{};
};

struct ClutchCompleteRequest {
  Key32 tok{};
  Key32 provenance{};  // written as the document's provenance hash
  Key32 eggs_proof{};
  Key32 signer_key{};
  base::Secret<32> signing_seed;
  std::vector<Key32> relay_keys;
  SocketAddr addr;
  std::optional<SocketAddr> alt_addr;
  Key32 device_key{};
};

}  // namespace qorvat::network::status
