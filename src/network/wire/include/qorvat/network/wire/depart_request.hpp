#pragma once
// What a device that asks to leave its fleet signs, the frame that carries it
// to the siblings, and the check of it: the domain tag, the identity's handle
// proof, the requesting device's key and the request time. The message is the
// one the fleet chain's fold checks again when it meets the consented removal,
// so both are built by the fold's own function.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::network::wire {

inline constexpr std::string_view kDepartRequestTag = "QORVAT_DEPARTREQ_v1";
inline constexpr std::size_t kDepartMessageSize = 91;

// The tag, the handle proof, the device key, then `time` (OrvenTime ticks) as 8 bytes little-endian.
std::array<std::uint8_t, kDepartMessageSize> depart_request_message(const Key32& handle_proof,
                                                                    const Key32& device_key, std::uint64_t time);

// The egg list a leaving device sends: one egg per scheme of its key bundle
// over the message (Ed25519 alone for a device that holds only that key).
base::Bytes sign_depart_request(const ::zemk::DeviceSigner& device, const Key32& handle_proof, std::uint64_t time);

// Whether the first Ed25519 egg (scheme 0) of `eggs` verifies over the message
// with `device_key`; false for a list that does not parse or has no such egg.
bool depart_request_verifies(base::ByteView eggs, const Key32& handle_proof, const Key32& device_key,
                             std::uint64_t time);

// The words' hash a request carries: BLAKE3 of the words with white space
// around them removed and ASCII letters in lower case, so the words match
// however they are typed.
Key32 departure_words_hash(std::string_view words);

// The "depart_req" frame: `t` (e6 ticks), `cs` (the eggs as a ge value), `it`
// (the intent) and `wc` (an hp hash of the lower-cased words), created at `now`
// and signed by `signer`. Errors: "Failed to build depart_req QXD: {}" or the
// signer's text.
std::expected<base::Bytes, std::string> build_depart_req(std::uint64_t t, const base::Bytes& cs, std::uint8_t intent,
                                                         const Key32& words_hash, std::int64_t now,
                                                         const FrameSigner& signer);

}  // namespace qorvat::network::wire
