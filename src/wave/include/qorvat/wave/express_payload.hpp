#pragma once
// The express payload of one call signal: the "wexp" document (the signal's
// stamp, the caller's link value, an offer's video flag and the control fields
// written from the call signal record) sealed as an express frame under one
// era's express key. Both ends go through this codec: the firing side builds,
// the drain opens.

#include <array>
#include <cstdint>
#include <optional>

#include "base/bytes.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/wave/express_frame.hpp"

namespace qorvat::wave {

using ExpressLink = std::array<std::uint8_t, 32>;

// One call signal as the signalling code hands it over.
struct WaveControl {
  std::uint8_t kind = 0;  // 0 offer, 1 answer, 2 decline, 3 busy, 4 hangup, 5 taken, 6 anchor
  std::array<std::uint8_t, 16> id{};
  std::array<std::uint8_t, 32> value{};  // an offer's or an answer's
  std::uint8_t key_present = 0;
  std::array<std::uint8_t, 32> key{};  // an offer's or an answer's, when key_present
  friend bool operator==(const WaveControl&, const WaveControl&) = default;
};

// The control value a signal is written as: tag 2, the kind as its sub-kind,
// the id, and for an offer or an answer the value and the key when present.
conversation::ControlValue wave_control_value(const WaveControl& control);
// The signal a control value carries; none unless it is a call signal. The
// parts an offer or an answer does not carry read as zero.
std::optional<WaveControl> wave_control_of(const conversation::ControlValue& control);

// 0xC9, a fresh nonce and the document sealed under `key`: the document's
// length + 41 bytes. None when the signal is not one (a kind past 6) or the
// document cannot be built.
std::optional<base::Bytes> build_express_payload(const ExpressKey& key, std::uint64_t stamp,
                                                 const std::optional<ExpressLink>& link, const WaveControl& control,
                                                 bool beam);

// The body of an express payload that opens under `key` and reads as one; the
// opened plaintext is wiped either way.
std::optional<conversation::ExpressBody> open_express_payload(const ExpressKey& key, base::ByteView datagram);

}  // namespace qorvat::wave
