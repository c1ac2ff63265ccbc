#pragma once
// What a device that asks to leave its fleet signs, and the check of it: the
// domain tag, the identity's handle proof, the requesting device's key and the
// request time. The leaving device signs these bytes with its Ed25519 key; its
// siblings check the Ed25519 egg of the request's egg list against them
// before the user is asked to approve.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/wire/envelope.hpp"

namespace qorvat::network::wire {

inline constexpr std::string_view kDepartRequestTag = "QORVAT_DEPART_RQ_v1";
inline constexpr std::size_t kDepartMessageSize = 91;

// The tag, the handle proof, the device key, then `time` (seconds) as 8 bytes little-endian.
std::array<std::uint8_t, kDepartMessageSize> depart_request_message(const Key32& handle_proof,
                                                                    const Key32& device_key, std::uint64_t time);

// The egg list a leaving device sends: one Ed25519 egg over the message.
base::Bytes sign_depart_request(const primitives::Ed25519KeyPair& device, const Key32& handle_proof,
                                std::uint64_t time);

// Whether the first Ed25519 egg (scheme 0) of `eggs` verifies over the message
// with `device_key`; false for a list that does not parse or has no such egg.
bool depart_request_verifies(base::ByteView eggs, const Key32& handle_proof, const Key32& device_key,
                             std::uint64_t time);

}  // namespace qorvat::network::wire
