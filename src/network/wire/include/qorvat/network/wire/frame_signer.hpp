#pragma once
// Signing the peer frames we build: the header names the device's Ed25519 key,
// reserves one egg per scheme the device's key set signs with, and the built
// document is signed as every peer frame is.

#include <expected>
#include <memory>
#include <string>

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

// Reserves the signer's key and eggs in `builder`'s header, builds and signs.
std::expected<base::Bytes, std::string> build_signed_frame(qxd::QxdBuilder& builder, const FrameSigner& signer);

}  // namespace qorvat::network::wire
