#pragma once
// Signing the peer frames we build: the header names the device's Ed25519 key,
// reserves one egg per scheme the device's key set signs with, and the built
// document is signed as every peer frame is.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qxd/builder.hpp"
#include "qxd/signer.hpp"

namespace qorvat::network::wire {

struct FrameSigner {
  Key32 public_key{};     // the device's Ed25519 key, named in the header
  base::Secret<32> seed;  // its Ed25519 seed
  // The device's whole key set, when it holds this key: its post-quantum
  // schemes add eggs. Without it the frame carries the Ed25519 egg alone.
  std::shared_ptr<const qxd::DeviceKeys> keys;
};

// The signer of `key` (a copy of its seed), with the device's key set beside it.
FrameSigner frame_signer_of(const primitives::Ed25519KeyPair& key, std::shared_ptr<const qxd::DeviceKeys> keys = nullptr);

// Reserves the signer's key and eggs in `builder`'s header, builds and signs:
// one egg per scheme of the signer's key set (Ed25519 and Falcon-512, never
// SPHINCS+) when the set holds the signer's key, else the Ed25519 egg alone.
// With a `label`, a build failure reads "Failed to build {label} QXD: {}"; a
// signing failure is the signer's text unchanged.
std::expected<base::Bytes, std::string> build_signed_frame(qxd::QxdBuilder& builder, const FrameSigner& signer,
                                                           std::string_view label = {});

// The ceremony frames' egg plan (offer, knock, KEM response, completion): the
// Ed25519 egg, plus Falcon-512 when `installed` is a full key set whose Ed25519
// key is `signer`; never SPHINCS+. Bit 0 Ed25519, bit 1 Falcon-512.
std::uint16_t ceremony_egg_mask(const qxd::DeviceKeys* installed, const Key32& signer);

inline constexpr std::string_view kSeedNotSigner = "signing seed does not belong to the signer key";

// Names `signer` with the ceremony egg plan in `builder`'s header, builds and
// signs: with `installed` when it holds `signer`, else with `seed` alone.
// Errors: "Failed to build {label} QXD: {}" with the builder's text;
// kSeedNotSigner when the frame would be signed with a seed whose key is not
// `signer`; or the signer's text unchanged.
std::expected<base::Bytes, std::string> build_ceremony_frame(qxd::QxdBuilder& builder, std::string_view label,
                                                             const Key32& signer,
                                                             std::span<const std::uint8_t, 32> seed,
                                                             const qxd::DeviceKeys* installed);

}  // namespace qorvat::network::wire
