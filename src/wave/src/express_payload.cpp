/*
 * Translates a call control to and from the conversation's ControlValue, and carries it in a
 * sealed express frame. Building goes from control to body to sealed bytes; opening stops at the
 * parsed body, whose signal wave_control_of can turn back.
 */
#include "qorvat/wave/express_payload.hpp"

#include <limits>

namespace qorvat::wave {
namespace {

namespace conv = conversation;

// Decides for both directions whether value and key travel; for other kinds they are left out even
// if set.
bool carries_value(std::uint8_t kind) {
  return kind == static_cast<std::uint8_t>(conv::CallSignalKind::offer) ||
         kind == static_cast<std::uint8_t>(conv::CallSignalKind::answer);
}

}  // namespace

conv::ControlValue wave_control_value(const WaveControl& control) {
  conv::ControlValue v;
  v.tag = conv::kCallSignalTag;
  v.sub_kind = control.kind;
  v.id = control.id;
  if (carries_value(control.kind)) {
    v.nonce = control.value;
    // An absent key stays an empty optional, so it remains distinct from a key that is present.
    if (control.key_present != 0) v.dev = control.key;
  }
  return v;
}

std::optional<WaveControl> wave_control_of(const conv::ControlValue& control) {
  if (!conv::call_signal_kind(control)) return std::nullopt;
  WaveControl out;
  out.kind = control.sub_kind;
  out.id = control.id;
  if (carries_value(control.sub_kind)) {
    out.value = control.nonce;
    if (control.dev) {
      out.key_present = 1;
      out.key = *control.dev;
    }
  }
  return out;
}

std::optional<base::Bytes> build_express_payload(const ExpressKey& key, std::uint64_t stamp,
                                                 const std::optional<ExpressLink>& link, const WaveControl& control,
                                                 bool beam) {
  // The body's time is signed: a stamp of 2^63 would turn negative in the cast, so it is refused.
  if (stamp > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  conv::ExpressBody body;
  body.ts = static_cast<std::int64_t>(stamp);
  body.lane_key = link;
  body.beam = beam;
  body.signal = wave_control_value(control);
  auto doc = conv::build_express_body(body);
  if (!doc) return std::nullopt;
  base::Bytes frame = seal_express_frame(key, *doc);
  base::wipe(*doc);
  return frame;
}

std::optional<conv::ExpressBody> open_express_payload(const ExpressKey& key, base::ByteView datagram) {
  std::optional<base::Bytes> plain = open_express_frame(key, datagram);
  if (!plain) return std::nullopt;
  std::optional<conv::ExpressBody> body = conv::parse_express_body(*plain);
  // Wiped before the result is looked at, so the plaintext is cleared when parsing fails too.
  base::wipe(*plain);
  return body;
}

}  // namespace qorvat::wave
